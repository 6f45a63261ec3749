// The key sorter: order, ties, repeats and collation on small cases, runs across full trees, the
// refusals, and a million text keys against GNU sort's order.
#include "dbf/base/engine_errors.h"
#include "dbf/base/key_sort.h"
#include "tests/support/run_program.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// One key as it came out of the sorter, in a form that can be compared and printed. Only the
// member that fits the type is filled; the others keep their zero values so that whole entries
// compare equal.
struct Sorted {
    std::string text;  // the key as bytes (text and binary), else empty
    double number = 0;
    std::int32_t julian = 0;
    VariantType type = VariantType::None;
    std::int32_t recNo = 0;

    // Numbers compare with ==, so this cannot tell negative zero from zero. The test over many
    // runs compares the bits for that reason.
    bool operator==(const Sorted&) const = default;
};

// GoogleTest finds this overload by its name and prints entries with it when a comparison of
// vectors fails.
void PrintTo(const Sorted& s, std::ostream* os) {
    *os << "{type " << int(s.type) << ", \"" << s.text << "\", " << s.number << ", " << s.julian << ", rec " << s.recNo
        << "}";
}

// Reads the sorter to its end. Retrieval closes it to further keys, so all of them must have been
// added before.
std::vector<Sorted> drain(TdzSort& sort) {
    std::vector<Sorted> out;
    TdzVariant key;
    Sorted item;
    while (sort.NextKey(key, item.recNo)) {
        item.type = key.ValueType();
        // The entry is reused from key to key, so what the previous one left behind has to be
        // cleared; otherwise a number after a text would carry that text along.
        item.text.clear();
        item.number = 0;
        item.julian = 0;
        if (item.type == VariantType::Text || item.type == VariantType::Binary) {
            // An empty key gets length 0 without asking for its data length. The length is passed
            // explicitly because binary keys may contain zero bytes.
            item.text.assign(reinterpret_cast<const char*>(key.ValueBytes()), key.IsEmpty() ? 0 : key.DataLength());
        } else if (item.type == VariantType::Number) {
            item.number = key.AsFloat();
        } else {
            // What is neither text, binary nor number is taken as a date; the sorter refuses
            // Booleans when they are added.
            item.julian = key.AsJulian();
        }
        out.push_back(item);
    }
    return out;
}

void addText(TdzSort& sort, std::string_view text, std::int32_t recNo) {
    TdzVariant key;
    key.SetString(text);
    sort.AddKey(key, recNo);
}

void addNumber(TdzSort& sort, double value, std::int32_t recNo) {
    TdzVariant key;
    key.SetFloat(value);
    sort.AddKey(key, recNo);
}

