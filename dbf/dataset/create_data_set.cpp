// TCreateDozidorDataSet (create_data_set.h): parsing the field lines and building the table with
// the builder of the chosen table type.
#include "dbf/dataset/create_data_set.h"

#include "dbf/base/engine_errors.h"
#include "dbf/base/text_helpers.h"
#include "dbf/table/table_builder.h"
#include "platform/codepage.h"
#include "platform/data/data_error.h"
#include "platform/disk_file.h"
#include "platform/message_box.h"
#include "platform/path_resolver.h"

#include <memory>
#include <set>

namespace {

// A non-empty run of decimal digits.
std::optional<std::int32_t> number(const std::string& text) {
    // Nine digits at most keep the value within 999999999, so stoi below cannot overflow a 32-bit
    // integer.
    if (text.empty() || text.size() > 9) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stoi(text);
}

std::unique_ptr<DZO_DBFBuild> builderFor(TdzDBFTypes type, const std::string& path) {
    switch (type) {
        case TdzDBFTypes::DBaseIV: return std::make_unique<DZO_DB4Build>(path);
        case TdzDBFTypes::FoxPro2: return std::make_unique<DZO_DBFoxBuild>(path);
        case TdzDBFTypes::Clipper:
        case TdzDBFTypes::DBaseIII: break;
    }
    // Clipper and dBase III tables share the base builder.
    return std::make_unique<DZO_DBFBuild>(path);
}

}  // namespace

std::optional<TCreateDozidorDataSet::FieldLine> TCreateDozidorDataSet::ParseFieldLine(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == ';')) line.pop_back();
    const std::size_t first = line.find(';');
    // The builder skips a nameless field, so the table would silently lack it.
    if (first == std::string::npos || first == 0) return std::nullopt;
    const std::size_t second = line.find(';', first + 1);
    // The second semicolon must stand two places after the first, which makes the type exactly one
    // character. In "Name;C;50;0" the semicolons are at 4, 6 and 9, so the type is at 5, the
    // length is "50" and the decimals are "0".
    if (second == std::string::npos || second != first + 2) return std::nullopt;
    const std::size_t third = line.find(';', second + 1);
    if (third == std::string::npos) return std::nullopt;
    const auto length = number(line.substr(second + 1, third - second - 1));
    const auto decimals = number(line.substr(third + 1, 3));
    if (!length || !decimals) return std::nullopt;
    // The name is cut to 10 characters here, before CreateTable looks for duplicates, so two
    // longer names that share their first 10 characters count as the same.
    return FieldLine{line.substr(0, std::min<std::size_t>(first, 10)), line[first + 1], *length, *decimals};
}

bool TCreateDozidorDataSet::CreateTable() {
    if (!DBFTable) DatabaseError(std::string(engine_text::tableNotAssigned));
    if (DBFTable->Active()) DatabaseError(std::string(engine_text::tableIsOpen));
    const std::string path = DBFTable->DatabaseFolder() + AddDefaultExt(DBFTable->TableName(), ".DBF");
    // The question appears only if the file exists and AutoOverwrite is off; any answer but OK
    // ends the call before a builder is made.
    if (platform::fileExists(platform::resolvePath(path)) && !AutoOverwrite &&
        platform::messageBox(platform::MessageKind::Warning, std::string(engine_text::tableExistsOverwrite),
                             platform::MessageButtons::OkCancel) != platform::mrOk)
        return false;
    if (CreateFields.empty()) DatabaseError(std::string(engine_text::fieldListInvalid));

    std::vector<FieldLine> fields;
    std::set<std::string> names;
    // All lines are parsed before the builder is made, so a bad or repeated field raises its error
    // first. Names are compared in upper case: "Name" and "NAME" are duplicates.
    for (const std::string& text : CreateFields) {
        const auto field = ParseFieldLine(text);
        if (!field || !names.insert(platform::cp1251UpperText(field->name)).second)
            DatabaseError(std::string(engine_text::fieldListInvalid));
        fields.push_back(*field);
    }

    {
        // The inner block destroys the builder before Open below runs. A builder left without a
        // TableFile ends the call with false, and the table is not opened.
        const std::unique_ptr<DZO_DBFBuild> builder = builderFor(DBFType, path);
        for (const FieldLine& field : fields) builder->AddField(field.name, field.type, field.length, field.decimals);
        builder->CreateTable();
        if (!builder->TableFile) return false;
    }
    DBFTable->Open();
    return true;
}
