// Replacing a file on purpose: what replaceFile reports when the move fails, and when the move is
// done but the folder cannot be flushed after it.
#include "platform/disk_file.h"
#include "platform/file_error_code.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReplaceFile, TellsAMoveThatFailedFromAMoveWhoseFolderFlushFailed) {
    const testing_support::TemporaryFolder folder;
    const std::string from = folder.file("T.PK$");
    const std::string to = folder.file("T.DBF");
    std::ofstream(to) << "old";

    platform::Replacement replaced = platform::replaceFile(from, to);
    EXPECT_FALSE(replaced.moved);
    EXPECT_EQ(replaced.code, platform::file_error::fileNotFound);
    EXPECT_EQ(contentOf(to), "old");

    std::ofstream(from) << "new";
    // No handle left for the folder: the move needs none, the flush after it one.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const rlimit low{64, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) taken.push_back(fd);
    replaced = platform::replaceFile(from, to);
    for (const int fd : taken) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_TRUE(replaced.moved);
    EXPECT_EQ(replaced.code, platform::file_error::tooManyOpenFiles);
    EXPECT_EQ(contentOf(to), "new");
    EXPECT_FALSE(platform::fileExists(from));

    std::ofstream(from) << "newer";
    replaced = platform::replaceFile(from, to);
    EXPECT_TRUE(replaced.moved);
    EXPECT_EQ(replaced.code, platform::file_error::none);
    EXPECT_EQ(contentOf(to), "newer");
}

}  // namespace
