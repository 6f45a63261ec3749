// Installs TSelectCommNumDlg and TSelectCommBRDlg in TRS_Base's hooks (rs_select_dialogs.h).

#include "instrument/ui/rs_select_dialogs.h"

#include "instrument/rs_select.h"
#include "instrument/ui/select_comm_br_dlg.h"
#include "instrument/ui/select_comm_num_dlg.h"
#include "platform/ui/modal.h"

#include <QComboBox>

void installRsSelectDialogs() {
    setRsDialogs({
        [](const std::vector<std::string>& ports, int selected) -> std::optional<int> {
            TSelectCommNumDlg dialog;
            // Items go in list order, so a combo box index is also an index into ports.
            for (const auto& port : ports) dialog.RSPortComboBox->addItem(QString::fromStdString(port));
            dialog.RSPortComboBox->setCurrentIndex(selected);
            if (platform::ui::execModal(dialog) != QDialog::Accepted) return std::nullopt;
            return dialog.RSPortComboBox->currentIndex();
        },
        [](double baudRate) -> std::optional<double> {
            TSelectCommBRDlg dialog;
            dialog.BSE->setValue(baudRate);
            if (platform::ui::execModal(dialog) != QDialog::Accepted) return std::nullopt;
            return dialog.BSE->value();
        },
    });
}
