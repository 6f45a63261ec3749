// Implements examination_fields.h. An order by name or date builds its index file anew each time, so
// it follows the table as it stands.
#include "examdb/examination_fields.h"

#include "platform/codepage.h"
#include "platform/data/data_field.h"

#include <QString>

#include <filesystem>

namespace examdb {

std::vector<TColumn> examinationColumns() {
    // The blanks that end the date and time titles are the original's.
    return {{"MDATE", QStringLiteral("Дата "), 0},     {"MTIME", QStringLiteral("Время "), 0},
            {"NAME", QStringLiteral("Ф.И.О."), 200},   {"AGE", QStringLiteral("Возраст"), 50},
            {"SEX", QStringLiteral("Пол"), 0},         {"EYE", QStringLiteral("Глаз"), 0},
            {"DIAGN", QStringLiteral("Диагноз"), 1000}};
}

namespace {

// Field texts are the data set's code page.
TFieldGetTextEvent choiceText(const char* whenTrue, const char* whenFalse) {
    return [yes = platform::utf8ToCp1251(whenTrue), no = platform::utf8ToCp1251(whenFalse)](
               TField& field, std::string& text, bool) { text = field.AsBoolean() ? yes : no; };
}

}  // namespace

void setUpExaminationFields(TDozidorDataSet& table) {
    for (const char* name : {"AGE", "SEX", "EYE", "MDATE", "MTIME"}) table.FieldByName(name).ReadOnly = true;
    table.FieldByName("SEX").OnGetText = choiceText("Муж.", "Жен.");
    table.FieldByName("EYE").OnGetText = choiceText("Лев.", "Прав.");
}

void orderExaminations(TDozidorDataSet& table, int item) {
    const char* key = item == 1 ? "NAME" : item == 2 ? "MDATE" : nullptr;
    const std::string indexFile = std::filesystem::path(table.TableName()).stem().string() + "Ind";
    if (item == 0) {
        table.OpenIndexFiles("", "");
    } else if (key) {
        table.CreateIndex(indexFile, "", key, "", 1, 0);
        table.OpenIndexFiles(indexFile, indexFile);
    }
}

}  // namespace examdb
