// The trees of CDX tags: what the bulk build lays out level by level (the room it leaves in leaves,
// the sibling links, the empty tag, its progress reports and its limits), and how nodes split as
// keys are inserted.
#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"
#include "dbf/index/cdx_file.h"
#include "dbf/index/cdx_format.h"
#include "tests/dbf/index/index_test_support.h"
#include "tests/dbf/table/table_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace index_test;
using namespace table_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t none = 0xFFFFFFFF;

struct Node {
    std::uint32_t offset, left, right;
    std::uint16_t attributes;
    std::vector<std::string> keys;
    std::vector<std::uint32_t> records;
    std::vector<std::uint32_t> children;
    std::int32_t free = 0;
    std::int32_t lastCost = 0;  // what the last key added to the leaf
};

// The tree of the tag whose header is at the offset, level by level from the root down.
std::vector<std::vector<Node>> levelsOf(const Bytes& file, std::uint32_t header) {
    const std::int32_t keyLength = le16(file, header + 12);
    std::vector<std::vector<Node>> levels;
    std::vector<std::uint32_t> offsets = {le32(file, header)};
    while (!offsets.empty()) {
        std::vector<Node> level;
        std::vector<std::uint32_t> below;
        for (const std::uint32_t at : offsets) {
            Node node{at, le32(file, at + 4), le32(file, at + 8), le16(file, at), {}, {}, {}};
            const std::uint16_t count = le16(file, at + 2);
            if (node.attributes & 2) {
                const auto entries = cdx_format::unpackLeaf(&file.at(at), keyLength, false);
                const cdx_format::LeafWidths widths = cdx_format::getLeafWidths(&file.at(at));
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    node.keys.push_back(entries[i].key);
                    node.records.push_back(entries[i].record);
                    node.lastCost = cdx_format::leafEntryCost(entries[i].key, i > 0 ? entries[i - 1].key : "", widths);
                }
                node.free = le16(file, at + 12);
            } else {
                for (std::uint16_t i = 0; i < count; ++i) {
                    const std::size_t entry = at + 12 + i * static_cast<std::size_t>(keyLength + 8);
                    std::string key(reinterpret_cast<const char*>(&file.at(entry)),
                                    static_cast<std::size_t>(keyLength));
                    key.erase(key.find_last_not_of(' ') + 1);
                    node.keys.push_back(key);
                    node.records.push_back(byte_order::getBe32(&file.at(entry + keyLength)));
                    node.children.push_back(byte_order::getBe32(&file.at(entry + keyLength + 4)));
                    below.push_back(node.children.back());
                }
            }
            level.push_back(node);
        }
        levels.push_back(level);
        offsets = below;
    }
    return levels;
}

// Sibling links along every level, parents carrying their children's last keys, the root bit on
// the root alone, and (keep above 0) leaves closed with less than the room the build keeps free.
void expectSoundTree(const std::vector<std::vector<Node>>& levels, std::int32_t keep = 0) {
    ASSERT_EQ(levels.front().size(), 1u);
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const std::vector<Node>& level = levels[l];
        const bool leaves = l + 1 == levels.size();
        for (std::size_t i = 0; i < level.size(); ++i) {
            const Node& node = level[i];
            SCOPED_TRACE("level " + std::to_string(l) + " node " + std::to_string(i));
            EXPECT_EQ(node.attributes, (leaves ? 2 : 0) | (l == 0 ? 1 : 0));
            EXPECT_EQ(node.left, i == 0 ? none : level[i - 1].offset);
            EXPECT_EQ(node.right, i + 1 == level.size() ? none : level[i + 1].offset);
            ASSERT_FALSE(node.keys.empty());
            if (keep > 0 && leaves && i + 1 < level.size()) {
                EXPECT_LT(node.free, keep);
                EXPECT_GE(node.free + node.lastCost, keep);
            }
            if (leaves) continue;
            std::size_t child = 0;
            for (const Node& c : levels[l + 1]) {
                if (c.offset != node.children.front())
                    ++child;
                else
                    break;
            }
            for (std::size_t k = 0; k < node.children.size(); ++k, ++child) {
                const Node& c = levels[l + 1].at(child);
                EXPECT_EQ(c.offset, node.children[k]);
                EXPECT_EQ(node.keys[k], c.keys.back());
                EXPECT_EQ(node.records[k], c.records.back());
            }
        }
    }
}

