// A second program for the tests of programs sharing one folder: it shows a database dialog on one
// examination table and orders it by name each time a line "order" comes on its input, answering
// with the names in the order shown and the texts of the boxes the order brought up.
//
//   order_examinations <DBase folder> <table name> browse|exchange
//
// A table that does not exist is made with three examinations out of alphabetical order.
#include "examdb/react_exch_db_dlg.h"
#include "examdb/react_show_db_dlg.h"
#include "platform/path_resolver.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/radio_group.h"
#include "tests/support/examination_records.h"
#include "tests/support/message_box_recorder.h"

#include <QApplication>
#include <QFileInfo>
#include <QRadioButton>

#include <iostream>
#include <memory>
#include <string>

namespace {

void makeTable(const std::string& folder, const std::string& name) {
    if (QFileInfo::exists(QString::fromStdString(platform::resolvePath(folder + "/" + name)))) return;
    testing_support::createExaminationTable(folder, name);
    const auto table = testing_support::openExaminationTable(folder, name);
    for (const char* patient : {"Васильев", "Андреев", "Борисов"})
        testing_support::appendExamination(*table, patient, "2026.01.01", std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) return 2;
    const std::string folder = argv[1];
    const std::string table = argv[2];
    const bool browse = std::string(argv[3]) == "browse";
    testing_support::MessageBoxRecorder boxes;
    makeTable(folder, table);

    // The browse dialog's grid starts with the date, the split and merge dialog's with the mark.
    std::unique_ptr<QDialog> dialog;
    TDozidorDataSet* shown = nullptr;
    if (browse) {
        auto* d = new TReactShowDBDlg;
        shown = &d->ResTable;
        dialog.reset(d);
    } else {
        auto* d = new TReactExchDBDlg(0);
        shown = &d->ResTable;
        dialog.reset(d);
    }
    shown->SetDatabaseName(folder);
    shown->SetTableName(table);
    dialog->show();  // opens the table
    auto* order = dialog->findChild<platform::ui::RadioGroup*>(QStringLiteral("RG"));
    auto* grid = dialog->findChild<TDBGrid*>(QStringLiteral("DBGrid1"));
    const int nameColumn = browse ? 2 : 3;

    for (std::string line; std::getline(std::cin, line);) {
        if (line != "order") continue;
        boxes.boxes.clear();
        order->findChildren<QRadioButton*>().at(1)->click();
        QStringList answer;
        for (int r = 0; r < grid->rowCount(); ++r) answer << grid->cellText(r, nameColumn);
        for (const std::string& text : boxes.texts()) answer << QString::fromStdString(text);
        std::cout << answer.join(QLatin1Char(',')).toStdString() << std::endl;
    }
    return 0;
}
