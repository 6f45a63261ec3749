// Waiting for a reply with the programs' Qt hooks installed: the wait sleeps until the line, a window
// event or its deadline wakes it, and meanwhile clicks and repaints are served. The pump is counted,
// as the wait loop pumps once each time it wakes; events of a test come from its first pump inside
// the wait, so they reach the wait however late the test's process is run.
#include "emulator/emulator.h"
#include "instrument/message_texts.h"
#include "instrument/rs_block.h"
#include "platform/event_pump.h"
#include "platform/ui/qt_platform.h"
#include "tests/support/link_on_com1.h"
#include "tests/support/pseudo_terminal.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// Counts the times it is painted.
class PaintCounter : public QWidget {
public:
    int painted = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++painted; }
};

// Stimulus off to the emulator's device: its reply is its header alone.
void sendStimulusOff() {
    RSBlock->BeginBlock();
    for (std::uint8_t b : {0x03, 0x01, 0x00, 0x07}) RSBlock->AddByte(b);
    RSBlock->SendBlock();
}

}  // namespace

class LineWaitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<emulator::Emulator> device_;
    std::unique_ptr<testing_support::ComPortVariable> com1_;
    int pumped_ = 0;
    std::function<void()> postInWait_;

private slots:
    void initTestCase() {
        platform::ui::installQtPlatform(*qApp);
        platform::setPumpHook([this] {
            ++pumped_;
            QCoreApplication::processEvents();
            // After the pass, so that the wait's own sleep is what serves them.
            if (postInWait_) std::exchange(postInWait_, nullptr)();
        });
    }

    void init() {
        device_ = std::make_unique<emulator::Emulator>();
        com1_ = std::make_unique<testing_support::ComPortVariable>(1, device_->devicePath());
        QVERIFY(testing_support::openLinkOnCom1(115200));
        pumped_ = 0;
    }

    void cleanup() {
        RSBlock.reset();
        com1_.reset();
        device_.reset();
    }

    // A click and a repaint that come during a wait on a silent line are served in
    // the wait, which still lasts to its deadline and wakes only for what comes.
    void aSilentLineIsWaitedOnAsleepWhileTheWindowLives() {
        device_->setBehaviour({emulator::Fault::Silent});
        RSBlock->FirstByteTimeout = 300;
        bool waiting = false, clickedInWait = false, paintedInWait = false;
        QPushButton stop(QStringLiteral("Стоп"));
        connect(&stop, &QPushButton::clicked, [&] { clickedInWait = waiting; });
        PaintCounter chart;
        stop.show();
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QCoreApplication::processEvents();
        chart.painted = 0;
        sendStimulusOff();
        postInWait_ = [&] {
            QMetaObject::invokeMethod(
                &stop, [&] { stop.click(); }, Qt::QueuedConnection);
            chart.update();
        };
        waiting = true;
        QString failure;
        try {
            RSBlock->Receive();
        } catch (const std::runtime_error& e) {
            failure = QString::fromUtf8(e.what());
            paintedInWait = chart.painted > 0;
        }
        waiting = false;
        QCOMPARE(failure, QString::fromUtf8(instrument_text::firstByteTimeout.data(),
                                            qsizetype(instrument_text::firstByteTimeout.size())));
        QVERIFY(clickedInWait);
        QVERIFY(paintedInWait);
        QVERIFY2(pumped_ <= 20, qPrintable(QString::number(pumped_)));
    }

    // A reply that comes while the wait sleeps wakes it and is taken whole.
    void aReplyComingDuringTheWaitIsTaken() {
        device_->setBehaviour({emulator::Fault::LateFirstByte, 150});
        sendStimulusOff();
        RSBlock->Receive();
        QCOMPARE(RSBlock->RxBuf[0], std::uint8_t(6));
        QCOMPARE(RSBlock->RxBuf[4], std::uint8_t(7));
        QVERIFY2(pumped_ <= 20, qPrintable(QString::number(pumped_)));
    }

    // A line whose other end has gone reports readable at once without data: the wait does not spin
    // on it, and ends at its deadline.
    void aHungUpLineIsNotSpunOn() {
        device_.reset();
        RSBlock->FirstByteTimeout = 200;
        sendStimulusOff();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, RSBlock->Receive());
        QVERIFY2(pumped_ <= 20, qPrintable(QString::number(pumped_)));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    LineWaitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "line_wait_test.moc"
