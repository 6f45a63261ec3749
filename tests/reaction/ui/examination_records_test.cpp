// The Reaction program's examination records: the table made at start-up, a write read back by the
// engine and by independent readers, and a stored record loaded into the window again.
#include "dbf/dataset/create_data_set.h"
#include "dbf/dataset/dozidor_data_set.h"
#include "examdb/react_exch_db_dlg.h"
#include "examdb/react_show_db_dlg.h"
#include "examwindow/examination_table.h"
#include "examwindow/react_pars_dlg.h"
#include "platform/codepage.h"
#include "platform/data/data_field.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dozidor_navigator.h"
#include "platform/ui/modal.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/string_grid.h"
#include "reaction/main_r.h"
#include "tests/dbf/table/table_dump.h"
#include "tests/support/examination_records.h"
#include "tests/support/hex_text.h"
#include "tests/support/program_window_fixture.h"

#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

using testing_support::programFile;
using testing_support::ProgramWindowFixture;

using testing_support::appendExamination;
using testing_support::examinationFile;
using testing_support::hexBytes;

namespace {

// Drives the main window's database commands and its two modal dialogs as an operator would, then
// checks the table files with the engine and with outside readers. A test puts examinations into
// the table or the window, stores a callback in browse_ or exchange_, and calls the menu command;
// the modal hook set in init hands the dialog to that callback while the command waits. File
// choices come from chosenFiles_, and the fixture answers and records the message boxes. Because
// the callback runs inside the command, it has to be in place before the command is called, and
// its findings are compared afterwards.
std::string tablePath() { return examinationFile("React.DBF"); }
std::unique_ptr<TDozidorDataSet> openTable() { return testing_support::openExaminationTable("React.DBF"); }

// Clicks an item of a radio group, as the operator does.
void clickItem(platform::ui::RadioGroup& group, int index) { group.findChildren<QRadioButton*>().at(index)->click(); }

// The grid's rows in order, by one column's text.
QStringList columnTexts(TDBGrid& grid, int column) {
    QStringList texts;
    for (int r = 0; r < grid.rowCount(); ++r) texts << grid.cellText(r, column);
    return texts;
}

// A folder of the program's folder, empty (a run before may have left one).
bool makeEmptyFolder(const QString& name) {
    // The result of the removal is not looked at, since the folder may not be there to remove;
    // mkpath decides what is returned. programFile with an empty name gives the program's folder
    // itself.
    QDir(programFile(name)).removeRecursively();
    return QDir(programFile(QString())).mkpath(name);
}

// A dBASE IV table of the given field lines in a folder of the program's folder.
bool createTable(const QString& folder, const std::string& name, const std::vector<std::string>& lines) {
    TDozidorDataSet table;
    table.SetDatabaseName(programFile(folder).toStdString());
    table.SetTableName(name);
    TCreateDozidorDataSet creator;
    // The creator keeps a pointer to the local table, so the table is declared first and lives
    // until CreateTable has run.
    creator.DBFTable = &table;
    creator.DBFType = TdzDBFTypes::DBaseIV;
    creator.CreateFields = lines;
    return creator.CreateTable();
}

}  // namespace

// Each test gets a new fixture from init but makes its own window with start(), so it can put
// files in place before or after start-up. Findings made inside a dialog callback go into locals
// of the test and are compared after the command returns, because a failed QCOMPARE inside a
// lambda would leave only the lambda.
class ExaminationRecordsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramWindowFixture> fixture_;
    // Declared after fixture_ and therefore destroyed before it, the same order that cleanup
    // follows.
    std::unique_ptr<TMainForm> form_;
    // What the browse dialog does while it is shown; without it the dialog is cancelled.
    std::function<int(TReactShowDBDlg&)> browse_;
    // What the split and merge dialog does while shown, and the files its open dialog is given.
    std::function<void(TReactExchDBDlg&)> exchange_;
    // Each open dialog takes one name from the front; when the list is empty the dialog is
    // cancelled.
    QStringList chosenFiles_;
    // What the open dialog does while it is shown, before it is given the next file.
    std::function<void(QFileDialog&)> fileDialog_;

    TMainForm& start() {
        // The new window is built before the assignment destroys the old one. A test that starts
        // the program twice must reset form_ in between, or two windows would exist for a moment.
        form_ = std::make_unique<TMainForm>();
        return *form_;
    }

    // An examination as a run leaves it, with Cyrillic text in every text field.
    static void fillExamination(TMainForm& w) {
        w.FPatientName = QStringLiteral("Петров Иван Сергеевич");
        w.FPatientAge = QStringLiteral("45 лет");
        w.FPatientSex = true;
        w.FLeftEye = false;
        w.FDiagnosys = QStringLiteral("Глаукома, ёлочный узор");
        w.FExamDate = QStringLiteral("2026.12.26");
        w.FExamTime = QStringLiteral("16:05:07");
        w.FFon = 3;
        w.FNumPoint = 2;
        w.FPointAmpl = 5;
        w.FAmpl = 11;
        w.FFlagSound = true;
        w.FPDelay = 7;
        // Clearing each point first makes its single answer the mean, so the stored times are
        // exactly 250, 999 and 321. The memo checks below count on these values.
        for (auto [row, col, time] : {std::tuple{1, 1, 250}, {17, 6, 999}, {30, 11, 321}}) {
            w.FResults.ClearCurrentPoint(row, col);
            w.FResults.AddReactionTime(row, col, std::uint16_t(time));
        }
        w.FUnsaved = true;
        // The flag was set directly, past the code that would normally follow a run. Without this
        // call the write button would stay disabled until the idle handler runs, and click() on a
        // disabled button does nothing.
        w.updateDatabaseCommands();
    }

    // Chooses each file in turn as the second table of the split and merge dialog; whether one of
    // them is open there at the end, with the commands on it.
    bool secondTableOpens(const QStringList& files) {
        chosenFiles_ = files;
        bool opened = false;
        // The callback refers to locals of this function, so exchange_ has to be set anew before
        // the dialog is shown again by a later command.
        exchange_ = [&](TReactExchDBDlg& d) {
            for (qsizetype i = 0; i < files.size(); ++i) d.SBOpen->click();
            // Read while the dialog is still shown. Either sign is enough to count as opened, so a
            // refusal has to leave the table closed and the copy button disabled.
            opened = d.ResTable1.Active() || d.C1B->isEnabled();
        };
        form_->miExchangeDBClick();
        return opened;
    }

