// TdzSort (key_sort.h): the digital tree, its flush into sorted runs, and the merge of the runs
// through a heap. The node layout and its flags are stated in the header.
#include "dbf/base/key_sort.h"

#include "dbf/base/engine_errors.h"
#include "dbf/base/variant.h"

#include <cstring>
#include <string>

namespace {

constexpr std::uint8_t kindMask = 0x70;
constexpr std::uint8_t endOfKey = 0x80;
constexpr std::uint8_t fanOut = 0x08;
constexpr std::uint8_t inlineMask = 0x07;
// A parent whose search passes this many children gets a table of them by rank.
constexpr int fanOutAfter = 8;
constexpr std::size_t maxFanOuts = 1024;

constexpr std::array<std::uint8_t, 256> identityWeights = [] {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
    return table;
}();

std::uint8_t inlineByte(std::uint32_t next, int at) { return static_cast<std::uint8_t>(next >> (8 * at)); }

[[noreturn]] void raiseSortError(std::string_view text) { throw EDozidorError(std::string(text)); }

}  // namespace

TdzSort::TdzSort(std::int32_t keyLength, bool unique, bool ascending, const CollationTable* collation,
                 std::int32_t maxNodePages)
    : Unique(unique),
      Ascending(ascending),
      KeyLength(keyLength),
      collation_(collation ? collation->data() : nullptr),
      nodePageLimit_(maxNodePages < 1 ? 1 : maxNodePages) {
    if (keyLength > sort_entry::maxKeyLength) raiseSortError(engine_text::sortKeyTooLong);
    NodePages.push_back(std::make_unique<Node[]>(nodesPerPage));
}

TdzSort::~TdzSort() = default;

void TdzSort::AddKey(const TdzVariant& key, std::int32_t recNo) {
    if (!Accepting) raiseSortError(engine_text::sortKeysAfterRetrieval);
    if (key.DataLength() > KeyLength) raiseSortError(engine_text::sortKeyTooLong);
    std::uint8_t kind;
    int length;
    switch (key.ValueType()) {
        case VariantType::Text:
            kind = sort_entry::textKind;
            length = sort_entry::encodeText(
                std::string_view(reinterpret_cast<const char*>(key.ValueBytes()), key.IsEmpty() ? 0 : key.DataLength()),
                EncodedKey.data());
            break;
        case VariantType::Number:
            kind = sort_entry::numberKind;
            length = sort_entry::encodeNumber(key.AsFloat(), EncodedKey.data());
            break;
        case VariantType::Date:
            kind = sort_entry::dateKind;
            length = sort_entry::encodeDate(key.AsJulian(), EncodedKey.data());
            break;
        case VariantType::Binary:
            kind = sort_entry::binaryKind;
            length = key.IsEmpty() ? 0 : key.DataLength();
            if (length > 0) std::memcpy(EncodedKey.data(), key.ValueBytes(), static_cast<std::size_t>(length));
            break;
        default: raiseSortError(engine_text::variantCannotBeSorted);
    }
    sort_entry::putRecordNumber(recNo, EncodedKey.data() + length);
    insert(kind, length);
}

std::uint32_t TdzSort::allocateNode() {
    if (NodeOffset == nodesPerPage) {
        ++CurrentNodePage;
        if (CurrentNodePage == NodePages.size()) NodePages.push_back(std::make_unique<Node[]>(nodesPerPage));
        NodeOffset = 0;
    }
    ++NodeCount;
    const auto index = static_cast<std::uint32_t>(CurrentNodePage * nodesPerPage + NodeOffset + 1);
    ++NodeOffset;
    node(index) = Node{};
    return index;
}

// The first inline byte becomes a node of its own below, keeping the rest and the child (or count);
// the node's next field is then free for siblings.
void TdzSort::unpackInline(Node& first) {
    const int count = first.flags & inlineMask;
    const std::uint32_t below = allocateNode();
    Node& moved = node(below);
    moved.character = inlineByte(first.next, 0);
    moved.next = first.next >> 8;
    moved.child = first.child;
    moved.flags = static_cast<std::uint8_t>((first.flags & kindMask) | (count - 1));
    first.child = below;
    first.next = 0;
    first.flags &= static_cast<std::uint8_t>(~inlineMask);
}

