// The Reaction program's examination records: the table made at start-up, a write read back by the
// engine and by independent readers, and a stored record loaded into the window again.
#include "dbf/dozidor_data_set.h"
#include "platform/codepage.h"
#include "platform/data_field.h"
#include "platform/path_resolver.h"
#include "platform/ui/modal.h"
#include "platform/ui/string_grid.h"
#include "reaction/main_r.h"
#include "tests/dbf/table_dump.h"
#include "tests/support/program_window_fixture.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <tuple>

using testing_support::ProgramWindowFixture;
using testing_support::programFile;

namespace {

// Drives the main window against a table in the program's DBase folder and checks what is stored.
// Each test starts a window through start(); the two writing tests load it with fillExamination
// and trigger the write command. Reading back goes through a second data set or outside readers,
// not through the window. FFixture has to be made before the window and outlive it, since the
// message boxes are recorded there.
std::string hex(const std::string& bytes) {
  std::string result;
  for (unsigned char c : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    result += two;
  }
  return result;
}

// The engine names the files it creates in capitals; the programs find them without regard to case.
std::string tableFile(const char* name) {
  return platform::resolvePath(programFile(QStringLiteral("DBase/")).toStdString() + name);
}
std::string tablePath() { return tableFile("React.DBF"); }

// A closed data set on the program's table, as the dialogs make one.
std::unique_ptr<TDozidorDataSet> openTable() {
  auto table = std::make_unique<TDozidorDataSet>();
  table->SetDatabaseName(programFile(QStringLiteral("DBase")).toStdString());
  table->SetTableName("React.DBF");
  table->Open();
  return table;
}

}  // namespace

class ExaminationRecordsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ProgramWindowFixture> FFixture;
  std::unique_ptr<TMainForm> FForm;

  // The new window is built before the assignment destroys the old one, so a restart needs
  // FForm.reset() first or two windows would exist together.
  TMainForm& start() {
    FForm = std::make_unique<TMainForm>();
    return *FForm;
  }

  // An examination as a run leaves it, with Cyrillic text in every text field.
  static void fillExamination(TMainForm& w) {
    // The letter ё stands apart from а to я in both cp1251 and cp866, so FDiagnosys also tests
    // that corner of the conversion.
    w.FPatientName = QStringLiteral("Петров Иван Сергеевич");
    w.FPatientAge = QStringLiteral("45 лет");
    w.FPatientSex = true;
    w.FLeftEye = false;
    w.FDiagnosys = QStringLiteral("Глаукома, ёлочный узор");
    w.FExamDate = QStringLiteral("2026.12.26");
    w.FExamTime = QStringLiteral("16:05:07");
    // The numbers all differ, so two fields swapped on writing would fail the read-back.
    w.FFon = 3;
    w.FNumPoint = 2;
    w.FPointAmpl = 5;
    w.FAmpl = 11;
    w.FFlagSound = true;
    // Not zero, so that reading back 0 from Delay proves the pause was left out.
    w.FPDelay = 7;
    // First, inner and last cell of 30 rows by 11 columns; the first entry's std::tuple gives the
    // braced ones their type.
    for (auto [row, col, time] : {std::tuple{1, 1, 250}, {17, 6, 999}, {30, 11, 321}}) {
      w.FResults.ClearCurrentPoint(row, col);
      w.FResults.AddReactionTime(row, col, std::uint16_t(time));
    }
    w.FUnsaved = true;
    // Brings the commands up to date at once; click() on a button still disabled would do nothing.
    w.updateDatabaseCommands();
  }

