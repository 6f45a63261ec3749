// The examination window frame of Reaction and Tamsel: start-up in its fixed order, settings, the
// commands of menu and toolbar, the protocol, and writing and loading examination records. Values
// from the settings file or a stored record are held to the ranges of their controls before they
// reach the instrument.
#include "examwindow/exam_main_window.h"

#include "examdb/react_exch_db_dlg.h"
#include "examdb/react_show_db_dlg.h"
#include "examwindow/about_box.h"
#include "examwindow/chart_view.h"
#include "examwindow/engine_locale.h"
#include "examwindow/examination_table.h"
#include "examwindow/protocol_page.h"
#include "examwindow/react_pars_dlg.h"
#include "instrument/convert.h"
#include "instrument/just_one.h"
#include "instrument/m_ini_file.h"
#include "instrument/messages.h"
#include "instrument/perimtr.h"
#include "instrument/rs_block.h"
#include "instrument/service_password.h"
#include "instrument/sys.h"
#include "instrument/ui/font_and_form_state.h"
#include "instrument/ui/memo_dlg.h"
#include "instrument/ui/prot_title.h"
#include "platform/codepage.h"
#include "platform/data/data_field.h"
#include "platform/event_pump.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/path_resolver.h"
#include "platform/terminate.h"
#include "platform/tick.h"
#include "platform/ui/design_scale.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "platform/ui/printer.h"
#include "platform/ui/program_window.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/screen_centre.h"
#include "platform/ui/spin_edit.h"
#include "platform/ui/string_grid.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QShortcut>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Carries an examination from start-up to the stored record; the ExamProgram description supplies
// what differs between programs, such as captions, settings sections, table name and the presence
// of a pause. The parameters live in members like FAmpl and FFon: settings, the parameter dialog
// and stored records fill them, the panel shows them and openRun copies them to the instrument.
// FormCreate must follow the constructor, since it makes the instrument link. A run is a loop
// inside SBStartClick that pumps messages itself, so handlers do run during it; they and the loop
// communicate through FRunning and FPointClicked. FUnsaved decides whether the record can be
// written.
const char* const settingsFile = "Varnex.ini";
const QString videoProgram = QStringLiteral("VarnexVideo");
// miVideoCloseClick finds the window by this text alone, so it has to agree with the title the
// video window bears, the two spaces before the arrow included.
const QString videoTitle = QStringLiteral("Varnex-300  ---> Видео");

// Created first in FormCreate and released last in the destructor, so it spans the whole life of
// the instrument link.
std::unique_ptr<TJustOne> JustOne1;

// A value from the settings file is held to the range its control offers: a hand-edited file must
// not send the instrument a brightness of 200 or index a table with it.
std::int32_t readClamped(const platform::IniFile& ini, const std::string& section, const std::string& key,
                         std::int32_t value, std::int32_t low, std::int32_t high) {
    // With the range 1 to 11, a stored 200 gives 11 and a stored 0 gives 1. The fallback value for
    // an absent key passes through the same clamp.
    return std::clamp(ini.readInteger(section, key, value), low, high);
}

// Window text goes to the data set as 1251 bytes and comes back from it so.
std::string toAnsi(const QString& text) { return platform::utf8ToCp1251(text.toStdString()); }
QString fromAnsi(const std::string& bytes) { return QString::fromStdString(platform::cp1251ToUtf8(bytes)); }

// The style's standard icons hold no printer, so the print button draws its own.
QIcon printerIcon() {
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // The order of the rectangles matters: the body is painted over the lower edge of the incoming
    // paper, and the printed page over the lower part of the body.
    p.drawRect(4, 1, 7, 5);  // the paper going in
    p.setBrush(QColor(160, 160, 160));
    p.drawRect(1, 5, 13, 6);  // the body
    p.setBrush(Qt::white);
    p.drawRect(4, 9, 7, 5);  // the printed page
    p.setPen(QColor(0, 160, 0));
    p.drawPoint(12, 7);  // the lamp
    return QIcon(glyph);
}

QString readText(const platform::IniFile& ini, const std::string& section, const std::string& key,
                 const QString& value) {
    // Settings text is handed over as UTF-8 in both directions, as writeProgramSettings does with
    // toStdString; the 1251 conversion above belongs to the table alone.
    return QString::fromStdString(ini.readString(section, key, value.toStdString()));
}

}  // namespace

// Builds the widgets and nothing that touches the instrument; that waits for FormCreate. The chart
// takes markerDigits from the parameter, not from program_. Members are initialised in the order
// the class declares them, whatever the order written here, so take care when moving either
// declaration.
ExamMainWindow::ExamMainWindow(ExamProgram program, QWidget* parent)
    : QMainWindow(parent), chart(*this, program.markerDigits), program_(std::move(program)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(program_.caption);
    platform::ui::setHelpFile(programFolderPath(program_.helpFile + QStringLiteral(".html")));
    if (program_.helpContext != 0) platform::ui::setHelpContext(*this, program_.helpContext);
    createMenus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    createToolbar(layout);
    body_ = new QWidget(central);
    // body_ gets no layout of its own; its resize events reach layoutBody through this filter.
    // layoutBody uses the widgets that createPanel makes, so no events may be processed between
    // here and that call.
    body_->installEventFilter(this);
    layout->addWidget(body_, 1);
    createPanel(body_);
    setCentralWidget(central);

    new QShortcut(QKeySequence::HelpContents, this, &platform::ui::showHelp);

    resize(platform::ui::scaledDesign(program_.designSize));
    platform::ui::centreOnScreen(*this);
    if (program_.startMaximized) setWindowState(Qt::WindowMaximized);
}

ExamMainWindow::~ExamMainWindow() {
    // The chart holds a pointer to Perimeter->Points and has to drop it before Perimeter goes. The
    // rest is released in the reverse of the order in which FormCreate made it.
    chart.setPoints(nullptr);
    Perimeter.reset();
    RSBlock.reset();
    ProtocolTitle.reset();
    JustOne1.reset();
}