void addBinary(TdzSort& sort, std::string_view bytes, std::int32_t recNo) {
    TdzVariant key;
    // The size goes along with the pointer, so zero bytes inside the key and at its end count as
    // data.
    key.SetBinary(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    sort.AddKey(key, recNo);
}

Sorted text(std::string t, std::int32_t recNo) { return {std::move(t), 0, 0, VariantType::Text, recNo}; }
Sorted number(double n, std::int32_t recNo) { return {"", n, 0, VariantType::Number, recNo}; }
Sorted binary(std::string b, std::int32_t recNo) { return {std::move(b), 0, 0, VariantType::Binary, recNo}; }

CollationTable caseBlind() {
    CollationTable table;
    // The table gives each byte its weight: 'a' (97) gets 65, the weight of 'A', while bytes
    // outside a to z keep their own value.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
    return table;
}

// One row: the options for the sorter, a function that fills it, and the entries expected in order
// of retrieval.
struct SortCase {
    const char* name;
    bool unique;
    bool ascending;
    bool collate;
    std::function<void(TdzSort&)> add;
    std::vector<Sorted> expected;
};

TEST(KeySort, SmallCases) {
    const CollationTable collation = caseBlind();
    const std::string key240(240, 'k');
    const std::vector<SortCase> cases = {
        {"no key", false, true, false, [](TdzSort&) {}, {}},
        {"trailing blanks removed, ties by record number",
         false,
         true,
         false,
         [](TdzSort& s) {
             // "A " and "A" are the same key once the trailing blank is gone, so records 2 and 3
             // tie and come out in that order, ahead of B.
             addText(s, "B", 1);
             addText(s, "A ", 2);
             addText(s, "A", 3);
         },
         {text("A", 2), text("A", 3), text("B", 1)}},
        {"unique keeps the first of equal keys",
         true,
         true,
         false,
         [](TdzSort& s) {
             addText(s, "B", 1);
             addText(s, "A ", 2);
             addText(s, "A", 3);
         },
         {text("A", 2), text("B", 1)}},
        {"descending gives the higher record number first",
         false,
         false,
         false,
         [](TdzSort& s) {
             // Descending is the exact reverse of ascending, ties included: A with record 3 comes
             // before A with record 1. AB extends A, so it sorts after A when ascending and before
             // it here.
             addText(s, "A", 1);
             addText(s, "B", 2);
             addText(s, "A", 3);
             addText(s, "AB", 4);
         },
         {text("B", 2), text("AB", 4), text("A", 3), text("A", 1)}},
        {"unique descending keeps the highest record number",
         true,
         false,
         false,
         [](TdzSort& s) {
             // The kept entry is the one that comes first in the direction of retrieval, here
             // record 3, although it was neither the first nor the last to be added.
             addText(s, "A", 1);
             addText(s, "A", 3);
             addText(s, "A", 2);
         },
         {text("A", 3)}},
        {"numbers rebuilt exactly",
         false,
         true,
         false,
         [](TdzSort& s) {
             addNumber(s, 3, 1);
             addNumber(s, 0.5, 2);
             addNumber(s, 0, 3);
             addNumber(s, -2, 4);
         },
         {number(-2, 4), number(0, 3), number(0.5, 2), number(3, 1)}},
        {"negative numbers and neighbouring doubles keep numeric order",
         false,
         true,
         false,
         [](TdzSort& s) {
             // The bits of a negative double grow with its magnitude, so an order by plain bits
             // would put -2 before -3. The neighbours of -2 and 0.5 differ from them in the last
             // bit only and must not be merged or swapped.
             addNumber(s, -2, 1);
             addNumber(s, -3, 2);
             addNumber(s, 0, 3);
             addNumber(s, std::nextafter(-2.0, -3.0), 4);
             addNumber(s, 0.5, 5);
             addNumber(s, std::nextafter(0.5, 1.0), 6);
             addNumber(s, -std::numeric_limits<double>::infinity(), 7);
             addNumber(s, std::numeric_limits<double>::denorm_min(), 8);
         },
         {number(-std::numeric_limits<double>::infinity(), 7), number(-3, 2), number(std::nextafter(-2.0, -3.0), 4),
          number(-2, 1), number(0, 3), number(std::numeric_limits<double>::denorm_min(), 8), number(0.5, 5),
          number(std::nextafter(0.5, 1.0), 6)}},
        {"negative zero is zero: ties with zero by record number, unique drops it",
         true,
         true,
         false,
         [](TdzSort& s) {
             // Both zeros are one key, so unique keeps record 1 and drops record 2.
             addNumber(s, -0.0, 1);
             addNumber(s, 0.0, 2);
             addNumber(s, -1, 3);
         },
         {number(-1, 3), number(0, 1)}},
        {"equal weights share one path, spelled as inserted first",
         false,
         true,
         true,
         [](TdzSort& s) {
             // ABB weighs the same as abb, shares the "ab" of the first key and adds only its own
             // last byte, so it comes back as "abB". ABC falls entirely on the path of abc and
             // returns in that spelling, but with its own record number 2.
             addText(s, "abc", 1);
             addText(s, "ABC", 2);
             addText(s, "abd", 3);
             addText(s, "ABB", 4);
         },
         {text("abB", 4), text("abc", 1), text("abc", 2), text("abd", 3)}},
        {"unique through the collation table",
         true,
         true,
         true,
         [](TdzSort& s) {
             // Spelling and record number can come from different keys: ABC was inserted first and
             // gives the spelling, while abc has the lower record number 1. The third key shares
             // "AB" and ends in its own d.
             addText(s, "ABC", 2);
             addText(s, "abc", 1);
             addText(s, "abd", 3);
         },
         {text("ABC", 1), text("ABd", 3)}},
        {"record numbers order by value, not by weight",
         false,
         true,
         true,
         [](TdzSort& s) {
             // The record numbers are 97 and 65. If the collation table were applied to their
             // bytes as well, both would weigh 65 and their order would be lost.
             addText(s, "k", 'a');
             addText(s, "k", 'A');
         },
         {text("k", 'A'), text("k", 'a')}},
        {"an entry that begins another is kept",
         false,
         true,
         false,
         [](TdzSort& s) {
             // Record number 2 as four bytes, high byte first, is 00 00 00 02. Written straight
             // behind "X" it gives the very bytes of the five-byte key, so the sorter must keep
             // the end of a key apart from what follows it.
             addBinary(s, std::string("X\0\0\0\x02", 5), 7);
             addBinary(s, "X", 2);
             addBinary(s, std::string("X\0", 2), 1);
         },
         {binary("X", 2), binary(std::string("X\0", 2), 1), binary(std::string("X\0\0\0\x02", 5), 7)}},
        {"the same key and record number twice come back twice",
         false,
         true,
         false,
         [](TdzSort& s) {
             // Without unique nothing is dropped, not even an entry equal in both key and record
             // number.
             addText(s, "same", 5);
             addText(s, "other", 1);
             addText(s, "same", 5);
         },
         {text("other", 1), text("same", 5), text("same", 5)}},
        {"a key comes before its extensions whatever its record number",
         false,
         true,
         false,
         [](TdzSort& s) {
             // Record number 0x01000000 begins with the byte 01, the same byte that extends "A" in
             // the other key. The shorter key must still come first, and the empty key before
             // both.
             addText(s, "A\x01", 1);
             addText(s, "A", 0x01000000);
             addText(s, "", 9);
         },
         {text("", 9), text("A", 0x01000000), text("A\x01", 1)}},
        {"keys of 240 bytes",
         false,
         true,
         false,
         [&](TdzSort& s) {
             // The keys share 239 bytes and differ in the last one, so that byte has to take part
             // in the comparison at the full length allowed.
             addText(s, key240, 2);
             addText(s, key240.substr(0, 239) + "a", 1);
         },
         {text(key240.substr(0, 239) + "a", 1), text(key240, 2)}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh sorter, since one that has been drained takes no more keys. A null
        // table means that keys order by their bytes.
        TdzSort sort(240, c.unique, c.ascending, c.collate ? &collation : nullptr);
        c.add(sort);
        EXPECT_EQ(drain(sort), c.expected);
    }
}

TEST(KeySort, DatesAndMixedLengthsAcrossRuns) {
    // The last argument allows a single node page, which makes the sorter split the 20000 dates
    // into runs and merge them.
    TdzSort sort(8, false, true, nullptr, 1);
    std::vector<std::int32_t> days(20000);
    std::iota(days.begin(), days.end(), 2451000);
    std::shuffle(days.begin(), days.end(), std::mt19937(7));
    for (std::size_t i = 0; i < days.size(); ++i) {
        TdzVariant key;
        key.SetJulian(days[i]);
        sort.AddKey(key, static_cast<std::int32_t>(i + 1));
    }
    const std::vector<Sorted> out = drain(sort);
    ASSERT_EQ(out.size(), days.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i].type, VariantType::Date);
        // The days are distinct and consecutive, so the day at position i is known without sorting
        // anything else: 2451000 at the start, 2470999 at the end.
        ASSERT_EQ(out[i].julian, 2451000 + static_cast<std::int32_t>(i));
    }
}