private slots:
  void init() {
    FFixture = std::make_unique<ProgramWindowFixture>();
    platform::ui::setModalHook([](QDialog&) { return int(QDialog::Rejected); });
  }

  void cleanup() {
    FForm.reset();
    platform::ui::setModalHook(nullptr);
    FFixture.reset();
  }

  void theTableIsMadeAtStartUpAndNeverOverwritten() {
    start();
    QVERIFY(QFile::exists(QString::fromStdString(tablePath())));
    QVERIFY(QFile::exists(QString::fromStdString(tableFile("React.DBT"))));
    {
      auto table = openTable();
      QCOMPARE(table->FieldCount(), 16);
      QCOMPARE(table->Fields(15).FieldName(), std::string("RES"));
      // One value for sixteen fields is enough: the record only marks the table, and a table made
      // anew at the second start would count 0.
      table->AppendRecord({std::string("kept")});
    }
    FForm.reset();
    start();
    QVERIFY(FFixture->Boxes.boxes.empty());
    QCOMPARE(openTable()->RecordCount(), 1);
  }

  void writeCommandsFollowTheUnsavedFlag() {
    TMainForm& w = start();
    QVERIFY(!w.miWriteDB->isEnabled());
    QVERIFY(!w.SBWriteDB->isEnabled());
    // Setting the flag touches no command by itself; QTRY_VERIFY runs the event loop until the
    // command follows.
    w.FUnsaved = true;
    QTRY_VERIFY(w.miWriteDB->isEnabled());  // the idle handler
    QVERIFY(w.SBWriteDB->isEnabled());
    QCOMPARE(w.miDatabase->title(), QStringLiteral("База данных"));
  }

  void aWriteIsReadBackByTheEngineAndByIndependentReaders() {
    TMainForm& w = start();
    fillExamination(w);
    w.SBWriteDB->click();
    QCOMPARE(FFixture->Boxes.texts(), std::vector<std::string>{"Запись в базу произведена."});
    QVERIFY(!w.FUnsaved);
    QVERIFY(!w.SBWriteDB->isEnabled());

    auto table = openTable();
    QCOMPARE(table->RecordCount(), 1);
    table->Last();
    // AsString hands out cp1251 bytes, so they are converted before being compared with the
    // window's Unicode text.
    auto text = [&](const char* name) {
      return QString::fromStdString(platform::cp1251ToUtf8(table->FieldByName(name).AsString()));
    };
    QCOMPARE(text("Name"), w.FPatientName);
    QCOMPARE(text("Age"), w.FPatientAge);
    QCOMPARE(text("Diagn"), w.FDiagnosys);
    QCOMPARE(text("MDate"), QStringLiteral("2026.12.26"));
    QCOMPARE(text("MTime"), QStringLiteral("16:05:07"));
    QVERIFY(table->FieldByName("Sex").AsBoolean());
    QVERIFY(!table->FieldByName("Eye").AsBoolean());
    QVERIFY(!table->FieldByName("Flg1").AsBoolean());
    QCOMPARE(table->FieldByName("Fon").AsInteger(), 3);
    QCOMPARE(table->FieldByName("Point").AsInteger(), 2);
    QCOMPARE(table->FieldByName("PAmpl").AsInteger(), 5);
    QCOMPARE(table->FieldByName("Ampl").AsInteger(), 11);
    QCOMPARE(table->FieldByName("Delay").AsInteger(), 0);  // the pause is not stored
    QCOMPARE(table->MemoSize("Res"), 990);
    table->Close();

    // The memo bytes as the layout states them: cell (17, 6) at ((17 - 1) x 11 + 5) x 3.
    const std::string memo = w.FResults.ToMemo();
    QCOMPARE(memo.size(), std::size_t(990));
    // A cell is a mark byte and a time with its low byte first: 250 is FA 00. The explicit length
    // 3 keeps the zero byte, where a plain literal would end.
    QCOMPARE(memo.substr(0, 3), std::string("\x01\xFA\x00", 3));
    // 999 is 0x03E7, stored as E7 03, at byte 181 x 3 = 543.
    QCOMPARE(memo.substr(181 * 3, 3), std::string("\x01\xE7\x03", 3));
    // Cell (1, 2) had no time added: mark 0 and 1000 (0x03E8).
    QCOMPARE(memo.substr(3, 3), std::string("\x00\xE8\x03", 3));
    for (const char* reader : {"xbase", "dbfread"}) {
      const std::string dump = table_test::toolDump(reader, tablePath());
      // The file itself holds cp866, unlike the cp1251 the engine returns, so the outside readers'
      // dumps are searched for those bytes.
      QVERIFY2(dump.find(hex(platform::utf8ToCp866("Петров Иван Сергеевич"))) != std::string::npos, reader);
      QVERIFY2(dump.find(hex(platform::utf8ToCp866("Глаукома, ёлочный узор"))) != std::string::npos, reader);
      QVERIFY2(dump.find(hex(memo)) != std::string::npos, reader);
    }
    QCOMPARE(table_test::toolDump("xbase", tablePath()), table_test::engineDump(tablePath()));
  }

  void aFailedWriteKeepsTheExaminationUnsaved() {
    TMainForm& w = start();
    fillExamination(w);
    // A folder where the table should be: the engine cannot open it.
    QVERIFY(QFile::remove(QString::fromStdString(tablePath())));
    // mkdir works only once the file of that name is gone.
    QVERIFY(QDir(programFile(QStringLiteral("DBase"))).mkdir(QStringLiteral("REACT.DBF")));
    w.miWriteDBClick();
    QCOMPARE(FFixture->Boxes.boxes.size(), std::size_t(1));
    QCOMPARE(FFixture->Boxes.boxes[0].kind, platform::MessageKind::Error);
    // The flag has to survive, so that the examination still counts as unwritten.
    QVERIFY(w.FUnsaved);
    QVERIFY(!w.ResTable.Active());
  }
};

QTEST_MAIN(ExaminationRecordsTest)
#include "examination_records_test.moc"
