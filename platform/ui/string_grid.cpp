// Implements string_grid.h on a QTableWidget without headers, scroll bars, editing or selection.
#include "platform/ui/string_grid.h"

#include <QHeaderView>

namespace platform::ui {

// Builds a read-only text table whose cells are created up front, empty, through setCell;
// fixedCols_ is set before that loop because setCell reads it to shade. The fixed size policy
// holds the widget to sizeHint in a layout, so the width and height setters must announce each
// change of it.
StringGrid::StringGrid(int cols, int rows, int fixedCols, QWidget* parent)
    : QTableWidget(rows, cols, parent), fixedCols_(fixedCols) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) setCell(c, r, QString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString StringGrid::cell(int col, int row) const {
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void StringGrid::setCell(int col, int row, const QString& text) {
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        // Shading is given once, when the item is made; later calls change only the text.
        if (col < fixedCols_) it->setBackground(palette().button());
        setItem(row, col, it);
    }
    it->setText(text);
}

void StringGrid::setColWidth(int col, int width) {
    setColumnWidth(col, width);
    updateGeometry();
}

void StringGrid::setRowHeight(int row, int height) {
    // Qualified because this class's setRowHeight hides the base's; unqualified it would call
    // itself without end.
    QTableWidget::setRowHeight(row, height);
    updateGeometry();
}

// Two columns of 50 in a frame 1 wide give a width of 102.
QSize StringGrid::sizeHint() const {
    int w = 2 * frameWidth();
    for (int c = 0; c < columnCount(); ++c) w += columnWidth(c);
    int h = 2 * frameWidth();
    for (int r = 0; r < rowCount(); ++r) h += rowHeight(r);
    return {w, h};
}

}  // namespace platform::ui
