#pragma once
// Finds the file a path means on a case-sensitive file system when the code that names it expects
// letter case not to matter, as it did not on the platform the engine was written for.

#include <string>
#include <string_view>

namespace platform {

// Resolves an absolute or relative "/"-separated path component by component: a component that
// exists with exactly this spelling is kept; otherwise the single directory entry that equals it
// without regard to letter case takes its place. A component with no such entry, or with more than
// one, ends the resolution and it and the rest stay as given, so a new file gets the name the caller
// gave it. Folder names are only ever replaced by the spelling found on disk.
std::string resolvePath(std::string_view path);

// The key under which two names count as the same name without regard to letter case: the fixed
// 1251 upper-case mapping of the name (UTF-8 names that 1251 can hold are mapped through 1251).
std::string caseBlindKey(std::string_view name);

}  // namespace platform
