#pragma once
// The files of the fuzz targets: one temporary folder per target for its run, and the input
// written as a file there.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Made at the first call; named after the target ("table" gives varnex-table-fuzz-XXXXXX) and
// removed when the process exits normally. After a crash it stays, with the inputs of that run.
inline const std::string& fuzzFolder(const char* target) {
    struct Folder {
        std::string path;
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder{[target] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("varnex-" + std::string(target) + "-fuzz-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }()};
    return folder.path;
}

inline void writeFuzzFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