struct Table {
    explicit Table(const std::vector<std::string>& names, const std::string& field = "NAME;C;10;0") {
        const std::string path = folder.file("T.DBF");
        buildTable(BuilderKind::FoxPro, path, {field, "N;N;6;0"});
        table = std::make_unique<IndexedTable>(path);
        std::vector<std::vector<std::string>> rows;
        for (std::size_t i = 0; i < names.size(); ++i) rows.push_back({names[i], std::to_string(i + 1)});
        appendRows(*table, {"NAME", "N"}, rows);
    }
    // Builds one tag into a new T.CDX; its header is at 1536.
    bool build(const std::string& key, const std::string& forText = "", bool unique = false) {
        DZobjCDXFile file(table.get(), "T", true, false, true, true);
        NewTagCollation = cdx_format::collationMachine;
        return file.AddTag("TAG", key, forText, true, unique);
    }
    Bytes bytes() const { return readFile(folder.file("T.CDX")); }

    TemporaryFolder folder;
    std::unique_ptr<IndexedTable> table;
};

std::vector<std::string> numbered(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("K" + std::to_string((i * 7919) % 100000));
    return names;
}

}  // namespace

TEST(CdxBuild, NoKeyGivesAnEmptyRootLeaf) {
    for (const char* forText : {"", "N > 1000"}) {
        SCOPED_TRACE(forText);
        Table t(*forText ? numbered(50) : std::vector<std::string>{});
        ASSERT_TRUE(t.build("NAME", forText));
        const Bytes bytes = t.bytes();
        ASSERT_EQ(bytes.size(), 1536u + 1024u + 512u);
        EXPECT_EQ(le32(bytes, 1536), 2560u);
        EXPECT_EQ(le16(bytes, 2560), 3);
        EXPECT_EQ(le16(bytes, 2562), 0);
        EXPECT_EQ(le32(bytes, 2564), none);
        EXPECT_EQ(le32(bytes, 2568), none);
        EXPECT_EQ(le16(bytes, 2572), 488);
        EXPECT_EQ(bytes[2560 + 23], 3);
    }
}

TEST(CdxBuild, LaysOutLevelsWithSiblingLinksAndRoomInLeaves) {
    struct Case {
        int records;
        const char* forText;
        bool unique;
        std::size_t depth;
    };
    // One leaf as the root; two leaves under a root; many leaves; three levels; fewer keys than
    // records (FOR, unique), where the last node of each level still ends the level.
    for (const Case& c : {Case{3, "", false, 1}, Case{70, "", false, 2}, Case{1000, "", false, 2},
                          Case{6000, "", false, 3}, Case{1000, "MOD(N, 3) = 0", false, 2}, Case{1000, "", true, 2}}) {
        SCOPED_TRACE(std::to_string(c.records) + " " + c.forText);
        std::vector<std::string> names = numbered(c.records);
        if (c.unique) {
            for (std::size_t i = 0; i < names.size(); ++i) names[i] = "K" + std::to_string(i % 400);
        }
        Table t(names);
        ASSERT_TRUE(t.build("NAME", c.forText, c.unique));
        const Bytes bytes = t.bytes();
        const auto levels = levelsOf(bytes, 1536);
        EXPECT_EQ(levels.size(), c.depth);
        // Key length 10 with up to 65535 records: 3 bytes per entry.
        EXPECT_EQ(bytes.at(levels.back().front().offset + 23), 3);
        expectSoundTree(levels, 2 * (3 + 10 + 8));
        // Every page written was used: the file ends at the last node.
        std::uint32_t last = 0;
        for (const auto& level : levels) {
            for (const Node& node : level) last = std::max(last, node.offset);
        }
        EXPECT_EQ(bytes.size(), last + 512u);
        if (c.records == 70) {
            ASSERT_EQ(levels[1].size(), 2u);
            EXPECT_EQ(levels[0][0].keys.size(), 2u);
        }
        DZobjCDXFile file(t.table.get(), "T", false, true, false, false);
        const std::vector<Entry> walked = walk(*file.FindTag("TAG"));
        std::size_t expected = 0;
        for (const auto& leaf : levels.back()) expected += leaf.keys.size();
        EXPECT_EQ(walked.size(), expected);
        if (c.unique) {
            EXPECT_EQ(walked.size(), 400u);
        }
    }
}

