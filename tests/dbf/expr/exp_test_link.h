#pragma once
// A link with a handful of field variables of every kind, and one call that parses and evaluates an
// expression through it and renders the outcome as text, so that test tables can list cases.

#include "dbf/base/engine_errors.h"
#include "dbf/expr/exp_handler.h"
#include "platform/codepage.h"
#include "platform/convert_error.h"

#include <charconv>
#include <memory>
#include <string>
#include <string_view>

// A field variable that reads a fixed value.
class FixedFieldVar : public TdzUserDefFieldVar {
public:
    FixedFieldVar(std::string_view name, std::uint8_t type, TdzExpValue value, std::int32_t length,
                  std::int32_t kindTag = 17)
        : TdzUserDefFieldVar(name), type_(type), value_(std::move(value)), kindTag_(kindTag) {
        VarLength = length;
    }
    void setValue(TdzExpValue value) { value_ = std::move(value); }
    std::int32_t KindTag() const override { return kindTag_; }
    bool ReadValue(TdzExpValue& result, std::uint8_t& type) override {
        result = value_;
        type = type_;
        return true;
    }

private:
    std::uint8_t type_;
    TdzExpValue value_;
    std::int32_t kindTag_;
};

inline TdzExpValue textValue(std::string text) {
    TdzExpValue v;
    v.text = std::move(text);
    return v;
}

inline TdzExpValue numberValue(double number, std::int32_t width = 0) {
    TdzExpValue v;
    v.number = number;
    v.width = width;
    return v;
}

inline TdzExpValue booleanValue(bool flag) {
    TdzExpValue v;
    v.boolean = flag;
    return v;
}

// NAME "Smith     " (C 10), AGE 42 (N 3), BIRTH 1999-12-31 (D), P .T., Q .F. (L), NOTES (a memo:
// a field reference), A 2, B 3, C 4, X 5 (N 5), T, RUE, ND, OT (C 3) and LEN 7 (N 2).
inline std::unique_ptr<TdzExpUserLink> makeTestLink() {
    auto link = std::make_unique<TdzExpUserLink>();
    auto add = [&](std::string_view name, std::uint8_t type, TdzExpValue value, std::int32_t length) {
        link->AddFieldVar(std::make_unique<FixedFieldVar>(name, type, std::move(value), length));
    };
    add("NAME", exp_type::text, textValue("Smith     "), 10);
    add("AGE", exp_type::number, numberValue(42, 3), 3);
    add("BIRTH", exp_type::date, numberValue(2451544), 8);
    add("P", exp_type::boolean, booleanValue(true), 1);
    add("Q", exp_type::boolean, booleanValue(false), 1);
    TdzExpValue memo;
    memo.fieldNumber = 9;
    add("NOTES", exp_type::fieldReference, memo, 10);
    add("A", exp_type::number, numberValue(2, 5), 5);
    add("B", exp_type::number, numberValue(3, 5), 5);
    add("C", exp_type::number, numberValue(4, 5), 5);
    add("X", exp_type::number, numberValue(5, 5), 5);
    add("T", exp_type::text, textValue("tee"), 3);
    add("RUE", exp_type::text, textValue("rue"), 3);
    add("ND", exp_type::text, textValue("nd"), 3);
    add("OT", exp_type::text, textValue("ot"), 3);
    add("LEN", exp_type::number, numberValue(7, 2), 2);
    return link;
}

inline std::string numberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// "text:...", "number:...", "date:..." (the day number), "boolean:.T.", "type N" for other types,
// "error:..." for an engine expression error and "convert:..." for a conversion error.
inline std::string renderValue(const TdzExpValue& value, std::uint8_t type) {
    switch (type) {
        case exp_type::text: return "text:" + value.text;
        case exp_type::number: return "number:" + numberText(value.number);
        case exp_type::date: return "date:" + numberText(value.number);
        case exp_type::boolean: return value.boolean ? "boolean:.T." : "boolean:.F.";
        default: return "type " + std::to_string(type);
    }
}

struct HandlerSettings {
    bool caseInsensitive = false;
    bool wildcardMatch = true;
    bool sqlPattern = false;
};

// Parses and evaluates the expression (written in UTF-8; the engine sees 1251) once.
inline std::string outcomeOf(TdzExpUserLink* link, std::string_view utf8Text, HandlerSettings settings = {}) {
    try {
        TdzExpHandler handler(link, {}, settings.sqlPattern);
        handler.CaseInsensitive = settings.caseInsensitive;
        handler.WildcardMatch = settings.wildcardMatch;
        handler.SetExpression(platform::utf8ToCp1251(utf8Text));
        TdzExpValue result;
        if (!handler.EvaluateRaw(result)) {
            return "none";
        }
        const std::string rendered = renderValue(result, handler.ResultType());
        return platform::cp1251ToUtf8(rendered);
    } catch (const EDozidorExpression& e) {
        return std::string("error:") + e.what();
    } catch (const platform::ConvertError& e) {
        return std::string("convert:") + e.what();
    }
}
