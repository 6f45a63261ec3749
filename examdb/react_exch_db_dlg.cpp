// The split and merge dialog. Its commands run guarded: a failure is shown and the dialog stays open.
#include "examdb/react_exch_db_dlg.h"

#include "examdb/examination_fields.h"
#include "examdb/stored_examinations.h"
#include "instrument/messages.h"
#include "instrument/sys.h"
#include "platform/abort.h"
#include "platform/codepage.h"
#include "platform/data/data_field.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/path_resolver.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialog_buttons.h"
#include "platform/ui/file_dialog_dates.h"
#include "platform/ui/modal.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/screen_centre.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

// Shows the main examination table on the left and a second table on the right, and copies, moves,
// marks or deletes records in them. The left table opens when the dialog is shown; the right one
// is chosen by the user and must pass several checks before its buttons, order group and menu are
// enabled. Marks live in the FLG1 field of the records themselves, so the commands find their
// records by walking a table from its first row. Exceptions from these commands end in one common
// handler that reports them and leaves the dialog usable.
constexpr int helpContext = 2200;
const QString openTitle = QStringLiteral("Открыть/создать файл временной базы данных");

std::vector<TColumn> markedColumns() {
    std::vector<TColumn> columns{{"FLG1", QStringLiteral("Отм."), 27}};
    // The returned vector lives until the loop ends, so its columns can be moved out instead of
    // copied.
    for (TColumn& c : examdb::examinationColumns()) columns.push_back(std::move(c));
    return columns;
}

// Called from AfterOpen, so the FLG1 text handler is set again after each reopening, such as the
// one that ends CopyMarked.
void setUpFields(TDozidorDataSet& table) {
    examdb::setUpExaminationFields(table);
    table.FieldByName("FLG1").OnGetText = [](TField& field, std::string& text, bool) {
        text.assign(1, field.AsBoolean() ? '+' : ' ');  // one character: gcc 12 misreads a literal here
    };
}

bool marked(TDozidorDataSet& table) { return table.FieldByName("FLG1").AsBoolean(); }

// The table's file as it is on disk: the engine holds folder names in capitals, which on Linux are
// not the folders' names.
QString filePath(const TDozidorDataSet& table) {
    return QFileInfo(QString::fromStdString(platform::resolvePath(table.DatabaseFolder() + table.TableName())))
        .absoluteFilePath();
}

// The copy takes the record image byte for byte, so both tables need the same fields in the same
// order: names (in any case), types, lengths and decimals.
bool sameLayout(const TDozidorDataSet& a, const TDozidorDataSet& b) {
    // The comparison is given both ends of both lists, so tables with different numbers of fields
    // are unequal and neither list is read past its end.
    const std::vector<FieldDescriptor>& x = a.Handler()->FieldTable;
    const std::vector<FieldDescriptor>& y = b.Handler()->FieldTable;
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const FieldDescriptor& f, const FieldDescriptor& g) {
        return platform::cp1251UpperText(f.name()) == platform::cp1251UpperText(g.name()) && f.type() == g.type() &&
               f.length() == g.length() && f.decimals() == g.decimals();
    });
}

// Keeps the grids still while a loop walks a table, also when the loop fails.
class ControlsDisabled {
public:
    // The pointers are copied into a vector because the array behind an initializer list is gone
    // once the guard has been constructed.
    explicit ControlsDisabled(std::initializer_list<TDozidorDataSet*> tables) : tables_(tables) {
        for (TDozidorDataSet* t : tables_) t->DisableControls();
    }
    ~ControlsDisabled() {
        for (TDozidorDataSet* t : tables_) t->EnableControls();
    }
    // A copy would enable the controls a second time, while the other guard's loop might still be
    // running.
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    std::vector<TDozidorDataSet*> tables_;
};

// Whether a record stores results of another size than resultSize: an examination of the other
// program, whose memo this program would misread. A record without results tells nothing.
bool holdsOtherResults(TDozidorDataSet& table, std::int32_t resultSize) {
    // Walks until the first record whose result size differs. Only a table that passes is set back
    // to its first row; after a true result the caller closes it.
    ControlsDisabled still{&table};
    for (table.First(); !table.Eof(); table.Next()) {
        const std::int32_t size = table.MemoSize("Res");
        if (size != 0 && size != resultSize) return true;
    }
    table.First();
    return false;
}

}  // namespace

