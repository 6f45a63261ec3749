#pragma once
// The whole of a file as bytes, for comparing what was written with what was expected; empty when
// the file cannot be read.

#include <string>

namespace testing_support {

std::string fileContents(const std::string& path);

}  // namespace testing_support
