// Implements link_on_com1.h.
#include "tests/support/link_on_com1.h"

#include "instrument/rs_block.h"

#include <memory>

namespace testing_support {

// Replaces the shared RSBlock, destroying any earlier one, and judges success by the handle after
// Open.
bool openLinkOnCom1(int baudRate) {
    RSBlock = std::make_unique<TRS_Block>();
    RSBlock->Port = 1;
    RSBlock->BaudRate = baudRate;
    RSBlock->Open();
    return RSBlock->Handle.isOpen();
}

}  // namespace testing_support