void ExamMainWindow::createMenus() {
    auto item = [](QMenu* menu, const QString& name, const QString& text, int help) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        action->setProperty("helpContext", help);  // as platform::ui::setHelpContext marks a widget
        return action;
    };

    miWork = menuBar()->addMenu(QStringLiteral("Работа"));
    miWork->setObjectName(QStringLiteral("miWork"));
    miNew = item(miWork, QStringLiteral("miNew"), QStringLiteral("Новое обследование"), 100);
    miStart = item(miWork, QStringLiteral("miStart"), QStringLiteral("Начать обследование"), 110);
    // Qt tells the main Enter key (Key_Return) from the one on the keypad (Key_Enter), so both are
    // bound. During a run the same keys stop it, since SBStartClick serves both purposes.
    miStart->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    miWork->addSeparator();
    miPrint = item(miWork, QStringLiteral("miPrint"), QStringLiteral("Печать протокола"), 120);
    miClipBrd = item(miWork, QStringLiteral("miClipBrd"), QStringLiteral("Протокол в буфер обмена"), 130);
    miWork->addSeparator();
    miExit = item(miWork, QStringLiteral("miExit"), QStringLiteral("Выход"), 300);
    miExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));

    miDatabase = menuBar()->addMenu(QStringLiteral("База данных"));
    miDatabase->setObjectName(QStringLiteral("miDatabase"));
    miWriteDB = item(miDatabase, QStringLiteral("miWriteDB"), QStringLiteral("Записать"), 200);
    miShowDB = item(miDatabase, QStringLiteral("miShowDB"), QStringLiteral("Просмотр"), 210);
    miExchangeDB = item(miDatabase, QStringLiteral("miExchangeDB"), QStringLiteral("Обмен"), 220);

    miOptions = menuBar()->addMenu(QStringLiteral("Настройки"));
    miOptions->setObjectName(QStringLiteral("miOptions"));
    miSetOptions = item(miOptions, QStringLiteral("miSetOptions"), QStringLiteral("Параметры управления"), 400);
    miScale = item(miOptions, QStringLiteral("miScale"), QStringLiteral("Масштаб изображения"), 410);
    miSetTitle = item(miOptions, QStringLiteral("miSetTitle"), QStringLiteral("Заголовок протокола обследования"), 420);
    miRS232 = item(miOptions, QStringLiteral("miRS232"), QStringLiteral("Выбрать СОМ-порт"), 430);
    miVideo = miOptions->addMenu(QStringLiteral("Видео"));
    miVideo->setObjectName(QStringLiteral("miVideo"));
    miVideoAuto = item(miVideo, QStringLiteral("miVideoAuto"), QStringLiteral("Открывать окно видео при запуске"), 500);
    miVideoAuto->setCheckable(true);
    miVideo->addSeparator();
    miVideoOpen = item(miVideo, QStringLiteral("miVideoOpen"), QStringLiteral("Открыть окно видео"), 510);
    miVideoClose = item(miVideo, QStringLiteral("miVideoClose"), QStringLiteral("Закрыть окно видео"), 520);
    miOptions->addSeparator();
    miSaveOptions = item(miOptions, QStringLiteral("miSaveOptions"), QStringLiteral("Сохранить настройки"), 490);

    miHelp = menuBar()->addAction(QStringLiteral("Помощь"));
    miHelp->setObjectName(QStringLiteral("miHelp"));

    connect(miNew, &QAction::triggered, this, &ExamMainWindow::NewExamination);
    connect(miStart, &QAction::triggered, this, &ExamMainWindow::SBStartClick);
    connect(miPrint, &QAction::triggered, this, &ExamMainWindow::miPrintClick);
    connect(miClipBrd, &QAction::triggered, this, &ExamMainWindow::miClipBrdClick);
    // Leaving goes through close, here and on the toolbar, so that closeEvent can refuse during a
    // run, ask the question and save the settings.
    connect(miExit, &QAction::triggered, this, &QWidget::close);
    connect(miWriteDB, &QAction::triggered, this, &ExamMainWindow::miWriteDBClick);
    connect(miShowDB, &QAction::triggered, this, &ExamMainWindow::miShowDBClick);
    connect(miExchangeDB, &QAction::triggered, this, &ExamMainWindow::miExchangeDBClick);
    connect(miSetOptions, &QAction::triggered, this, &ExamMainWindow::EditParameters);
    connect(miScale, &QAction::triggered, this, &ExamMainWindow::miScaleClick);
    connect(miSetTitle, &QAction::triggered, this, &ExamMainWindow::miSetTitleClick);
    connect(miRS232, &QAction::triggered, this, &ExamMainWindow::miRS232Click);
    connect(miVideoAuto, &QAction::triggered, this, &ExamMainWindow::miVideoAutoClick);
    connect(miVideoOpen, &QAction::triggered, this, &ExamMainWindow::miVideoOpenClick);
    connect(miVideoClose, &QAction::triggered, this, &ExamMainWindow::miVideoCloseClick);
    connect(miSaveOptions, &QAction::triggered, this, &ExamMainWindow::SaveSettings);
    connect(miHelp, &QAction::triggered, this, &ExamMainWindow::miHelpClick);
}

