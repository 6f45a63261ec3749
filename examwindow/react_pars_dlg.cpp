// The parameter dialog of the examination programs; its numbers change through the spin edits'
// arrows only.
#include "examwindow/react_pars_dlg.h"

#include "examwindow/examination_table.h"
#include "platform/ui/design_scale.h"
#include "platform/ui/dialog_buttons.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/spin_edit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int helpContext = 2100;
}

// Without pause and sound, PSE and SCB are null after construction, so code that reads or fills
// them must test for that. The widgets belong to their Qt parents and go with the dialog.
TReactParsDlg::TReactParsDlg(bool withPauseAndSound, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReactParsDlg"));
    setWindowTitle(QStringLiteral("Параметры управления"));
    setFixedSize(platform::ui::scaledDesign(QSize(540, withPauseAndSound ? 371 : 335)));

    // Returns the pointer with its own type, so a widget can be created, named and assigned in one
    // expression.
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };

    auto* patient = new QGroupBox(QStringLiteral("Пациент"), this);
    NE = named(new QLineEdit(patient), "NE");
    OE = named(new QLineEdit(patient), "OE");
    DE = named(new QLineEdit(patient), "DE");
    // What the operator types is what the record stores: no more than its field holds.
    NE->setMaxLength(examination_table::fieldLength("Name"));
    // The limit comes from the table's field line: "Age;C;30;0" gives 30. A name that the layout
    // does not contain throws out of this constructor.
    OE->setMaxLength(examination_table::fieldLength("Age"));
    DE->setMaxLength(examination_table::fieldLength("Diagn"));
    SRG = named(
        new platform::ui::RadioGroup(QStringLiteral("Пол"), {QStringLiteral("Муж."), QStringLiteral("Жен.")}, patient),
        "SRG");
    ERG = named(new platform::ui::RadioGroup(QStringLiteral("Глаз"),
                                             {QStringLiteral("Левый"), QStringLiteral("Правый")}, patient),
                "ERG");
    auto* patientForm = new QFormLayout;
    patientForm->addRow(QStringLiteral("Ф.И.О"), NE);
    patientForm->addRow(QStringLiteral("Возраст"), OE);
    patientForm->addRow(QStringLiteral("Предварительный диагноз"), DE);
    // The two choices stand beside the edits: below them the dialog's height would not hold both groups.
    auto* patientLayout = new QHBoxLayout(patient);
    patientLayout->addLayout(patientForm, 1);
    patientLayout->addWidget(SRG, 0, Qt::AlignTop);
    patientLayout->addWidget(ERG, 0, Qt::AlignTop);

    auto* exam = new QGroupBox(QStringLiteral("Параметры обследования"), this);
    // The trailing blank of "Квадрат " is the original caption's.
    PRG = named(new platform::ui::RadioGroup(QStringLiteral("Точка фиксации"),
                                             {QStringLiteral("Центр"), QStringLiteral("Квадрат ")}, exam),
                "PRG");
    auto spin = [exam](const char* name, int low, int high) {
        auto* s = new platform::ui::SpinEdit(exam);
        s->setObjectName(QString::fromLatin1(name));
        s->setLimits(low, high);
        // Only typing is blocked; the value can still be set from code. This relies on SpinEdit
        // having created its line edit in its constructor, as findChild returns null otherwise.
        s->findChild<QLineEdit*>()->setReadOnly(true);  // changed through the arrows only
        return s;
    };
    // The stimulus brightness starts at 1, while the two brightnesses after it may go down to 0.
    ASE = spin("ASE", 1, 11);
    FSE = spin("FSE", 0, 10);
    NSE = spin("NSE", 0, 10);
    PSE = spin("PSE", 2, 10);
    SCB = named(new QCheckBox(QStringLiteral("Включить звук"), exam), "SCB");
    auto* examForm = new QFormLayout;
    examForm->addRow(QStringLiteral("Яркость стимула"), ASE);
    examForm->addRow(QStringLiteral("Яркость подсветки экрана"), FSE);
    examForm->addRow(QStringLiteral("Яркость точки фиксации"), NSE);
    examForm->addRow(QStringLiteral("Средняя длительность паузы, с"), PSE);
    auto* fixation = new QVBoxLayout;
    fixation->addWidget(PRG);
    if (withPauseAndSound) {
        fixation->addWidget(SCB);
    } else {
        // removeRow deletes the spin edit together with its caption, which leaves PSE dangling
        // until it is set to null below. The check box was never put into a layout, so it needs
        // its own delete; left alive, it would show up unplaced in the group box.
        examForm->removeRow(PSE);
        delete SCB;
        PSE = nullptr;
        SCB = nullptr;
    }
    // Takes up the spare height, so the fixation group and the check box stay together at the top.
    fixation->addStretch(1);
    auto* examLayout = new QHBoxLayout(exam);
    examLayout->addLayout(fixation);
    examLayout->addLayout(examForm, 1);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    // The button lookups cannot return null here, because all three were requested in the
    // constructor call above. Dropping one there means dropping its line here too.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("HelpBtn"));
    platform::ui::connectDialogButtons(*this, *buttons, helpContext);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(patient);
    layout->addWidget(exam);
    layout->addWidget(buttons);
}
