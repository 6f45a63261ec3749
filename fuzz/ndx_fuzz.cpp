// Opens damaged NDX files over a small table and searches, walks and changes them.
#include "dbf/index/ndx_file.h"
#include "fuzz/index_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return index_fuzz::run<DZobjNDXFile>("ndx", "IND.NDX", false, data, size);
}