void ExamMainWindow::createToolbar(QVBoxLayout* layout) {
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(26);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(1);
    auto standard = [this](QStyle::StandardPixmap glyph) { return style()->standardIcon(glyph); };
    auto button = [&](const QString& name, const QString& hint, const QIcon& glyph) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setIcon(glyph);
        b->setAutoRaise(true);
        b->setFixedSize(24, 24);
        row->addWidget(b);
        return b;
    };
    auto gap = [&] { row->addSpacing(10); };

    SBNew = button(QStringLiteral("SBNew"), QStringLiteral("Новое обследование"), standard(QStyle::SP_FileIcon));
    SBStart = button(QStringLiteral("SBStart"), QStringLiteral("Начать/закончить обследование"), QIcon());
    // Overrides the 24 pixel square that the helper gives its buttons: this one shows text, and
    // the text changes between start and stop.
    SBStart->setFixedWidth(99);
    SBStart->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SBPrint = button(QStringLiteral("SBPrint"), QStringLiteral("Печать протокола"), printerIcon());
    gap();
    SBWriteDB = button(QStringLiteral("SBWriteDB"), QStringLiteral("Записать в базу даннных"),
                       standard(QStyle::SP_DialogSaveButton));
    SBShowDB = button(QStringLiteral("SBShowDB"), QStringLiteral("Просмотр базы данных"),
                      standard(QStyle::SP_FileDialogListView));
    gap();
    SBSetOptions = button(QStringLiteral("SBSetOptions"), QStringLiteral("Параметры управления"),
                          standard(QStyle::SP_FileDialogDetailedView));
    SBScale = button(QStringLiteral("SBScale"), QStringLiteral("Масштаб изображения"),
                     standard(QStyle::SP_FileDialogContentsView));
    // A click on a checkable button has already switched its state when SBScaleClick reads it.
    SBScale->setCheckable(true);
    gap();
    SBExit = button(QStringLiteral("SBExit"), QStringLiteral("Выход"), standard(QStyle::SP_DialogCloseButton));
    row->addStretch(1);
    setStartLook(false);

    using platform::ui::setHelpContext;
    setHelpContext(*SBNew, 100);
    setHelpContext(*SBStart, 110);
    setHelpContext(*SBPrint, 120);
    setHelpContext(*SBWriteDB, 200);
    setHelpContext(*SBShowDB, 210);
    setHelpContext(*SBSetOptions, 400);
    setHelpContext(*SBScale, 410);
    setHelpContext(*SBExit, 300);

    connect(SBNew, &QToolButton::clicked, this, &ExamMainWindow::NewExamination);
    connect(SBStart, &QToolButton::clicked, this, &ExamMainWindow::SBStartClick);
    connect(SBPrint, &QToolButton::clicked, this, &ExamMainWindow::miPrintClick);
    connect(SBWriteDB, &QToolButton::clicked, this, &ExamMainWindow::miWriteDBClick);
    connect(SBShowDB, &QToolButton::clicked, this, &ExamMainWindow::miShowDBClick);
    connect(SBSetOptions, &QToolButton::clicked, this, &ExamMainWindow::EditParameters);
    connect(SBScale, &QToolButton::clicked, this, &ExamMainWindow::SBScaleClick);
    connect(SBExit, &QToolButton::clicked, this, &QWidget::close);
    layout->addWidget(Panel1);
}

void ExamMainWindow::createPanel(QWidget* body) {
    using platform::ui::scaledDesign;
    infoPanel_ = new QWidget(body);
    auto* column = new QVBoxLayout(infoPanel_);
    auto* patient = new QGridLayout;
    auto label = [&](const QString& name, const QString& text) {
        auto* l = new QLabel(text, infoPanel_);
        l->setObjectName(name);
        return l;
    };
    STName1 = label(QStringLiteral("STName1"), QStringLiteral("ФИО:"));
    STSex1 = label(QStringLiteral("STSex1"), QStringLiteral("Пол:"));
    STAge1 = label(QStringLiteral("STAge1"), QStringLiteral("Возраст:"));
    STDiagn1 = label(QStringLiteral("STDiagn1"), QStringLiteral("Диагноз:"));
    STName = label(QStringLiteral("STName"), QString());
    // The name and the diagnosis wrap at their designed width and take the lines a long text needs.
    STName->setWordWrap(true);
    STName->setFixedWidth(scaledDesign(209));
    STName->setMinimumHeight(33);
    STSex = label(QStringLiteral("STSex"), QString());
    STAge = label(QStringLiteral("STAge"), QString());
    STDiagn = label(QStringLiteral("STDiagn"), QString());
    STDiagn->setWordWrap(true);
    STDiagn->setFixedWidth(scaledDesign(209));
    STDiagn->setMinimumHeight(73);
    for (QLabel* l : {STName, STDiagn, STName1, STDiagn1}) l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    patient->addWidget(STName1, 0, 0);
    patient->addWidget(STName, 0, 1);
    patient->addWidget(STSex1, 1, 0);
    patient->addWidget(STSex, 1, 1);
    patient->addWidget(STAge1, 2, 0);
    patient->addWidget(STAge, 2, 1);
    patient->addWidget(STDiagn1, 3, 0);
    patient->addWidget(STDiagn, 3, 1);
    patient->setColumnStretch(2, 1);
    column->addLayout(patient);

    const int rows = program_.parameterRows;
    ParsSG = new platform::ui::StringGrid(3, rows, 2, infoPanel_);
    ParsSG->setObjectName(QStringLiteral("ParsSG"));
    ParsSG->setColWidth(0, scaledDesign(176));
    ParsSG->setColWidth(1, scaledDesign(84));
    ParsSG->setColWidth(2, scaledDesign(64));
    // Row 3 is an empty strip 9 pixels high that separates date, time and duration (rows 0 to 2)
    // from the parameters (row 4 onwards).
    for (int r = 0; r < rows; ++r) ParsSG->setRowHeight(r, r == 3 ? 9 : 20);
    column->addWidget(ParsSG);

    // Stays empty here; it holds a place between the grid and the stretch, so widgets added to it
    // later appear directly below the parameters.
    programArea_ = new QVBoxLayout;
    column->addLayout(programArea_);
    column->addStretch(1);

    PBPanel = new QWidget(body);
    PBPanel->setObjectName(QStringLiteral("PBPanel"));
    PBPanel->setAutoFillBackground(true);
    QPalette white = PBPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    PBPanel->setPalette(white);
    PB = new ChartView(
        chart, [this](Qt::MouseButton b, int x, int y) { PBMouseDown(b, x, y); }, PBPanel);
    PB->setObjectName(QStringLiteral("PB"));
}

