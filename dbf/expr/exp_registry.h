#pragma once
// The objects behind the names of an expression: functions and field variables, the owning lists
// that hold them, and TdzExpUserLink, the per-table registry through which an expression reaches its
// table's field variables and functions.

#include "dbf/expr/exp_value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TdzExpFunction;

// A function of the expression language. A subclass answers its upper-case name and evaluates a
// call, fetching the call's arguments through FetchArgument; false means it delivered no value.
class TdzUserDefFunction {
public:
    virtual ~TdzUserDefFunction() = default;
    virtual std::string_view FunctionName() const { return {}; }
    virtual bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type);
};

// A named value that an expression reads, such as a field of the current record.
class TdzUserDefFieldVar {
public:
    // The name is kept upper-cased with the 1251 case mapping.
    explicit TdzUserDefFieldVar(std::string_view name = {});
    virtual ~TdzUserDefFieldVar() = default;

    std::string NameText;
    std::int32_t VarLength = 0;
    std::int32_t VarDecimals = 0;  // of a number field

    virtual std::string_view VarName() const { return NameText; }
    // 16 for plain variables; table fields answer 17.
    virtual std::int32_t KindTag() const { return 16; }
    virtual bool ReadValue(TdzExpValue& result, std::uint8_t& type);
};

// An owning list of functions or field variables, searched in registration order.
template <class Item>
class TdzExpRegistry {
public:
    TdzExpRegistry() = default;
    TdzExpRegistry(const TdzExpRegistry&) = delete;
    TdzExpRegistry& operator=(const TdzExpRegistry&) = delete;
    // Items are freed from first to last.
    ~TdzExpRegistry() {
        for (auto& item : items_) {
            item.reset();
        }
    }

    // Appends the item and answers true; false when the list cannot grow, registering never raises.
    // A missing function changes nothing and answers true; a missing variable is refused (false),
    // since a lookup would hand it to the parser.
    bool Add(std::unique_ptr<Item> item) noexcept {
        if (!item) {
            return std::is_same_v<Item, TdzUserDefFunction>;
        }
        try {
            items_.push_back(std::move(item));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // None, or the empty name, for an index outside the list.
    Item* ItemAt(std::int32_t index) const { return index >= 0 && index < Count() ? items_[index].get() : nullptr; }
    std::string NameAt(std::int32_t index) const {
        const Item* item = ItemAt(index);
        return item ? std::string(nameOf(*item)) : std::string();
    }
    // The first item whose name equals the text exactly (case counts).
    Item* Find(std::string_view name) const {
        for (const auto& item : items_) {
            if (nameOf(*item) == name) {
                return item.get();
            }
        }
        return nullptr;
    }

private:
    static std::string_view nameOf(const TdzUserDefFunction& f) { return f.FunctionName(); }
    static std::string_view nameOf(const TdzUserDefFieldVar& v) { return v.VarName(); }

    std::vector<std::unique_ptr<Item>> items_;
};

using TdzFunctionReg = TdzExpRegistry<TdzUserDefFunction>;
using TdzFieldVarReg = TdzExpRegistry<TdzUserDefFieldVar>;

// The registry an expression of one table resolves its names through; it owns what it holds and
// outlives the table's expression handlers.
class TdzExpUserLink {
public:
    TdzExpUserLink() = default;
    TdzExpUserLink(const TdzExpUserLink&) = delete;
    TdzExpUserLink& operator=(const TdzExpUserLink&) = delete;
    virtual ~TdzExpUserLink() = default;

    TdzFunctionReg Functions;
    TdzFieldVarReg FieldVars;
    // Width of STR without a width argument; -1 takes the width the value carries.
    std::int32_t StrWidth = 10;

    virtual TdzUserDefFunction* FindFunction(std::string_view name) { return Functions.Find(name); }
    virtual TdzUserDefFieldVar* FindFieldVar(std::string_view name) { return FieldVars.Find(name); }
    // Reached for a call whose name nothing else knows; raises "There is no function for %s".
    virtual TdzUserDefFunction& UnknownFunction(std::string_view name);

    void AddFunction(std::unique_ptr<TdzUserDefFunction> function) { Functions.Add(std::move(function)); }
    bool AddFieldVar(std::unique_ptr<TdzUserDefFieldVar> variable) { return FieldVars.Add(std::move(variable)); }
};
