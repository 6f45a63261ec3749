// TDozidorNavigator: its buttons, when each is enabled, and what each does to the data set.
#include "platform/ui/dozidor_navigator.h"

#include "platform/abort.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/message_box.h"

#include <QHBoxLayout>

// The navigator owns its link, so the reference back stays valid for the link's whole life. All
// three events lead to the same full recalculation, since each can change which buttons may act.
class TDozidorNavigator::Link : public TDataLink {
public:
    explicit Link(TDozidorNavigator& navigator) : navigator_(navigator) {}

protected:
    void ActiveChanged() override { navigator_.updateButtons(); }
    void DataSetChanged() override { navigator_.updateButtons(); }
    void EditingChanged() override { navigator_.updateButtons(); }

private:
    TDozidorNavigator& navigator_;
};

namespace {
// Drawn with characters the DejaVu fonts carry.
const char* const buttonCaptions[dozidorNavigateBtnCount] = {"|◀", "◀", "▶", "▶|", "+", "⧉",
                                                             "✎",  "−", "✓", "✕",  "?", "↻"};
}  // namespace

TDozidorNavigator::TDozidorNavigator(QWidget* parent) : QWidget(parent), link_(std::make_unique<Link>(*this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < dozidorNavigateBtnCount; ++i) {
        auto* button = new QPushButton(QString::fromUtf8(buttonCaptions[i]), this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(25);
        layout->addWidget(button);
        buttons_[std::size_t(i)] = button;
        connect(button, &QPushButton::clicked, this, [this, i] { BtnClick(TDozidorNavigateBtn(i)); });
    }
    updateButtons();
}

// Detaches in the destructor's body, while link and buttons still exist, so a notification sent
// during the detaching finds them alive.
TDozidorNavigator::~TDozidorNavigator() { link_->SetDataSource(nullptr); }

TDataSource* TDozidorNavigator::DataSource() const { return link_->DataSource(); }

void TDozidorNavigator::setDataSource(TDataSource* source) {
    link_->SetDataSource(source);
    updateButtons();
}

void TDozidorNavigator::setVisibleButtons(TDozidorButtonSet buttons) {
    // A button whose bit is missing is hidden. For nbTop (0) and nbPost (8) the set is 1 + 256 =
    // 257.
    for (int i = 0; i < dozidorNavigateBtnCount; ++i) buttons_[std::size_t(i)]->setVisible(buttons & (1u << i));
}

void TDozidorNavigator::setHints(const QStringList& hints) {
    for (int i = 0; i < dozidorNavigateBtnCount && i < hints.size(); ++i)
        buttons_[std::size_t(i)]->setToolTip(hints[i]);
}

void TDozidorNavigator::BtnClick(TDozidorNavigateBtn which) {
    if (link_->Active()) {
        TDataSet& dataSet = *link_->DataSet();
        try {
            switch (which) {
                case nbTop: dataSet.First(); break;
                case nbPrev: dataSet.Prior(); break;
                case nbNext: dataSet.Next(); break;
                case nbBttm: dataSet.Last(); break;
                case nbInsert: dataSet.Insert(); break;
                case nbEdit: dataSet.Edit(); break;
                case nbDelete:
                    if (!ConfirmDelete || platform::messageBox(platform::MessageKind::Confirmation, "Delete record?",
                                                               platform::MessageButtons::YesNo) == platform::mrYes)
                        dataSet.Delete();
                    break;
                case nbPost: dataSet.Post(); break;
                case nbCancel: dataSet.Cancel(); break;
                case nbRefresh: dataSet.Refresh(); break;
                case nbCopy:
                case nbFind: break;
            }
        } catch (const EAbort&) {
        } catch (const std::exception& error) {
            platform::messageBox(platform::MessageKind::Error, error.what(), platform::MessageButtons::Ok);
        }
    }
    emit clicked(which);
}

void TDozidorNavigator::updateButtons() {
    TDataSet* dataSet = link_->Active() ? link_->DataSet() : nullptr;
    const bool active = dataSet != nullptr;
    const bool canModify = active && dataSet->CanModify();
    const bool editing = link_->Editing();
    const bool up = active && !dataSet->Bof();
    const bool down = active && !dataSet->Eof();
    // Edit and delete need a record; the data set's Edit would insert one into an empty data set.
    const bool record = canModify && !dataSet->IsEmpty();
    const bool enabled[dozidorNavigateBtnCount] = {
        up,
        up,
        down,
        down,
        canModify,
        active,
        record && !editing,
        record,
        canModify && editing,
        canModify && editing,
        active,
        active,
    };
    for (int i = 0; i < dozidorNavigateBtnCount; ++i) buttons_[std::size_t(i)]->setEnabled(enabled[i]);
}