TEST(CdxBuild, ReportsItsProgress) {
    Table t({"B", "A", "C"});
    t.table->reports.clear();
    ASSERT_TRUE(t.build("NAME", "NAME <> 'A'"));
    const std::vector<std::array<std::int32_t, 3>> expected = {{-1, 1, 3}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {0, 0, 0},
                                                               {-1, 2, 3}, {2, 1, 0}, {2, 2, 0}, {0, 0, 0}};
    EXPECT_EQ(t.table->reports, expected);
}

TEST(CdxBuild, KeysOfTheSortersLimitAreRefusedAndTheFileStaysReadable) {
    Table t({"A", "B"}, "NAME;C;240;0");
    {
        DZobjCDXFile file(t.table.get(), "T", true, false, true, true);
        ASSERT_TRUE(file.AddTag("SHORT", "LEFT(NAME, 20)", "", true, false));
        EXPECT_EQ(errorOf([&] { file.AddTag("LONG", "NAME", "", true, false); }),
                  "Sort key length greater than 240 bytes");
        EXPECT_EQ(file.TagCount(), 1);
    }
    DZobjCDXFile reopened(t.table.get(), "T", false, true, false, false);
    ASSERT_TRUE(reopened.Opened);
    EXPECT_EQ(reopened.TagCount(), 1);
    EXPECT_EQ(walk(*reopened.FindTag("SHORT")).size(), 2u);
}

TEST(CdxTree, InsertsSplitLeavesThenInteriorNodesAndTheRootKeepsItsOffset) {
    Table t({});
    ASSERT_TRUE(t.build("NAME"));
    const std::uint32_t root = le32(t.bytes(), 1536);
    DZobjCDXFile file(t.table.get(), "T", true, true, false, false);
    t.table->indexes = {&file};
    std::size_t depth = 1;
    for (int i = 0; depth < 3; ++i) {
        ASSERT_LT(i, 5000);
        const std::size_t sizeBefore = t.bytes().size();
        char name[16];
        std::snprintf(name, sizeof name, "K%05d", i);
        appendRows(*t.table, {"NAME", "N"}, {{name, "0"}});
        const Bytes bytes = t.bytes();
        ASSERT_EQ(le32(bytes, 1536), root);
        const auto levels = levelsOf(bytes, 1536);
        if (levels.size() == depth) continue;
        SCOPED_TRACE("grown to " + std::to_string(levels.size()) + " levels after " + std::to_string(i + 1) + " keys");
        depth = levels.size();
        expectSoundTree(levels);
        // The first part went to a page appended at the end (after the leaf that split first and
        // made the interior node overflow), left of the page that was split.
        const std::vector<Node>& children = levels[1];
        ASSERT_EQ(levels[0].front().keys.size(), 2u);
        EXPECT_EQ(children.front().offset, sizeBefore + (depth == 3 ? 512 : 0));
        if (depth == 2) {
            // The leaf took keys while they needed less than 250 bytes; the next one reached it.
            const Node& moved = children.front();
            const cdx_format::LeafWidths widths = cdx_format::getLeafWidths(&bytes.at(moved.offset));
            std::int32_t used = 0;
            for (std::size_t k = 0; k < moved.keys.size(); ++k) {
                used += cdx_format::leafEntryCost(moved.keys[k], k > 0 ? moved.keys[k - 1] : "", widths);
            }
            EXPECT_LT(used, 250);
            EXPECT_GE(used + cdx_format::leafEntryCost(children[1].keys.front(), moved.keys.back(), widths), 250);
            EXPECT_EQ(moved.keys.size() + children[1].keys.size(), static_cast<std::size_t>(i + 1));
        } else {
            // 28 entries of key length 10 (27 fit): 14 move, 14 stay.
            EXPECT_EQ(children[0].keys.size(), 14u);
            EXPECT_EQ(children[1].keys.size(), 14u);
        }
    }
    t.table->indexes.clear();
    EXPECT_EQ(walk(*file.FindTag("TAG")).size(), perlEntries(t.folder.file("T.CDX"), "char", "TAG").size());
}
