// The browse dialog; a record deleted in it is packed out of the table at once.
#include "examdb/react_show_db_dlg.h"

#include "examdb/examination_fields.h"
#include "examdb/stored_examinations.h"
#include "instrument/messages.h"
#include "platform/abort.h"
#include "platform/message_box.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialog_buttons.h"
#include "platform/ui/dozidor_navigator.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/screen_centre.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lets the operator browse one table through a grid and a navigator that share a single data
// source, so both follow the same current record. Showing the dialog opens the table, and the
// table's own events do the rest: opening sets up the fields, a deletion is confirmed before it
// and followed by a pack. OK, Cancel and a double click all end in done, which stores a pending
// correction before it lets an accepted dialog close. Failures in opening, ordering and storing
// are shown as messages and leave the dialog standing.
constexpr int helpContext = 2000;

}  // namespace

TReactShowDBDlg::TReactShowDBDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReactShowDBDlg"));
    setWindowTitle(QStringLiteral("Просмотр базы данных"));
    setFixedSize(792, 573);

    ResTable.Exclusive = false;
    ResTable.SetLockProtocol(TdzLokProtocol::Default);
    ResTable.TranslateASCII = true;
    ResTable.SetUseDeleted(false);
    ResTable.SetUserID(0);
    // A correction or a deletion is on the disk once made: the operator writes one record at a time.
    ResTable.WriteThrough = true;
    // The field setup hangs on AfterOpen rather than on FormShow because packExaminations closes
    // and reopens the table after a deletion, and the fields must be set up again then.
    ResTable.AfterOpen = [this](TDataSet&) { resTableAfterOpen(); };
    ResTable.BeforeDelete = [this](TDataSet&) { ResTableBeforeDelete(); };
    ResTable.AfterDelete = [this](TDataSet&) { ResTableAfterDelete(); };

    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumns(examdb::examinationColumns());
    DBGrid1->setDataSource(&DataSource1);
    connect(DBGrid1, &TDBGrid::doubleClicked, this, &TReactShowDBDlg::DBGrid1DblClick);

    DozidorNavigator1 = new TDozidorNavigator(this);
    DozidorNavigator1->setObjectName(QStringLiteral("DozidorNavigator1"));
    DozidorNavigator1->setVisibleButtons(buttonBit(nbTop) | buttonBit(nbPrev) | buttonBit(nbNext) | buttonBit(nbBttm) |
                                         buttonBit(nbEdit) | buttonBit(nbDelete) | buttonBit(nbPost) |
                                         buttonBit(nbCancel) | buttonBit(nbRefresh));
    DozidorNavigator1->setHints({QStringLiteral("Первая"), QStringLiteral("Предыдущая"), QStringLiteral("Следующая"),
                                 QStringLiteral("Последняя"), QStringLiteral("Вставить"), QStringLiteral("Копировать"),
                                 QStringLiteral("Изменить"), QStringLiteral("Удалить"), QStringLiteral("Сохранить"),
                                 QStringLiteral("Отменить"), QStringLiteral("Искать"), QStringLiteral("Обновить")});
    // ResTableBeforeDelete asks the question itself; with the navigator's own confirmation on, the
    // operator would be asked twice.
    DozidorNavigator1->ConfirmDelete = false;
    DozidorNavigator1->setDataSource(&DataSource1);

    // The position of an item is its order code: RGClick hands itemIndex to orderExaminations as
    // it is, 0 for none, 1 for name, 2 for date. Rearranging the items here changes what they do.
    RG = new platform::ui::RadioGroup(QStringLiteral("Упорядочить"),
                                      {QStringLiteral("Нет"), QStringLiteral("По имени"), QStringLiteral("По дате")},
                                      this, 3);
    RG->setObjectName(QStringLiteral("RG"));
    RG->setItemIndex(0);
    connect(RG, &platform::ui::RadioGroup::clicked, this, &TReactShowDBDlg::RGClick);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    CancelBtn = buttons->button(QDialogButtonBox::Cancel);
    HelpBtn = buttons->button(QDialogButtonBox::Help);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    platform::ui::connectDialogButtons(*this, *buttons, helpContext);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(DozidorNavigator1);
    bottom->addWidget(RG);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    platform::ui::centreOnScreen(*this);
}

TReactShowDBDlg::~TReactShowDBDlg() {
    // The grid and the navigator outlive the data source as children of the dialog: unlink them first.
    DBGrid1->setDataSource(nullptr);
    DozidorNavigator1->setDataSource(nullptr);
    ResTable.Close();
}

void TReactShowDBDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// A double click in the grid comes here too, through accept. When CheckBrowseMode throws, the
// return skips QDialog::done, so the dialog stays open and the caller gets no result yet. Cancel
// skips the check, and so does a table that did not open.
void TReactShowDBDlg::done(int result) {
    // The record taken with OK is read as the window sees it; a correction still in the grid is
    // stored first, or the window would show a name that the table does not hold.
    if (result == QDialog::Accepted && ResTable.Active()) {
        try {
            ResTable.CheckBrowseMode();
        } catch (const std::exception& e) {
            ShowError(e.what());
            return;
        }
    }
    QDialog::done(result);
}

void TReactShowDBDlg::FormShow() {
    try {
        ResTable.Open();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TReactShowDBDlg::resTableAfterOpen() { examdb::setUpExaminationFields(ResTable); }

// Any answer but Yes, closing the question included, ends in Abort, which leaves the handler
// before the data set has deleted anything.
void TReactShowDBDlg::ResTableBeforeDelete() {
    if (AskYesNo("Стереть запись?") != platform::mrYes) Abort();
}

// The pack goes to the first record and reopens the table, so the browse does not keep its place
// beside the deleted record.
void TReactShowDBDlg::ResTableAfterDelete() { examdb::packExaminations(ResTable); }

void TReactShowDBDlg::RGClick() {
    try {
        examdb::orderExaminations(ResTable, RG->itemIndex());
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TReactShowDBDlg::DBGrid1DblClick() { accept(); }