TReactExchDBDlg::TReactExchDBDlg(std::int32_t resultMemoSize, QWidget* parent)
    : QDialog(parent), resultMemoSize_(resultMemoSize) {
    setObjectName(QStringLiteral("ReactExchDBDlg"));
    setWindowTitle(QStringLiteral("Разделение/слияние баз данных по обследованиям"));
    setFixedSize(792, 573);

    for (TDozidorDataSet* table : {&ResTable, &ResTable1}) {
        table->Exclusive = false;
        table->SetLockProtocol(TdzLokProtocol::Default);
        table->TranslateASCII = true;
        table->SetUseDeleted(false);
        table->SetUserID(0);
        // The lambda copies the loop's pointer, not a reference to the loop variable, so each
        // table sets up its own fields long after this loop has ended.
        table->AfterOpen = [table](TDataSet&) { setUpFields(*table); };
    }

    // Returns the widget with its own type, so creating, naming and assigning fit in one
    // expression.
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    ST = named(new QLabel(this), "ST");
    ST1 = named(new QLabel(this), "ST1");
    DBGrid1 = named(new TDBGrid(this), "DBGrid1");
    DBGrid2 = named(new TDBGrid(this), "DBGrid2");
    for (TDBGrid* grid : {DBGrid1, DBGrid2}) grid->setColumns(markedColumns());
    DBGrid1->setDataSource(&DataSource1);
    DBGrid2->setDataSource(&DataSource2);
    connect(DBGrid1, &TDBGrid::doubleClicked, this, [this] { guarded([this] { toggleMark(ResTable); }); });
    connect(DBGrid2, &TDBGrid::doubleClicked, this, [this] { guarded([this] { toggleMark(ResTable1); }); });

    SBOpen = named(new QToolButton(this), "SBOpen");
    SBOpen->setToolTip(openTitle);
    SBOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    connect(SBOpen, &QToolButton::clicked, this, &TReactExchDBDlg::SBOpenClick);
    // The four transfer buttons start disabled, as there is no second table yet; SBOpenClick
    // enables them once one has passed its checks.
    auto button = [&](const char* name, const char* caption, const char* hint, void (TReactExchDBDlg::*click)()) {
        auto* b = named(new QPushButton(QString::fromUtf8(caption), this), name);
        b->setToolTip(QString::fromUtf8(hint));
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, click);
        return b;
    };
    C1B = button("C1B", "+>", "Копировать отмеченные", &TReactExchDBDlg::C1BClick);
    M1B = button("M1B", "+>>", "Переместить отмеченные", &TReactExchDBDlg::M1BClick);
    C2B = button("C2B", "<+", "Копировать отмеченные", &TReactExchDBDlg::C2BClick);
    M2B = button("M2B", "<<+", "Переместить отмеченные", &TReactExchDBDlg::M2BClick);

    const QStringList orders{QStringLiteral("Нет"), QStringLiteral("По имени"), QStringLiteral("По дате")};
    RG = named(new platform::ui::RadioGroup(QStringLiteral("Упорядочить"), orders, this, 3), "RG");
    RG1 = named(new platform::ui::RadioGroup(QStringLiteral("Упорядочить"), orders, this, 3), "RG1");
    // Chosen before the clicked signals are connected below, so this first selection cannot start
    // an ordering.
    for (auto* group : {RG, RG1}) group->setItemIndex(0);
    RG1->setEnabled(false);
    // The button's position is the order passed on: 0 for none, 1 by name, 2 by date. The list of
    // captions must keep that sequence.
    connect(RG, &platform::ui::RadioGroup::clicked, this,
            [this](int item) { guarded([&] { examdb::orderExaminations(ResTable, item); }); });
    connect(RG1, &platform::ui::RadioGroup::clicked, this,
            [this](int item) { guarded([&] { examdb::orderExaminations(ResTable1, item); }); });

    // Object names in the order of the items in newMarkMenu: mark all, clear, invert, delete.
    static const char* const leftItems[4] = {"miSelectAll", "miDeselectAll", "miReSelectAll", "miDeleteSelected"};
    static const char* const rightItems[4] = {"miSelectAll1", "miDeSelectAll1", "miReselectAll1", "miDeletSelected1"};
    PM = named(newMarkMenu(ResTable, leftItems), "PM");
    PM1 = named(newMarkMenu(ResTable1, rightItems), "PM1");
    DBGrid1->setPopupMenu(PM);  // the right one pops up once a second table is open

    OpenDialog1 = named(new QFileDialog(this, openTitle), "OpenDialog1");
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setFileMode(QFileDialog::AnyFile);  // a new name creates the table
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setDefaultSuffix(QStringLiteral("dbf"));
    OpenDialog1->setNameFilter(QStringLiteral("Файлы баз данных  (*.dbf)"));
    OpenDialog1->setSizeGripEnabled(true);
    platform::ui::showDatesInDefaultLocale(*OpenDialog1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    CancelBtn = named(buttons->button(QDialogButtonBox::Cancel), "CancelBtn");
    HelpBtn = named(buttons->button(QDialogButtonBox::Help), "HelpBtn");
    platform::ui::connectDialogButtons(*this, *buttons, helpContext);

    auto* middle = new QVBoxLayout;
    middle->addWidget(SBOpen);
    middle->addStretch(1);
    for (QPushButton* b : {C1B, M1B, C2B, M2B}) middle->addWidget(b);
    middle->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->addWidget(ST, 0, 0);
    layout->addWidget(ST1, 0, 2);
    layout->addWidget(DBGrid1, 1, 0);
    layout->addLayout(middle, 1, 1);
    layout->addWidget(DBGrid2, 1, 2);
    layout->addWidget(RG, 2, 0);
    layout->addWidget(RG1, 2, 2);
    // Spans all three columns, under both grids and the buttons between them.
    layout->addWidget(buttons, 3, 0, 1, 3);
    // Only the row of the grids stretches, so it takes the height the other rows leave in the
    // fixed window.
    layout->setRowStretch(1, 1);
    platform::ui::centreOnScreen(*this);
}

