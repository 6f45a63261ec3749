#pragma once
// The class library's conversion error: a text that is no valid number or date.

#include <stdexcept>

namespace platform {

class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
