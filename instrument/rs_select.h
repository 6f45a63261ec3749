#pragma once
// The two choices TRS_Base asks the operator for. The window layer installs its dialogs here (and
// tests answer them); with none installed both choices are cancelled.

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct RsDialogs {
    // The ports to list and the entry to select (-1 for none); on OK the index of the chosen entry
    // (-1 when nothing is chosen), on Cancel nothing.
    std::function<std::optional<int>(const std::vector<std::string>& ports, int selected)> selectPort;
    // The current baud rate; on OK the value entered, on Cancel nothing.
    std::function<std::optional<double>(double baudRate)> selectBaudRate;
};

void setRsDialogs(RsDialogs dialogs);
const RsDialogs& rsDialogs();
