#pragma once
// TReactShowDBDlg, the browse dialog of the stored examinations: the operator looks through them,
// orders them by name or date, corrects name and diagnosis, deletes some, and picks one. The caller
// sets the table's database and table name before showing it and reads the current record after OK.

#include "dbf/dataset/dozidor_data_set.h"
#include "platform/data/data_source.h"

#include <QDialog>

class QPushButton;
class TDBGrid;
class TDozidorNavigator;

namespace platform::ui {
class RadioGroup;
}

class TReactShowDBDlg : public QDialog {
    Q_OBJECT
public:
    explicit TReactShowDBDlg(QWidget* parent = nullptr);
    ~TReactShowDBDlg() override;

    void FormShow();
    void RGClick();
    void DBGrid1DblClick();

    TDozidorDataSet ResTable;
    TDataSource DataSource1{&ResTable};
    TDBGrid* DBGrid1 = nullptr;
    TDozidorNavigator* DozidorNavigator1 = nullptr;
    platform::ui::RadioGroup* RG = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void resTableAfterOpen();
    void ResTableBeforeDelete();
    void ResTableAfterDelete();
};