TEST(KeySort, Refusals) {
    // Checks the message as well as the class. An action that raises nothing is recorded as a
    // failure, and the test goes on with the next refusal.
    const auto expectError = [](const std::function<void()>& action, std::string_view text) {
        try {
            action();
            ADD_FAILURE() << "no error, expected " << text;
        } catch (const EDozidorError& e) {
            EXPECT_EQ(e.what(), std::string(text));
        }
    };
    expectError([] { TdzSort sort(241, false, true, nullptr); }, "Sort key length greater than 240 bytes");
    // The limit is inclusive: 240 is accepted where 241 was refused just above.
    EXPECT_NO_THROW(TdzSort(240, false, true, nullptr));

    TdzSort sort(240, false, true, nullptr);
    expectError([&] { addText(sort, std::string(241, 'x'), 1); }, "Sort key length greater than 240 bytes");
    expectError(
        [&] {
            TdzVariant flag;
            flag.SetBoolean(true);
            sort.AddKey(flag, 1);
        },
        "Variant type cannot be sorted");

    TdzSort short10(10, false, true, nullptr);
    // The key has 11 bytes and the sorter allows 10. The message is a fixed text, so it names 240
    // for this smaller limit too.
    expectError([&] { addText(short10, "eleven byte", 1); }, "Sort key length greater than 240 bytes");
    // Exactly ten bytes fit, and the refusal before does not stop the sorter from taking further
    // keys.
    addText(short10, "ten bytes!", 1);
    TdzVariant key;
    std::int32_t recNo = 0;
    // The first retrieval ends the adding phase, which is what the refusal of "late" below depends
    // on.
    ASSERT_TRUE(short10.NextKey(key, recNo));
    EXPECT_EQ(key.AsString(), "ten bytes!");
    expectError([&] { addText(short10, "late", 2); }, "Cannot add sort keys after beginning retrieval");
    // Only the one accepted key was stored: neither the overlong one nor the late one turns up.
    EXPECT_FALSE(short10.NextKey(key, recNo));
}

