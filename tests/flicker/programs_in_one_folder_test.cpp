// The two examination programs as processes started from one folder: each runs once at most, and
// the two run side by side, each with its own table in the shared DBase folder.
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace {

class ProgramsInOneFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid() && locks_.isValid());
        for (const char* program : {VARNEX_REACTION_PROGRAM, VARNEX_TAMSEL_PROGRAM}) {
            const QString from = QString::fromLocal8Bit(program);
            ASSERT_TRUE(QFile::copy(from, folder_.filePath(from.section(QLatin1Char('/'), -1))));
        }
    }

    void TearDown() override {
        for (auto& p : running_) {
            p->terminate();
            p->waitForFinished(5000);
        }
    }

    // Starts the program from the shared folder with COM1 on a line of its own.
    QProcess& start(const QString& name) {
        lines_.push_back(std::make_unique<testing_support::PseudoTerminal>());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARNEX_COM1"), QString::fromStdString(lines_.back()->slavePath()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), locks_.path());
        auto& p = *running_.emplace_back(std::make_unique<QProcess>());
        p.setProcessEnvironment(env);
        p.start(folder_.filePath(name), {});
        EXPECT_TRUE(p.waitForStarted());
        return p;
    }

    // The files of the shared DBase folder, upper-cased, once all of wanted are there or 10 s have
    // passed. A program makes its table only after it has taken its lock.
    QStringList tablesOnceThere(const QStringList& wanted) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            QStringList tables = QDir(folder_.filePath(QStringLiteral("DBase"))).entryList(QDir::Files, QDir::Name);
            for (QString& name : tables) name = name.toUpper();
            const bool all =
                std::all_of(wanted.begin(), wanted.end(), [&](const QString& t) { return tables.contains(t); });
            if (all || std::chrono::steady_clock::now() > deadline) return tables;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    QTemporaryDir folder_;
    QTemporaryDir locks_;
    std::vector<std::unique_ptr<testing_support::PseudoTerminal>> lines_;
    std::vector<std::unique_ptr<QProcess>> running_;
};

TEST_F(ProgramsInOneFolder, ASecondCopyEndsSilentlyWhileTheFirstRuns) {
    for (const auto& [name, table] : {std::pair{"Reaction", "REACT.DBF"}, std::pair{"Tamsel", "TAMSEL.DBF"}}) {
        SCOPED_TRACE(name);
        QProcess& first = start(QString::fromLatin1(name));
        ASSERT_TRUE(tablesOnceThere({QString::fromLatin1(table)}).contains(QString::fromLatin1(table)));
        ASSERT_EQ(first.state(), QProcess::Running);
        QProcess& second = start(QString::fromLatin1(name));
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(first.state(), QProcess::Running);
    }
}

TEST_F(ProgramsInOneFolder, ReactionAndTamselRunAtOnce) {
    QProcess& reaction = start(QStringLiteral("Reaction"));
    QProcess& tamsel = start(QStringLiteral("Tamsel"));
    const QStringList tables = tablesOnceThere({QStringLiteral("REACT.DBF"), QStringLiteral("TAMSEL.DBF")});
    EXPECT_TRUE(tables.contains(QStringLiteral("REACT.DBF")) && tables.contains(QStringLiteral("TAMSEL.DBF")))
        << tables.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(reaction.state(), QProcess::Running);
    EXPECT_EQ(tamsel.state(), QProcess::Running);
}

TEST_F(ProgramsInOneFolder, EachKeepsItsOwnTableInTheSharedDBaseFolder) {
    start(QStringLiteral("Reaction"));
    start(QStringLiteral("Tamsel"));
    const QStringList expected{QStringLiteral("REACT.DBF"), QStringLiteral("REACT.DBT"), QStringLiteral("TAMSEL.DBF"),
                               QStringLiteral("TAMSEL.DBT")};
    const QStringList tables = tablesOnceThere(expected);
    EXPECT_EQ(tables, expected) << tables.join(QLatin1Char(' ')).toStdString();
}

// Each table is ordered by a program of its own while the other holds its order: ordering goes
// through index files of each table's own, so neither program is refused the file nor rebuilds the
// other's.
TEST_F(ProgramsInOneFolder, BothOrderTheirTablesAtOnce) {
    const QString dbase = folder_.filePath(QStringLiteral("DBase"));
    ASSERT_TRUE(QDir().mkpath(dbase));
    for (const char* dialog : {"browse", "exchange"}) {
        SCOPED_TRACE(dialog);
        std::vector<std::unique_ptr<QProcess>> programs;
        for (const char* table : {"React.DBF", "Tamsel.DBF"}) {
            auto& p = *programs.emplace_back(std::make_unique<QProcess>());
            p.start(QString::fromLocal8Bit(VARNEX_ORDER_EXAMINATIONS),
                    {dbase, QString::fromLatin1(table), QString::fromLatin1(dialog)});
            ASSERT_TRUE(p.waitForStarted());
        }
        // Alternately, so each order is made while the other table's is open.
        for (int round = 0; round < 4; ++round) {
            QProcess& p = *programs[round % 2];
            p.write("order\n");
            while (!p.canReadLine() && p.waitForReadyRead(10000)) {
            }
            EXPECT_EQ(QString::fromUtf8(p.readLine()).trimmed().toStdString(), "Андреев,Борисов,Васильев")
                << "round " << round;
        }
        for (auto& p : programs) {
            p->closeWriteChannel();
            EXPECT_TRUE(p->waitForFinished(10000));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
