// The field lines the examination table is created from.
#include "examwindow/examination_table.h"

#include <stdexcept>

namespace examination_table {

const std::vector<std::string>& fieldLines() {
    static const std::vector<std::string> lines = {"Name;C;50;0",   "Age;C;30;0",   "Sex;L;1;0",   "Eye;L;1;0",
                                                   "Diagn;C;250;0", "MDate;C;10;0", "MTime;C;8;0", "Flg1;L;1;0",
                                                   "Flg2;L;1;0",    "Fon;N;2;0",    "Point;N;1;0", "PAmpl;N;2;0",
                                                   "Ampl;N;2;0",    "Sound;L;1;0",  "Delay;N;2;0", "Res;M;10;0"};
    return lines;
}

int fieldLength(const std::string& name) {
    for (const std::string& line : fieldLines()) {
        const std::size_t type = line.find(';');
        if (line.compare(0, type, name) == 0) return std::stoi(line.substr(line.find(';', type + 1) + 1));
    }
    throw std::invalid_argument("no examination field " + name);
}

void storeExamination(TDozidorDataSet& table, const std::vector<Variant>& fields, const std::string& results) {
    table.Open();
    try {
        // The memo before the record, and the record written once, complete: a crash between two
        // writes leaves at most memo blocks that no record points at, never a record without its
        // results.
        table.Append();
        for (std::size_t i = 0; i < fields.size(); ++i) table.Fields(int(i)).SetValue(fields[i]);
        std::int32_t size = std::int32_t(results.size());
        table.WriteMemo("Res", results.data(), size);
        table.Post();
    } catch (...) {
        table.Close();
        throw;
    }
    table.Close();
}

}  // namespace examination_table
