// Installs the Qt dialogs in the device layer's hooks (device_dialogs.h); the progress form is up
// for as long as the window object that the exchange holds.

#include "instrument/ui/device_dialogs.h"

#include "instrument/dev_dialogs.h"
#include "instrument/ui/main_pars_dlg.h"
#include "instrument/ui/pass_w_dlg.h"
#include "instrument/ui/progress_form.h"
#include "platform/ui/modal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The form is up, not modal, for as long as the window object lives.
class ProgressFormWindow : public ProgressWindow {
public:
    ProgressFormWindow(const std::string& caption, bool showStop) {
        form_.ProgressLabel->setText(QString::fromStdString(caption));
        // Without the button nothing sets Stopped, so stopped() stays false.
        form_.BitBtn1->setVisible(showStop);
        form_.show();
    }
    void setPosition(int percent) override { form_.ProgressGauge->setProgress(percent); }
    // The flag changes only when the click event is handled, so the caller must let events run
    // between two polls.
    bool stopped() const override { return form_.Stopped; }

private:
    TProgressForm form_;
};

}  // namespace

void installDeviceDialogs() {
    setDevDialogs({
        [](const DeviceIdentity& identity) -> std::optional<DeviceIdentity> {
            TMainParsDlg dialog;
            dialog.EditDN->setText(QString::fromStdString(identity.DevName));
            dialog.MaskEditSN->setText(QString::number(identity.SerialNum));
            // An empty result means cancelled, and the identity passed in is left untouched.
            if (platform::ui::execModal(dialog) != QDialog::Accepted) return std::nullopt;
            return DeviceIdentity{dialog.EditDN->text().toStdString(),
                                  static_cast<std::uint16_t>(dialog.MaskEditSN->text().toInt())};
        },
        [](const std::string& prompt) -> std::optional<std::string> {
            TPasswDlg dialog;
            dialog.Label1->setText(QString::fromStdString(prompt));
            if (platform::ui::execModal(dialog) != QDialog::Accepted) return std::nullopt;
            return dialog.MaskEdit1->text().toStdString();
        },
        [](const std::string& caption, bool showStop) -> std::unique_ptr<ProgressWindow> {
            return std::make_unique<ProgressFormWindow>(caption, showStop);
        },
    });
}