private slots:
    void init() {
        fixture_ = std::make_unique<ProgramWindowFixture>();
        browse_ = nullptr;
        exchange_ = nullptr;
        chosenFiles_.clear();
        fileDialog_ = nullptr;
        // The hook is entered again from within itself: the exchange callback presses the open
        // button, which brings a QFileDialog through here while the outer dialog is still being
        // handled.
        platform::ui::setModalHook([this](QDialog& d) {
            if (auto* files = dynamic_cast<QFileDialog*>(&d)) {
                if (fileDialog_) fileDialog_(*files);
                // An empty list stands for an operator who cancels, after fileDialog_ has had its
                // look at the dialog.
                if (chosenFiles_.isEmpty()) return int(QDialog::Rejected);
                files->selectFile(chosenFiles_.takeFirst());
                return int(QDialog::Accepted);
            }
            if (auto* exchange = dynamic_cast<TReactExchDBDlg*>(&d)) {
                // The dialog is shown without a modal loop of its own, so its show handling runs,
                // the callback works on it, and control comes straight back.
                exchange->show();
                if (exchange_) exchange_(*exchange);
                exchange->hide();
                return int(QDialog::Rejected);
            }
            auto* browse = dynamic_cast<TReactShowDBDlg*>(&d);
            // A dialog of some other class, or a browse dialog the test did not prepare for, is
            // cancelled, so nothing can wait for input.
            if (!browse || !browse_) return int(QDialog::Rejected);
            browse->show();  // opens the table
            // What the callback returns stands for the modal result: with Accepted the main window
            // goes on to load the current record, with Rejected it loads nothing.
            const int result = browse_(*browse);
            browse->hide();
            return result;
        });
    }

    void cleanup() {
        // The window goes first, while the hook and the fixture it was started under are still in
        // place. The hook holds this object and is removed before the fixture.
        form_.reset();
        platform::ui::setModalHook(nullptr);
        fixture_.reset();
    }

    void theTableIsMadeAtStartUpAndNeverOverwritten() {
        start();
        QVERIFY(QFile::exists(QString::fromStdString(tablePath())));
        QVERIFY(QFile::exists(QString::fromStdString(examinationFile("React.DBT"))));
        {
            // The block closes this table before the second start, so the new window meets the
            // files as a fresh run would.
            auto table = openTable();
            QCOMPARE(table->FieldCount(), 16);
            QCOMPARE(table->Fields(15).FieldName(), std::string("RES"));
            // Only the first field is given. The record is there to be counted: had the second
            // start made the table anew, the count would be 0.
            table->AppendRecord({std::string("kept")});
        }
        form_.reset();
        start();
        QVERIFY(fixture_->boxes.boxes.empty());
        QCOMPARE(openTable()->RecordCount(), 1);
    }

    void writeCommandsFollowTheUnsavedFlag() {
        TMainForm& w = start();
        QVERIFY(!w.miWriteDB->isEnabled());
        QVERIFY(!w.SBWriteDB->isEnabled());
        // Only the flag changes and nothing is told of it, so the commands can follow only by
        // looking at it from time to time. QTRY_VERIFY keeps events running until that has
        // happened.
        w.FUnsaved = true;
        QTRY_VERIFY(w.miWriteDB->isEnabled());  // the idle handler
        QVERIFY(w.SBWriteDB->isEnabled());
        QCOMPARE(w.miDatabase->title(), QStringLiteral("База данных"));
    }

    void aWriteIsReadBackByTheEngineAndByIndependentReaders() {
        TMainForm& w = start();
        fillExamination(w);
        w.SBWriteDB->click();
        QCOMPARE(fixture_->boxes.texts(), std::vector<std::string>{"Запись в базу произведена."});
        QVERIFY(!w.FUnsaved);
        QVERIFY(!w.SBWriteDB->isEnabled());

        // A data set of the test's own, apart from the window's ResTable, so the values come from
        // the file and not from what the window still holds.
        auto table = openTable();
        QCOMPARE(table->RecordCount(), 1);
        table->Last();
        auto text = [&](const char* name) {
            // The engine hands text out in code page 1251, while the window's fields are Unicode.
            return QString::fromStdString(platform::cp1251ToUtf8(table->FieldByName(name).AsString()));
        };
        QCOMPARE(text("Name"), w.FPatientName);
        QCOMPARE(text("Age"), w.FPatientAge);
        QCOMPARE(text("Diagn"), w.FDiagnosys);
        QCOMPARE(text("MDate"), QStringLiteral("2026.12.26"));
        QCOMPARE(text("MTime"), QStringLiteral("16:05:07"));
        QVERIFY(table->FieldByName("Sex").AsBoolean());
        QVERIFY(!table->FieldByName("Eye").AsBoolean());
        // FLG1 and FLG2 carry the marks of the split and merge dialog; a newly written examination
        // must not start out marked.
        QVERIFY(!table->FieldByName("Flg1").AsBoolean());
        QCOMPARE(table->FieldByName("Fon").AsInteger(), 3);
        QCOMPARE(table->FieldByName("Point").AsInteger(), 2);
        QCOMPARE(table->FieldByName("PAmpl").AsInteger(), 5);
        QCOMPARE(table->FieldByName("Ampl").AsInteger(), 11);
        QCOMPARE(table->FieldByName("Delay").AsInteger(), 0);  // the pause is not stored
        // 30 rows of 11 cells with 3 bytes each make 990.
        QCOMPARE(table->MemoSize("Res"), 990);
        table->Close();

        // The memo bytes as the layout states them: cell (17, 6) at ((17 - 1) x 11 + 5) x 3.
        const std::string memo = w.FResults.toMemo();
        QCOMPARE(memo.size(), std::size_t(990));
        // 250 is 0x00FA, stored low byte first after the measured flag. Cell (17, 6) is number 16
        // x 11 + 5 = 181 and holds 999 as E7 03. The cell at byte 3 was never measured, so it has
        // flag 0 and the time 1000, E8 03.
        QCOMPARE(memo.substr(0, 3), std::string("\x01\xFA\x00", 3));
        QCOMPARE(memo.substr(181 * 3, 3), std::string("\x01\xE7\x03", 3));
        QCOMPARE(memo.substr(3, 3), std::string("\x00\xE8\x03", 3));
        for (const char* reader : {"xbase", "dbfread"}) {
            const std::string dump = table_test::toolDump(reader, tablePath());
            // On disk the text is in code page 866, not the 1251 the engine gives its callers, so
            // the bytes to look for are converted to that page. Both sides are compared as
            // hexadecimal text, in which the dumps give field and memo bytes.
            QVERIFY2(dump.find(hexBytes(platform::utf8ToCp866("Петров Иван Сергеевич"))) != std::string::npos, reader);
            QVERIFY2(dump.find(hexBytes(platform::utf8ToCp866("Глаукома, ёлочный узор"))) != std::string::npos, reader);
            QVERIFY2(dump.find(hexBytes(memo)) != std::string::npos, reader);
        }
        // Beyond the fields picked out above, the outside reader and the engine have to agree on
        // the whole dump.
        QCOMPARE(table_test::toolDump("xbase", tablePath()), table_test::engineDump(tablePath()));
    }

    // Texts longer than their fields, typed into the parameter dialog: the edits take what the
    // fields hold, so the window shows what the record stores.
    void whatIsTypedIsWhatIsStored() {
        TMainForm& w = start();
        // The texts have 56, 41 and 312 letters, against fields of 50, 30 and 250, so each of them
        // is really cut.
        const QString name = QStringLiteral("Константинопольская-Преображенская Александра Викторовна");
        const QString age = QStringLiteral("шестьдесят семь лет и одиннадцать месяцев");
        QString diagnosis;
        while (diagnosis.size() < 312) diagnosis += QStringLiteral("Первичная открытоугольная глаукома, ");
        diagnosis.truncate(312);
        // This takes the place of the hook from init, as the parameter dialog is not one that hook
        // knows. cleanup removes it like the other.
        platform::ui::setModalHook([&](QDialog& d) {
            auto* pars = dynamic_cast<TReactParsDlg*>(&d);
            if (!pars) return int(QDialog::Rejected);
            pars->show();
            // Typed letter by letter (keyClicks takes Latin letters only).
            for (auto [edit, text] : {std::pair{pars->NE, name}, {pars->OE, age}, {pars->DE, diagnosis}}) {
                // The edit may already hold text from the window; typing without clearing it would
                // add to that text and shift where the cut falls.
                edit->clear();
                for (const QChar letter : text)
                    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(letter), Qt::NoModifier);
            }
            return int(QDialog::Accepted);
        });
        w.EditParameters();
        // The labels are compared with the expected cut, and the stored record further down with
        // the window's fields. Together they show that nothing is lost between what is seen and
        // what is saved.
        QCOMPARE(w.STName->text(), name.left(50));
        QCOMPARE(w.STAge->text(), age.left(30));
        QCOMPARE(w.STDiagn->text(), diagnosis.left(250));
        // Set by hand so that the examination counts as one still to be written, without a run.
        w.FUnsaved = true;
        w.miWriteDBClick();
        auto table = openTable();
        table->Last();
        auto stored = [&](const char* field) {
            return QString::fromStdString(platform::cp1251ToUtf8(table->FieldByName(field).AsString()));
        };
        QCOMPARE(stored("Name"), w.FPatientName);
        QCOMPARE(stored("Age"), w.FPatientAge);
        QCOMPARE(stored("Diagn"), w.FDiagnosys);
    }

    // The split and merge dialog's open dialog writes the files' dates as the Russian locale does,
    // whatever the system's locale (Qt's file model takes that one), and still sorts by them.
    void theOpenDialogWritesDatesInRussian() {
        // Russian as the programs start: the default locale and Qt's catalog.
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        QLocale::setDefault(russian);
        QTranslator qtTexts;
        QVERIFY(qtTexts.load(russian, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(&qtTexts);
        // The guard restores the locale also when a check below returns early, so later tests do
        // not inherit Russian by accident. It is declared after qtTexts and so runs while the
        // translator still exists.
        const auto systemLocale = qScopeGuard([&] {
            QCoreApplication::removeTranslator(&qtTexts);
            QLocale::setDefault(QLocale::system());
        });
        // By name the newer file comes first, by ascending date the older one. A list still sorted
        // by name can therefore not pass for one sorted by date.
        const struct {
            QString name;
            QDateTime modified;
        } files[] = {
            {QStringLiteral("a_newer.dbf"), QDateTime(QDate(2026, 12, 26), QTime(16, 5))},
            {QStringLiteral("b_older.dbf"), QDateTime(QDate(2025, 3, 7), QTime(9, 30))},
        };
        for (const auto& f : files) {
            QFile file(programFile(f.name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // setFileTime works on an open file. Nothing is written afterwards, so closing the
            // file leaves the chosen time as it is.
            QVERIFY(file.setFileTime(f.modified, QFileDevice::FileModificationTime));
        }
        const auto removeFiles = qScopeGuard([&] {
            for (const auto& f : files) QFile::remove(programFile(f.name));
        });

        constexpr int dateColumn = 3;
        std::map<QString, QString> shownDates;
        QStringList headers, oldestFirst, newestFirst;
        fileDialog_ = [&](QFileDialog& d) {
            d.show();
            // The tree is found by the object name it has in Qt's own file dialog; a native dialog
            // of the desktop would have no such child.
            auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
            // The texts are read through the model the view itself uses, below its root index, so
            // they are the ones the operator sees in the order shown.
            QAbstractItemModel& model = *view->model();
            auto column = [&](int c) {
                QStringList texts;
                for (int r = 0; r < model.rowCount(view->rootIndex()); ++r)
                    texts << model.index(r, c, view->rootIndex()).data().toString();
                return texts;
            };
            auto ours = [&] {  // our files' names in the order shown
                // The program's folder holds other entries as well, so the order is judged on the
                // two test files alone.
                QStringList names = column(0);
                names.removeIf([&](const QString& n) { return n != files[0].name && n != files[1].name; });
                return names;
            };
            // On a timeout the macro leaves only this lambda; the lists then stay empty and the
            // comparisons at the end of the test fail.
            QTRY_COMPARE(ours().size(), qsizetype(2));  // the model reads the folder in a thread
            // Both columns are read one after the other before any sorting, so row r of one
            // belongs to row r of the other.
            const QStringList names = column(0), dates = column(dateColumn);
            for (qsizetype r = 0; r < names.size(); ++r) shownDates[names[r]] = dates[r];
            for (int c = 0; c <= dateColumn; ++c) headers << model.headerData(c, Qt::Horizontal).toString();
            view->sortByColumn(dateColumn, Qt::AscendingOrder);
            oldestFirst = ours();
            view->sortByColumn(dateColumn, Qt::DescendingOrder);
            newestFirst = ours();
            d.hide();
        };
        start();
        // chosenFiles_ is empty here, so the file dialog is looked at by fileDialog_ and then
        // cancelled; no table is opened.
        exchange_ = [](TReactExchDBDlg& d) { d.SBOpen->click(); };
        form_->miExchangeDBClick();

        QCOMPARE(shownDates[files[0].name], QStringLiteral("26.12.2026 16:05"));
        QCOMPARE(shownDates[files[1].name], QStringLiteral("07.03.2025 09:30"));
        QCOMPARE(headers, (QStringList{QStringLiteral("Имя"), QStringLiteral("Размер"), QStringLiteral("Тип"),
                                       QStringLiteral("Дата изменения")}));
        QCOMPARE(oldestFirst, (QStringList{files[1].name, files[0].name}));
        QCOMPARE(newestFirst, (QStringList{files[0].name, files[1].name}));
    }

    void aFailedWriteKeepsTheExaminationUnsaved() {
        TMainForm& w = start();
        fillExamination(w);
        // A folder where the table should be: the engine cannot open it.
        QVERIFY(QFile::remove(QString::fromStdString(tablePath())));
        // The folder takes the very name the table has on disk, REACT.DBF in capitals, so the
        // engine meets it where it looks for the file.
        QVERIFY(QDir(programFile(QStringLiteral("DBase"))).mkdir(QStringLiteral("REACT.DBF")));
        w.miWriteDBClick();
        QCOMPARE(fixture_->boxes.boxes.size(), std::size_t(1));
        QCOMPARE(fixture_->boxes.boxes[0].kind, platform::MessageKind::Error);
        // The flag must survive the failure, since it is what keeps the write command available
        // for another try. The table must not be left half open either.
        QVERIFY(w.FUnsaved);
        QVERIFY(!w.ResTable.Active());
    }

    // Another station appends to the shared table between our record and its results: the results
    // still go to our record, and the other examination keeps its own.
    void aWriteGivesItsResultsToItsOwnRecord() {
        TMainForm& w = start();
        fillExamination(w);
        const std::string theirs(990, '\x07');
        // A second data set keeps the table open during the write, as another station sharing it
        // would.
        auto other = openTable();
        bool appended = false;
        // The handler runs inside the window's write, right after a post. The foreign record thus
        // becomes the last one in the file before the results are stored, and a write that went to
        // the last record would hit the wrong examination.
        w.ResTable.AfterPost = [&](TDataSet&) {
            // A write may post more than once. Without the flag each further post would add
            // another foreign record, and the count of 2 below would not hold.
            if (appended) return;
            appended = true;
            // Another program, in another process.
            const QString script = QStringLiteral(
                "use XBase; my $t = XBase->new($ARGV[0]) or die XBase->errstr;"
                "$t->set_record($t->last_record + 1, 'Other', '', 0, 0, '', '', '', 0, 0, 0, 1, 1, 1, 0, 0, \"\\x07\" "
                "x 990)"
                " or die $t->errstr; $t->close;");
            // execute waits for the script to end, so the foreign record is in the file before the
            // window's write goes on.
            QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/perl"),
                                       {QStringLiteral("-e"), script, QString::fromStdString(tablePath())}),
                     0);
        };
        w.miWriteDBClick();
        // The handler refers to locals of this test, while the window lives on until cleanup.
        w.ResTable.AfterPost = nullptr;
        other->Close();
        QVERIFY(appended);
        auto table = openTable();
        QCOMPARE(table->RecordCount(), 2);
        std::map<QString, std::string> memos;
        for (table->First(); !table->Eof(); table->Next()) {
            std::string memo(990, '\0');
            // ReadMemo takes the room in the buffer through size and leaves there the number of
            // bytes read; the string is cut to that number, so a short memo would show in the
            // comparison.
            std::int32_t size = 990;
            table->ReadMemo("Res", memo.data(), size);
            memo.resize(std::size_t(size));
            memos[QString::fromStdString(platform::cp1251ToUtf8(table->FieldByName("Name").AsString()))] = memo;
        }
        QCOMPARE(memos[QStringLiteral("Other")], theirs);
        QCOMPARE(memos[QStringLiteral("Петров Иван Сергеевич")], w.FResults.toMemo());
    }

    void aWrittenExaminationLoadsBackWhole() {
        TMainForm& w = start();
        fillExamination(w);
        w.miWriteDBClick();
        // A copy, taken before ClearResults empties the window's own grid; it is what the loaded
        // cells are compared with.
        const ReactionTimes written = w.FResults;
        w.ClearResults();
        // Name, date, amplitude and the unsaved flag are all changed, so each of them can be right
        // afterwards only if the load has set it.
        w.FPatientName = QStringLiteral("Другой");
        w.FExamDate.clear();
        w.FAmpl = 1;
        w.FUnsaved = true;
        QStringList shown, titles;
        browse_ = [&](TReactShowDBDlg& d) {
            titles << d.windowTitle() << d.DBGrid1->columnTitle(0);
            // Row 0 is the only record. Its sex and eye columns show words for the stored flags:
            // true is shown as Муж., and false for the left eye as Прав.
            for (int c = 0; c < d.DBGrid1->columnCount(); ++c) shown << d.DBGrid1->cellText(0, c);
            return int(QDialog::Accepted);
        };
        w.SBShowDB->click();
        QCOMPARE(titles, (QStringList{QStringLiteral("Просмотр базы данных"), QStringLiteral("Дата ")}));
        QCOMPARE(shown,
                 (QStringList{QStringLiteral("2026.12.26"), QStringLiteral("16:05:07"),
                              QStringLiteral("Петров Иван Сергеевич"), QStringLiteral("45 лет"), QStringLiteral("Муж."),
                              QStringLiteral("Прав."), QStringLiteral("Глаукома, ёлочный узор")}));
        QCOMPARE(w.FPatientName, QStringLiteral("Петров Иван Сергеевич"));
        QCOMPARE(w.STName->text(), QStringLiteral("Петров Иван Сергеевич"));
        QCOMPARE(w.FPatientAge, QStringLiteral("45 лет"));
        QCOMPARE(w.FDiagnosys, QStringLiteral("Глаукома, ёлочный узор"));
        QVERIFY(w.FPatientSex);
        QVERIFY(!w.FLeftEye);
        QCOMPARE(w.ParsSG->cell(1, 0), QStringLiteral("2026.12.26"));
        QCOMPARE(w.ParsSG->cell(1, 1), QStringLiteral("16:05:07"));
        QCOMPARE(int(w.FFon), 3);
        QCOMPARE(int(w.FNumPoint), 2);
        QCOMPARE(int(w.FPointAmpl), 5);
        QCOMPARE(int(w.FAmpl), 11);
        QVERIFY(w.FFlagSound);
        QCOMPARE(int(w.FPDelay), 7);  // not stored, so kept
        for (int r = 1; r <= 30; ++r)
            for (int c = 1; c <= 11; ++c) QCOMPARE(w.FResults.cell(r, c), written.cell(r, c));
        // A loaded examination is stored already.
        QVERIFY(!w.FUnsaved);
        QVERIFY(!w.miWriteDB->isEnabled());
        QVERIFY(!w.SBWriteDB->isEnabled());
    }

    // A record whose results cannot be read loads nothing: a window holding that patient with the
    // earlier results could be written as one examination.
    void aRecordThatFailsToLoadLeavesTheWindowAsItWas() {
        TMainForm& w = start();
        {
            // The block closes the table, so the record and its memo are in the files before the
            // memo file is cut.
            auto table = openTable();
            appendExamination(*table, "Сидоров", "2026.01.02", std::string(990, '\x01'));
        }
        QFile memo(QString::fromStdString(examinationFile("React.DBT")));
        QVERIFY(memo.resize(512));  // the header alone: the record's memo block is gone
        // The window is filled only after the damaged record exists. Its patient and date differ
        // from that record's, so a partial load would show.
        fillExamination(w);
        const std::string results = w.FResults.toMemo();
        browse_ = [](TReactShowDBDlg&) { return int(QDialog::Accepted); };
        w.miShowDBClick();
        QCOMPARE(fixture_->boxes.boxes.size(), std::size_t(1));
        QCOMPARE(fixture_->boxes.boxes[0].kind, platform::MessageKind::Error);
        // The damaged record's name and date can still be read; only its memo is gone. These
        // checks fail if any field is taken over before the results have been read.
        QCOMPARE(w.FPatientName, QStringLiteral("Петров Иван Сергеевич"));
        QCOMPARE(w.FExamDate, QStringLiteral("2026.12.26"));
        QCOMPARE(w.FResults.toMemo(), results);
        QVERIFY(w.FUnsaved);
    }

    void emptyAndShortMemosLoadWhatTheyCover() {
        TMainForm& w = start();
        {
            auto table = openTable();
            appendExamination(*table, "Без памяти", "", std::nullopt);
            // The first three bytes are a whole cell with 0x012C = 300; the last two begin a
            // second cell that has no high byte.
            appendExamination(*table, "Короткая", "2026.01.02", std::string("\x01\x2C\x01\x01\xC8", 5));
        }
        // Each of the cells gets its own time beforehand, so a cell that the memo does not cover
        // can be told from one that was emptied.
        for (auto [row, col, time] : {std::tuple{1, 1, 500}, {1, 2, 600}, {1, 3, 700}}) {
            w.FResults.ClearCurrentPoint(row, col);
            w.FResults.AddReactionTime(row, col, std::uint16_t(time));
        }
        auto loadRow = [&](int row) {
            browse_ = [row](TReactShowDBDlg& d) {
                d.ResTable.First();
                // The move counts from the first record, so row 0 is the examination without a
                // memo and row 1 the short one.
                d.ResTable.MoveBy(row);
                return int(QDialog::Accepted);
            };
            w.miShowDBClick();
        };
        loadRow(0);
        QCOMPARE(w.FPatientName, QStringLiteral("Без памяти"));
        QVERIFY(w.FExamDate.isEmpty());
        // A record without a memo leaves the grid as it was; it does not clear it.
        QCOMPARE(w.FResults.result(1, 1), 500);
        QCOMPARE(w.FResults.result(1, 2), 600);
        loadRow(1);
        QCOMPARE(w.FResults.result(1, 1), 300);  // the one whole cell
        QCOMPARE(w.FResults.result(1, 2), 600);  // two bytes of the second do not make a cell
        QCOMPARE(w.FResults.result(1, 3), 700);
        // Neither an absent memo nor a short one counts as an error, so no message appears.
        QVERIFY(fixture_->boxes.boxes.empty());
    }

    void loadedParametersAreHeldToTheControls() {
        TMainForm& w = start();
        {
            auto table = openTable();
            appendExamination(*table, "Чужая запись", "2026.01.02", std::nullopt);
            table->Last();
            table->Edit();
            // The values are written past the window's own controls, as a foreign program could.
            // Each lies outside its range and must come back at the nearest end: 0 becomes 1, 50
            // becomes 11, 99 becomes 10 and -5 becomes 0.
            for (auto [field, value] : {std::pair{"Point", 0}, {"Ampl", 50}, {"Fon", 99}, {"PAmpl", -5}})
                table->FieldByName(field).SetAsInteger(value);
            table->Post();
        }
        browse_ = [](TReactShowDBDlg& d) {
            d.ResTable.Last();
            return int(QDialog::Accepted);
        };
        w.miShowDBClick();
        QCOMPARE(w.FPatientName, QStringLiteral("Чужая запись"));
        QCOMPARE(int(w.FNumPoint), 1);
        QCOMPARE(int(w.FAmpl), 11);
        QCOMPARE(int(w.FFon), 10);
        QCOMPARE(int(w.FPointAmpl), 0);
    }

    void cancelInTheBrowseDialogChangesNothing() {
        TMainForm& w = start();
        fillExamination(w);
        // The examination is stored first, so the dialog has a record that OK would load; only the
        // cancel keeps the new name.
        w.miWriteDBClick();
        w.FPatientName = QStringLiteral("Новый");
        w.FUnsaved = true;
        browse_ = [](TReactShowDBDlg&) { return int(QDialog::Rejected); };
        w.miShowDBClick();
        QCOMPARE(w.FPatientName, QStringLiteral("Новый"));
        QVERIFY(w.FUnsaved);
    }

    void orderingByNameAndDate() {
        TMainForm& w = start();
        {
            auto table = openTable();
            appendExamination(*table, "Васильев", "2026.03.01", std::nullopt);
            appendExamination(*table, "Андреев", "2026.05.01", std::nullopt);
            appendExamination(*table, "Борисов", "2025.12.31", std::nullopt);
        }
        QStringList byName, byNameAgain, byDate, unordered;
        QDateTime firstBuild, secondBuild;
        browse_ = [&](TReactShowDBDlg& d) {
            // Item 1 orders by name, item 2 by date, and item 0 returns to the order in which the
            // records were added.
            clickItem(*d.RG, 1);
            byName = columnTexts(*d.DBGrid1, 2);
            const QString index = QString::fromStdString(examinationFile("ReactInd.NDX"));
            firstBuild = QFileInfo(index).lastModified();
            // Gives the second build a later file time than the first, even where times are kept
            // in steps of some milliseconds.
            QTest::qWait(20);
            // The item is already chosen, so nothing toggles. The index is rebuilt only if the
            // program reacts to the click and not to a change of the choice.
            clickItem(*d.RG, 1);
            byNameAgain = columnTexts(*d.DBGrid1, 2);
            secondBuild = QFileInfo(index).lastModified();
            clickItem(*d.RG, 2);
            byDate = columnTexts(*d.DBGrid1, 0);
            clickItem(*d.RG, 0);
            unordered = columnTexts(*d.DBGrid1, 2);
            return int(QDialog::Rejected);
        };
        w.miShowDBClick();
        QVERIFY(fixture_->boxes.boxes.empty());
        const QStringList names{QStringLiteral("Андреев"), QStringLiteral("Борисов"), QStringLiteral("Васильев")};
        QCOMPARE(byName, names);
        QCOMPARE(byNameAgain, names);
        QVERIFY(secondBuild > firstBuild);  // built anew on every click
        QCOMPARE(byDate, (QStringList{QStringLiteral("2025.12.31"), QStringLiteral("2026.03.01"),
                                      QStringLiteral("2026.05.01")}));
        QCOMPARE(unordered,
                 (QStringList{QStringLiteral("Васильев"), QStringLiteral("Андреев"), QStringLiteral("Борисов")}));
    }

    void deletingAsksAndPacksTheTable() {
        TMainForm& w = start();
        {
            auto table = openTable();
            for (const char* name : {"Первый", "Второй", "Третий"}) appendExamination(*table, name, "", std::nullopt);
        }
        // Answers are used in order: the first press of delete is refused, the second agreed to.
        fixture_->boxes.answers = {platform::mrNo, platform::mrYes};
        QStringList afterNo, afterYes;
        browse_ = [&](TReactShowDBDlg& d) {
            d.ResTable.First();
            d.ResTable.Next();
            d.DozidorNavigator1->BtnClick(nbDelete);
            afterNo = columnTexts(*d.DBGrid1, 2);
            // The cursor is not moved between the presses, so a refused deletion has to leave the
            // second record both in place and current.
            d.DozidorNavigator1->BtnClick(nbDelete);
            afterYes = columnTexts(*d.DBGrid1, 2);
            return int(QDialog::Rejected);
        };
        w.miShowDBClick();
        QCOMPARE(fixture_->boxes.texts(), (std::vector<std::string>{"Стереть запись?", "Стереть запись?"}));
        QCOMPARE(afterNo.size(), qsizetype(3));
        QCOMPARE(afterYes, (QStringList{QStringLiteral("Первый"), QStringLiteral("Третий")}));
        // Gone from the file itself, as another reader sees it.
        const std::string dump = table_test::toolDump("dbfread", tablePath());
        // The dump opens with the record count, and rfind with position 0 matches only at the
        // start of the text.
        QVERIFY2(dump.rfind("count 2", 0) == 0, dump.c_str());
        // A record merely marked as deleted would still have its name in the file; the packed
        // table must not contain it.
        QVERIFY(dump.find(hexBytes(platform::utf8ToCp866("Второй"))) == std::string::npos);
    }

    // Another program holds the table open: the deletion cannot be packed at once. The record stays
    // marked deleted, the table stays closed, OK loads nothing, and the next pack removes it.
    void aDeletionThatCannotBePackedWaitsForTheNextPack() {
        TMainForm& w = start();
        {
            auto table = openTable();
            for (const char* name : {"Первый", "Второй", "Третий"}) appendExamination(*table, name, "", std::nullopt);
        }
        const int other = ::open(tablePath().c_str(), O_RDONLY);
        QVERIFY(other >= 0);
        // The lock belongs to this separate opening of the file, so it conflicts with the engine's
        // opening although both are in one process. A shared lock lets others read but denies the
        // exclusive access that packing needs.
        QCOMPARE(::flock(other, LOCK_SH), 0);
        fixture_->boxes.answers = {platform::mrYes};
        // Starts as true, so the check after the command passes only if the callback ran and found
        // the table closed.
        bool open = true;
        browse_ = [&](TReactShowDBDlg& d) {
            d.ResTable.First();
            d.ResTable.Next();
            d.DozidorNavigator1->BtnClick(nbDelete);
            open = d.ResTable.Active();
            // OK is given although the table is closed; the empty patient name below shows that
            // nothing was loaded.
            return int(QDialog::Accepted);
        };
        w.miShowDBClick();
        ::close(other);
        // The first box is the question whether to delete, the second the error from the pack that
        // failed.
        QCOMPARE(fixture_->boxes.boxes.size(), std::size_t(2));
        QCOMPARE(fixture_->boxes.boxes[1].kind, platform::MessageKind::Error);
        QVERIFY(!open);
        QVERIFY(w.FPatientName.isEmpty());
        QVERIFY(table_test::toolDump("dbfread", tablePath()).rfind("count 3", 0) == 0);
        QCOMPARE(openTable()->RecordCount(), 3);  // one of them marked deleted

        fixture_->boxes.answers = {platform::mrYes};
        QStringList left;
        browse_ = [&](TReactShowDBDlg& d) {
            // With the lock gone, the third record is deleted as well. Its pack also takes the
            // second one, marked earlier, so only the first remains: 3 - 2 = 1.
            d.ResTable.Last();
            d.DozidorNavigator1->BtnClick(nbDelete);
            left = columnTexts(*d.DBGrid1, 2);
            return int(QDialog::Rejected);
        };
        w.miShowDBClick();
        QCOMPARE(left, QStringList{QStringLiteral("Первый")});
        QVERIFY(table_test::toolDump("dbfread", tablePath()).rfind("count 1", 0) == 0);
    }

    // A name corrected in the grid and taken with OK at once is the name loaded and the name stored.
    void aCorrectionTakenWithOkIsStored() {
        TMainForm& w = start();
        {
            auto table = openTable();
            appendExamination(*table, "Петров", "", std::nullopt);
        }
        browse_ = [&](TReactShowDBDlg& d) {
            QAbstractItemModel* model = d.DBGrid1->view()->model();
            // The edit goes in through the grid's model, as a cell editor would hand it over. It
            // is not posted here, so pressing OK has to do that before the record is loaded.
            model->setData(model->index(0, 2), QStringLiteral("Петрова"), Qt::EditRole);
            d.OKBtn->click();
            // The button sets the dialog's own result. Returning it, not a fixed Accepted, makes
            // the test depend on OK really accepting.
            return d.result();
        };
        w.miShowDBClick();
        QVERIFY(fixture_->boxes.boxes.empty());
        QCOMPARE(w.FPatientName, QStringLiteral("Петрова"));
        auto table = openTable();
        table->First();
        QCOMPARE(QString::fromStdString(platform::cp1251ToUtf8(table->FieldByName("Name").AsString())),
                 QStringLiteral("Петрова"));
    }

    void aDoubleClickChoosesThatRow() {
        TMainForm& w = start();
        {
            auto table = openTable();
            for (const char* name : {"Первый", "Второй"}) appendExamination(*table, name, "", std::nullopt);
        }
        browse_ = [&](TReactShowDBDlg& d) {
            QTableView* view = d.DBGrid1->view();
            // Row 1 is the second record; the cursor starts on another row, so the double click
            // has to move it there. The rectangle is in the viewport's coordinates, which is why
            // the clicks are sent to the viewport and not to the view.
            const QRect cell = view->visualRect(view->model()->index(1, 2));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            return d.result();
        };
        w.miShowDBClick();
        QCOMPARE(w.FPatientName, QStringLiteral("Второй"));
    }

    // OK without a record to choose, on an empty table or on one that did not open, loads nothing:
    // the examination in the window and its unsaved state stay.
    void okWithoutARecordKeepsTheWindowAsItWas() {
        TMainForm& w = start();
        fillExamination(w);
        const std::string results = w.FResults.toMemo();
        browse_ = [](TReactShowDBDlg&) { return int(QDialog::Accepted); };
        // The first time the table is open but has no record, which is no error. The second time
        // the file itself is missing, which is reported once.
        w.miShowDBClick();
        QVERIFY(fixture_->boxes.boxes.empty());
        QVERIFY(QFile::remove(QString::fromStdString(tablePath())));
        w.miShowDBClick();
        QCOMPARE(fixture_->boxes.boxes.size(), std::size_t(1));  // the table that is not there
        QCOMPARE(fixture_->boxes.boxes[0].kind, platform::MessageKind::Error);
        QCOMPARE(w.FPatientName, QStringLiteral("Петров Иван Сергеевич"));
        QCOMPARE(w.FExamDate, QStringLiteral("2026.12.26"));
        QCOMPARE(int(w.FAmpl), 11);
        QCOMPARE(w.FResults.toMemo(), results);
        QVERIFY(w.FUnsaved);
        // The write button must also come back on its own, through the idle handler, as the
        // examination is still unsaved.
        QTRY_VERIFY(w.SBWriteDB->isEnabled());
    }

    void theMainTableCannotBeChosenAsTheSecond() {
        TMainForm& w = start();
        // The same file, spelt in another case than the window uses; the refusal must not depend
        // on how the path is written.
        chosenFiles_ << programFile(QStringLiteral("dbase/REACT.dbf"));
        bool copyEnabled = true;
        QString path;
        exchange_ = [&](TReactExchDBDlg& d) {
            path = d.ST->text();
            d.SBOpen->click();
            copyEnabled = d.C1B->isEnabled();
        };
        w.miExchangeDBClick();
        QCOMPARE(fixture_->boxes.texts(), std::vector<std::string>{"Это основная база данных!"});
        QVERIFY(!copyEnabled);
        // Compared without regard to case, because the engine may hold the names in capitals.
        QCOMPARE(path.toUpper(), programFile(QStringLiteral("DBase/React.DBF")).toUpper());
    }

    // The path labels name the files as they are on disk, whatever case the engine holds the folder
    // names in: an existing second table, and one the dialog creates.
    void pathLabelsShowTheFilesAsTheyAreOnDisk() {
        TMainForm& w = start();
        QVERIFY(makeEmptyFolder(QStringLiteral("Part")));
        QVERIFY(createTable(QStringLiteral("Part"), "part1.dbf", examination_table::fieldLines()));
        // Small letters on disk, where the engine made capitals.
        for (const char* extension : {"dbf", "dbt"})
            QVERIFY(QFile::rename(programFile(QStringLiteral("Part/PART1.") + QString::fromLatin1(extension).toUpper()),
                                  programFile(QStringLiteral("Part/part1.") + QString::fromLatin1(extension))));
        // The first file exists and is opened; the second does not and is created by the dialog.
        chosenFiles_ << programFile(QStringLiteral("Part/part1.dbf")) << programFile(QStringLiteral("Part/new.dbf"));
        QStringList shown;
        exchange_ = [&](TReactExchDBDlg& d) {
            shown << d.ST->text();
            for (int i = 0; i < 2; ++i) {
                d.SBOpen->click();
                shown << d.ST1->text();
            }
        };
        w.miExchangeDBClick();
        QCOMPARE(fixture_->boxes.texts(), std::vector<std::string>{});
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0], programFile(QStringLiteral("DBase/REACT.DBF")));
        QCOMPARE(shown[1], programFile(QStringLiteral("Part/part1.dbf")));
        // The exact case of the created file is not fixed here. It is enough that the path shown
        // leads to a file, which on a file system that tells cases apart means the case is right.
        for (const QString& path : shown) QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }

    // The main table reached through a link is still the main table: opened on the right, a copy
    // would run into its own copies and a move would delete what it copied.
    void theMainTableThroughALinkIsRefused() {
        start();
        QVERIFY(makeEmptyFolder(QStringLiteral("Links")));
        // Two ways round a comparison of paths: a link to the folder, so the last part of the path
        // still looks the same, and a link to the table under quite another name.
        QVERIFY(QFile::link(programFile(QStringLiteral("DBase")), programFile(QStringLiteral("Links/folder"))));
        QVERIFY(QFile::link(QString::fromStdString(tablePath()), programFile(QStringLiteral("Links/table.dbf"))));
        QVERIFY(!secondTableOpens(
            {programFile(QStringLiteral("Links/folder/React.DBF")), programFile(QStringLiteral("Links/table.dbf"))}));
        QCOMPARE(fixture_->boxes.texts(), std::vector<std::string>(2, "Это основная база данных!"));
    }

    // The copy takes the record image byte for byte, so a second table must have the main table's
    // fields; one of another layout is refused before anything reaches it.
    void aSecondTableOfAnotherLayoutIsRefused() {
        TMainForm& w = start();
        {
            auto table = openTable();
            appendExamination(*table, "Цветков", "2026.01.01", std::string(990, '\x0C'));
        }
        QVERIFY(makeEmptyFolder(QStringLiteral("Other")));
        for (const char* file : {"shorter.dbf", "renamed.dbf"}) {
            std::vector<std::string> lines = examination_table::fieldLines();
            // One table differs in a field's width, the other only in a field's name, so neither
            // the number of fields nor the record length alone is enough to judge by.
            if (std::string(file) == "shorter.dbf")
                lines[0] = "Name;C;40;0";
            else
                lines[8] = "Flg3;L;1;0";
            QVERIFY(createTable(QStringLiteral("Other"), file, lines));
        }
        chosenFiles_ << programFile(QStringLiteral("Other/shorter.dbf"))
                     << programFile(QStringLiteral("Other/renamed.dbf"));
        bool enabled = true;
        QString shown;
        exchange_ = [&](TReactExchDBDlg& d) {
            d.ResTable.First();
            // A marked row gives copy and move something to carry over. Without it an unchanged
            // second table would prove nothing.
            d.toggleMark(d.ResTable);
            d.SBOpen->click();
            d.SBOpen->click();
            enabled = d.C1B->isEnabled() || d.M1B->isEnabled() || d.RG1->isEnabled();
            shown = d.ST1->text();
            // Pressed although they should be disabled: if a refusal left them working, the record
            // would land in the second table or leave the main one, and the counts below would
            // differ.
            d.C1B->click();
            d.M1B->click();
        };
        w.miExchangeDBClick();
        QCOMPARE(fixture_->boxes.texts(),
                 std::vector<std::string>(2, "Структура таблицы отличается от структуры основной базы данных!"));
        QVERIFY(!enabled);
        QVERIFY(shown.isEmpty());
        QVERIFY(table_test::toolDump("dbfread", tablePath()).rfind("count 1", 0) == 0);
        for (const char* file : {"shorter.dbf", "renamed.dbf"})
            QVERIFY(
                table_test::toolDump("dbfread", examinationFile(std::string("../Other/") + file)).rfind("count 0", 0) ==
                0);
    }

    // Tamsel's table has Reaction's layout but 660-byte results, which Reaction would read as
    // 3-byte cells: it is refused as the other program's, and nothing is copied into it.
    void theOtherProgramsTableIsRefused() {
        TMainForm& w = start();
        {
            auto table = openTable();
            appendExamination(*table, "Цветков", "2026.01.01", std::string(990, '\x0C'));
        }
        QVERIFY(createTable(QStringLiteral("DBase"), "Tamsel.DBF", examination_table::fieldLines()));
        {
            auto flicker = testing_support::openExaminationTable("Tamsel.DBF");
            // The first record has no results at all, so the program cannot be told from the first
            // record alone; the 660-byte memo comes only in the second.
            appendExamination(*flicker, "Орлова", "2026.01.02", std::nullopt);
            appendExamination(*flicker, "Соколов", "2026.01.03", std::string(660, '\x01'));
        }
        chosenFiles_ << programFile(QStringLiteral("DBase/Tamsel.DBF"));
        bool enabled = true;
        exchange_ = [&](TReactExchDBDlg& d) {
            d.ResTable.First();
            d.toggleMark(d.ResTable);
            d.SBOpen->click();
            enabled = d.C1B->isEnabled() || d.M1B->isEnabled() || d.RG1->isEnabled();
            d.C1B->click();
        };
        w.miExchangeDBClick();
        QCOMPARE(fixture_->boxes.texts(), std::vector<std::string>{"Таблица содержит обследования другой программы!"});
        QVERIFY(!enabled);
        // The two records put there by the test and nothing more.
        QVERIFY(table_test::toolDump("dbfread", examinationFile("Tamsel.DBF")).rfind("count 2", 0) == 0);
    }

    // Without the main table (gone, or held by another program) there is nothing to compare a second
    // table with or to copy to: choosing one reports that and opens nothing.
    void withoutTheMainTableNoSecondTableOpens() {
        start();
        QVERIFY(makeEmptyFolder(QStringLiteral("Part")));
        QVERIFY(createTable(QStringLiteral("Part"), "part1.dbf", examination_table::fieldLines()));
        // Removed after the window is up, because the start would make a missing table again.
        QVERIFY(QFile::remove(QString::fromStdString(tablePath())));
        QVERIFY(!secondTableOpens(
            {programFile(QStringLiteral("Part/part1.dbf")), programFile(QStringLiteral("Part/new.dbf"))}));
        QCOMPARE(fixture_->boxes.boxes.size(), std::size_t(3));
        for (const auto& box : fixture_->boxes.boxes) QCOMPARE(box.kind, platform::MessageKind::Error);
        // The refusal comes before the dialog creates anything, so no empty table is left under
        // the new name.
        QVERIFY(!QFile::exists(programFile(QStringLiteral("Part/new.dbf"))));
    }

    // A double click on a grid without rows has no mark to toggle: it must not add a record.
    void aDoubleClickOnAnEmptyGridAddsNoRecord() {
        TMainForm& w = start();
        QVERIFY(makeEmptyFolder(QStringLiteral("Part")));
        chosenFiles_ << programFile(QStringLiteral("Part/empty.dbf"));
        // Neither value is a possible count, so a callback that never ran cannot pass for two
        // empty tables.
        int left = -1, right = -1;
        exchange_ = [&](TReactExchDBDlg& d) {
            d.SBOpen->click();
            // The signal is sent directly, since an empty grid has no row to click on. The left
            // side is the empty main table, the right one the table just created.
            emit d.DBGrid1->doubleClicked();
            emit d.DBGrid2->doubleClicked();
            left = d.ResTable.RecordCount();
            right = d.ResTable1.RecordCount();
        };
        w.miExchangeDBClick();
        QVERIFY(fixture_->boxes.boxes.empty());
        QCOMPARE(left, 0);
        QCOMPARE(right, 0);
    }

    // A move there and back, each side in some order, ends with every examination once, with its own
    // results: nothing lost, nothing doubled.
    void movesInAnyOrderKeepEachExaminationOnce() {
        TMainForm& w = start();
        // The order of storing, the order by name and the order by date all differ, so each choice
        // of order makes the marks fall on other examinations.
        const std::vector<std::pair<std::string, std::string>> stored = {{"Демидов", "2026.01.04"},
                                                                         {"Андреев", "2026.01.05"},
                                                                         {"Гусев", "2026.01.01"},
                                                                         {"Борисов", "2026.01.03"},
                                                                         {"Васильев", "2026.01.02"}};
        {
            auto table = openTable();
            for (std::size_t i = 0; i < stored.size(); ++i)
                appendExamination(*table, stored[i].first, stored[i].second, std::string(990, char('a' + i)));
        }
        // Every row of a side as name=first memo byte, sorted.
        auto contents = [](TDozidorDataSet& t) {
            QStringList rows;
            for (t.First(); !t.Eof(); t.Next()) {
                std::string memo(990, '\0');
                std::int32_t size = 990;
                t.ReadMemo("Res", memo.data(), size);
                rows << QString::fromStdString(platform::cp1251ToUtf8(t.FieldByName("NAME").AsString())) +
                            QLatin1Char('=') + QString::fromStdString(memo.substr(0, 1)) + QString::number(size);
            }
            // Sorted, so the lists can be compared whatever order the side is shown in.
            rows.sort();
            return rows;
        };
        const QStringList all{QStringLiteral("Андреев=b990"), QStringLiteral("Борисов=d990"),
                              QStringLiteral("Васильев=e990"), QStringLiteral("Гусев=c990"),
                              QStringLiteral("Демидов=a990")};
        // All nine pairs of orders run on the same main table. It is not refilled between rounds,
        // so each round starts from what the one before left behind.
        for (int leftOrder : {0, 1, 2}) {
            for (int rightOrder : {0, 1, 2}) {
                const QString part = QStringLiteral("Part%1%2").arg(leftOrder).arg(rightOrder);
                QVERIFY(makeEmptyFolder(part));
                chosenFiles_ << programFile(part + QStringLiteral("/part.dbf"));
                // One yes for each of the two moves; that the list is empty afterwards shows that
                // both questions were asked.
                fixture_->boxes.answers = {platform::mrYes, platform::mrYes};
                QStringList leftAfterMove, rightAfterMove, leftAtEnd, rightAtEnd;
                exchange_ = [&](TReactExchDBDlg& d) {
                    d.SBOpen->click();
                    clickItem(*d.RG, leftOrder);
                    clickItem(*d.RG1, rightOrder);
                    // Every other row of the shown order.
                    int row = 0;
                    for (d.ResTable.First(); !d.ResTable.Eof(); d.ResTable.Next())
                        if (row++ % 2 == 0) d.toggleMark(d.ResTable);
                    // Rows 0, 2 and 4 of five are marked, so three examinations go to the right
                    // and two stay. The move back below then takes everything that is on the
                    // right.
                    d.M1B->click();
                    leftAfterMove = contents(d.ResTable);
                    rightAfterMove = contents(d.ResTable1);
                    d.PM1->findChild<QAction*>(QStringLiteral("miSelectAll1"))->trigger();
                    d.M2B->click();
                    leftAtEnd = contents(d.ResTable);
                    rightAtEnd = contents(d.ResTable1);
                    // Marks are stored in the records themselves. Left on, they would be turned
                    // off by toggleMark in the next round, and other rows would move.
                    d.PM->findChild<QAction*>(QStringLiteral("miDeselectAll"))->trigger();
                };
                w.miExchangeDBClick();
                const QString order = QStringLiteral("orders %1, %2").arg(leftOrder).arg(rightOrder);
                QVERIFY2(fixture_->boxes.answers.empty(), qPrintable(order));
                QCOMPARE(leftAfterMove.size() + rightAfterMove.size(), all.size());
                QStringList both = leftAfterMove + rightAfterMove;
                both.sort();
                // Both sides together have to be the original list. A lost examination, a doubled
                // one, or one that came with another's memo would each change it.
                QVERIFY2(both == all, qPrintable(order + QStringLiteral(": ") + both.join(QLatin1Char(' '))));
                QCOMPARE(rightAfterMove.size(), qsizetype(3));
                QVERIFY2(leftAtEnd == all, qPrintable(order + QStringLiteral(": ") + leftAtEnd.join(QLatin1Char(' '))));
                QVERIFY2(rightAtEnd.isEmpty(), qPrintable(order));
            }
        }
        // Five in the file itself, so the rows that were moved away have also been packed out of
        // it.
        QVERIFY(table_test::toolDump("dbfread", tablePath()).rfind("count 5", 0) == 0);
    }

    // A move that fails part way has moved the rows it copied: each examination is in one table, and
    // a repeat after the fault is mended copies none of them twice.
    void aMoveThatFailsPartWayLeavesEachExaminationOnce() {
        TMainForm& w = start();
        {
            auto table = openTable();
            for (const char* name : {"Первый", "Второй", "Третий"})
                appendExamination(*table, name, "", std::string(990, '\x05'));
        }
        // Three memos of two blocks each after the header block: the second and third are cut off.
        QVERIFY(QFile(QString::fromStdString(examinationFile("React.DBT"))).resize(3 * 512));
        QVERIFY(makeEmptyFolder(QStringLiteral("Part")));
        chosenFiles_ << programFile(QStringLiteral("Part/part.dbf"));
        fixture_->boxes.answers = {platform::mrYes};
        QStringList left, right;
        exchange_ = [&](TReactExchDBDlg& d) {
            d.SBOpen->click();
            d.MarkAll(d.ResTable);
            d.M1B->click();
            // Column 3 holds the name in this dialog, since column 0 is taken by the mark; in the
            // browse dialog the name is in column 2.
            left = columnTexts(*d.DBGrid1, 3);
            right = columnTexts(*d.DBGrid2, 3);
        };
        w.miExchangeDBClick();
        QCOMPARE(fixture_->boxes.boxes.size(), std::size_t(2));  // the question, then the damaged memo
        QCOMPARE(fixture_->boxes.boxes[1].kind, platform::MessageKind::Error);
        // The first examination was copied before the fault, so it has to be gone from the left;
        // the two that never arrived have to be still there.
        QCOMPARE(right, QStringList{QStringLiteral("Первый")});
        QCOMPARE(left, (QStringList{QStringLiteral("Второй"), QStringLiteral("Третий")}));
        QVERIFY(table_test::toolDump("xbase", examinationFile("../Part/part.dbf")).rfind("count 1", 0) == 0);
    }

    // A move killed while it copied left both examinations it was moving in the main table and a copy
    // of the first in the second, all marked as moving: choosing the second table again undoes it.
    void choosingTheTablesOfAKilledMoveAgainSettlesIt() {
        TMainForm& w = start();
        QVERIFY(makeEmptyFolder(QStringLiteral("Part")));
        QVERIFY(createTable(QStringLiteral("Part"), "part.dbf", examination_table::fieldLines()));
        // FLG1 and FLG2 together stand for a record whose move has begun; FLG1 alone is the
        // operator's ordinary mark. The change goes to the current record, which here is the one
        // just appended.
        auto markMoving = [](TDozidorDataSet& table) {
            table.Edit();
            table.FieldByName("FLG1").SetAsBoolean(true);
            table.FieldByName("FLG2").SetAsBoolean(true);
            table.Post();
        };
        {
            auto table = openTable();
            auto part =
                testing_support::openExaminationTable(programFile(QStringLiteral("Part")).toStdString(), "part.dbf");
            // The second examination is left unmarked: it takes no part in the move, and settling
            // must not touch it.
            for (const char* name : {"Первый", "Второй", "Третий"}) {
                appendExamination(*table, name, "", std::string(990, '\x05'));
                if (std::string(name) != "Второй") markMoving(*table);
            }
            appendExamination(*part, "Первый", "", std::string(990, '\x05'));
            markMoving(*part);
        }
        chosenFiles_ << programFile(QStringLiteral("Part/part.dbf"));
        QStringList left, right;
        exchange_ = [&](TReactExchDBDlg& d) {
            // No copy or move is pressed. Opening the second table is all that is done, so the
            // settling has to happen there, and without a message.
            d.SBOpen->click();
            left = columnTexts(*d.DBGrid1, 3);
            right = columnTexts(*d.DBGrid2, 3);
        };
        w.miExchangeDBClick();
        QCOMPARE(fixture_->boxes.texts(), std::vector<std::string>{});
        QCOMPARE(left, (QStringList{QStringLiteral("Первый"), QStringLiteral("Второй"), QStringLiteral("Третий")}));
        QCOMPARE(right, QStringList{});
        auto table = openTable();
        QStringList marks;
        for (table->First(); !table->Eof(); table->Next())
            marks << QString::fromLatin1(table->FieldByName("FLG1").AsBoolean() ? "+" : "-") +
                         QString::fromLatin1(table->FieldByName("FLG2").AsBoolean() ? "+" : "-");
        // Undoing takes away FLG2 but leaves FLG1, so the two examinations are still marked and
        // the operator can simply repeat the move.
        QCOMPARE(marks, (QStringList{QStringLiteral("+-"), QStringLiteral("--"), QStringLiteral("+-")}));
        QVERIFY(table_test::toolDump("dbfread", examinationFile("../Part/part.dbf")).rfind("count 0", 0) == 0);
    }

    void splittingAndMergingMarkedExaminations() {
        TMainForm& w = start();
        // Each memo is filled with one value of its own, 10, 11 or 12, so its first byte tells
        // whose results a record has received.
        const std::string memoA(990, '\x0A'), memoB(990, '\x0B'), memoC(990, '\x0C');
        {
            auto table = openTable();
            appendExamination(*table, "Цветков", "2026.01.01", memoC);
            appendExamination(*table, "Борисов", "2026.01.02", memoB);
            appendExamination(*table, "Андреев", "2026.01.03", memoA);
        }
        QDir(programFile(QStringLiteral("Part"))).removeRecursively();  // left by an earlier run
        QVERIFY(QDir(programFile(QString())).mkpath(QStringLiteral("Part")));
        const QString part = programFile(QStringLiteral("Part/part1.dbf"));
        chosenFiles_ << part;
        // Only the two presses of the move button ask a question; the copy asks nothing.
        fixture_->boxes.answers = {platform::mrNo, platform::mrYes};
        QStringList marks, rightAfterCopy, rightMemos, leftAfterMove, rightAfterMove, marksUnmarked;
        int rightAfterNoMarks = -1, rightAtFirst = -1;
        exchange_ = [&](TReactExchDBDlg& d) {
            d.SBOpen->click();
            rightAtFirst = d.ResTable1.RecordCount();
            // Mark the first two rows (Цветков, Борисов) by double clicks.
            d.ResTable.First();
            // The two ways of marking a row are both used: the dialog's method for the first, the
            // grid's double click signal for the second.
            d.toggleMark(d.ResTable);
            d.ResTable.Next();
            emit d.DBGrid1->doubleClicked();
            marks = columnTexts(*d.DBGrid1, 0);
            // Ordered by name, the right side still gets each record's own memo.
            clickItem(*d.RG1, 1);
            // Records arrive in the order of the left table, Цветков first, but are shown by name,
            // Борисов first. Memos written by the position shown would be exchanged.
            d.C1B->click();
            rightAfterCopy = columnTexts(*d.DBGrid2, 3);
            for (d.ResTable1.First(); !d.ResTable1.Eof(); d.ResTable1.Next()) {
                std::string memo(990, '\0');
                std::int32_t size = 990;
                d.ResTable1.ReadMemo("Res", memo.data(), size);
                rightMemos << d.DBGrid2->cellText(d.DBGrid2->currentRow(), 3) + QLatin1Char('=') +
                                  QString::number(memo[0]);
            }
            // After the refusal the marks and the rows must be as they were, or the next press
            // would have nothing left to move.
            d.M1B->click();  // answered No
            d.M1B->click();  // answered Yes
            leftAfterMove = columnTexts(*d.DBGrid1, 3);
            rightAfterMove = columnTexts(*d.DBGrid2, 3);
            // Unmarked rows copy nothing.
            d.PM1->findChild<QAction*>(QStringLiteral("miDeSelectAll1"))->trigger();
            marksUnmarked = columnTexts(*d.DBGrid2, 0);
            // This copies from right to left with nothing marked, so the left table keeps the
            // single examination counted at the end.
            d.C2B->click();
            rightAfterNoMarks = d.ResTable1.RecordCount();
        };
        w.miExchangeDBClick();
        QCOMPARE(rightAtFirst, 0);
        QCOMPARE(marks, (QStringList{QStringLiteral("+"), QStringLiteral("+"), QStringLiteral(" ")}));
        QCOMPARE(rightAfterCopy, (QStringList{QStringLiteral("Борисов"), QStringLiteral("Цветков")}));
        QCOMPARE(rightMemos, (QStringList{QStringLiteral("Борисов=11"), QStringLiteral("Цветков=12")}));
        QCOMPARE(fixture_->boxes.texts(),
                 std::vector<std::string>(
                     2, "После копирования отмеченные строки в левой таблице будут удалены. Продолжить?"));
        QCOMPARE(leftAfterMove, QStringList{QStringLiteral("Андреев")});
        // Two examinations copied and the same two moved make four; a move does not replace the
        // copies already there.
        QCOMPARE(rightAfterMove.size(), qsizetype(4));  // copied once and moved once
        QCOMPARE(marksUnmarked, QStringList(4, QStringLiteral(" ")));
        QCOMPARE(rightAfterNoMarks, 4);
        QVERIFY(table_test::toolDump("dbfread", tablePath()).rfind("count 1", 0) == 0);
        QVERIFY(table_test::toolDump("xbase", examinationFile("../Part/part1.dbf")).rfind("count 4", 0) == 0);
        // Choosing files must not change the program's current folder. The fixture's folder path
        // ends in a slash, which chopped(1) takes off for the comparison.
        QCOMPARE(QDir::currentPath(), programFile(QString()).chopped(1));
    }
};

// Makes the QApplication the windows need and runs the private slots as tests. The class is
// declared in a source file, so the moc output has to be included after it.
QTEST_MAIN(ExaminationRecordsTest)
#include "examination_records_test.moc"