TReactExchDBDlg::~TReactExchDBDlg() {
    // The grids outlive the data sources as children of the dialog: unlink them first.
    DBGrid1->setDataSource(nullptr);
    DBGrid2->setDataSource(nullptr);
    // Closed only after the grids have let go of their data sources above.
    ResTable.Close();
    ResTable1.Close();
    ResTable1.SetDatabaseName("");
    ResTable1.SetTableName("");
}

// Builds the same four commands for either table. The actions keep a reference to the table, so it
// must live as long as the dialog; names needs four entries, one for each item.
QMenu* TReactExchDBDlg::newMarkMenu(TDozidorDataSet& table, const char* const names[4]) {
    auto* menu = new QMenu(this);
    const std::array<std::pair<QString, std::function<void()>>, 4> items = {{
        {QStringLiteral("Отметить все"), [this, &table] { MarkAll(table); }},
        {QStringLiteral("Снять отметки"), [this, &table] { UnmarkAll(table); }},
        {QStringLiteral("Обратить отметки"), [this, &table] { InvertMarks(table); }},
        {QStringLiteral("Удалить отмеченные"),
         [this, &table] {
             if (AskYesNo("Стереть все выделенные записи. Вы уверены?") == platform::mrYes) DeleteMarked(table);
         }},
    }};
    for (std::size_t i = 0; i < items.size(); ++i) {
        QAction* action = menu->addAction(items[i].first);
        action->setObjectName(QString::fromLatin1(names[i]));
        // The command is copied into the connection because the items array ends with this method,
        // while the action can be triggered long after.
        connect(action, &QAction::triggered, this, [this, command = items[i].second] { guarded(command); });
    }
    return menu;
}

// Runs a command and keeps its exceptions out of Qt's event loop, which does not support them
// passing through. EAbort is caught first and ends the command without a message; other standard
// exceptions are shown with their text.
void TReactExchDBDlg::guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

// Runs at each showing, not once at construction, so the table must have its folder and name
// before the dialog is shown.
void TReactExchDBDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TReactExchDBDlg::FormShow() {
    // Set before the table is opened, so the path stays on screen even when opening fails.
    ST->setText(filePath(ResTable));
    guarded([this] { ResTable.Open(); });
}

