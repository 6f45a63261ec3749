// Opens damaged MDX files over a small table, searches, walks and changes every tag, and adds one.
#include "dbf/index/mdx_file.h"
#include "fuzz/index_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return index_fuzz::run<DZobjMDXFile>("mdx", "IND.MDX", true, data, size);
}
