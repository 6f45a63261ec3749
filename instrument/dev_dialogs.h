#pragma once
// The dialogs the device layer asks the operator with: device identity, password and the progress
// window of a long exchange. The window layer installs its dialogs here (and tests answer them);
// with none installed the identity and password dialogs are cancelled and a long exchange runs
// without a window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct DeviceIdentity {
    std::string DevName;
    std::uint16_t SerialNum = 1;
};

// A progress window that is up while it lives.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void setPosition(int percent) = 0;  // 0..100
    virtual bool stopped() const = 0;           // the operator pressed the stop button
};

struct DevDialogs {
    // The identity to edit; on OK the identity entered, on Cancel nothing.
    std::function<std::optional<DeviceIdentity>(const DeviceIdentity& identity)> editIdentity;
    // The prompt; on OK the entry, on Cancel nothing.
    std::function<std::optional<std::string>(const std::string& prompt)> askPassword;
    // Shows a progress window with the caption as its label, the stop button only when asked for.
    std::function<std::unique_ptr<ProgressWindow>(const std::string& caption, bool showStop)> openProgress;
};

void setDevDialogs(DevDialogs dialogs);
const DevDialogs& devDialogs();