// The record numbers in the order GNU sort puts the lines; each line ends in a blank and the number.
std::vector<std::int32_t> gnuSortOrder(const std::vector<std::string>& lines, std::vector<std::string> keys) {
    testing_support::TemporaryFolder files;
    {
        // The inner block closes the stream, so that all lines are on disk before sort reads the
        // file.
        std::ofstream in(files.file("in"), std::ios::binary);
        for (const std::string& line : lines) in << line << '\n';
    }
    std::vector<std::string> arguments = {"sort", "--parallel=1", "-o", files.file("out")};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    arguments.push_back(files.file("in"));
    // The C locale makes sort compare plain bytes; another locale could order by its own collation
    // rules. A failure here does not end the function, so both callers also assert the number of
    // lines they get back.
    EXPECT_EQ(runProgram(arguments, {"LC_ALL=C"}).exitStatus, 0);
    std::vector<std::int32_t> order;
    std::ifstream out(files.file("out"), std::ios::binary);
    for (std::string line; std::getline(out, line);) {
        // Keys may contain blanks themselves, so the number is looked up behind the last one.
        // Leading zeros do no harm: "00000012" is read as 12.
        order.push_back(std::atoi(line.c_str() + line.rfind(' ') + 1));
    }
    return order;
}

// Gives each number from 1 to count once, in mixed order. Insertion order then says nothing about
// ties, and a record number can serve as an index.
std::vector<std::int32_t> shuffledRecordNumbers(std::size_t count, unsigned seed) {
    std::vector<std::int32_t> recNos(count);
    std::iota(recNos.begin(), recNos.end(), 1);
    std::shuffle(recNos.begin(), recNos.end(), std::mt19937(seed));
    return recNos;
}

