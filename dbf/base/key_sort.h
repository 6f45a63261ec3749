#pragma once
// The key sorter of index builds: every key of a table goes in with its record number, and comes back
// in key order (ties by record number), ascending or descending, optionally without repeats.
//
// Keys go into a digital tree of at most 32 node pages; each time it is full it is walked in order
// into a sorted run (TdzPageCollection), and retrieval merges the runs through a heap.
//
// Tree node, 10 bytes in a node page: child (index of the first node of the next level; for a leaf
// the number of entries that end there), next (index of the next sibling, or up to four inline key
// bytes that stand for a chain of only children below the node), flags (kind mark in the high
// nibble, 0x80 end of key, 0x08 children also in a fan-out table, low three bits the number of
// inline bytes), the character. The end-of-key node orders before every key byte and carries no
// byte of its own; below it come the four record-number bytes, the last of them in a leaf. Node
// indices count from 1; 0 is none. A parent with many children gets a fan-out table (its children
// by rank, beside the sibling chain), so that finding a child does not pass along the chain.

#include "dbf/base/sort_entry.h"
#include "dbf/base/sort_run.h"
#include "dbf/base/variant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TdzSort {
public:
    static constexpr std::int32_t NodePageSize = 40960;
    static constexpr std::int32_t defaultMaxNodePages = 32;

    // A key length above 240 raises "Sort key length greater than 240 bytes". The collation table,
    // when there is one, must outlive the sorter. Fewer node pages than 32 make
    // shorter runs; index builds keep the default.
    TdzSort(std::int32_t keyLength, bool unique, bool ascending, const CollationTable* collation,
            std::int32_t maxNodePages = defaultMaxNodePages);
    virtual ~TdzSort();
    TdzSort(const TdzSort&) = delete;
    TdzSort& operator=(const TdzSort&) = delete;

    // Text, number, date or binary keys of at most the key length.
    void AddKey(const TdzVariant& key, std::int32_t recNo);
    // The next key, decoded to its kind, and its record number; false at the end.
    bool NextKey(TdzVariant& key, std::int32_t& recNo);

    const bool Unique;
    const bool Ascending;
    const std::int32_t KeyLength;
    std::int32_t KeyCount = 0;

private:
#pragma pack(push, 1)
    struct Node {
        std::uint32_t child;
        std::uint32_t next;
        std::uint8_t flags;
        std::uint8_t character;
    };
#pragma pack(pop)
    static_assert(sizeof(Node) == 10);
    static constexpr std::int32_t nodesPerPage = NodePageSize / sizeof(Node);

    struct WalkFrame {
        std::uint32_t node;
        int depth;   // entry bytes before this node's own
        int keyEnd;  // the walk's keyEnd before this node
    };

    Node& node(std::uint32_t index) { return NodePages[(index - 1) / nodesPerPage][(index - 1) % nodesPerPage]; }
    std::uint32_t allocateNode();
    void unpackInline(Node& first);
    void insert(std::uint8_t kind, int keyLength);
    void flushTree();
    void startRetrieval();
    bool runBefore(std::uint32_t a, std::uint32_t b) const;
    void siftDown(std::size_t at);

    const std::uint8_t* const collation_;  // weights of text bytes, or none
    const std::int32_t nodePageLimit_;
    bool Accepting = true;
    std::vector<std::unique_ptr<Node[]>> NodePages;
    std::size_t CurrentNodePage = 0;
    std::int32_t NodeOffset = 0;  // nodes of the current page in use
    std::int32_t NodeCount = 0;
    Node Root{};
    std::array<std::uint8_t, 256> EncodedKey{};
    std::array<std::uint8_t, 256> WalkKey{};
    std::vector<WalkFrame> WalkStack;
    std::vector<std::array<std::uint32_t, 257>> fanOuts_;        // slot 0 the end of the key, then by byte
    std::unordered_map<std::uint32_t, std::uint32_t> fanOutOf_;  // parent node (0 the root) to table
    std::vector<std::unique_ptr<TdzPageCollection>> Runs;
    std::vector<std::uint32_t> heap_;  // runs not exhausted, the next one to give at the front
    std::array<std::uint8_t, 256> LastKey{};
    int lastKeyLength_ = -1;  // -1 while no key was returned
    std::uint8_t lastKind_ = 0;
};