// Picks the second table and puts it through its checks in a fixed order: not the main table, same
// layout, no foreign results, interrupted move settled. A cancelled choice or the main table
// itself leaves the present second table open; later failures come after it has been closed.
void TReactExchDBDlg::SBOpenClick() {
    const QString folder = QString::fromStdString(platform::programFolder());
    OpenDialog1->setDirectory(folder);
    OpenDialog1->selectFile(QString());
    if (platform::ui::execModal(*OpenDialog1) != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty()) return;
    // Made absolute before the call below, so the choice does not depend on the current folder
    // from here on.
    const QString chosen = QFileInfo(OpenDialog1->selectedFiles().first()).absoluteFilePath();
    ChangeToExeDir();
    const std::string mainTable = folder.toStdString() + "/DBase/" + ResTable.TableName();
    // A link is the main table too: a copy into it would meet its own copies, a move delete them.
    std::error_code noFile;
    const std::string path = chosen.toStdString();
    // The first test compares the paths without regard to case; the second asks the file system
    // and so recognises links. With the error code argument, a name that does not exist yet makes
    // equivalent return false instead of throwing, and the new table can be created.
    if (platform::caseBlindKey(path) == platform::caseBlindKey(mainTable) ||
        std::filesystem::equivalent(platform::resolvePath(path), platform::resolvePath(mainTable), noFile)) {
        ShowError("Это основная база данных!");
        return;
    }
    // Switches everything that needs the second table together, the right grid's menu included, so
    // no command is offered for a closed table.
    auto offerSecondTable = [this](bool offered) {
        for (QWidget* w : std::initializer_list<QWidget*>{C1B, M1B, C2B, M2B, RG1}) w->setEnabled(offered);
        DBGrid2->setPopupMenu(offered ? PM1 : nullptr);
    };
    guarded([&] {
        ResTable.CheckActive();  // the main table is the pattern of the second one
        // Until the new table is open and checked, the right side offers nothing.
        ResTable1.Close();
        ST1->clear();
        offerSecondTable(false);
        // A name not on disk gets the main table's structure, and then goes through the same
        // checks as an existing file.
        if (!QFileInfo::exists(QString::fromStdString(platform::resolvePath(path)))) ResTable.CopyStructure(path, "");
        const QFileInfo file(chosen);
        ResTable1.SetDatabaseName(file.absolutePath().toStdString());
        ResTable1.SetTableName(file.fileName().toStdString());
        ResTable1.Open();
        // Comes before any copying is offered, because records are copied as raw images: one field
        // of another length would shift the ones after it.
        if (!sameLayout(ResTable, ResTable1)) {
            ResTable1.Close();
            ShowError("Структура таблицы отличается от структуры основной базы данных!");
            return;
        }
        // Follows the layout check, so the "Res" field is known to match the main table's. With a
        // size of 1000 expected, for example, a single record storing 800 refuses the table, while
        // a record storing 0 does not count.
        if (holdsOtherResults(ResTable1, resultMemoSize_)) {
            ResTable1.Close();
            ShowError("Таблица содержит обследования другой программы!");
            return;
        }
        // A move between these two tables that a crash stopped is finished or undone before anything else.
        try {
            // Inside the try block, so the controls are enabled again before the handler below
            // closes the table.
            ControlsDisabled still{&ResTable, &ResTable1};
            examdb::settleInterruptedMove(ResTable, ResTable1);
        } catch (...) {
            ResTable1.Close();
            // Passed on to guarded, which shows the message; the right side stays disabled because
            // the lines below are skipped.
            throw;
        }
        // Reached only when all checks have passed, so a path on the right means a table that is
        // ready for use.
        ST1->setText(filePath(ResTable1));
        offerSecondTable(true);
    });
}

void TReactExchDBDlg::C1BClick() {
    guarded([this] { CopyMarked(ResTable, ResTable1); });
}

void TReactExchDBDlg::C2BClick() {
    guarded([this] { CopyMarked(ResTable1, ResTable); });
}