TEST(KeySort, MillionTextKeysInTheOrderOfGnuSort) {
    constexpr std::size_t count = 1000000;
    std::mt19937_64 random(11);
    const std::vector<std::int32_t> recNos = shuffledRecordNumbers(count, 12);
    // Record numbers start at 1, so entry 0 stays unused.
    std::vector<std::string> keys(count + 1);  // by record number
    std::vector<std::string> lines;
    lines.reserve(count);
    TdzSort sort(50, false, true, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        std::string key;
        // The test for i > 0 guards the remainder below, which would otherwise divide by zero.
        // Only the first i record numbers are drawn from, and their keys are already filled in.
        if (i > 0 && random() % 10 == 0) {
            key = keys[recNos[random() % i]];  // a tie with an earlier key
        } else {
            // About a quarter of the new keys have 1 to 3 bytes, which yields many ties and
            // prefixes; the rest have up to 50, the sorter's limit. A blank at the end is replaced
            // further down, because the sorter removes trailing blanks and the key would come back
            // shorter than the one remembered.
            key.resize(1 + random() % (random() % 4 == 0 ? 3 : 50));
            // Bytes above 0x01, so that the 0x01 before the record number orders a key before its
            // extensions for GNU sort too; high bytes check that bytes compare unsigned.
            std::uint64_t bits = 0;
            for (std::size_t k = 0; k < key.size(); ++k) {
                // One draw of 64 bits serves eight bytes, taken from the low end.
                if (k % 8 == 0) bits = random();
                // The remainder is 0 to 253, so the byte lies between 0x02 and 0xFF.
                const char c = static_cast<char>(0x02 + (bits & 0xFF) % 254);
                // A line feed inside a key would split its line in the file for sort.
                key[k] = c == '\n' ? 'n' : c;
                bits >>= 8;
            }
            while (key.back() == ' ') key.back() = 'z';
        }
        const std::int32_t recNo = recNos[i];
        keys[recNo] = key;
        addText(sort, key, recNo);
        // Ties by record number: zero-padded, it orders as a number after the key's bytes.
        char padded[16];
        // The blank is the one gnuSortOrder looks for. Eight digits are enough for a million
        // records, and the text takes 10 characters and its terminator.
        std::snprintf(padded, sizeof padded, "\x01 %08d", recNo);
        lines.push_back(key + padded);
    }
    const std::vector<std::int32_t> expected = gnuSortOrder(lines, {});
    ASSERT_EQ(expected.size(), count);

    TdzVariant key;
    std::int32_t recNo = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Stopping at the first difference matters here: one misplaced key could otherwise report
        // up to a million failures.
        ASSERT_TRUE(sort.NextKey(key, recNo)) << i;
        ASSERT_EQ(recNo, expected[i]) << i;
        ASSERT_EQ(key.AsString(), keys[recNo]) << i;
    }
    EXPECT_FALSE(sort.NextKey(key, recNo));
}

// Draws values that are hard to order: special ones, ties, direct neighbours, small integers,
// scaled numbers and arbitrary bit patterns. It never returns NaN.
double interestingNumber(std::mt19937_64& random, const std::vector<double>& earlier) {
    static const double fixed[] = {0.0,
                                   -0.0,
                                   1.0,
                                   -1.0,
                                   2.0,
                                   -2.0,
                                   -3.0,
                                   0.5,
                                   -0.5,
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::denorm_min(),
                                   -std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::lowest()};
    switch (random() % 6) {
        case 0: return fixed[random() % std::size(fixed)];
        case 1:  // a tie, or a neighbour of an earlier value
            if (!earlier.empty()) {
                const double base = earlier[random() % earlier.size()];
                const int step = static_cast<int>(random() % 3);
                // One draw in three repeats the value itself. Infinities are returned as they are,
                // without a step to a neighbour.
                if (step == 0 || !std::isfinite(base)) return base;
                return std::nextafter(base, step == 1 ? -INFINITY : INFINITY);
            }
            return 0.0;
        // Whole numbers from -1000 to 1000; with so many keys drawn from so few values, ties are
        // frequent.
        case 2: return static_cast<double>(static_cast<std::int64_t>(random() % 2001) - 1000);
        case 3:
            return std::ldexp(static_cast<double>(random() % 1000000) - 500000.0, static_cast<int>(random() % 80) - 40);
        default: {
            double value;
            // NaN is drawn again because it equals nothing, itself included, and so has no place
            // in the order that is compared.
            do {
                const std::uint64_t bits = random();
                std::memcpy(&value, &bits, sizeof value);
            } while (std::isnan(value));
            return value;
        }
    }
}

