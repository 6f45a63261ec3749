// Feeds damaged replies to the block receiver and the device layer's reply checks: the input is what
// the perimeter sends, taken by the link one byte at a time; each exchange sends a command and
// receives one block. Every bad reply must end in the operator's error text: no crash, no read
// beyond a block.
#include "instrument/dev_base.h"
#include "instrument/rs_block.h"
#include "platform/abort.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// A link whose line delivers the input and then ends the run; it sends nothing.
class InputLink : public TRS_Block {
public:
    InputLink() {
        FirstByteTimeout = 0;
        InterByteTimeout = 0;
    }
    void Feed(const std::uint8_t* data, std::size_t size) {
        data_ = data;
        left_ = size;
    }
    bool ReadByte(std::uint8_t& byte) override {
        if (left_ == 0) throw EAbort();
        byte = *data_++;
        --left_;
        return true;
    }
    void Transmit() override {}

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t left_ = 0;
};

InputLink& link() {
    static InputLink* made = [] {
        // No serial device of the machine is probed.
        for (int n = 1; n <= 9; ++n) setenv(("VARNEX_COM" + std::to_string(n)).c_str(), "/nonexistent", 1);
        auto owned = std::make_unique<InputLink>();
        InputLink* raw = owned.get();
        RSBlock = std::move(owned);
        return raw;
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputLink& block = link();
    block.Feed(data, size);
    TDevBase device;
    try {
        for (std::uint8_t command = 0;; ++command) {
            try {
                device.BeginCommand(command);
                device.Exchange(command, command % 8);
            } catch (const EAbort&) {
                throw;
            } catch (const std::runtime_error&) {
            }
        }
    } catch (const EAbort&) {
    }
    return 0;
}
