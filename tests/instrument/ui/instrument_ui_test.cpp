// The port dialogs, the font and window-placement settings and the bitmap stretch, on real Qt widgets.

#include "instrument/rs_block.h"
#include "instrument/ui/font_and_form_state.h"
#include "instrument/ui/my_graph.h"
#include "instrument/ui/rs_select_dialogs.h"
#include "instrument/ui/select_comm_br_dlg.h"
#include "instrument/ui/select_comm_num_dlg.h"
#include "platform/ui/modal.h"
#include "platform/ui/qt_platform.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/pseudo_terminal.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <memory>

using testing_support::ComPortVariable;
using testing_support::PseudoTerminal;

// Drives the port and baud-rate dialogs through TRS_Block, then the font, window-placement and
// bitmap-stretch functions, on real Qt objects. QTest calls initTestCase once before the test
// slots and cleanup after each of them. No dialog waits for a person: a modal hook receives it,
// checks its widgets, changes a choice and returns the result code, after which the slot checks
// what the block did with the answer. The settings tests share one ini path in a temporary folder,
// and a call to settings() replaces the contents left there before.
class InstrumentUiTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    std::string iniPath() const { return QDir(folder_.path()).filePath("Varnex.ini").toStdString(); }
    // The temporary stream is destroyed at the end of its statement, so the text is flushed and
    // the file closed before IniFile gets the path. Opening it also truncates the file, so
    // sections from an earlier call are gone.
    platform::IniFile settings(const std::string& text) {
        std::ofstream(iniPath()) << text;
        return platform::IniFile(iniPath());
    }

    // A failed QCOMPARE returns from this helper alone. The failure is recorded, but the calling
    // code goes on.
    static void checkFrame(QDialog& dialog, QDialogButtonBox* buttons) {
        QCOMPARE(dialog.property("helpContext").toInt(), 10305);
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
        QCOMPARE(buttons->button(QDialogButtonBox::Help)->property("helpContext").toInt(), 10305);
        QCOMPARE(dialog.layout()->sizeConstraint(), QLayout::SetFixedSize);
    }

