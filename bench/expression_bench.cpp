// Parses an index key and a filter once and evaluates them over 1,000,000 in-memory records,
// beside hand-written code that computes the same key and condition. Goal: more than 2,000,000
// key evaluations per second.
#include "dbf/base/dbf_date.h"
#include "dbf/expr/exp_handler.h"
#include "platform/codepage.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// At the goal of 2,000,000 evaluations per second, one pass over these records takes half a
// second.
constexpr std::size_t recordCount = 1'000'000;

// The name holds CP1251 bytes, one per letter, and birth is a Julian day number, the form
// JulianToDTOS takes.
struct Record {
    std::string name;
    std::int32_t birth;
    double age;
};

// A field of the record the benchmark is positioned on.
class RecordField : public TdzUserDefFieldVar {
public:
    enum class Kind { Name, Birth, Age };
    RecordField(std::string_view name, Kind kind, const Record* const& current)
        : TdzUserDefFieldVar(name), kind_(kind), current_(current) {}

    // A birth date goes out through setNumber just as an age does; only the type set beside it
    // tells a date from a number.
    bool ReadValue(TdzExpValue& result, std::uint8_t& type) override {
        switch (kind_) {
            case Kind::Name:
                result.text.assign(current_->name);
                type = exp_type::text;
                break;
            case Kind::Birth:
                result.setNumber(current_->birth);
                type = exp_type::date;
                break;
            case Kind::Age:
                result.setNumber(current_->age);
                type = exp_type::number;
                break;
        }
        return true;
    }

private:
    Kind kind_;
    // A reference to the caller's pointer, not a copy of it: when perSecond moves that pointer,
    // all three fields follow to the new record. The pointer must outlive the field.
    const Record* const& current_;
};

std::vector<Record> makeRecords() {
    // The fixed seed gives the generator the same sequence on each run.
    std::mt19937 random(20261221);
    // Converted to a single-byte code page first, because picking random bytes out of UTF-8 would
    // split the Cyrillic letters.
    const std::string letters =
        platform::utf8ToCp1251("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzАБВГДИВАНОВпетровиванов");
    // Both ends of the range are included, hence size() - 1.
    std::uniform_int_distribution<std::size_t> letter(0, letters.size() - 1);
    std::uniform_int_distribution<std::int32_t> day(2415021, 2460000);
    std::uniform_int_distribution<int> age(1, 99);
    std::vector<Record> records(recordCount);
    for (Record& r : records) {
        r.name.resize(20);
        for (char& c : r.name) {
            c = letters[letter(random)];
        }
        r.birth = day(random);
        r.age = age(random);
    }
    return records;
}

template <class Step>
double perSecond(const std::vector<Record>& records, const Record*& current, Step step) {
    const auto start = std::chrono::steady_clock::now();
    for (const Record& r : records) {
        // The pointer must move before the step runs, since the fields and the hand-written steps
        // read the record through it. Both kinds of step pay for the same loop.
        current = &r;
        step();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<double>(records.size()) / elapsed.count();
}

}  // namespace

int main() {
    const std::vector<Record> records = makeRecords();
    const Record* current = records.data();
    // Declared before the handlers that hold its address, so it is destroyed after them.
    TdzExpUserLink link;
    link.AddFieldVar(std::make_unique<RecordField>("NAME", RecordField::Kind::Name, current));
    link.AddFieldVar(std::make_unique<RecordField>("BIRTH", RecordField::Kind::Birth, current));
    link.AddFieldVar(std::make_unique<RecordField>("AGE", RecordField::Kind::Age, current));

    TdzExpHandler key(&link, "UPPER(NAME)+DTOS(BIRTH)");
    TdzExpHandler filter(&link, "AGE > 30 .AND. AT(\"IV\", NAME) > 0");
    TdzExpValue result;
    // Both totals gather the results of the evaluated and the hand-written loops and are printed
    // at the end, so the loops' work is used. When the two filters agree, selected is twice what
    // one of them passes.
    std::size_t keyBytes = 0;
    std::size_t selected = 0;

    const double keyRate = perSecond(records, current, [&] {
        key.EvaluateRaw(result);
        keyBytes += result.text.size();
    });
    // Kept outside the loop so that its storage is reused from one key to the next.
    std::string handKey;
    const double handKeyRate = perSecond(records, current, [&] {
        handKey.assign(current->name);
        for (char& c : handKey) {
            // Cyrillic letters lie above 127 in CP1251 and would be negative in a signed char, so
            // each byte is made unsigned before the call.
            c = static_cast<char>(platform::cp1251Upper(static_cast<unsigned char>(c)));
        }
        handKey += GlobalDBFDate.JulianToDTOS(current->birth);
        keyBytes += handKey.size();
    });
    const double filterRate = perSecond(records, current, [&] {
        filter.EvaluateRaw(result);
        selected += result.boolean;
    });
    // AT counts positions from 1 and gives 0 for absent text, while find counts from 0 and gives
    // npos; a name that starts with "IV" therefore passes both tests.
    const double handFilterRate = perSecond(
        records, current, [&] { selected += current->age > 30 && current->name.find("IV") != std::string::npos; });

    std::printf("records: %zu (key bytes %zu, selected %zu)\n", records.size(), keyBytes, selected);
    std::printf("key    UPPER(NAME)+DTOS(BIRTH):          %12.0f evaluations/s  hand-written %12.0f/s  ratio %.2f\n",
                keyRate, handKeyRate, keyRate / handKeyRate);
    std::printf("filter AGE > 30 .AND. AT(\"IV\", NAME) > 0: %12.0f evaluations/s  hand-written %12.0f/s  ratio %.2f\n",
                filterRate, handFilterRate, filterRate / handFilterRate);
    // The goal affects only this line; a missed one still exits with 0.
    std::printf("goal: more than 2000000 key evaluations/s: %s\n", keyRate > 2'000'000 ? "met" : "missed");
    return 0;
}