void ExamMainWindow::layoutBody() {
    // The chart area stays square at the right; the information panel takes the rest, but no less than
    // the caption and value columns of its grid need (the third column may lie under the chart).
    const int panelLeast = infoPanel_->layout()->contentsMargins().left() + 2 * ParsSG->frameWidth() +
                           ParsSG->columnWidth(0) + ParsSG->columnWidth(1);
    const int h = body_->height();
    // With a body of 800 by 560 and a panelLeast of 280, the side is min(560, 520) = 520, and the
    // panel gets the remaining 280. In a body narrower than panelLeast the difference is negative;
    // the outer max turns it into an empty chart instead of an invalid rectangle.
    const int side = std::max(0, std::min(h, body_->width() - panelLeast));
    PBPanel->setGeometry(body_->width() - side, 0, side, side);
    PB->setGeometry(0, 0, side, side);
    infoPanel_->setGeometry(0, 0, body_->width() - side, h);
}

bool ExamMainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on after the layout and not swallowed, so body_ still handles its own
    // resize.
    if (watched == body_ && event->type() == QEvent::Resize) layoutBody();
    return QMainWindow::eventFilter(watched, event);
}

// Builds the path from the program's folder, so it holds even while a file dialog has moved the
// current folder.
QString ExamMainWindow::programFolderPath(const QString& name) const {
    return QString::fromStdString(platform::programFolder()) + QLatin1Char('/') + name;
}

// Runs once after the constructor. After either early return Perimeter is still null and the
// settings are unread, so the caller has to end the program instead of letting the operator use
// the window.
void ExamMainWindow::FormCreate() {
    JustOne1 = std::make_unique<TJustOne>();
    if (platform::terminateRequested()) return;
    fillEngineSettings(QLocale::system());
    // The folder made on the next line is given by a relative name, so the current folder has to
    // be set first. Where it already exists, mkdir merely returns false, which is ignored.
    ChangeToExeDir();
    QDir().mkdir(QStringLiteral("DBase"));
    ClearResults();

    ProtocolTitle = std::make_unique<TProtocolTitle>();
    RSBlock = std::make_unique<TRS_Block>();
    if (platform::terminateRequested()) return;  // no free port: the link has told the operator
    Perimeter = std::make_unique<TPerimeter>();
    // The chart keeps this address and does not own the points; it stays valid until the
    // destructor resets Perimeter.
    chart.setPoints(&Perimeter->Points);
    // Needs RSBlock and ProtocolTitle to exist, since both load their own part of the same file.
    readProgramSettings(QString::fromLatin1(settingsFile));
    // The rate is set after the settings are loaded here, and after SelectPort in miRS232Click, so
    // that it applies to the link as those calls leave it.
    RSBlock->SetBaudRate(4800);
    // Mode 0 is also what SBStartClick sends when a run ends, so the instrument starts in the same
    // state in which a run leaves it.
    Perimeter->Mode = 0;
    try {
        Perimeter->SendParams();
    } catch (const std::exception&) {
        // An instrument that is off or absent is no reason to refuse the start.
    }
    SBScale->setChecked(FScaleFlag);
    for (int r = 0; r < program_.parameterCaptions.size(); ++r) ParsSG->setCell(0, r, program_.parameterCaptions[r]);
    prepareExaminationTable();
    ShowPatientAndParameters();
    // The run and the examination set FUnsaved as they go; the commands follow it when idle.
    idleTimer_ = new QTimer(this);
    connect(idleTimer_, &QTimer::timeout, this, &ExamMainWindow::updateDatabaseCommands);
    idleTimer_->start(100);
    updateDatabaseCommands();
    // QAction::setChecked does not emit triggered, so miVideoAutoClick does not run here and the
    // flag just loaded is not flipped.
    miVideoAuto->setChecked(FFlagVideoAuto);
    restartClock();
    if (FFlagVideoAuto) miVideoOpenClick();
}

// The present value of each member serves as the default, so a key absent from the file leaves
// that member as it was, apart from the clamping of the numbers.
void ExamMainWindow::readProgramSettings(const QString& fileName) {
    TMIniFile ini(fileName.toStdString());
    RSBlock->LoadSettings(ini);
    LoadServicePassword(ini);
    const std::string s = program_.section.toStdString();
    FFlagSound = ini.readBool(s, "aFlagSound", FFlagSound);
    // The clamp has to come before the narrowing cast: a stored 300 cast directly to eight bits
    // would become 44, whereas here it becomes 2. The range 1 to 2 matches the two choices that
    // EditParameters maps to item indexes 0 and 1.
    FNumPoint = static_cast<std::uint8_t>(readClamped(ini, s, "aNumPoint", FNumPoint, 1, 2));
    FAmpl = static_cast<std::uint8_t>(readClamped(ini, s, "aAmpl", FAmpl, 1, 11));
    FFon = static_cast<std::uint8_t>(readClamped(ini, s, "aFon", FFon, 0, 10));
    FPointAmpl = static_cast<std::uint8_t>(readClamped(ini, s, "aPointAmpl", FPointAmpl, 0, 10));
    if (program_.hasPause) FPDelay = static_cast<std::uint16_t>(readClamped(ini, s, "PDelay", FPDelay, 2, 10));
    FPatientName = readText(ini, s, "PatientName", FPatientName);
    FPatientAge = readText(ini, s, "PatientAge", FPatientAge);
    FPatientSex = ini.readBool(s, "PatientSex", FPatientSex);
    FDiagnosys = readText(ini, s, "Diagnosys", FDiagnosys);
    FLeftEye = ini.readBool(s, "LeftEye", FLeftEye);
    FScaleFlag = ini.readBool(s, "ScaleFlag", FScaleFlag);
    FFlagVideoAuto = ini.readBool(s, "FlagVideoAuto", FFlagVideoAuto);
    ProtocolTitle->LoadSettings(ini, s, program_.fontSection.toStdString());
    ReadFormState(ini, program_.formSection.toStdString(), *this);
}

