// Implements TProgressForm (progress_form.h).

#include "instrument/ui/progress_form.h"

#include "platform/ui/screen_centre.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// With CustomizeWindowHint just the listed parts of the frame are asked for, and a close button is
// not among them.
TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ProgressLabel(new QLabel(QString::fromUtf8("Прогресс"), this)),
      ProgressGauge(new platform::ui::Gauge(this)) {
    setObjectName("ProgressForm");
    setWindowTitle("Progress...");
    ProgressLabel->setObjectName("ProgressLabel");
    ProgressLabel->setAlignment(Qt::AlignCenter);
    ProgressLabel->setWordWrap(true);
    ProgressGauge->setObjectName("ProgressGauge");
    ProgressGauge->setForeColor(Qt::blue);
    ProgressGauge->setMinimumWidth(280);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setCenterButtons(true);
    BitBtn1 = buttons->button(QDialogButtonBox::Cancel);
    BitBtn1->setObjectName("BitBtn1");
    // The click is connected to the flag alone and not to reject(), so the window stays up until
    // its owner takes it down.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressLabel);
    layout->addWidget(ProgressGauge);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    platform::ui::centreOnScreen(*this);
}

// Nothing here clears the flag again, so it stays set for the rest of the form's life.
void TProgressForm::BitBtn1Click() { Stopped = true; }
