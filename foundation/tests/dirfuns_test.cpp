/*
 * Checks directory listing, wildcard matching, separator clean-up and directory creation against
 * real temporary directories. A listing is opened from a pattern, read until null and then freed;
 * the helper below walks that whole cycle for most listing tests. Relative paths in these tests
 * depend on the temporary directory being the current one. Refused access is tried under an
 * unprivileged identity, because root is not held back by file modes.
 */
#include "foundation/dirfuns.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/procs.h"
#include "testkit/testkit.h"

namespace {

// Reads a list to its end and returns the names sorted, since the file system gives entries in no
// fixed order. In byte order capitals come before small letters, which is why OUTIL2.RES stands
// first in the expected values.
std::vector<std::string> listed(const std::string& pattern) {
    DIR_LIST* list = dir_list_open(pattern.c_str());
    EXPECT_NE(list, nullptr);
    std::vector<std::string> names;
    while (const char* name = dir_list_next(list)) names.emplace_back(name);
    // The count is still the full number of entries after the last one has been read.
    EXPECT_EQ(dir_list_count(list), static_cast<int>(names.size()));
    EXPECT_EQ(dir_list_next(list), nullptr);
    EXPECT_EQ(dir_list_free(list), 0);
    std::sort(names.begin(), names.end());
    return names;
}

// The tree has names that differ in case, a file one level down and one at the top, so a match
// that is too strict, too deep or in the wrong directory shows up.
class DirListing : public ::testing::Test {
protected:
    testkit::TempDir dir{true};
    void SetUp() override {
        dir.write("zone/outil1.res", "x");
        dir.write("zone/OUTIL2.RES", "x");
        dir.write("zone/outil1.mul", "x");
        dir.write("zone/sub/deep.res", "x");
        dir.write("top.res", "x");
    }
};

TEST_F(DirListing, MatchesWithoutRegardToCaseAndKeepsTheDirectory) {
    using V = std::vector<std::string>;
    EXPECT_EQ(listed("zone/*.RES"), (V{"zone/OUTIL2.RES", "zone/outil1.res"}));
    // Leading blanks are dropped and the backslash counts as a separator.
    EXPECT_EQ(listed("  zone\\*.res"), (V{"zone/OUTIL2.RES", "zone/outil1.res"}));
    EXPECT_EQ(listed(dir.str() + "/zone/outil?.mul"), (V{dir.str() + "/zone/outil1.mul"}));
    EXPECT_EQ(listed("*.res"), (V{"top.res"}));   // the current directory: bare names
    EXPECT_EQ(listed("./*.res"), (V{"top.res"}));
    // The star also matches "." and "..", and sub is listed without being entered: deep.res does
    // not appear.
    EXPECT_EQ(listed("zone/*"), (V{"zone/.", "zone/..", "zone/OUTIL2.RES", "zone/outil1.mul",
                                   "zone/outil1.res", "zone/sub"}));
}

// A pattern that can match nothing still gives a list, with no entries, that must be freed. Null
// is reserved for the end of a list, and a null list gives -1 from count and free.
TEST_F(DirListing, EmptyOrUnreadableGivesAnEmptyList) {
    EXPECT_TRUE(listed("").empty());
    EXPECT_TRUE(listed("   ").empty());
    EXPECT_TRUE(listed("missing/*").empty());
    EXPECT_TRUE(listed("top.res/*").empty());
    EXPECT_TRUE(listed("zone/").empty());
    EXPECT_TRUE(listed(std::string(400, 'a') + "/*").empty());
    EXPECT_EQ(dir_list_count(nullptr), -1);
    EXPECT_EQ(dir_list_next(nullptr), nullptr);
    EXPECT_EQ(dir_list_free(nullptr), -1);
}

TEST_F(DirListing, FileExistsIsExactWithoutWildcards) {
    struct Case {
        const char* path;
        int exists;
    } cases[] = {
        {"zone/outil1.res", 1}, {"zone/OUTIL1.RES", 0}, {"zone", 1},        {"zone/", 1},
        {"zone\\sub", 1},       {"zone/*.RES", 1},      {"zone/*.xyz", 0},  {"zone/outil?.MUL", 1},
        {"nothing", 0},         {"", 0},                {"  top.res", 1},   {"zone//outil1.res", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(file_exists(c.path), c.exists) << c.path;
    EXPECT_EQ(file_exists(nullptr), 0);
}

TEST_F(DirListing, UnreadableDirectoryListsNothing) {
    ASSERT_EQ(::chmod(dir.file("zone").c_str(), 0), 0);
    // The outer directory must stay searchable for the unprivileged identity, so that the refusal
    // comes from zone alone.
    ASSERT_EQ(::chmod(dir.str().c_str(), 0755), 0);
    std::string pattern = dir.str() + "/zone/*";
    int code = testkit::run_unprivileged([&] {
        DIR_LIST* list = dir_list_open(pattern.c_str());
        int count = dir_list_count(list);
        dir_list_free(list);
        // Adding 10 keeps a wrong count apart from success in the returned code: two entries would
        // give 12.
        return count == 0 ? 0 : 10 + count;
    });
    ::chmod(dir.file("zone").c_str(), 0755);
    EXPECT_EQ(code, 0);
}

// The third argument set to 1 asks for equal case. The pattern must use up the whole text, so
// "*.res" fails on "outil1.res.x", and a star may stand for nothing. A null on either side counts
// as a match.
TEST(Wildcards, MatchTable) {
    struct Case {
        const char* pattern;
        const char* text;
        int exact, result;
    } cases[] = {
        {"abc", "abc", 1, 1},       {"abc", "ABC", 1, 0},    {"abc", "ABC", 0, 1},
        {"*", "", 1, 1},            {"a*", "a", 1, 1},       {"*.res", "outil1.res", 1, 1},
        {"*.res", "outil1.res.x", 1, 0}, {"a*b*c", "aXbYbZc", 1, 1}, {"a*b*c", "aXbYbZ", 1, 0},
        {"?", "", 1, 0},            {"?", "x", 1, 1},        {"??", "x", 1, 0},
        {"o?til*", "OUTIL7", 0, 1}, {"", "", 1, 1},          {"", "a", 1, 0},
        {"**a", "bba", 1, 1},       {"*a*", "bbb", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.text, c.exact), c.result) << c.pattern << " " << c.text;
    EXPECT_EQ(wildcard_match(nullptr, "x", 1), 1);
    EXPECT_EQ(wildcard_match("x", nullptr, 1), 1);
}

// Slashes and backslashes mix freely in a run, and a run at the end leaves one slash rather than
// none.
TEST(Separators, RunsBecomeOneSlash) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\b", "a/b"}, {"a//\\/b", "a/b"}, {"//a", "/a"}, {"a/", "a/"}, {"", ""}, {"a\\\\", "a/"},
    };
    for (const auto& c : cases) {
        char out[32];
        normalise_separators(c.in, out);
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST(Directories, PathIsDirectory) {
    testkit::TempDir dir;
    dir.write("f", "x");
    EXPECT_EQ(path_is_directory(dir.str().c_str()), 1);
    EXPECT_EQ(path_is_directory((dir.str() + "\\\\").c_str()), 1);
    EXPECT_EQ(path_is_directory(dir.file("f").c_str()), 0);
    EXPECT_EQ(path_is_directory(dir.file("none").c_str()), 0);
    EXPECT_EQ(path_is_directory(nullptr), 0);
    // Longer than the old 128-character buffer: tested whole, not cut.
    std::string deep = dir.str() + "/" + std::string(100, 'd') + "/" + std::string(100, 'e');
    ASSERT_EQ(make_path_dirs(deep.c_str()), 0);
    EXPECT_EQ(path_is_directory(deep.c_str()), 1);
    EXPECT_EQ(path_is_directory((deep + "x").c_str()), 0);
}

// make_path_dirs builds the whole chain, while make_directory makes one level and fails when the
// parent is missing. An existing directory is a success for both; an ordinary file in the way is a
// failure.
TEST(Directories, MakePathDirsCreatesEveryMissingPart) {
    testkit::TempDir dir(true);
    EXPECT_EQ(make_path_dirs("a/b\\c//d"), 0);
    EXPECT_EQ(path_is_directory("a/b/c/d"), 1);
    EXPECT_EQ(make_path_dirs("a/b/c/d"), 0);  // all there: nothing to do
    EXPECT_EQ(make_path_dirs((dir.str() + "/x/y/").c_str()), 0);
    EXPECT_EQ(path_is_directory("x/y"), 1);
    EXPECT_EQ(make_directory("a"), 0);  // already a directory
    EXPECT_EQ(make_directory("e"), 0);
    EXPECT_EQ(path_is_directory("e"), 1);

    dir.write("file", "x");
    EXPECT_EQ(make_directory("file"), -1);
    EXPECT_EQ(make_path_dirs("file/sub"), -1);
    EXPECT_EQ(make_path_dirs("file"), -1);
    EXPECT_EQ(make_directory("none/sub"), -1);
    EXPECT_EQ(make_directory(""), -1);

    std::string over(tvk::kMaxPathLength + 1, 'z');
    EXPECT_EQ(make_path_dirs(over.c_str()), tvk::kTooLong);
    EXPECT_EQ(make_directory(over.c_str()), tvk::kTooLong);
    EXPECT_EQ(path_is_directory(over.substr(0, 10).c_str()), 0);  // nothing was made of it
}

TEST(Directories, AccessDeniedIsNotCreated) {
    testkit::TempDir dir;
    ASSERT_EQ(::chmod(dir.str().c_str(), 0755), 0);
    std::string locked = dir.file("locked");
    // Mode 0555 lets others read and enter the directory but not create anything in it.
    ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
    std::string inside = locked + "/new";
    std::string deeper = locked + "/new/deeper";
    int code = testkit::run_unprivileged([&] {
        // Different codes tell which of the two calls wrongly reported success.
        if (make_directory(inside.c_str()) != -1) return 10;
        if (make_path_dirs(deeper.c_str()) != -1) return 11;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(path_is_directory(inside.c_str()), 0);
}

// The result is the last component while the buffer receives the full path. On a buffer that is
// too small, the old content is cleared and null is returned.
TEST(Directories, CurrentDirectoryName) {
    testkit::TempDir dir(true);
    ASSERT_EQ(make_directory("work"), 0);
    ASSERT_EQ(::chdir("work"), 0);
    char buffer[512];
    const char* last = current_directory_name(buffer, sizeof buffer);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last, "work");
    EXPECT_EQ(std::string(buffer), std::filesystem::current_path().string());
    char tiny[8] = "junk";
    EXPECT_EQ(current_directory_name(tiny, sizeof tiny), nullptr);  // does not fit: refused
    EXPECT_STREQ(tiny, "");
}

}  // namespace
