#pragma once
// TReactExchDBDlg, the split and merge dialog: the main examination table on the left, a second
// table of the same layout on the right, which the operator chooses or creates; marked rows (field
// Flg1) are copied or moved between the two. The caller sets the main table's database and table name
// and gives the size of its program's result memo: the other program's tables have the same layout
// but results of another size, and are refused.

#include "dbf/dataset/dozidor_data_set.h"
#include "platform/data/data_source.h"

#include <QDialog>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class TDBGrid;

namespace platform::ui {
class RadioGroup;
}

class TReactExchDBDlg : public QDialog {
    Q_OBJECT
public:
    explicit TReactExchDBDlg(std::int32_t resultMemoSize, QWidget* parent = nullptr);
    ~TReactExchDBDlg() override;

    void FormShow();
    void SBOpenClick();
    void C1BClick();
    void M1BClick();
    void C2BClick();
    void M2BClick();

    // Copies the marked records of source to the end of target, memos included.
    void CopyMarked(TDozidorDataSet& source, TDozidorDataSet& target);
    void DeleteMarked(TDozidorDataSet& table);
    void MarkAll(TDozidorDataSet& table);
    void UnmarkAll(TDozidorDataSet& table);
    void InvertMarks(TDozidorDataSet& table);
    void toggleMark(TDozidorDataSet& table);

    TDozidorDataSet ResTable;
    TDozidorDataSet ResTable1;
    TDataSource DataSource1{&ResTable};
    TDataSource DataSource2{&ResTable1};
    QLabel* ST = nullptr;
    QLabel* ST1 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TDBGrid* DBGrid2 = nullptr;
    QToolButton* SBOpen = nullptr;
    QPushButton* C1B = nullptr;
    QPushButton* M1B = nullptr;
    QPushButton* C2B = nullptr;
    QPushButton* M2B = nullptr;
    platform::ui::RadioGroup* RG = nullptr;
    platform::ui::RadioGroup* RG1 = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QMenu* PM = nullptr;
    QMenu* PM1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const std::int32_t resultMemoSize_;
    // The popup menu of one side: mark all, unmark all, invert, delete marked.
    QMenu* newMarkMenu(TDozidorDataSet& table, const char* const names[4]);
    // Runs one command of the dialog; a failure is shown and ends it.
    void guarded(const std::function<void()>& command);
    void setMarks(TDozidorDataSet& table, const std::function<bool(bool)>& mark);
    void move(TDozidorDataSet& source, TDozidorDataSet& target, const char* question);
};
