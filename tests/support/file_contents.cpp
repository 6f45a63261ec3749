// Implements file_contents.h.
#include "tests/support/file_contents.h"

#include <fstream>
#include <iterator>

namespace testing_support {

// Reads through stream-buffer iterators, which skip no white space; binary mode keeps line ends as
// they are stored.
std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testing_support
