// Implements port_choice_check.h.
#include "tests/support/port_choice_check.h"

#include "instrument/rs_block.h"
#include "instrument/ui/select_comm_num_dlg.h"
#include "platform/ui/modal.h"
#include "tests/support/program_window_fixture.h"
#include "tests/support/pseudo_terminal.h"

#include <QComboBox>
#include <QtTest>

namespace testing_support {

// Leads a program through a start-up whose stored port cannot be opened, then through its menu
// command for choosing the port. The modal hook plays the operator: it picks COM1 each time and
// accepts or cancels as the accept variable says. The second half builds on the port opened in the
// first. A failed check returns from this function only, not from the calling test.
void checkPortChoice(const emulator::Emulator& device, MessageBoxRecorder& boxes, const std::function<void()>& start,
                     const std::function<void()>& menuItem) {
    QVERIFY(writeProgramSettings(QStringLiteral("[RS232]\nPort=3\n")));
    // COM3 leads to a name in the program folder that is no port, so opening it fails at start-up.
    ComPortVariable com3(3, programFile(QStringLiteral("NoSuchPort")).toStdString());

    QStringList titles;
    QStringList listed;
    int selected = -1;
    bool accept = true;
    platform::ui::setModalHook([&](QDialog& dialog) {
        titles << dialog.windowTitle();
        auto* ports = dynamic_cast<TSelectCommNumDlg*>(&dialog);
        // Other dialogs are refused, but their titles are noted, so an unexpected one fails the
        // comparison of titles.
        if (!ports) return int(QDialog::Rejected);
        listed.clear();
        for (int i = 0; i < ports->RSPortComboBox->count(); ++i) listed << ports->RSPortComboBox->itemText(i);
        // Read before the choice is changed, so it shows what the dialog itself had selected.
        selected = ports->RSPortComboBox->currentIndex();
        ports->RSPortComboBox->setCurrentIndex(int(listed.indexOf(QStringLiteral("COM1"))));
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });

    start();
    QCOMPARE(boxes.texts(), std::vector<std::string>{"Ошибка при открытии СОМ-порта."});
    QCOMPARE(titles, QStringList{QStringLiteral("Выбор номера порта")});
    QVERIFY2(listed.contains(QStringLiteral("COM1")) && !listed.contains(QStringLiteral("COM3")),
             qPrintable(listed.join(QLatin1Char(' '))));
    QCOMPARE(RSBlock->Port, 1);
    QVERIFY(RSBlock->Handle.isOpen());
    QCOMPARE(RSBlock->BaudRate, 4800);
    // Start-up went on on the chosen port: its idle command reached the instrument.
    const auto blocks = device.receivedBlocks();
    QVERIFY(!blocks.empty());
    QCOMPARE(blocks.back().bytes, (std::vector<std::uint8_t>{7, 3, 1, 0, 4, 0, 0xF1}));

    // The menu offers the open port, selected; Cancel keeps it open.
    titles.clear();
    accept = false;
    // A speed other than 4800, so that the 4800 checked below proves the command set it anew.
    RSBlock->SetBaudRate(9600);
    menuItem();
    QCOMPARE(titles, QStringList{QStringLiteral("Выбор номера порта")});
    QCOMPARE(selected, int(listed.indexOf(QStringLiteral("COM1"))));
    QCOMPARE(RSBlock->Port, 1);
    QVERIFY(RSBlock->Handle.isOpen());
    QCOMPARE(RSBlock->BaudRate, 4800);
    // Still the one box from start-up: the cancelled choice raised no further message.
    QCOMPARE(boxes.boxes.size(), std::size_t(1));
}

}  // namespace testing_support
