#pragma once
// Binary bytes as lower-case hexadecimal pairs, for comparing binary fields in failure messages.

#include <string>

namespace testing_support {

std::string hexBytes(const std::string& bytes);

}  // namespace testing_support