// Inserts EncodedKey: keyLength key bytes, then the end-of-key node, then the record-number bytes.
void TdzSort::insert(std::uint8_t kind, int keyLength) {
    const int symbols = keyLength + 1 + sort_entry::recordBytes;
    // One insert takes at most one node per symbol and one more where it leaves a shared path.
    if (CurrentNodePage + 1 == static_cast<std::size_t>(nodePageLimit_) && NodeOffset + symbols + 1 > nodesPerPage) {
        flushTree();
    }
    const std::uint8_t* collation = kind == sort_entry::textKind ? collation_ : nullptr;
    std::uint32_t parentIndex = 0;  // the root
    Node* parent = &Root;
    bool created = false;
    for (int i = 0; i < symbols; ++i) {
        const bool isEnd = i == keyLength;
        const bool isRecord = i > keyLength;
        const std::uint8_t byte = isEnd ? 0 : EncodedKey[isRecord ? i - 1 : i];
        const std::uint32_t first = parent->child;
        if (first != 0 && (node(first).flags & inlineMask) != 0) unpackInline(node(first));

        // Siblings stand in the order of their rank: the end of the key first, then key bytes by
        // weight; record-number bytes by value.
        const std::uint8_t* weights = collation && !isRecord ? collation : identityWeights.data();
        const int wanted = isEnd ? -1 : weights[byte];
        std::uint32_t before = 0;
        std::uint32_t at = first;
        int passed = 0;
        std::array<std::uint32_t, 257>* table = nullptr;
        if (parent->flags & fanOut) {
            table = &fanOuts_[fanOutOf_.find(parentIndex)->second];
            at = (*table)[wanted + 1];
            if (at == 0) {
                // The nearest child that orders before, if any, to link the new one behind.
                for (int slot = wanted + 1; before == 0;) {
                    slot += Ascending ? -1 : 1;
                    if (slot < 0 || slot > 256) break;
                    before = (*table)[slot];
                }
            }
        } else {
            const auto rank = [&](const Node& n) { return n.flags & endOfKey ? -1 : int(weights[n.character]); };
            int found = 0;
            if (Ascending) {
                while (at != 0 && (found = rank(node(at))) < wanted) {
                    before = at;
                    at = node(at).next;
                    ++passed;
                }
            } else {
                while (at != 0 && (found = rank(node(at))) > wanted) {
                    before = at;
                    at = node(at).next;
                    ++passed;
                }
            }
            if (at != 0 && found != wanted) at = 0;
        }
        if (at == 0) {
            at = allocateNode();
            Node& added = node(at);
            added.character = byte;
            added.flags = static_cast<std::uint8_t>(kind | (isEnd ? endOfKey : 0));
            if (first == 0) {
                // An only child takes the following bytes inline; key bytes never share a node with
                // the end of the key, which must stay a node of its own to order before them.
                int count = 0;
                while (count < 4 && i + 1 < symbols && (i >= keyLength || i + 1 < keyLength)) {
                    ++i;
                    added.next |= std::uint32_t(EncodedKey[i > keyLength ? i - 1 : i]) << (8 * count);
                    ++count;
                }
                added.flags |= static_cast<std::uint8_t>(count);
                parent->child = at;
            } else if (before != 0) {
                added.next = node(before).next;
                node(before).next = at;
            } else {
                added.next = parent->child;
                parent->child = at;
            }
            if (table) (*table)[wanted + 1] = at;
            created = true;
        } else {
            created = false;
        }
        // Searches through a wide level cost a pass over many scattered nodes; a table ends that.
        // Without a collation table every kind ranks by byte value, so one table serves all.
        if (passed >= fanOutAfter && !collation_ && fanOuts_.size() < maxFanOuts) {
            fanOutOf_[parentIndex] = static_cast<std::uint32_t>(fanOuts_.size());
            std::array<std::uint32_t, 257>& fresh = fanOuts_.emplace_back();
            fresh.fill(0);
            for (std::uint32_t child = parent->child; child != 0; child = node(child).next) {
                const Node& c = node(child);
                fresh[c.flags & endOfKey ? 0 : c.character + 1] = child;
            }
            parent->flags |= fanOut;
        }
        parentIndex = at;
        parent = &node(at);
    }
    if (created) {
        parent->child = 1;
    } else {
        ++parent->child;  // the same entry again: the leaf counts it
    }
    ++KeyCount;
}