TEST(KeySort, NumbersInTheOrderOfGnuSortOverManyRuns) {
    constexpr std::size_t count = 200000;
    std::mt19937_64 random(21);
    const std::vector<std::int32_t> recNos = shuffledRecordNumbers(count, 22);
    std::vector<double> values;
    std::vector<double> byRecNo(count + 1);
    std::vector<std::string> lines;
    // One node page: runs of some hundred keys, merged from several hundred runs.
    TdzSort ascending(8, false, true, nullptr, 1);
    TdzSort descending(8, false, false, nullptr, 1);
    TdzSort unique(8, true, true, nullptr, 1);
    for (std::size_t i = 0; i < count; ++i) {
        const double value = interestingNumber(random, values);
        values.push_back(value);
        byRecNo[recNos[i]] = value;
        // All three sorters get the same keys in the same order, so one result from GNU sort can
        // check them all.
        for (TdzSort* sort : {&ascending, &descending, &unique}) addNumber(*sort, value, recNos[i]);
        char line[64];
        // Hexadecimal floating-point form is exact, so neighbouring doubles stay different in the
        // text that sort reads.
        std::snprintf(line, sizeof line, "%a %d", value, recNos[i]);
        lines.push_back(line);
    }
    // The first field is compared as a general number, which understands exponents and infinities;
    // equal values are then ordered by record number.
    const std::vector<std::int32_t> expected = gnuSortOrder(lines, {"-t", " ", "-k1,1g", "-k2,2n"});
    ASSERT_EQ(expected.size(), count);

    // Negative zero comes back as zero; every other value bit for bit.
    const auto same = [](double got, double want) {
        // The comparison with 0.0 is true for negative zero too, so both are expected back with
        // the bits of positive zero.
        const double folded = want == 0.0 ? 0.0 : want;
        return std::memcmp(&got, &folded, sizeof got) == 0;
    };
    const std::vector<Sorted> up = drain(ascending);
    ASSERT_EQ(up.size(), count);
    std::vector<std::int32_t> uniqueExpected;
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(up[i].recNo, expected[i]) << i;
        ASSERT_TRUE(same(up[i].number, byRecNo[up[i].recNo])) << i << ": " << up[i].number;
        // The first record of each group of equal values is the one the unique sorter keeps. Since
        // != treats both zeros as equal, they form one group here as well.
        if (i == 0 || byRecNo[expected[i]] != byRecNo[expected[i - 1]]) uniqueExpected.push_back(expected[i]);
    }
    const std::vector<Sorted> down = drain(descending);
    ASSERT_EQ(down.size(), count);
    // The descending result must mirror the ascending one position by position, so tied records
    // also come in reverse.
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(down[i].recNo, expected[count - 1 - i]) << i;
    const std::vector<Sorted> firsts = drain(unique);
    ASSERT_EQ(firsts.size(), uniqueExpected.size());
    for (std::size_t i = 0; i < firsts.size(); ++i) ASSERT_EQ(firsts[i].recNo, uniqueExpected[i]) << i;
}

}  // namespace
