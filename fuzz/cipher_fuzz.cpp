// Opens damaged enciphered tables and memo files (the input of table_input.h, enciphered with the
// password "Key") with their password and reads and writes through them.
#include "dbf/table/field_layer.h"
#include "fuzz/refusals.h"
#include "fuzz/table_exercise.h"
#include "fuzz/table_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TableInput input;
    if (!TableInput::Write(fuzzFolder("cipher"), data, size, input)) return 0;
    untilRefused([&] {
        DZO_dBaseFld opened(input.table, "Key", true, false);
        exerciseTable(opened);
    });
    if (input.GrewTooFar()) std::abort();
    return 0;
}
