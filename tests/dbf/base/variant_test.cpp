// TdzVariant: comparison of each kind, refused comparisons, conversions, short binaries and the
// reuse of its buffer.
#include "dbf/base/engine_errors.h"
#include "dbf/base/variant.h"
#include "platform/convert_error.h"
#include "tests/dbf/base/engine_settings_scope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Setter = std::function<void(TdzVariant&)>;

// This and the four makers below return a set call to be run later, so that one table can hold
// values of different kinds and apply each to a fresh variant. The value is captured by copy
// because the argument is gone when the call runs.
Setter text(std::string value) {
    return [value](TdzVariant& v) { v.SetString(value); };
}
Setter number(double value) {
    return [value](TdzVariant& v) { v.SetFloat(value); };
}
Setter date(std::int32_t julian) {
    return [julian](TdzVariant& v) { v.SetJulian(julian); };
}
Setter boolean(bool flag) {
    return [flag](TdzVariant& v) { v.SetBoolean(flag); };
}
// The captured copy of the vector keeps bytes.data() valid while SetBinary runs. An empty vector
// gives a binary of length 0, which the comparison cases use.
Setter binary(std::vector<std::uint8_t> bytes) {
    return [bytes](TdzVariant& v) { v.SetBinary(bytes.data(), static_cast<std::int32_t>(bytes.size())); };
}
// Copies the memory image of the double, so that a binary holds the same bytes as a float value
// and can be compared with a number.
std::vector<std::uint8_t> bytesOf(double value) {
    std::vector<std::uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// Fills all 256 entries: 'a' (97) maps to 65, and a byte outside a-z maps to itself, so Cyrillic
// letters are not folded by this table.
CollationTable upperCaseCollation() {
    CollationTable table;
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<std::uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
    }
    return table;
}

struct CompareCase {
    const char* name;
    Setter self;
    Setter other;
    // Returned when self is a text that other merely continues. It has no effect the other way
    // round: ABC against AB gives 1 even with -1 here.
    int prefixResult;
    bool collate;
    int result;
    // For texts and binaries the first differing byte counted from 1, or the length plus one when
    // no byte differs: 4 for ABC against ABC. It is 0 for numbers, dates and booleans, and when a
    // side is empty.
    std::int32_t position;
};

TEST(Variant, Compare) {
    const CollationTable collation = upperCaseCollation();
    // The collation applies as soon as one side is a text, so binary "a" equals text "A"; two
    // binaries are compared raw even when a table is passed. A binary against a number is read as
    // a double, with absent bytes taken as zero.
    const std::vector<CompareCase> cases = {
        {"ABC<ABD", text("ABC"), text("ABD"), 0, false, -1, 3},
        {"AB prefix of ABC, 0", text("AB"), text("ABC"), 0, false, 0, 3},
        {"AB prefix of ABC, 1", text("AB"), text("ABC"), 1, false, 1, 3},
        {"AB prefix of ABC, -1", text("AB"), text("ABC"), -1, false, -1, 3},
        {"ABC>AB", text("ABC"), text("AB"), -1, false, 1, 3},
        {"equal texts", text("ABC"), text("ABC"), 1, false, 0, 4},
        {"first byte differs", text("B"), text("ABC"), 0, false, 1, 1},
        {"bytes unsigned", text("\xE0"), text("a"), 0, false, 1, 1},
        {"abc=ABC collated", text("abc"), text("ABC"), 0, true, 0, 4},
        {"abc>ABC raw", text("abc"), text("ABC"), 0, false, 1, 1},
        {"empty binary<date", binary({}), date(2451544), 0, false, -1, 0},
        {"date>empty binary", date(2451544), binary({}), 0, false, 1, 0},
        {"both empty", text(""), text(""), 0, false, 0, 0},
        {"text against binary", text("AB"), binary({'A', 'C'}), 0, false, -1, 2},
        {"binary against text collated", binary({'a'}), text("A"), 0, true, 0, 2},
        {"binary prefix is not a prefix match", binary({'A'}), binary({'A', 'B'}), 0, false, -1, 2},
        {"binary never collated", binary({'a'}), binary({'A'}), 0, true, 1, 1},
        {"numbers", number(-2), number(-3), 0, false, 1, 0},
        {"equal numbers", number(1.5), number(1.5), 0, false, 0, 0},
        {"binary against number", binary(bytesOf(2.5)), number(3), 0, false, -1, 0},
        {"number against binary", number(3), binary(bytesOf(2.5)), 0, false, 1, 0},
        {"short binary as number", binary({0}), number(0), 0, false, 0, 0},
        {"dates", date(2451544), date(2451545), 0, false, -1, 0},
        {"negative date", date(-1), date(0), 0, false, -1, 0},
        {"booleans equal", boolean(true), boolean(true), 0, false, 0, 0},
        {"true>false", boolean(true), boolean(false), 0, false, 1, 0},
        {"false<true", boolean(false), boolean(true), 0, false, -1, 0},
    };
    for (const CompareCase& c : cases) {
        TdzVariant self, other;
        c.self(self);
        c.other(other);
        // No case expects -99, so a Compare that failed to set the position would be noticed.
        std::int32_t position = -99;
        EXPECT_EQ(self.Compare(&other, position, c.prefixResult, c.collate ? &collation : nullptr), c.result) << c.name;
        EXPECT_EQ(position, c.position) << c.name;
    }
}