// The mirror of readProgramSettings. Section and key names must agree between the two: a key
// renamed on one side raises no error, and its value simply falls back to the default at the next
// start.
void ExamMainWindow::writeProgramSettings(const QString& fileName) {
    TMIniFile ini(fileName.toStdString());
    RSBlock->SaveSettings(ini);
    const std::string s = program_.section.toStdString();
    ini.writeBool(s, "aFlagSound", FFlagSound);
    ini.writeInteger(s, "aNumPoint", FNumPoint);
    ini.writeInteger(s, "aAmpl", FAmpl);
    ini.writeInteger(s, "aFon", FFon);
    ini.writeInteger(s, "aPointAmpl", FPointAmpl);
    if (program_.hasPause) ini.writeInteger(s, "PDelay", FPDelay);
    ini.writeString(s, "PatientName", FPatientName.toStdString());
    ini.writeString(s, "PatientAge", FPatientAge.toStdString());
    ini.writeBool(s, "PatientSex", FPatientSex);
    ini.writeString(s, "Diagnosys", FDiagnosys.toStdString());
    ini.writeBool(s, "LeftEye", FLeftEye);
    ini.writeBool(s, "ScaleFlag", FScaleFlag);
    ini.writeBool(s, "FlagVideoAuto", FFlagVideoAuto);
    ProtocolTitle->SaveSettings(ini, s, program_.fontSection.toStdString());
    WriteFormState(ini, program_.formSection.toStdString(), *this);
}

