// The single-instance guard across processes: copies of just_one_probe started side by side.

#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Starts the probe program as real processes and judges each by what it prints and by its exit
// code. A Copy joins a child to two pipes; reading its output tells when it has the name or has
// ended, and finish() closes its input, which lets a running probe leave its loop. The test
// depends on that order: the first copy must be heard from before a rival starts and must stay
// alive until both rivals are gone.
extern char** environ;

namespace {

// A copy of the probe program with pipes on its standard input and output.
struct Copy {
    pid_t pid = -1;
    int input = -1;
    int output = -1;

    explicit Copy(const std::string& program) {
        int in[2], out[2];
        // Close-on-exec keeps later children from inheriting these ends. While a later copy held
        // the write end of the first one's input, closing it here would bring no end of file, and
        // finish() would go on waiting.
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input = in[1];
        output = out[0];
    }
    std::string readAll() {
        std::string text;
        char buffer[64];
        for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        return text;
    }
    std::string readLine() {
        std::string text;
        for (char c; ::read(output, &c, 1) == 1 && c != '\n';) text += c;
        return text;
    }
    // The input is closed before the wait, since a running probe ends at end of file there. A
    // child ended by a signal gives -1.
    int finish() {
        ::close(input);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(output);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST(JustOne, SecondCopyEndsSilentlyAndTheNameIsFreeAgainAfterTheFirstEnds) {
    const testing_support::TemporaryFolder folder;
    const std::filesystem::path runtime = folder.path();
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string probe = (std::filesystem::path(VARNEX_PROBE_DIR) / "just_one_probe").string();

    Copy first(probe);
    ASSERT_EQ(first.readLine(), "running");

    Copy second(probe);
    EXPECT_EQ(second.readAll(), "") << "the second copy ends before it does anything";
    EXPECT_EQ(second.finish(), 0);

    // The name is the file name alone: a copy installed in another folder is refused as well.
    const auto elsewhere = runtime / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::copy_file(probe, elsewhere / "just_one_probe");
    Copy other((elsewhere / "just_one_probe").string());
    EXPECT_EQ(other.readAll(), "");
    EXPECT_EQ(other.finish(), 0);

    EXPECT_EQ(first.finish(), 0);

    Copy third(probe);
    EXPECT_EQ(third.readLine(), "running");
    EXPECT_EQ(third.finish(), 0);
}

}  // namespace