void TReactExchDBDlg::M1BClick() {
    move(ResTable, ResTable1, "После копирования отмеченные строки в левой таблице будут удалены. Продолжить?");
}

void TReactExchDBDlg::M2BClick() {
    move(ResTable1, ResTable, "После копирования отмеченные строки в правой таблице будут удалены. Продолжить?");
}

// Shared by both directions. It tests ResTable1 whichever side is the source, because that is the
// table that may not have been chosen yet. The question comes before any change, and an answer
// other than yes leaves both tables as they were.
void TReactExchDBDlg::move(TDozidorDataSet& source, TDozidorDataSet& target, const char* question) {
    if (!ResTable1.Active() || AskYesNo(question) != platform::mrYes) return;
    guarded([&] {
        // Both tables are opened again at the end, so the target's grid shows the new rows in its order.
        ControlsDisabled still{&source, &target};
        examdb::moveMarked(source, target);
    });
}

// Appends the marked records of source to target and leaves the source records in place. Callers
// run it through guarded, so an error part way stops the loop and records already copied stay in
// the target.
void TReactExchDBDlg::CopyMarked(TDozidorDataSet& source, TDozidorDataSet& target) {
    if (!ResTable1.Active()) return;
    {
        // The inner block ends the guard before the target is closed and reopened, so the grids
        // are live again by then.
        ControlsDisabled still{&source, &target};
        // The copy takes the memo along, so every copy keeps its own results whatever order the target
        // is shown in.
        for (source.First(); !source.Eof(); source.Next())
            if (marked(source)) source.CopyRecordTo(target);
        target.First();
        target.Refresh();
    }
    // Opening again runs AfterOpen, which gives the newly made fields their texts and read-only
    // settings.
    target.Close();
    target.Open();
}

// Deletes in one pass and then packs, since a record deleted from a DBF file is only flagged until
// the file is packed.
void TReactExchDBDlg::DeleteMarked(TDozidorDataSet& table) {
    table.First();
    {
        ControlsDisabled still{&table};
        // Moves on only past records that stay. With A and B marked and C not, deleting A makes B
        // current, deleting B makes C current, and Next then reaches the end; a Next after each
        // deletion would skip B.
        while (!table.Eof()) {
            if (marked(table))
                table.Delete();  // the next record becomes the current one
            else
                table.Next();
        }
    }
    // Runs after the guard's block has ended, so the grids are no longer held still while the
    // table is packed.
    examdb::packExaminations(table);
}

// Rewrites FLG1 in each record the table shows. The callback receives the old mark and returns the
// new one, which lets setting, clearing and inverting share this loop. An empty table is left
// alone, as the loop body never runs.
void TReactExchDBDlg::setMarks(TDozidorDataSet& table, const std::function<bool(bool)>& mark) {
    table.First();
    ControlsDisabled still{&table};
    for (; !table.Eof(); table.Next()) {
        // The record must be in edit state before the field changes, and Post stores it before the
        // loop moves on. Should one record fail, those before it keep their new marks.
        table.Edit();
        TField& flag = table.FieldByName("FLG1");
        flag.SetAsBoolean(mark(flag.AsBoolean()));
        table.Post();
    }
}

void TReactExchDBDlg::MarkAll(TDozidorDataSet& table) {
    setMarks(table, [](bool) { return true; });
}

void TReactExchDBDlg::UnmarkAll(TDozidorDataSet& table) {
    setMarks(table, [](bool) { return false; });
}

void TReactExchDBDlg::InvertMarks(TDozidorDataSet& table) {
    // A row shown with "+" becomes blank and a blank one gets the "+"; doing it twice restores the
    // marks.
    setMarks(table, [](bool was) { return !was; });
}

// Flips the mark of the current record only, which is the row a double click has selected. The
// test for an open table matters on the right, where the grid is there before a table has been
// chosen.
void TReactExchDBDlg::toggleMark(TDozidorDataSet& table) {
    // Without a row there is no mark: an edit there would insert an empty examination.
    if (!table.Active() || table.IsEmpty()) return;
    table.Edit();
    TField& flag = table.FieldByName("FLG1");
    flag.SetAsBoolean(!flag.AsBoolean());
    table.Post();
}