private slots:
    void initTestCase() {
        platform::ui::installQtPlatform(*qApp);
        installRsSelectDialogs();
    }
    // The hooks capture locals of a test slot by reference. Clearing the hook after each slot,
    // including a failed one, keeps a later dialog from reaching variables that no longer exist.
    void cleanup() { platform::ui::setModalHook(nullptr); }

    void portDialogListsThePortsAndTheChoiceOpensIt() {
        testing_support::MessageBoxRecorder boxes;
        PseudoTerminal com2, com5;
        ComPortVariable v2(2, com2.slavePath()), v5(5, com5.slavePath());
        TRS_Block block;
        // Port 5 is the second entry of the list, so the expected index 1 differs from index 0,
        // which a combo box would show if the current port were ignored.
        block.Port = 5;
        block.Open();
        QVERIFY(block.Handle.isOpen());

        QStringList listed;
        int current = -1;
        platform::ui::setModalHook([&](QDialog& dialog) {
            auto* dlg = dynamic_cast<TSelectCommNumDlg*>(&dialog);
            // A dialog of another type is cancelled before anything is dereferenced; the list then
            // stays empty and the comparison after SelectPort fails. The int casts give all
            // returns one type, as the deduced return type of the lambda needs.
            if (!dlg) return int(QDialog::Rejected);
            // QCOMPARE and QVERIFY leave by a plain return, which a lambda returning int cannot
            // contain. The inner void lambda takes that return, and the dialog still gets its
            // answer when a check fails.
            [&] {
                QCOMPARE(dlg->windowTitle(), QString::fromUtf8("Выбор номера порта"));
                QCOMPARE(dlg->Label1->text(), QString::fromUtf8("Выберите последовательный порт"));
                QCOMPARE(dlg->focusWidget(), dlg->RSPortComboBox);
                QVERIFY(!dlg->RSPortComboBox->isEditable());
                checkFrame(*dlg, dlg->Buttons);
            }();
            for (int i = 0; i < dlg->RSPortComboBox->count(); ++i) listed << dlg->RSPortComboBox->itemText(i);
            current = dlg->RSPortComboBox->currentIndex();
            // Index 0 is COM2, so accepting must move the block from port 5 to port 2 and leave
            // its handle open.
            dlg->RSPortComboBox->setCurrentIndex(0);
            return int(QDialog::Accepted);
        });
        block.SelectPort();
        QCOMPARE(listed, QStringList({"COM2", "COM5"}));
        QCOMPARE(current, 1);
        QCOMPARE(block.Port, 2);
        QVERIFY(block.Handle.isOpen());

        // Cancelling must change nothing: the port chosen above stays selected and open.
        platform::ui::setModalHook([](QDialog&) { return int(QDialog::Rejected); });
        block.SelectPort();
        QCOMPARE(block.Port, 2);
        QVERIFY(block.Handle.isOpen());
        // The recorder has lived since the start of the slot, so this covers the opening, the
        // accepted choice and the cancelled one.
        QVERIFY(boxes.boxes.empty());
    }

    void baudRateDialogShowsTheRateAndSetsTheChosenOne() {
        PseudoTerminal com1;
        ComPortVariable v1(1, com1.slavePath());
        TRS_Block block;
        block.Port = 1;
        block.BaudRate = 9600;
        block.ByteSize = 8;
        block.Open();
        platform::ui::setModalHook([&](QDialog& dialog) {
            auto* dlg = dynamic_cast<TSelectCommBRDlg*>(&dialog);
            if (!dlg) return int(QDialog::Rejected);
            [&] {
                QCOMPARE(dlg->windowTitle(), QString::fromUtf8("Выбор скорости обмена СОМ-порта"));
                QCOMPARE(dlg->Label1->text(), QString::fromUtf8("Скорость обмена, бод"));
                QCOMPARE(dlg->BSE->minimum(), 110.0);
                QCOMPARE(dlg->BSE->maximum(), 115200.0);
                QCOMPARE(dlg->BSE->singleStep(), 10.0);
                QCOMPARE(dlg->BSE->value(), 9600.0);
                checkFrame(*dlg, dlg->Buttons);
            }();
            // 19200 lies within the limits checked above, 110 to 115200, and differs from the
            // starting 9600, so the final comparison can only pass if the choice reached the
            // block.
            dlg->BSE->setValue(19200);
            return int(QDialog::Accepted);
        });
        block.SelectBaudRate();
        QCOMPARE(block.BaudRate, 19200);
    }

    void fontDefaultsStylesAndRoundTrip() {
        platform::ui::Font font;
        // The file has no ReF section, so the values checked next are the defaults: 17 pixels,
        // bold, black, character set 1.
        ReadFont(settings(" \n"), "ReF", font);
        QCOMPARE(font.face.pixelSize(), 17);
        QCOMPARE(font.face.family(), QString("MS Sans Serif"));
        QVERIFY(font.face.bold());
        QVERIFY(!font.face.italic() && !font.face.underline() && !font.face.strikeOut());
        QCOMPARE(font.color, QColor(Qt::black));
        QCOMPARE(font.charSet, 1);

        // Bold is on by default, so an explicit 0 has to override it and not be taken for a
        // missing key.
        ReadFont(settings("[ReF]\nBold=0\nItalic=1\n"), "ReF", font);
        QVERIFY(!font.face.bold());
        QVERIFY(font.face.italic());

        // Assigning a new QFont also drops the italic style left by the previous read, which the
        // round trip below relies on.
        font.face = QFont("DejaVu Sans");
        font.face.setPixelSize(23);
        font.face.setUnderline(true);
        font.color = QColor(1, 2, 3);
        font.charSet = 204;
        platform::IniFile ini = settings(" \n");
        WriteFont(ini, "TamselF", font);
        // The height is stored as the negated pixel size, 23 becoming -23, as in Windows font
        // descriptions, where a negative height means the character height.
        QCOMPARE(ini.readInteger("TamselF", "Height", 0), -23);
        // The colour is stored with red in the lowest byte: red 1, green 2 and blue 3 give
        // 0x030201.
        QCOMPARE(ini.readInteger("TamselF", "Color", 0), 0x030201);
        platform::ui::Font back;
        // A second IniFile on the same path does the reading, so the values must have got there
        // while the first object still exists.
        ReadFont(platform::IniFile(iniPath()), "TamselF", back);
        QCOMPARE(back.face.pixelSize(), 23);
        QCOMPARE(back.face.family(), QString("DejaVu Sans"));
        QVERIFY(back.face.underline() && !back.face.bold() && !back.face.italic());
        QCOMPARE(back.color, QColor(1, 2, 3));
        QCOMPARE(back.charSet, 204);
    }

    void formPlacementRules() {
        // Negative positions become 0 and negative sizes 100. A placement past the 800 x 800
        // screen is pushed back by its own size: width 640 gives left 800 - 640 = 160, height 480
        // gives top 800 - 480 = 320. A fixed 300 x 200 dialog ends at 500, 600 in the same way,
        // and a window larger than the screen is cut to it.
        struct Case {
            const char* name;
            const char* stored;
            bool fixedSize;
            QRect expected;
            Qt::WindowStates state;
        } cases[] = {
            {"maximized keeps its place", "State=2\nLeft=500\nTop=400\nWidth=50\nHeight=60\n", false,
             QRect(10, 20, 300, 200), Qt::WindowMaximized},
            {"normal", "State=0\nLeft=30\nTop=40\nWidth=640\nHeight=480\n", false, QRect(30, 40, 640, 480),
             Qt::WindowNoState},
            {"negative values", "State=0\nLeft=-8\nTop=-1\nWidth=-5\nHeight=-7\n", false, QRect(0, 0, 100, 100),
             Qt::WindowNoState},
            {"dialog ignores size", "State=0\nLeft=5\nTop=6\nWidth=-5\nHeight=900\n", true, QRect(5, 6, 300, 200),
             Qt::WindowNoState},
            {"missing keys keep the window", "", false, QRect(10, 20, 300, 200), Qt::WindowNoState},
            // The offscreen screen is 800 x 800: a placement saved elsewhere comes back wholly on it.
            {"off the right and the bottom", "State=0\nLeft=700\nTop=500\nWidth=640\nHeight=480\n", false,
             QRect(160, 320, 640, 480), Qt::WindowNoState},
            {"larger than the screen", "State=0\nLeft=140\nTop=154\nWidth=1280\nHeight=1005\n", false,
             QRect(0, 0, 800, 800), Qt::WindowNoState},
            {"a dialog off the screen", "State=0\nLeft=5000\nTop=4000\n", true, QRect(500, 600, 300, 200),
             Qt::WindowNoState},
        };
        for (const auto& c : cases) {
            QWidget form;
            // This geometry is what a form must keep when it is maximized or when the section has
            // no keys.
            form.setGeometry(10, 20, 300, 200);
            // Equal minimum and maximum sizes are what set a dialog apart here; its stored Width
            // and Height are then ignored, but Left and Top still apply.
            if (c.fixedSize) form.setFixedSize(300, 200);
            ReadFormState(settings(std::string("[MainR]\n") + c.stored), "MainR", form);
            QVERIFY2(form.geometry() == c.expected, c.name);
            QVERIFY2(form.windowState() == c.state, c.name);
        }

        QWidget form;
        // Four different numbers, so that swapped keys cannot pass. The fallback -1 used below
        // matches none of the expected values, so a missing key fails too.
        form.setGeometry(11, 22, 333, 244);
        platform::IniFile ini = settings(" \n");
        WriteFormState(ini, "MainT", form);
        QCOMPARE(ini.readInteger("MainT", "State", -1), 0);
        QCOMPARE(ini.readInteger("MainT", "Left", -1), 11);
        QCOMPARE(ini.readInteger("MainT", "Top", -1), 22);
        QCOMPARE(ini.readInteger("MainT", "Width", -1), 333);
        QCOMPARE(ini.readInteger("MainT", "Height", -1), 244);
    }

    void stretchCoversBothCornersOfTheRectangle() {
        QImage source(2, 2, QImage::Format_RGB32);
        source.setPixel(0, 0, qRgb(255, 0, 0));
        source.setPixel(1, 0, qRgb(0, 255, 0));
        source.setPixel(0, 1, qRgb(0, 0, 255));
        source.setPixel(1, 1, qRgb(255, 255, 0));
        QImage page(10, 10, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            // The painter lives in its own block so that it has finished with the page before the
            // pixels are read.
            QPainter dc(&page);
            // A QRect built from two points includes both, so this one is 4 x 4 and each source
            // pixel covers 2 x 2. Taking the width as 5 - 2 = 3 would leave column 5 white.
            StretchBitmapToDC(dc, source, QRect(QPoint(2, 2), QPoint(5, 5)));
        }
        QCOMPARE(page.pixel(2, 2), qRgb(255, 0, 0));
        QCOMPARE(page.pixel(5, 2), qRgb(0, 255, 0));
        QCOMPARE(page.pixel(2, 5), qRgb(0, 0, 255));
        QCOMPARE(page.pixel(5, 5), qRgb(255, 255, 0));
        // The pixels just outside the two corners must keep the white fill, which catches a
        // stretch that is one pixel too large.
        QCOMPARE(page.pixel(6, 6), qRgb(255, 255, 255));
        QCOMPARE(page.pixel(1, 1), qRgb(255, 255, 255));
    }
};

// Supplies main with the QApplication that initTestCase reaches through qApp.
QTEST_MAIN(InstrumentUiTest)
#include "instrument_ui_test.moc"
