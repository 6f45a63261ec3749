// The Tamsel program's examination records: its own table, the 660-byte result memo, and a stored
// frequency the instrument cannot flicker at kept off the chart when the record is loaded.
#include "examdb/react_show_db_dlg.h"
#include "flicker/main_tamsel.h"
#include "platform/data/data_field.h"
#include "platform/ui/modal.h"
#include "tests/support/examination_records.h"
#include "tests/support/program_window_fixture.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QtTest>

#include <memory>

using testing_support::ProgramWindowFixture;

class TamselRecordsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramWindowFixture> fixture_;
    // Created after the fixture in init() and destroyed before it in cleanup(), so the window
    // lives within the surroundings the fixture sets up.
    std::unique_ptr<TMainForm> form_;

private slots:
    void init() {
        fixture_ = std::make_unique<ProgramWindowFixture>();
        // The browse dialog opens its table and ends with its first record chosen.
        platform::ui::setModalHook([](QDialog& d) {
            // Other dialogs are turned down, so an unexpected one cannot block the test or count
            // as accepted.
            if (!dynamic_cast<TReactShowDBDlg*>(&d)) return int(QDialog::Rejected);
            d.show();
            d.hide();
            return int(QDialog::Accepted);
        });
        form_ = std::make_unique<TMainForm>();
    }

    void cleanup() {
        form_.reset();
        // The hook is global and would otherwise stay in force after the test.
        platform::ui::setModalHook(nullptr);
        fixture_.reset();
    }

    void aWriteStoresTheWholeGridInItsOwnTable() {
        TMainForm& w = *form_;
        QVERIFY(QFile::exists(QString::fromStdString(testing_support::examinationFile("Tamsel.DBF"))));
        // Building the window made Tamsel.DBF; a React.DBF here would mean that it opened the
        // other program's table.
        QVERIFY(!QFile::exists(QString::fromStdString(testing_support::examinationFile("React.DBF"))));
        w.FResults.record(2, 3, 45);
        // Set by hand because the result was recorded past the window's own examination run.
        w.FUnsaved = true;
        w.miWriteDBClick();
        QCOMPARE(fixture_->boxes.texts(), std::vector<std::string>{"Запись в базу произведена."});
        auto table = testing_support::openExaminationTable("Tamsel.DBF");
        table->Last();
        // 30 rows of 11 cells with 2 bytes each make 660.
        QCOMPARE(table->MemoSize("Res"), 660);
        std::string memo(660, '\0');
        std::int32_t size = 660;
        table->ReadMemo("Res", memo.data(), size);
        QCOMPARE(memo, w.FResults.toMemo());
        // Cell (2, 3) starts at byte (1 * 11 + 2) * 2 = 26 and holds the recorded mark 1 and the
        // frequency, 0x2D = 45.
        QCOMPARE(memo.substr((1 * 11 + 2) * 2, 2), std::string("\x01\x2D", 2));
    }

    void aStoredFrequencyOutsideOneToSixtyDoesNotReachTheChart() {
        TMainForm& w = *form_;
        std::string memo(660, '\0');
        memo[0] = 1;  // (1, 1) at 200 Hz
        memo[1] = char(200);
        memo[2] = 1;  // (1, 2) at 60 Hz
        memo[3] = 60;
        {
            // The braces end the life of this table object before the window opens the same table.
            auto table = testing_support::openExaminationTable("Tamsel.DBF");
            testing_support::appendExamination(*table, "Сидоров", "2026.02.03", memo);
        }
        w.miShowDBClick();
        QVERIFY(fixture_->boxes.boxes.empty());
        QCOMPARE(w.FPatientName, QStringLiteral("Сидоров"));
        QCOMPARE(w.FResults.result(1, 1), std::nullopt);
        // 60 is the upper end of the range and is kept, so one bad cell does not discard its
        // neighbours.
        QCOMPARE(w.FResults.result(1, 2), 60);
        // Loading a record replaces the results without marking them as work to be saved.
        QVERIFY(!w.FUnsaved);
    }
};

QTEST_MAIN(TamselRecordsTest)
#include "tamsel_records_test.moc"
