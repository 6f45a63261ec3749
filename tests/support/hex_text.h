#pragma once

#include <string>

namespace testing_support {

// The bytes as lower-case hexadecimal pairs, for comparing binary fields in failure messages.
std::string hexBytes(const std::string& bytes);

}  // namespace testing_support