TEST(Variant, CompareRefusesUnlikeTypes) {
    const std::vector<std::pair<Setter, Setter>> pairs = {
        {text("1"), number(1)},
        // The types are checked before emptiness.
        {text(""), date(2451544)},
        {number(1), date(1)},
        {date(2451544), boolean(true)},
        {[](TdzVariant&) {}, [](TdzVariant&) {}},
        {binary({1}), [](TdzVariant&) {}},
    };
    // Two variants that were never set are refused like a mismatch, so having the same type is not
    // enough: there must be a type to compare by.
    for (const auto& [setSelf, setOther] : pairs) {
        TdzVariant self, other;
        setSelf(self);
        setOther(other);
        std::int32_t position = 0;
        try {
            self.Compare(&other, position, 0, nullptr);
            // Reached only when Compare returned instead of throwing. The failure is recorded and
            // the loop goes on, so the remaining pairs are still tried.
            ADD_FAILURE() << "no error";
        } catch (const EDozidorError& e) {
            EXPECT_STREQ(e.what(), "Variant types mismatch for compare");
        }
    }
    TdzVariant self;
    self.SetString("A");
    std::int32_t position = -1;
    // A null other is no error: a variant with a value ranks above it, and the position is reset
    // from -1 to 0.
    EXPECT_EQ(self.Compare(nullptr, position, 0, nullptr), 1);
    EXPECT_EQ(position, 0);
}