void TdzSort::flushTree() {
    if (NodeCount == 0) return;
    Runs.push_back(std::make_unique<TdzPageCollection>());
    TdzPageCollection& run = *Runs.back();
    WalkStack.clear();
    int depth = 0;
    int shared = 0;   // bytes the next entry has in common with the one written before
    int keyEnd = -1;  // entry bytes of the key above the current node, -1 above the end of a key
    std::uint32_t at = Root.child;
    for (;;) {
        // Down the first children to a leaf (the last record-number byte), assembling the entry.
        for (;;) {
            const Node& x = node(at);
            WalkStack.push_back({at, depth, keyEnd});
            if (x.flags & endOfKey) {
                keyEnd = depth;
            } else {
                WalkKey[depth++] = x.character;
            }
            for (int k = 0; k < (x.flags & inlineMask); ++k) WalkKey[depth++] = inlineByte(x.next, k);
            if (keyEnd >= 0 && depth - keyEnd == sort_entry::recordBytes) {
                for (std::uint32_t copy = 0; copy < x.child; ++copy) {
                    run.Append(static_cast<std::uint8_t>(x.flags & kindMask), WalkKey.data(), depth, shared);
                    shared = depth;
                }
                break;
            }
            at = x.child;
        }
        // Up to the nearest node with a next sibling.
        at = 0;
        while (!WalkStack.empty()) {
            const WalkFrame frame = WalkStack.back();
            WalkStack.pop_back();
            const Node& x = node(frame.node);
            depth = frame.depth;
            keyEnd = frame.keyEnd;
            if (depth < shared) shared = depth;
            if ((x.flags & inlineMask) == 0 && x.next != 0) {
                at = x.next;
                break;
            }
        }
        if (at == 0) break;
    }
    Root = Node{};
    fanOuts_.clear();
    fanOutOf_.clear();
    CurrentNodePage = 0;
    NodeOffset = 0;
    NodeCount = 0;
}

bool TdzSort::runBefore(std::uint32_t a, std::uint32_t b) const {
    const TdzPageCollection& ra = *Runs[a];
    const TdzPageCollection& rb = *Runs[b];
    int order =
        sort_entry::compareEntries(ra.CurrentKind(), ra.CurrentEntry(), ra.CurrentLength(), rb.CurrentEntry(),
                                   rb.CurrentLength(), ra.CurrentKind() == rb.CurrentKind() ? collation_ : nullptr);
    if (!Ascending) order = -order;
    return order < 0 || (order == 0 && a < b);
}

void TdzSort::siftDown(std::size_t at) {
    const std::size_t count = heap_.size();
    for (;;) {
        std::size_t best = at;
        const std::size_t left = 2 * at + 1;
        if (left < count && runBefore(heap_[left], heap_[best])) best = left;
        if (left + 1 < count && runBefore(heap_[left + 1], heap_[best])) best = left + 1;
        if (best == at) return;
        std::swap(heap_[at], heap_[best]);
        at = best;
    }
}

void TdzSort::startRetrieval() {
    flushTree();
    NodePages.clear();
    Accepting = false;
    for (std::uint32_t r = 0; r < Runs.size(); ++r) {
        if (Runs[r]->Rewind()) heap_.push_back(r);
    }
    for (std::size_t i = heap_.size() / 2; i-- > 0;) siftDown(i);
}

bool TdzSort::NextKey(TdzVariant& key, std::int32_t& recNo) {
    if (Accepting) startRetrieval();
    while (!heap_.empty()) {
        TdzPageCollection& run = *Runs[heap_.front()];
        const std::uint8_t kind = run.CurrentKind();
        const std::uint8_t* entry = run.CurrentEntry();
        const int keyLength = run.CurrentLength() - sort_entry::recordBytes;
        const bool repeat =
            Unique && lastKeyLength_ >= 0 && kind == lastKind_ &&
            sort_entry::compareKeys(kind, entry, keyLength, LastKey.data(), lastKeyLength_, collation_) == 0;
        if (!repeat) {
            recNo = sort_entry::recordNumber(entry + keyLength);
            switch (kind) {
                case sort_entry::textKind:
                    key.SetString(std::string_view(reinterpret_cast<const char*>(entry), keyLength));
                    break;
                case sort_entry::numberKind: key.SetFloat(sort_entry::decodeNumber(entry)); break;
                case sort_entry::dateKind: key.SetJulian(sort_entry::decodeDate(entry)); break;
                default: key.SetBinary(entry, keyLength); break;
            }
            if (Unique) {
                std::memcpy(LastKey.data(), entry, static_cast<std::size_t>(keyLength));
                lastKeyLength_ = keyLength;
                lastKind_ = kind;
            }
        }
        if (run.Advance()) {
            siftDown(0);
        } else {
            heap_.front() = heap_.back();
            heap_.pop_back();
            if (!heap_.empty()) siftDown(0);
        }
        if (!repeat) return true;
    }
    return false;
}
