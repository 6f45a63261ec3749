#pragma once
// TDBGrid: a table view over a data source. It shows the data set's window of buffered rows (as
// many as fit), keeps its current row on the data set's active record, moves the data set when the
// user picks another row, scrolls or presses the arrow and page keys, and edits the fields of the
// current row in place unless it is read-only. Field texts are the data set's code page (1251).

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QScrollBar;
class QTableView;
class TDataSource;
class TField;

// One column: the field it shows, its title (the field's display name when empty) and its width
// in pixels (from the field's display width when 0; a set width grows to show the whole title).
struct TColumn {
    std::string FieldName;
    QString Title;
    int Width = 0;
};

class TDBGrid : public QFrame {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void setDataSource(TDataSource* source);
    // Without columns the grid shows every visible field.
    void setColumns(std::vector<TColumn> columns);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool value);
    // Shown on a right click; nullptr shows none.
    void setPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    QMenu* popupMenu() const { return popupMenu_; }

    QTableView* view() const { return view_; }
    QScrollBar* scrollBar() const { return scrollBar_; }
    // Rows shown and their texts as the grid draws them.
    int rowCount() const;
    int columnCount() const;
    QString cellText(int row, int column) const;
    QString columnTitle(int column) const;
    int columnWidth(int column) const;
    // The data set's active record as a row of the grid; -1 without an open data set.
    int currentRow() const;

signals:
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Link;
    class Model;
    class Delegate;
    friend class Link;
    friend class Model;
    friend class Delegate;

    TField* fieldOf(int column) const;
    QString textOf(int row, int column, bool display) const;
    // Runs a data-set operation from a user action; a failure is shown, an abort is silent.
    void guarded(const std::function<void()>& action);
    // Puts the data set into edit and the text into the column's field; false when it cannot edit.
    bool storeText(int column, const QString& text);
    // Stores what an open cell editor holds, as the data set asks before it posts.
    void commitEditor();
    void moveTo(int row);
    void moveBy(int distance);
    void refresh();
    void syncCurrent();
    void syncScrollBar();
    void scrollAction(int action);
    void updateBufferCount();
    void applyColumnWidths();

    std::unique_ptr<Link> link_;
    std::unique_ptr<Model> model_;
    QTableView* view_;
    QScrollBar* scrollBar_;
    QMenu* popupMenu_ = nullptr;
    std::vector<TColumn> columns_;
    // Widths the operator gave columns by dragging; 0 where the column keeps its own.
    std::vector<int> operatorWidths_;
    bool readOnly_ = false;
    bool syncing_ = false;
    bool sizing_ = false;
    int currentColumn_ = 0;
};