TEST(Variant, Conversions) {
    // Must come before the conversions: the expected texts "31.12.1999" and "-12,5" depend on
    // these settings and not on the machine's own.
    EngineSettingsScope locale("dd.MM.yy", '.', ',');
    TdzVariant v;
    struct BooleanCase {
        Setter set;
        bool expected;
    };
    // A text is judged by its first character, so " T" with its leading blank is false. A number
    // is cut towards zero first: 0.7 becomes 0 and is false, -1.2 becomes -1 and is true. A binary
    // goes by its first byte, which makes {0, 1} false.
    const std::vector<BooleanCase> booleans = {
        {text("yes"), true},   {text("no"), false},     {text("J"), true},     {text(" T"), false},
        {number(0.7), false},  {number(-1.2), true},    {number(1e300), true}, {date(2451544), false},
        {boolean(true), true}, {binary({0, 1}), false}, {binary({2}), true},   {text(""), false},
    };
    for (const BooleanCase& c : booleans) {
        // One variant takes the values in turn, so each set must fully replace a value of another
        // kind.
        c.set(v);
        EXPECT_EQ(v.AsBoolean(), c.expected) << v.AsString();
    }

    v.SetBoolean(true);
    EXPECT_EQ(v.AsString(), "T");
    EXPECT_EQ(v.AsFloat(), 1.0);
    EXPECT_EQ(v.AsJulian(), 0);
    v.SetBoolean(false);
    EXPECT_EQ(v.AsString(), "F");

    v.SetJulian(2451544);
    EXPECT_EQ(v.AsString(), "31.12.1999");
    EXPECT_EQ(v.AsFloat(), 2451544.0);
    // Day 0 means no date and prints as ten blanks, the same width as "31.12.1999".
    v.SetJulian(0);
    EXPECT_EQ(v.AsString(), std::string(10, ' '));

    // A text is read as a date both in the eight-digit form and in the form of the settings.
    // Anything else throws, unlike a number that is no date, which gives 0.
    v.SetString("19991231");
    EXPECT_EQ(v.AsJulian(), 2451544);
    v.SetString("31.12.1999");
    EXPECT_EQ(v.AsJulian(), 2451544);
    v.SetString("not a date");
    EXPECT_THROW(v.AsJulian(), platform::ConvertError);

    // Blanks around the number are accepted, but the decimal sign must be the comma of the
    // settings: "12.5" is refused, not read as 12 or 125.
    v.SetString(" -12,5 ");
    EXPECT_EQ(v.AsFloat(), -12.5);
    v.SetString("12.5");
    EXPECT_THROW(v.AsFloat(), platform::ConvertError);

    v.SetFloat(-12.5);
    EXPECT_EQ(v.AsString(), "-12,5");

    // A number as a date goes through the record text: days outside the calendar are no date.
    const std::vector<std::pair<double, std::int32_t>> days = {
        {2451544.9, 2451544},
        {0, 0},
        {-3, 0},
        {1721425, 0},
        {5373484, 5373484},
        {5373485, 0},
        {3e9, 0},
        {-3e9, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    // The fraction is dropped, so 2451544.9 gives 2451544. Day 5373484 is 31 December 9999 and the
    // last one accepted; the next gives 0. Values that do not fit 32 bits, such as 3e9, infinity
    // and NaN, must also end as 0 and not as a wrapped number.
    for (const auto& [value, julian] : days) {
        v.SetFloat(value);
        EXPECT_EQ(v.AsJulian(), julian) << value;
    }
}

TEST(Variant, ShortBinaryReadsMissingBytesAsZero) {
    TdzVariant v;
    const std::uint8_t two[] = {0x01, 0x02};
    v.SetBinary(two, 2);
    // The first byte is the lowest: 01 02 gives 0x0201, which is 513, with the two absent high
    // bytes counted as 0.
    EXPECT_EQ(v.AsJulian(), 0x0201);
    double expected = 0;
    // Only two of the double's bytes are overwritten; the others stay zero from the
    // initialisation, which is the value a short binary must give.
    std::memcpy(&expected, two, 2);
    EXPECT_EQ(v.AsFloat(), expected);

    // Stale bytes of a longer earlier value stay in the buffer but are not read.
    v.SetFloat(-1.0);
    v.SetBinary(two, 2);
    // The image of -1.0 has its nonzero bytes at the high end. Were they still read, the result
    // would be close to -1 instead of the tiny expected value.
    EXPECT_EQ(v.AsFloat(), expected);
    EXPECT_EQ(v.AsJulian(), 0x0201);
}

TEST(Variant, BufferReuseAndGrowth) {
    TdzVariant v(4);
    EXPECT_EQ(v.Capacity(), 4);
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.ValueType(), VariantType::None);

    v.SetString("AB");
    // Two bytes fit into the four reserved by the constructor, so the buffer is not enlarged.
    EXPECT_EQ(v.Capacity(), 4);
    v.PadText(10);
    EXPECT_EQ(v.AsString(), "AB        ");
    EXPECT_EQ(v.ValueType(), VariantType::Text);
    EXPECT_EQ(v.Capacity(), 10);
    // Padding never shortens: a width of 3 leaves the ten characters alone.
    v.PadText(3);
    EXPECT_EQ(v.DataLength(), 10);
    v.TrimText();
    EXPECT_EQ(v.AsString(), "AB");
    // Trimming lowers the length from 10 to 2 but gives no memory back, and the eight blanks
    // remain in the buffer behind the value.
    EXPECT_EQ(v.Capacity(), 10);

    // Growing keeps the whole old buffer, beyond DataLength too.
    v.SetLength(12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.ValueBytes()), 10), "AB        ");

    v.SetString("ab\xE0\xFF");
    // Without a table the built-in folding is used, which also covers Cyrillic of code page 1251:
    // \xE0 becomes \xC0 and \xFF becomes \xDF.
    v.UpperText(nullptr);
    EXPECT_EQ(v.AsString(), "AB\xC0\xDF");
    const CollationTable lower = [] {
        CollationTable t;
        for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i >= 'A' && i <= 'Z' ? i + 32 : i);
        return t;
    }();
    // A given table replaces the built-in folding altogether. This one turns A-Z small and leaves
    // \xC0 and \xDF as they are, so the direction comes from the table and not from the method's
    // name.
    v.UpperText(&lower);
    EXPECT_EQ(v.AsString(), "ab\xC0\xDF");

    // Text helpers leave other types alone.
    v.SetBinary("ab ", 3);
    v.UpperText(nullptr);
    v.TrimText();
    v.PadText(8);
    EXPECT_EQ(v.AsString(), "ab ");

    v.AppendBinary("cd", 2);
    EXPECT_EQ(v.AsString(), "ab cd");
    v.SetString("x");
    v.AppendBinary("yz", 2);
    // Appending bytes to a text turns the value into a binary, while the earlier "x" stays in
    // front.
    EXPECT_EQ(v.ValueType(), VariantType::Binary);
    EXPECT_EQ(v.AsString(), "xyz");
    // A null source or a length of 0 leaves the value untouched, even when the null comes with a
    // length of 3.
    v.AppendBinary(nullptr, 3);
    v.AppendBinary("q", 0);
    EXPECT_EQ(v.AsString(), "xyz");

    // The dashes show which bytes CopyTo leaves alone. It writes the smaller of the limit and the
    // value's length and adds no terminating zero.
    char buffer[4] = {'-', '-', '-', '-'};
    EXPECT_EQ(v.CopyTo(buffer, 2), buffer);
    EXPECT_EQ(std::string(buffer, 4), "xy--");
    // The limit of 10 exceeds this four-byte buffer, but only the three bytes of the value are
    // written, so the last dash survives.
    EXPECT_EQ(v.CopyTo(buffer, 10), buffer);
    EXPECT_EQ(std::string(buffer, 4), "xyz-");

    TdzVariant copy;
    EXPECT_TRUE(copy.Assign(&v));
    EXPECT_EQ(copy.AsString(), "xyz");
    EXPECT_EQ(copy.Capacity(), v.Capacity());
    EXPECT_EQ(copy.ValueType(), VariantType::Binary);
    // Assigning null reports false and also drops what the target held: its buffer is gone, and
    // CopyTo then answers with null.
    EXPECT_FALSE(copy.Assign(nullptr));
    EXPECT_EQ(copy.ValueBytes(), nullptr);
    EXPECT_EQ(copy.CopyTo(buffer, 4), nullptr);

    // The length is found from the first zero byte, so "r" is lost. A null pointer gives an empty
    // value that still has the type Text, unlike Clear, which leaves None.
    v.SetPChar("pq\0r");
    EXPECT_EQ(v.AsString(), "pq");
    v.SetPChar(nullptr);
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.ValueType(), VariantType::Text);

    v.Clear();
    EXPECT_EQ(v.ValueBytes(), nullptr);
    EXPECT_EQ(v.Capacity() + v.DataLength(), 0);
    EXPECT_EQ(v.ValueType(), VariantType::None);
    EXPECT_EQ(v.AsString(), "");
    EXPECT_EQ(v.AsFloat(), 0);
}

TEST(Variant, TrueAndFalseCharsAreEngineWide) {
    // The lists are global and other tests read them, so both are saved here and put back at the
    // end. A failed EXPECT does not leave the test, so the restoring lines still run.
    const std::string savedTrue = TrueChars, savedFalse = FalseChars;
    // "Дд" and "Нн" in code page 1251.
    TrueChars = "\xC4\xE4";
    FalseChars = "\xCD\xED";
    TdzVariant v;
    // The first byte, \xE4, is in the new true list; "T" is in neither list now and counts as
    // false.
    v.SetString("\xE4\xE0");
    EXPECT_TRUE(v.AsBoolean());
    v.SetString("T");
    EXPECT_FALSE(v.AsBoolean());
    v.SetBoolean(false);
    // A boolean prints as the first character of its list, so of the two in FalseChars the capital
    // is used.
    EXPECT_EQ(v.AsString(), "\xCD");
    TrueChars = savedTrue;
    FalseChars = savedFalse;
}

}  // namespace