// A failure ends in a message and goes no further, so closeEvent still closes the window when the
// file cannot be written.
void ExamMainWindow::SaveSettings() {
    try {
        writeProgramSettings(QString::fromLatin1(settingsFile));
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

std::unique_ptr<TReactParsDlg> ExamMainWindow::newParsDlg() {
    return std::make_unique<TReactParsDlg>(program_.hasPause, this);
}

void ExamMainWindow::EditParameters() {
    const std::unique_ptr<TReactParsDlg> owned = newParsDlg();
    TReactParsDlg& dlg = *owned;
    // The sound and pause controls are touched just for a program with a pause, when filling the
    // dialog and again when reading it back. The constructor of the dialog gets the same flag, so
    // the three uses have to stay in step.
    if (program_.hasPause) {
        dlg.SCB->setChecked(FFlagSound);
        dlg.PSE->setValue(FPDelay);
    }
    dlg.ASE->setValue(FAmpl);
    dlg.NSE->setValue(FPointAmpl);
    dlg.FSE->setValue(FFon);
    dlg.NE->setText(FPatientName);
    dlg.OE->setText(FPatientAge);
    dlg.DE->setText(FDiagnosys);
    // In the sex and eye groups item 0 stands for true (male, left eye) and item 1 for false. The
    // fixation point counts from 1 and the group from 0, hence the minus 1 here and the plus 1 on
    // the way back.
    dlg.SRG->setItemIndex(FPatientSex ? 0 : 1);
    dlg.ERG->setItemIndex(FLeftEye ? 0 : 1);
    dlg.PRG->setItemIndex(FNumPoint - 1);
    // Members change on OK alone; after Cancel they keep their values, and the refresh at the end
    // shows the same data again.
    if (platform::ui::execModal(dlg) == QDialog::Accepted) {
        if (program_.hasPause) {
            FFlagSound = dlg.SCB->isChecked();
            // The cast alone would cut off the fraction, turning 2.9999 into 2; rounding first
            // gives 3.
            FPDelay = static_cast<std::uint16_t>(std::nearbyint(dlg.PSE->value()));
        }
        FAmpl = static_cast<std::uint8_t>(std::nearbyint(dlg.ASE->value()));
        FPointAmpl = static_cast<std::uint8_t>(std::nearbyint(dlg.NSE->value()));
        FFon = static_cast<std::uint8_t>(std::nearbyint(dlg.FSE->value()));
        FPatientName = dlg.NE->text();
        FPatientAge = dlg.OE->text();
        FDiagnosys = dlg.DE->text();
        FPatientSex = dlg.SRG->itemIndex() == 0;
        FLeftEye = dlg.ERG->itemIndex() == 0;
        FNumPoint = static_cast<std::uint8_t>(dlg.PRG->itemIndex() + 1);
    }
    ShowPatientAndParameters();
}

// Brings the panel and the chart in line with the members, so it has to follow any change to them.
// The row numbers are shared with the captions that FormCreate writes, with the strip at row 3 and
// with program_.protocolRows; moving a parameter means changing all of them.
void ExamMainWindow::ShowPatientAndParameters() {
    STName->setText(FPatientName);
    STSex->setText(FPatientSex ? QStringLiteral("Муж.") : QStringLiteral("Жен."));
    STAge->setText(FPatientAge);
    STDiagn->setText(FDiagnosys);
    ParsSG->setCell(1, 0, FExamDate);
    ParsSG->setCell(1, 1, FExamTime);
    ShowDuration();
    ParsSG->setCell(1, 3, QString());
    ParsSG->setCell(1, 4, QString::number(FAmpl));
    ParsSG->setCell(1, 5, QString::number(FFon));
    ParsSG->setCell(1, 6, QString::number(FPointAmpl));
    if (program_.hasPause) ParsSG->setCell(1, 7, QString::number(FPDelay));
    repaintChart();
}

void ExamMainWindow::restartClock() {
    // FElapsedSec goes to zero with the start time, but the grid keeps the old duration until
    // ShowDuration runs.
    FStartTime = platform::tickCount();
    FElapsedSec = 0;
}

void ExamMainWindow::UpdateElapsedTime() {
    // A monotonic clock: a run across midnight still counts forward.
    const std::uint32_t ms = platform::tickCount() - FStartTime;
    FElapsedSec = static_cast<std::int32_t>(std::nearbyint(ms / 1000.0));
    // The grid is written when the whole second changes and not on every pass of a waiting loop.
    if (FElapsedSec != FLastShownSec) {
        ShowDuration();
        FLastShownSec = FElapsedSec;
    }
}

void ExamMainWindow::ShowDuration() {
    // Shows the minute under way, not the minutes completed: 1 to 59 seconds give 1, 60 seconds
    // give 2. Below one second the cell stays blank.
    ParsSG->setCell(1, 2,
                    FElapsedSec < 1 ? QString() : QString::number(FElapsedSec / 60 + 1) + QStringLiteral(" мин."));
}

// The results are gone once the question is answered with Yes; cancelling the parameter dialog
// afterwards does not bring them back. The old patient data stay as starting values in that
// dialog. The clock restarts after it closes, so the time spent filling it in is not counted.
void ExamMainWindow::NewExamination() {
    if (AskYesNo("Стереть результаты текущего обследования?") != platform::mrYes) return;
    ClearResults();
    repaintChart();
    FExamDate.clear();
    FExamTime.clear();
    EditParameters();
    restartClock();
    ShowPatientAndParameters();
}

// The view paints the image the chart already holds. PBPaint therefore has to redraw that image
// before the update; showChart skips this step and shows the image as it stands.
void ExamMainWindow::repaintChart() {
    chart.PBPaint();
    PB->update();
}

void ExamMainWindow::showChart() { PB->update(); }

// The start button and its menu item are left out on purpose, since they stop the run. The
// toolbar's write button is missing too, because updateDatabaseCommands sets it from FUnsaved and
// FRunning.
void ExamMainWindow::setRunCommandsEnabled(bool enabled) {
    for (QAction* a : {miNew, miPrint, miExit, miClipBrd}) a->setEnabled(enabled);
    miOptions->menuAction()->setEnabled(enabled);
    miDatabase->menuAction()->setEnabled(enabled);
    for (QToolButton* b : {SBNew, SBPrint, SBExit, SBSetOptions, SBShowDB}) b->setEnabled(enabled);
}

void ExamMainWindow::setStartLook(bool running) {
    QFont font = SBStart->font();
    font.setBold(true);
    SBStart->setFont(font);
    QPalette palette = SBStart->palette();
    palette.setColor(QPalette::ButtonText, running ? Qt::red : QColor(0, 128, 0));
    SBStart->setPalette(palette);
    SBStart->setText(running ? QStringLiteral("Стоп") : QStringLiteral("Старт"));
    if (miStart)
        miStart->setText(running ? QStringLiteral("Закончить обследование") : QStringLiteral("Начать обследование"));
}

// Handles what is pending, then sleeps until maxMs has passed or the shown duration is due to
// change. The pumped messages may include the click that stops the run, so a caller has to test
// FRunning again afterwards.
void ExamMainWindow::pumpAndWait(std::uint32_t maxMs) {
    platform::pumpMessages();
    // The shown duration changes when the rounded seconds reach 1 and each whole minute after that.
    const std::uint32_t ms = platform::tickCount() - FStartTime;
    // Rounding is half to even: 500 ms still gives 0 seconds, 501 gives 1, and 59500 gives 60. At
    // 59499 ms the next change is at 59500, a wait of 1 ms; at 59500 the division yields 60000, so
    // the next is 119500, a full minute later. The result lies above ms in each case, so the
    // unsigned difference below cannot wrap.
    const std::uint32_t next = ms <= 500 ? 501 : (ms + 500) / 60000 * 60000 + 59500;
    platform::idleWait(-1, std::min(maxMs, next - ms));
}

void ExamMainWindow::SBStartClick() {
    // This branch is entered while the first call is still on the stack: its run loop pumps
    // messages, and the second click arrives through them. It just lowers the flag; restoring the
    // window is left to the first call.
    if (FRunning) {
        FRunning = false;  // the run loop ends at its next test
        return;
    }
    setRunCommandsEnabled(false);
    FPointClicked = false;
    // Has to be set before updateDatabaseCommands, which turns the write button off because of it,
    // and before any mouse press can count, since PBMouseDown ignores presses without it.
    FRunning = true;
    // While a run lasts the write button stays off and the database menu out of reach: the idle
    // update rests, and waiting on the operator wakes the program only for what it waits on.
    updateDatabaseCommands();
    idleTimer_->stop();
    // No resizing while a run lasts. A maximized window keeps its state instead (changeEvent): a fixed
    // size would make the window manager restore it to its normal place.
    if (!isMaximized()) setFixedSize(size());
    beforeRun();
    setStartLook(true);
    platform::pumpMessages();
    // Cleared for each start and set by openRun once a point has been chosen, so stampRun can tell
    // a real run from one given up earlier.
    runTookPlace_ = false;
    try {
        RunExamination();
        stampRun();
    } catch (const std::exception& e) {
        // The results gathered before the fault can be written, with the time of the run that made them.
        stampRun();
        ShowError(e.what());
    }
    // Reached after a completed, stopped or failed run alike, so the instrument goes back to mode
    // 0 in all three cases.
    Perimeter->Mode = 0;
    try {
        Perimeter->SendParams();
    } catch (const std::exception&) {
        // The run is over either way; the next command reports a lasting fault.
    }
    setRunCommandsEnabled(true);
    // Lowered before updateDatabaseCommands, or the write button would stay off with fresh results
    // waiting; the timer then takes over the polling again.
    FRunning = false;
    updateDatabaseCommands();
    idleTimer_->start();
    // setFixedSize sets both the minimum and the maximum, so both have to be lifted to make the
    // window resizable again. After a run in a maximized window this changes nothing that the run
    // had set.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    afterRun();
    setStartLook(false);
    ShowPatientAndParameters();
}

void ExamMainWindow::stampRun() {
    if (!runTookPlace_) return;  // a start that ended before the first point leaves the last run's time
    const QDate today = QDate::currentDate();
    FExamDate = QString::fromStdString(DateToText(std::chrono::year_month_day(
        std::chrono::year(today.year()), std::chrono::month(today.month()), std::chrono::day(today.day()))));
    // The record keeps the time in eight characters, whatever the locale's format.
    FExamTime = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

void ExamMainWindow::PBMouseDown(Qt::MouseButton button, int x, int y) {
    // The result replaces the flag instead of adding to it: a press that finds no point clears an
    // earlier hit that the waiting loop has not yet seen.
    if (FRunning && button == Qt::LeftButton) FPointClicked = chart.FindNearestPoint(x, y);
}

// Captions and most values are read back from the labels and the grid, so the protocol shows what
// the window shows, and ShowPatientAndParameters must have run since the last change. The
// diagnosis comes from the member.
ProtocolContent ExamMainWindow::protocolContent() const {
    ProtocolContent content;
    content.heading = program_.protocolHeading;
    content.patient = {
        {STName1->text(), STName->text()}, {STSex1->text(), STSex->text()}, {STAge1->text(), STAge->text()}};
    content.diagnosisCaption = STDiagn1->text();
    content.diagnosis = FDiagnosys;
    content.valueColumnZeros = program_.protocolValueZeros;
    auto pair = [this](int row) -> ProtocolContent::Pair {
        // A negative row number in protocolRows leaves its half of the line empty, so a parameter
        // can stand alone on a line.
        if (row < 0) return {};
        return {ParsSG->cell(0, row), ParsSG->cell(1, row)};
    };
    for (const auto& [left, right] : program_.protocolRows) content.parameters.push_back({pair(left), pair(right)});
    return content;
}

QImage ExamMainWindow::BuildProtocol() const {
    // The leading :: is needed: without it the name would find this method, which takes no
    // arguments, and not the free function.
    return ::BuildProtocol(protocolContent(), *ProtocolTitle, chart.image());
}

void ExamMainWindow::miPrintClick() {
    try {
        std::unique_ptr<QPrinter> printer = platform::ui::defaultPrinter();
        if (!printer) {
            ShowError("Принтер не установлен. Протокол не напечатан.");
            return;
        }
        // The page goes to the paper as drawing, not as a picture of it, so its text stays text.
        const QSize page = protocolPageSize(chart.image().width());
        // Declared after the printer and therefore destroyed before it, also when an exception
        // passes through; that ends the painting while the printer still exists.
        QPainter p(printer.get());
        const int pw = printer->width();
        const int ph = printer->height();
        const int mx = pw / 15;
        const int my = ph / 30;
        // The height follows from the width that the margins leave. With pw = 3000, mx is 200 and
        // the usable width 2600; a page of 800 by 1000 then gives h = 3250, and both scale factors
        // are 3.25. Rounding h to whole pixels can make the two differ very slightly.
        const int h =
            static_cast<int>(std::nearbyint(static_cast<double>(page.height()) / page.width() * (pw - 2 * mx)));
        p.translate(mx, my);
        p.scale(static_cast<double>(pw - 2 * mx) / page.width(), static_cast<double>(h) / page.height());
        drawProtocol(p, page, protocolContent(), *ProtocolTitle, chart.image());
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void ExamMainWindow::miClipBrdClick() { QGuiApplication::clipboard()->setImage(BuildProtocol()); }

void ExamMainWindow::miScaleClick() {
    // setChecked does not emit clicked, so the handler has to be called by hand; a click on the
    // button itself needs no such call.
    SBScale->setChecked(!SBScale->isChecked());
    SBScaleClick();
}

void ExamMainWindow::SBScaleClick() {
    FScaleFlag = SBScale->isChecked();
    repaintChart();
}

void ExamMainWindow::miSetTitleClick() { ProtocolTitle->Edit(); }

void ExamMainWindow::miRS232Click() {
    RSBlock->SelectPort();
    RSBlock->SetBaudRate(4800);
}

void ExamMainWindow::miVideoAutoClick() {
    // Qt has already switched the check mark when this runs. Starting from an unchecked item and a
    // false flag, the item is now checked and the flag becomes true; setChecked then keeps the two
    // equal.
    FFlagVideoAuto = !FFlagVideoAuto;
    miVideoAuto->setChecked(FFlagVideoAuto);
}

void ExamMainWindow::miVideoOpenClick() { platform::ui::startProgram(programFolderPath(videoProgram)); }

void ExamMainWindow::miVideoCloseClick() { platform::ui::closeWindowByTitle(videoTitle); }

void ExamMainWindow::miHelpClick() { platform::ui::showHelp(); }

void ExamMainWindow::closeEvent(QCloseEvent* event) {
    // Closing now would pull the window from under the run loop still on the stack, so the run has
    // to be stopped first.
    if (FRunning) {
        event->ignore();
        return;
    }
    TAboutBox box(program_.aboutMode, this);
    if (platform::ui::execModal(box) != QDialog::Accepted) {
        event->ignore();
        return;
    }
    // Settings are written after the question is confirmed, so a refused close saves nothing. The
    // video window is then closed along with the program.
    SaveSettings();
    miVideoCloseClick();
    event->accept();
}

void ExamMainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (!FRunning || event->type() != QEvent::WindowStateChange) return;
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    // Picks out a plain restore: the old state was maximized and the new one is neither maximized
    // nor minimized. Minimizing during a run is thus allowed.
    if ((old & Qt::WindowMaximized) && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void ExamMainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The size is left alone during a run because SBStartClick has fixed it, and a maximized
    // window has to fill its screen.
    if (isMaximized() || FRunning) return;
    // The window keeps the proportion 4:3 and a height of at least 600 pixels.
    const int h = std::max(height(), 600);
    // The height decides and the width follows: 1000 by 700 becomes 933 by 700. The resize raises
    // this event again, but 933 by 700 yields itself, so the second pass stops.
    const int w = static_cast<int>(std::nearbyint(h / 600.0 * 800));
    if (w != width() || h != height()) resize(w, h);
}

// Sends the parameters, shows the instructions and waits for the operator to choose a point on the
// chart. False means that the operator declined the instructions or stopped the run while waiting.
// An instrument fault in SendParams is not caught here; under SBStartClick it ends the run with a
// message.
bool ExamMainWindow::openRun(std::uint8_t mode) {
    UpdateElapsedTime();
    Perimeter->Mode = mode;
    Perimeter->NumPoint = FNumPoint;
    Perimeter->PointAmpl = FPointAmpl;
    Perimeter->Fon = FFon;
    Perimeter->Sound = FFlagSound;
    Perimeter->Ampl = FAmpl;
    Perimeter->SendParams();

    TMemoDlg memo(this);
    memo.setWindowTitle(QStringLiteral("Инструкция по проведению обследования"));
    memo.FileName = program_.instructionFile;
    if (platform::ui::execModal(memo) != QDialog::Accepted) return false;

    // FRunning is tested straight after the pump, so a stop takes precedence over a point chosen
    // in the same batch of messages.
    while (!FPointClicked) {
        pumpAndWait();
        if (!FRunning) return false;
        UpdateElapsedTime();
    }
    // From here on stampRun gives the examination a new date and time, even if the run is stopped
    // or fails later.
    runTookPlace_ = true;
    return true;
}

// Configures the window's own table and creates its file if there is none yet; an existing file is
// left untouched. A failure is shown and the start goes on, so the program can still examine
// without a database.
void ExamMainWindow::prepareExaminationTable() {
    ResTable.SetDatabaseName("DBASE");
    ResTable.Exclusive = false;
    ResTable.SetLockProtocol(TdzLokProtocol::Default);
    ResTable.TranslateASCII = true;
    ResTable.SetUseDeleted(false);
    // An examination reported stored must survive a power cut.
    ResTable.WriteThrough = true;
    ResTable.SetTableName(program_.tableName.toStdString());
    ResCHDS.DBFTable = &ResTable;
    ResCHDS.DBFType = TdzDBFTypes::DBaseIV;
    ResCHDS.AutoOverwrite = false;
    try {
        // Folder and name are simply joined, so DatabaseFolder has to end with its separator.
        const std::string path = platform::resolvePath(ResTable.DatabaseFolder() + ResTable.TableName());
        if (QFileInfo::exists(QString::fromStdString(path))) return;
        ResCHDS.CreateFields = examination_table::fieldLines();
        ResCHDS.CreateTable();
        // The table was needed just to create the file; the browse and exchange dialogs open it
        // through data sets of their own.
        ResTable.Close();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void ExamMainWindow::updateDatabaseCommands() {
    // The menu item needs no test of FRunning, because setRunCommandsEnabled disables the whole
    // database menu during a run.
    miWriteDB->setEnabled(FUnsaved);
    SBWriteDB->setEnabled(FUnsaved && !FRunning);
}

void ExamMainWindow::miWriteDBClick() {
    try {
        // The values in braces are matched by position, several neighbours having the same type,
        // so an exchanged pair would compile and store wrong data. Their order has to follow the
        // record type that storeExamination takes.
        examination_table::storeExamination(
            ResTable,
            {toAnsi(FPatientName), toAnsi(FPatientAge), FPatientSex, FLeftEye, toAnsi(FDiagnosys), toAnsi(FExamDate),
             toAnsi(FExamTime), false, false, std::int32_t(FFon), std::int32_t(FNumPoint), std::int32_t(FPointAmpl),
             std::int32_t(FAmpl), FFlagSound, std::int32_t(0)},
            resultMemo());
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    ShowInfo("Запись в базу произведена.");
    // Reached after a successful write alone, so an examination that could not be stored keeps its
    // write command and can be tried again.
    FUnsaved = false;
    updateDatabaseCommands();
}

void ExamMainWindow::loadExamination(TDozidorDataSet& table) {
    auto text = [&](const char* name) { return fromAnsi(table.FieldByName(name).AsString()); };
    auto integer = [&](const char* name) { return table.FieldByName(name).AsInteger(); };
    auto boolean = [&](const char* name) { return table.FieldByName(name).AsBoolean(); };
    // The results first: a memo that cannot be read must not leave this patient with the results
    // of the examination before.
    std::string memo(static_cast<std::size_t>(program_.resultMemoSize), '\0');
    // Goes in as the length of the buffer and comes back as the number of bytes read. A negative
    // result is taken as 0 before the resize: converted directly to an unsigned size, -1 would ask
    // for an enormous string.
    std::int32_t size = program_.resultMemoSize;
    table.ReadMemo("Res", memo.data(), size);
    memo.resize(static_cast<std::size_t>(std::max(size, 0)));
    FPatientName = text("Name");
    FPatientAge = text("Age");
    FPatientSex = boolean("Sex");
    FLeftEye = boolean("Eye");
    FDiagnosys = text("Diagn");
    FExamDate = text("MDate");
    FExamTime = text("MTime");
    // Held to the ranges of the controls, as the settings are: a record from elsewhere must not send
    // the instrument a fixation point 0 or a brightness of 50.
    FFon = static_cast<std::uint8_t>(std::clamp(integer("Fon"), 0, 10));
    FNumPoint = static_cast<std::uint8_t>(std::clamp(integer("Point"), 1, 2));
    FPointAmpl = static_cast<std::uint8_t>(std::clamp(integer("PAmpl"), 0, 10));
    FAmpl = static_cast<std::uint8_t>(std::clamp(integer("Ampl"), 1, 11));
    FFlagSound = boolean("Sound");
    loadResultMemo(memo);
    // What was just loaded is already in the table, so the write command goes off and a second
    // copy is not stored by accident.
    FUnsaved = false;
    updateDatabaseCommands();
}

void ExamMainWindow::miShowDBClick() {
    try {
        // Deleting in the dialog packs the table, which needs it opened exclusively; a copy held
        // open by this window would stand in the way.
        ResTable.Close();
        TReactShowDBDlg dlg(this);
        dlg.ResTable.SetDatabaseName(examination_table::databaseName);
        dlg.ResTable.SetTableName(program_.tableName.toStdString());
        // OK on an empty table, or on one that did not open, chooses nothing: loading that would blank
        // the window and mark its unsaved examination as stored.
        if (platform::ui::execModal(dlg) == QDialog::Accepted && dlg.ResTable.Active() && !dlg.ResTable.IsEmpty())
            loadExamination(dlg.ResTable);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    // Runs after OK, Cancel and a failure alike, so the panel matches the members even if loading
    // broke off halfway.
    ShowPatientAndParameters();
}

void ExamMainWindow::miExchangeDBClick() {
    try {
        // Closed for the same reason as in miShowDBClick: the dialog can delete and move records,
        // and their removal needs exclusive access.
        ResTable.Close();
        TReactExchDBDlg dlg(program_.resultMemoSize, this);
        dlg.ResTable.SetDatabaseName(examination_table::databaseName);
        dlg.ResTable.SetTableName(program_.tableName.toStdString());
        platform::ui::execModal(dlg);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    // The file dialog may have moved the current folder; the tables are found from there.
    ChangeToExeDir();
}
