#pragma once
// The locale values the engine formats and reads with. The programs fill them from the system locale
// at start-up and tests set them directly; the engine never looks at the process's C locale.

#include <string>

struct EngineSettings {
    // Decimal separator of numbers written and read as locale text.
    char decimalSeparator = '.';
    // Date separator: stands for every "/" of shortDateFormat and separates the parts of a date text.
    char dateSeparator = '/';
    // Short date format in the letters d, M and y ("dd.MM.yy", "M/d/yyyy"); other characters are literal.
    std::string shortDateFormat = "MM/dd/yyyy";
};

// The one settings structure of the process.
EngineSettings& engineSettings();
