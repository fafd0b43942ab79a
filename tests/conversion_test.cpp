// The same-file rule, and the platform's status of an open file, which the rule is fed with.
#include "file_identity.hpp"
#include "platform.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::file_status;

// Each row differs from the baseline in at most one field, so a failing row points at the
// comparison that broke. Size is the field that may differ: 10 against 99 bytes is still one file,
// since a file can grow between the two status calls.
TEST(SameRegularFile, OnlyOneRegularFileOnOneDeviceIsTheSame)
{
    const file_status file{file_status::regular, 10, 2049, 123};
    const struct {
        const char* what;
        file_status other;
        bool same;
    } cases[] = {
        {"the same file", file, true},
        {"the same file, grown meanwhile", {file_status::regular, 99, 2049, 123}, true},
        {"the same index on another device", {file_status::regular, 10, 2050, 123}, false},
        {"another index on the same device", {file_status::regular, 10, 2049, 124}, false},
        {"a pipe that says the same", {file_status::pipe, 10, 2049, 123}, false},
        {"a device that says the same", {file_status::other, 10, 2049, 123}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_regular_file(file, c.other), c.same) << c.what;
        // The rule checks the kind of each argument separately, so a dropped check on one side
        // shows up in only one of the two orders.
        EXPECT_EQ(same_regular_file(c.other, file), c.same) << c.what << ", the other way round";
    }
    // Device and index match here, so only the kind can make the answer false.
    const file_status null_device{file_status::other, 0, 5, 4};
    EXPECT_FALSE(same_regular_file(null_device, null_device)) << "/dev/null as both ends is harmless";
}

TEST(StatusOf, GivesWhatStatSeesOfARealFile)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder ? folder : "/tmp";
    path += "/status-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs the writable buffer, and path then
    // names the real file for stat and unlink.
    const int descriptor = mkstemp(path.data());
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(write(descriptor, "12345", 5), 5);
    struct stat seen {};
    ASSERT_EQ(stat(path.c_str(), &seen), 0);

    file_status status{};
    ASSERT_TRUE(platform::status_of(descriptor, status));
    EXPECT_EQ(status.kind, file_status::regular);
    EXPECT_EQ(status.size, 5u);
    // The same cast as in status_of, so a signed dev_t converts alike on both sides.
    EXPECT_EQ(status.device, static_cast<std::uint64_t>(seen.st_dev));
    EXPECT_EQ(status.index, static_cast<std::uint64_t>(seen.st_ino));
    close(descriptor);
    unlink(path.c_str());
}

TEST(StatusOf, TellsFoldersAndPipesApart)
{
    const int folder = open(".", O_RDONLY | O_DIRECTORY);
    file_status status{};
    ASSERT_TRUE(platform::status_of(folder, status));
    EXPECT_EQ(status.kind, file_status::directory);
    close(folder);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The status still says directory from above, so the pipe kind must come from this call.
    ASSERT_TRUE(platform::status_of(ends[0], status));
    EXPECT_EQ(status.kind, file_status::pipe);
    close(ends[0]);
    close(ends[1]);

    // No open file has descriptor -1, so fstat fails and status_of returns false before it writes
    // to status.
    EXPECT_FALSE(platform::status_of(-1, status));
}

} // namespace
