#pragma once
// The marker of a password change in flight, beside its table: "T.DBF" has "T.CK$". The change
// converts copies beside its files ("T$CK.DBF" beside "T.DBF") and moves them into place only once
// every copy is whole and on disk. The marker lists the moves before the first copy is made and is
// marked committed when the last copy has reached the disk, so that the table's next opening knows
// whether a change cut short is to be finished or undone; no state of the files is ever a mix of the
// two passwords.
//
// Its text, in lines ended by a line feed: "password change"; one "copy>file" per move (a name
// without a folder is in the table's folder; no file name of the original platform holds a '>');
// "end"; and once committed, "committed". A marker without its "end" was cut short before any copy
// was made.

#include "dbf/base/disk_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace password_change {

// Full paths.
struct Move {
    std::string copy;
    std::string file;
};

// "T.DBF" gives "T$CK.DBF".
std::string copyNameOf(const std::string& path);
// "T.DBF" gives "T.CK$".
std::string markerNameOf(const std::string& tablePath);

class Marker {
public:
    // Writes the moves and makes them last (the marker and its folder flushed). The marker stays
    // open exclusively until it is removed: no opening of the table takes the change for one to
    // recover. Raises as the engine's files do, leaving no marker.
    Marker(const std::string& tablePath, std::vector<Move> moves);
    // Every copy is whole and flushed: their names are made to last, then the mark that the change
    // is to be finished.
    void commit();
    // Removes the marker and makes that last; the code of what failed, 0 for none. A marker that is
    // not removed stays for the next opening.
    std::int32_t remove();

private:
    DZO_DiskFile file_;
    std::vector<Move> moves_;
    std::int32_t length_ = 0;
};

// At the table's opening, before any of its files is read: a committed change is finished (the
// copies still there take their files' places), one that never committed is undone (its copies
// removed), and the marker goes. 0, or the code of what failed: shareViolation while another
// program is in the change or in its recovery. A file of the marker's name that is no marker stays.
std::int32_t settle(const std::string& tablePath);

}  // namespace password_change
