// Starting the video program and closing its window through the X server, with a stand-in program
// under a private Xvfb display.
#include "platform/ui/program_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>

namespace {
const QString videoTitle = QStringLiteral("Varnex-300  ---> Видео");
}

class ProgramWindowTest : public QObject {
    Q_OBJECT

    QProcess xvfb_;

    // Polls until a close request found the window, or gives up after a few seconds.
    static bool closeWhenShown() {
        for (int i = 0; i < 500; ++i) {
            if (platform::ui::closeWindowByTitle(videoTitle)) return true;
            QTest::qWait(10);
        }
        return false;
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) QSKIP("Xvfb is not installed");
        xvfb_.setStandardErrorFile(QProcess::nullDevice());  // its log would fill the pipe and stall it
        xvfb_.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QVERIFY(xvfb_.waitForStarted());
        QVERIFY(xvfb_.waitForReadyRead(10000));
        const QByteArray display = xvfb_.readLine().trimmed();
        QVERIFY(!display.isEmpty());
        qputenv("DISPLAY", ":" + display);
    }

    void cleanupTestCase() {
        xvfb_.terminate();
        xvfb_.waitForFinished();
    }

    void closesTheWindowWithThatTitle() {
        QProcess video;
        video.start(QStringLiteral(VARNEX_VIDEO_PROGRAM));
        QVERIFY(video.waitForReadyRead(5000));
        QCOMPARE(video.readLine().trimmed(), QByteArray("ready"));
        QVERIFY(platform::ui::closeWindowByTitle(videoTitle));
        QTRY_COMPARE_WITH_TIMEOUT(video.state(), QProcess::NotRunning, 5000);
        QCOMPARE(video.exitCode(), 0);  // it ended because it was asked to close
    }

    void startedProgramIsClosedByItsTitle() {
        platform::ui::startProgram(QStringLiteral(VARNEX_VIDEO_PROGRAM));
        QVERIFY(closeWhenShown());
        QTRY_VERIFY_WITH_TIMEOUT(!platform::ui::closeWindowByTitle(videoTitle), 5000);  // the window is gone
    }

    void nothingToCloseWithoutSuchWindow() {
        QVERIFY(!platform::ui::closeWindowByTitle(videoTitle));
        QVERIFY(!platform::ui::closeWindowByTitle(videoTitle + QLatin1Char(' ')));  // the title must match exactly
    }

    void nothingToCloseWithoutADisplay() {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        QVERIFY(!platform::ui::closeWindowByTitle(videoTitle));
        qputenv("DISPLAY", display);
    }

    void startingAMissingProgramGoesUnnoticed() {
        const QString missing = QDir::temp().filePath(QStringLiteral("no-such-video-program"));
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY_THROWS_NO_EXCEPTION(platform::ui::startProgram(missing));
        QVERIFY(!platform::ui::closeWindowByTitle(videoTitle));  // and nothing was shown in its place
    }
};

QTEST_GUILESS_MAIN(ProgramWindowTest)
#include "program_window_test.moc"
