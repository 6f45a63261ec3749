// Opens damaged CDX files over a small table, searches, walks and changes every tag, and adds one.
#include "dbf/index/cdx_file.h"
#include "fuzz/index_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return index_fuzz::run<DZobjCDXFile>("cdx", "IND.CDX", true, data, size);
}
