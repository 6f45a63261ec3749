#pragma once
// The input/output exception of the platform: a folder or file that cannot be reached or written.

#include <stdexcept>

namespace platform {

class InOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
