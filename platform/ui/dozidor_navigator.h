#pragma once
// TDozidorNavigator: a row of buttons bound to a data source that moves through and edits its data
// set (first, prior, next, last, insert, edit, delete, post, cancel, refresh). Buttons that cannot
// act in the data set's state are disabled. The copy and find buttons have no data-set operation;
// the owner acts on their clicked signal.

#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class TDataSource;

enum TDozidorNavigateBtn {
    nbTop,
    nbPrev,
    nbNext,
    nbBttm,
    nbInsert,
    nbCopy,
    nbEdit,
    nbDelete,
    nbPost,
    nbCancel,
    nbFind,
    nbRefresh
};
inline constexpr int dozidorNavigateBtnCount = nbRefresh + 1;
using TDozidorButtonSet = unsigned;
constexpr TDozidorButtonSet buttonBit(TDozidorNavigateBtn button) { return 1u << button; }
inline constexpr TDozidorButtonSet allNavigatorButtons = (1u << dozidorNavigateBtnCount) - 1;

class TDozidorNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDozidorNavigator(QWidget* parent = nullptr);
    ~TDozidorNavigator() override;

    TDataSource* DataSource() const;
    void setDataSource(TDataSource* source);
    void setVisibleButtons(TDozidorButtonSet buttons);
    // One hint per button in button order, shown as tool tips.
    void setHints(const QStringList& hints);
    // Asks "Delete record?" before deleting.
    bool ConfirmDelete = true;

    QPushButton* button(TDozidorNavigateBtn which) const { return buttons_[std::size_t(which)]; }
    // Does what the button does, as a click would.
    void BtnClick(TDozidorNavigateBtn which);

signals:
    void clicked(TDozidorNavigateBtn which);

private:
    class Link;
    friend class Link;
    void updateButtons();

    std::unique_ptr<Link> link_;
    std::array<QPushButton*, dozidorNavigateBtnCount> buttons_{};
};
