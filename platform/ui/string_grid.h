#pragma once
// StringGrid: a grid of text cells addressed as (column, row), with fixed columns shaded, set sizes
// and no scroll bars: the parameter and result tables of the examination windows.

#include <QTableWidget>

namespace platform::ui {

class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    StringGrid(int cols, int rows, int fixedCols, QWidget* parent = nullptr);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    void setColWidth(int col, int width);
    void setRowHeight(int row, int height);

    // The size that shows every cell and the frame, nothing more.
    QSize sizeHint() const override;

private:
    int fixedCols_;
};

}  // namespace platform::ui
