#pragma once
// Scopes of the open-table handler's operations: each sets a state for the length of a scope and
// gives the earlier one back at its end, also when the scope is left by an error.

#include "dbf/handler/open_table_handler.h"

#include <cstdint>

// A variable holds another value meanwhile.
template <typename T>
class KeepValue {
public:
    KeepValue(T& variable, T meanwhile) : variable_(variable), kept_(variable) { variable_ = meanwhile; }
    ~KeepValue() { variable_ = kept_; }
    KeepValue(const KeepValue&) = delete;
    KeepValue& operator=(const KeepValue&) = delete;

private:
    T& variable_;
    T kept_;
};

// Read-ahead switched on or off meanwhile. The walk starts with an empty buffer also when read-ahead
// was on already: what it held may be older than other users' writes.
class ReadAheadScope {
public:
    ReadAheadScope(DZO_dBHandler& handler, bool on) : handler_(handler), kept_(handler.ReadAheadOn) {
        handler_.SetReadAhead(on);
        handler_.ReadAheadStart = -1;
    }
    ~ReadAheadScope() { handler_.SetReadAhead(kept_); }
    ReadAheadScope(const ReadAheadScope&) = delete;
    ReadAheadScope& operator=(const ReadAheadScope&) = delete;

private:
    DZO_dBHandler& handler_;
    bool kept_;
};

// The table stays in a mode for a whole walk: every read would otherwise return it to the normal
// mode, and the walk's later records would pass through tag, filter and deleted checks after all.
// The normal mode again at the end.
class HeldTableMode {
public:
    HeldTableMode(DZO_dBHandler& handler, std::uint8_t mode) : handler_(handler) {
        handler_.TableMode = mode;
        handler_.heldTableMode_ = mode;
    }
    ~HeldTableMode() {
        handler_.heldTableMode_.reset();
        handler_.TableMode = table_mode::normal;
    }
    HeldTableMode(const HeldTableMode&) = delete;
    HeldTableMode& operator=(const HeldTableMode&) = delete;

private:
    DZO_dBHandler& handler_;
};
