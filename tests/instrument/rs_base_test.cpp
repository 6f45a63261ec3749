// TRS_Base on pseudo-terminals standing in for COM ports: finding free ports, the settings, the
// port and baud rate dialogs, and byte input and output.

#include "instrument/rs_block.h"
#include "instrument/rs_select.h"
#include "platform/ini_file.h"
#include "platform/terminate.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

using testing_support::ComPortVariable;
using testing_support::MessageBoxRecorder;
using testing_support::PseudoTerminal;

namespace {

const std::string openError = "Ошибка при открытии СОМ-порта.";
const std::string noPort = "Нет свободного COM-порта!";

// Holds COMn open from another process until destroyed.
class OtherProcessHolding {
public:
    // Returns only after the child has reported on its opening, so a block built afterwards
    // already finds the port taken. The child works on a copy of this process, so the port must be
    // set up before this object is made.
    explicit OtherProcessHolding(int number) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        EXPECT_GE(pid_, 0);
        if (pid_ == 0) {
            // The port lives in this local variable, and the child then sleeps so that it stays
            // open until the destructor kills the process.
            platform::SerialPort port = platform::SerialPort::open(number);
            const char answer = port.isOpen() ? '1' : '0';
            (void)!::write(ready[1], &answer, 1);
            ::pause();
            // Ends the child without running the exit handlers and static destructors it inherited
            // from the test program.
            _exit(0);
        }
        ::close(ready[1]);
        // The parent has closed its writing end by now, so if the child dies early the read below
        // returns 0 and the check fails, where otherwise it would wait forever.
        char answer = 0;
        EXPECT_EQ(::read(ready[0], &answer, 1), 1);
        EXPECT_EQ(answer, '1');
        ::close(ready[0]);
    }
    ~OtherProcessHolding() {
        // Without this test a failed fork would be disastrous: kill with -1 signals every process
        // it is permitted to, and with 0 the whole process group.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

class PortTest : public ::testing::Test {
protected:
    void SetUp() override { platform::clearTerminateRequest(); }
    void TearDown() override {
        setRsDialogs({});
        platform::clearTerminateRequest();
    }

    // COMn served by a fresh pseudo-terminal.
    PseudoTerminal& serve(int number) {
        // Serving a number again replaces its terminal, and a reference returned earlier for that
        // number is then dead.
        auto& pty = ptys_[number];
        pty = std::make_unique<PseudoTerminal>();
        point(number, pty->slavePath());
        return *pty;
    }
    // Opens the block on COMn as the settings would.
    static void openOn(TRS_Block& block, int number) {
        // Sets the field directly and opens, so neither a settings file nor a dialog takes part.
        block.Port = number;
        block.Open();
        ASSERT_TRUE(block.Handle.isOpen());
    }
    // Affects later openings and listings only; a line that is already open stays open.
    void unplug(int number) { point(number, "/nonexistent/unplugged"); }
    // The previous setting goes first, so that the variable returns to its value before the test.
    void point(int number, const std::string& path) {
        variables_.erase(number);
        variables_[number] = std::make_unique<ComPortVariable>(number, path);
    }

    platform::IniFile settings(const std::string& text) {
        // The stream is a temporary, so the text is flushed and the file closed before it is read
        // on the next line.
        std::ofstream(iniPath_) << text;
        return platform::IniFile(iniPath_);
    }

    // Answers the port dialog with the entry of the given text (or Cancel when empty) and records
    // what it was shown.
    void answerPortDialog(const std::string& choose) {
        // Three outcomes are possible: no value for Cancel, the index of the wanted entry, or -1
        // for OK with nothing selected, when the entry isn't in the list. The wanted name is
        // copied into the closure because the dialog is called after this helper has returned.
        setRsDialogs({[this, choose](const std::vector<std::string>& ports, int selected) -> std::optional<int> {
                          shownPorts = ports;
                          shownSelection = selected;
                          ++dialogsShown;
                          if (choose.empty()) return std::nullopt;
                          for (size_t i = 0; i < ports.size(); ++i)
                              if (ports[i] == choose) return static_cast<int>(i);
                          return -1;
                      },
                      nullptr});
    }

    MessageBoxRecorder boxes;
    std::vector<std::string> shownPorts;
    int shownSelection = -2;
    int dialogsShown = 0;
    testing_support::TemporaryFolder folder_;
    std::string iniPath_ = folder_.file("Varnex.ini");

private:
    // Declared before the variables that point to them, so the terminals are destroyed after those
    // variables have been restored.
    std::map<int, std::unique_ptr<PseudoTerminal>> ptys_;
    std::map<int, std::unique_ptr<ComPortVariable>> variables_;
};

TEST_F(PortTest, EnumerationFindsFreePseudoTerminalsOnly) {
    serve(2);
    serve(5);
    serve(9);
    OtherProcessHolding held(5);
    TRS_Block block;
    EXPECT_EQ(block.FreeCount, 2);
    // The array is indexed by the COM number itself, from 1 to 9.
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(block.Available[n], (n == 2 || n == 9) ? 1 : 0) << n;
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(platform::terminateRequested());
}

TEST_F(PortTest, NoFreePortShowsTheErrorAndAsksToTerminate) {
    serve(3);
    OtherProcessHolding held(3);
    TRS_Block block;
    EXPECT_EQ(block.FreeCount, 0);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{noPort});
    EXPECT_EQ(boxes.boxes[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(platform::terminateRequested());
}

TEST_F(PortTest, SettingsDefaultsWhenTheSectionIsAbsent) {
    struct Case {
        std::vector<int> free;
        int port;
    } cases[] = {{{4, 6}, 4}, {{9}, 9}, {{1, 9}, 1}, {{8, 9}, 8}};
    for (const auto& c : cases) {
        // Kept local to the loop and not served by the fixture, so one case's ports are gone
        // before the next is tried. Otherwise COM4 of the first case would still be the lowest
        // free port in the second.
        std::vector<std::unique_ptr<PseudoTerminal>> ptys;
        std::vector<std::unique_ptr<ComPortVariable>> variables;
        for (int n : c.free) {
            ptys.push_back(std::make_unique<PseudoTerminal>());
            variables.push_back(std::make_unique<ComPortVariable>(n, ptys.back()->slavePath()));
        }
        TRS_Block block;
        // A file with just a blank line has no section, so each value below is a default; the port
        // is the lowest free one, as with 4 from {4, 6}.
        platform::IniFile ini = settings(" \n");
        block.LoadSettings(ini);
        EXPECT_EQ(block.Port, c.port);
        EXPECT_TRUE(block.Handle.isOpen());
        EXPECT_EQ(block.BaudRate, 9600);
        EXPECT_EQ(block.ByteSize, 8);
        EXPECT_EQ(block.Parity, 0);
        EXPECT_EQ(block.StopBits, 2);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PortTest, DefaultIsCom9WhenNoneOfCom1ToCom8IsFreeEvenIfCom9IsNot) {
    serve(3);
    OtherProcessHolding held(3);
    TRS_Block block;
    // COM9 can't be opened here, so the port dialog appears once. Cancel leaves the default number
    // in the field with the line closed.
    answerPortDialog("");
    platform::IniFile ini = settings(" \n");
    block.LoadSettings(ini);
    EXPECT_EQ(block.Port, 9);
    EXPECT_FALSE(block.Handle.isOpen());
    EXPECT_EQ(dialogsShown, 1);
}

TEST_F(PortTest, SettingsAreReadOpenTheLineAndAreWrittenBack) {
    PseudoTerminal& pty = serve(3);
    TRS_Block block;
    // The section and one key are in another letter case than the names read back below, and are
    // still found. 264 is 0x108, whose low byte is 8.
    platform::IniFile ini = settings("[rs232]\nport=3\nBaudRate=4800\nByteSize=264\nParity=1\nStopBits=0\n");
    block.LoadSettings(ini);
    ASSERT_TRUE(block.Handle.isOpen());
    EXPECT_EQ(block.ByteSize, 8) << "the low byte of the integer";

    termios tio{};
    // Both ends of a pseudo-terminal share the line settings, so the master shows what the block
    // has set.
    ASSERT_EQ(::tcgetattr(pty.masterFd(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), B4800);
    // Under this mask only the odd-parity bit may be set: parity 1 means odd, and stop bits 0
    // leaves a single stop bit.
    EXPECT_EQ(tio.c_cflag & (PARODD | CSTOPB), tcflag_t(PARODD));

    // A speed the driver refuses is kept in the field and stored.
    EXPECT_FALSE(block.SetBaudRate(14400));
    EXPECT_EQ(block.BaudRate, 14400);
    EXPECT_FALSE(block.SetStopBits(1));
    EXPECT_EQ(block.StopBits, 1);
    // Puts a usable speed back before saving, while the refused stop bits stay 1; the file must
    // show both.
    EXPECT_TRUE(block.SetBaudRate(4800));
    block.SaveSettings(ini);
    // A new object read from the file proves that the values reached the disk and not just the one
    // in memory.
    platform::IniFile reread(iniPath_);
    EXPECT_EQ(reread.readInteger("RS232", "BaudRate", 0), 4800);
    EXPECT_EQ(reread.readInteger("RS232", "ByteSize", 0), 8);
    EXPECT_EQ(reread.readInteger("RS232", "Parity", 0), 1);
    EXPECT_EQ(reread.readInteger("RS232", "StopBits", 0), 1);
    EXPECT_EQ(reread.readInteger("RS232", "Port", 0), 3);
}

TEST_F(PortTest, PortOutsideOneToNineFailsToOpenThenShowsThePortDialog) {
    serve(2);
    // The numbers are taken as they are and fail to open, which brings up the dialog. "COM2" is no
    // number, so it falls back to the default, the lowest free port, and opens without asking.
    for (const char* value : {"0", "12", "-3", "COM2"}) {
        TRS_Block block;
        boxes.boxes.clear();
        dialogsShown = 0;
        answerPortDialog("COM2");
        platform::IniFile ini = settings(std::string("[RS232]\nPort=") + value + "\n");
        block.LoadSettings(ini);
        EXPECT_EQ(dialogsShown, std::string(value) == "COM2" ? 0 : 1) << value;
        EXPECT_EQ(block.Port, 2) << value;
        EXPECT_TRUE(block.Handle.isOpen()) << value;
    }
}

TEST_F(PortTest, PortDialogListsFreePortsAndSelectsTheCurrentOne) {
    serve(1);
    serve(4);
    serve(7);
    TRS_Block block;
    openOn(block, 4);

    answerPortDialog("COM7");
    block.SelectPort();
    EXPECT_EQ(shownPorts, (std::vector<std::string>{"COM1", "COM4", "COM7"}));
    // The list is counted from 0, so 1 is COM4, which is offered although this block itself has it
    // open.
    EXPECT_EQ(shownSelection, 1);
    EXPECT_EQ(block.Port, 7);
    EXPECT_TRUE(block.Handle.isOpen());
    EXPECT_FALSE(platform::SerialPort::open(7).isOpen()) << "the block holds COM7 now";
    EXPECT_TRUE(platform::SerialPort::open(4).isOpen()) << "and has let COM4 go";
}

TEST_F(PortTest, PortDialogListsTheOpenPortEvenWhenEnumerationWouldNotFindIt) {
    serve(2);
    serve(6);
    TRS_Block block;
    openOn(block, 6);
    // The path is now dead, so only the block's own knowledge of its open port can put COM6 in the
    // list.
    unplug(6);

    answerPortDialog("");
    block.SelectPort();
    EXPECT_EQ(shownPorts, (std::vector<std::string>{"COM2", "COM6"}));
    EXPECT_EQ(shownSelection, 1);
}

TEST_F(PortTest, ChoosingAPortThatCannotBeOpenedReopensTheOldOne) {
    serve(1);
    serve(3);
    TRS_Block block;
    openOn(block, 1);

    setRsDialogs({[&](const std::vector<std::string>& ports, int) -> std::optional<int> {
                      unplug(3);  // gone between listing and opening
                      return static_cast<int>(std::find(ports.begin(), ports.end(), "COM3") - ports.begin());
                  },
                  nullptr});
    block.SelectPort();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{openError});
    EXPECT_EQ(block.Port, 1);
    EXPECT_TRUE(block.Handle.isOpen());
}

TEST_F(PortTest, CancelReopensTheOldPort) {
    serve(1);
    serve(3);
    TRS_Block block;
    openOn(block, 3);
    answerPortDialog("");
    block.SelectPort();
    EXPECT_EQ(block.Port, 3);
    EXPECT_TRUE(block.Handle.isOpen());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PortTest, EmptyListAndOkActLikeCancel) {
    serve(5);
    TRS_Block block;
    block.Port = 5;
    OtherProcessHolding held(5);
    answerPortDialog("COM5");
    block.SelectPort();
    EXPECT_TRUE(shownPorts.empty());
    EXPECT_EQ(shownSelection, -1);
    EXPECT_EQ(block.Port, 5);
    EXPECT_FALSE(block.Handle.isOpen());
    // No free port at all, then both openings fail, each with its own box.
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{noPort, openError, openError}));
}

TEST_F(PortTest, BaudRateDialogRoundsTheSpinValue) {
    serve(1);
    TRS_Block block;
    openOn(block, 1);
    double shown = 0;
    setRsDialogs({nullptr, [&](double baud) -> std::optional<double> {
                      shown = baud;
                      return 19200.4;
                  }});
    // The field is set without touching the line, which gives the dialog a known value to show.
    block.BaudRate = 9600;
    block.SelectBaudRate();
    EXPECT_EQ(shown, 9600);
    EXPECT_EQ(block.BaudRate, 19200);

    setRsDialogs({nullptr, [](double) -> std::optional<double> { return std::nullopt; }});
    block.SelectBaudRate();
    EXPECT_EQ(block.BaudRate, 19200) << "Cancel changes nothing";
}

TEST_F(PortTest, ByteInputAndOutput) {
    PseudoTerminal& pty = serve(1);
    TRS_Block block;
    openOn(block, 1);
    std::uint8_t byte = 0;
    EXPECT_FALSE(block.ReadByte(byte)) << "an empty queue returns at once";
    EXPECT_TRUE(block.WriteByte(0x0A));
    // A line feed arrives as it is, without a carriage return added by the terminal.
    EXPECT_EQ(pty.read(1), std::vector<std::uint8_t>{0x0A});
    EXPECT_FALSE(block.GetCTS()) << "a pseudo-terminal has no modem lines";
}

}  // namespace
