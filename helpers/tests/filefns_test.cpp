/*
 * Exercises the path, file and directory helpers against real files in temporary directories and
 * pins their numeric result codes. Most tests build a small tree, call a helper, and then look at
 * the disk as well as the code, because a helper may skip its work or stop halfway. Some tests
 * replace process-wide state, namely the rename function, the operation hook or the current
 * directory, and put it back at their end so that later tests start clean.
 */
#include "helpers/filefns.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/cfile.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

// One row of the table: the input, the expected code, and the four parts, which are compared only
// when the code is 0.
struct Split {
    const char* path;
    int code;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
};

TEST(PathParts, SplitTable) {
    // These strings must outlive the table, which keeps only their pointers. They give a directory
    // of 513 characters, an extension of 32 with its dot, and a name of 64, and each is refused
    // with a code of its own.
    const std::string longDir = "/" + std::string(511, 'd') + "/f";
    const std::string longExt = "f." + std::string(31, 'e');
    const std::string longName = std::string(64, 'n') + ".x";
    const Split cases[] = {
        {"C:\\dir\\sub\\file.ext", 0, "C:", "/dir/sub/", "file", ".ext"},
        {"/home/zone/outil1.res", 0, "", "/home/zone/", "outil1", ".res"},
        {"file", 0, "", "", "file", ""},
        {"/a:b/c.d", 0, "", "/a:b/", "c", ".d"},
        {"abc:def", 17, "", "", "", ""},
        {longDir.c_str(), 12, "", "", "", ""},
        {longExt.c_str(), 19, "", "", "", ""},
        {longName.c_str(), 5, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PATH_PARTS parts{};
        // The structure was zeroed, so the byte left out of the copy stays the terminator.
        std::strncpy(parts.path, c.path, sizeof parts.path - 1);
        ASSERT_EQ(path_split(&parts), c.code);
        if (c.code != 0) continue;
        EXPECT_STREQ(parts.drive, c.drive);
        EXPECT_STREQ(parts.directory, c.directory);
        EXPECT_STREQ(parts.name, c.name);
        EXPECT_STREQ(parts.extension, c.extension);
        // Joining writes the parts back into parts.path, and the name with its extension must come
        // out of it unchanged.
        path_join(&parts);
        EXPECT_EQ(path_part(parts.path, 3), std::string(c.name) + c.extension);
    }
    EXPECT_STREQ(path_part("C:\\dir\\sub\\file.ext", 1), "C:/dir/sub/");
    EXPECT_STREQ(path_part("C:\\dir\\sub\\file.ext", 0), "C:");
    EXPECT_STREQ(path_part("/x/Name.Tar", 4), "Name") << "case is kept";
    EXPECT_STREQ(path_part("/x/Name.Tar", 5), ".Tar");
    EXPECT_STREQ(path_part("/x/Name.Tar", 6), "");
    EXPECT_STREQ(path_part("abc:def", 4), "");
    EXPECT_STREQ(path_part(std::string(611, 'a').c_str(), 4), "");
    // The tilde replaces the first character of the name and the length stays the same; with no
    // name to change, it is simply added.
    EXPECT_STREQ(path_tilde_name("/zone/outil1.res"), "/zone/~util1.res");
    EXPECT_STREQ(path_tilde_name("/zone/"), "/zone/~");
    EXPECT_STREQ(path_name_part("C:name"), "name");
    EXPECT_STREQ(path_name_part("/a/b"), "b");
    EXPECT_EQ(path_is_dot("/a/.."), 1);
    EXPECT_EQ(path_is_dot("/a/..b"), 0);
}

TEST(FileHelpers, ErrorNumbersAreMappedByName) {
    // The rows use the symbolic names because errno numbers differ between platforms. The mapping
    // is many to one: four different errors give 3, for example, so a code cannot be turned back
    // into its errno.
    struct { int error; int code; } cases[] = {
        {EPERM, 4}, {ENOENT, 5}, {EEXIST, 5}, {ENAMETOOLONG, 5}, {ENOTDIR, 12}, {EISDIR, 12},
        {ENODEV, 17}, {EACCES, 18}, {ENFILE, 3}, {EMFILE, 3}, {EFBIG, 3}, {ENOSPC, 3}, {ENOSYS, 23}, {EXDEV, 23},
    };
    for (const auto& c : cases) EXPECT_EQ(file_errno_code(c.error), c.code) << std::strerror(c.error);
    EXPECT_STREQ(file_op_name(FFDO_FILE_MOVE), "FileMove");
    EXPECT_STREQ(file_op_name(9), "FFDO(9)");
}

TEST(FileHelpers, CopyMoveAndTheirErrors) {
    testkit::TempDir dir;
    const std::string source = dir.write("src.bin", std::string(5000, 'z') + "end");
    EXPECT_EQ(file_copy(dir.file("none").c_str(), dir.file("x").c_str()), 15);
    EXPECT_EQ(file_copy(dir.str().c_str(), dir.file("x").c_str()), 15) << "a directory is no source";
    EXPECT_EQ(file_copy(source.c_str(), dir.file("missing/x").c_str()), 16);
    // The same file under another spelling. Comparing the path texts would not notice it, and
    // opening the destination for writing would empty the source.
    EXPECT_EQ(file_copy(source.c_str(), dir.file("./src.bin").c_str()), 16);
    // A hard link has a different name but the same file behind it, so even resolved paths differ
    // here.
    fs::create_hard_link(source, dir.file("link.bin"));
    EXPECT_EQ(file_copy(dir.file("link.bin").c_str(), source.c_str()), 16);
    EXPECT_EQ(fs::file_size(source), 5003u) << "a copy onto the file itself keeps it whole";
    ASSERT_EQ(file_copy(source.c_str(), dir.file("copy.bin").c_str()), 0);
    EXPECT_EQ(testkit::read_file(dir.file("copy.bin")), testkit::read_file(source));

    tvk::UniqueFile in = tvk::open_file(source.c_str(), "rb");
    tvk::UniqueFile out = tvk::open_file(dir.file("range").c_str(), "wb");
    // Both offsets are inclusive: byte 4999 is the last "z", 5000 is "e" and 5001 is "n", hence
    // the "zen" read back below. An end before the start is refused with 23.
    EXPECT_EQ(file_copy_range(in.get(), out.get(), 4999, 5001), 0);
    EXPECT_EQ(file_copy_range(in.get(), out.get(), 5, 4), 23);
    EXPECT_EQ(file_copy_range(nullptr, out.get(), 0, 1), 15);
    EXPECT_EQ(file_copy_range(in.get(), nullptr, 0, 1), 16);
    // Closing the streams writes out what is still buffered; the file is read back by name
    // afterwards.
    in.reset();
    out.reset();
    EXPECT_EQ(testkit::read_file(dir.file("range")), "zen");

    ASSERT_EQ(file_move(dir.file("copy.bin").c_str(), dir.file("moved.bin").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir.file("copy.bin")));
    // The first move took the source away, so repeating it must fail.
    EXPECT_EQ(file_move(dir.file("copy.bin").c_str(), dir.file("again").c_str()), 16);
}

TEST(FileHelpers, MoveAcrossDevicesLeavesTheFileOnlyAtTheDestination) {
    testkit::TempDir dir;
    const std::string source = dir.write("a.txt", "data");
    // Imitates a rename between two file systems, which fails with EXDEV. The move then has to
    // copy the file and delete the source itself.
    file_rename_function_set([](const char*, const char*) { errno = EXDEV; return -1; });
    EXPECT_EQ(file_move(source.c_str(), dir.file("b.txt").c_str()), 0);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(testkit::read_file(dir.file("b.txt")), "data");
    // A name that reads like a pattern moves that one file and deletes no other.
    const std::string odd = dir.write("a?.txt", "odd");
    // This name matches "a?.txt", so a delete step that expanded the pattern would remove it too.
    dir.write("ab.txt", "neighbour");
    EXPECT_EQ(file_move(odd.c_str(), dir.file("moved.txt").c_str()), 0);
    EXPECT_FALSE(fs::exists(odd));
    EXPECT_EQ(testkit::read_file(dir.file("ab.txt")), "neighbour");
    EXPECT_EQ(testkit::read_file(dir.file("moved.txt")), "odd");
    // A copy that fails keeps the source.
    const std::string kept = dir.write("c.txt", "keep");
    // The directory no/dir does not exist, so the copy cannot create its destination, and the
    // source must not be deleted after that.
    EXPECT_EQ(file_move(kept.c_str(), dir.file("no/dir/c.txt").c_str()), 16);
    EXPECT_TRUE(fs::exists(kept));
    // The replacement is process-wide and would otherwise stay in force for the tests that follow.
    file_rename_function_set(nullptr);
}

// The hook is a plain function pointer and cannot capture, so its answer and its record are kept
// at namespace scope.
int hook_answer = 0;
std::vector<std::string> hook_calls;
int recording_hook(int code, const char* path, const char*) {
    // Only the last part of the path is recorded, because the temporary directory in front of it
    // is not known in advance.
    hook_calls.push_back(std::string(file_op_name(code)) + " " + (path ? path_name_part(path) : "-"));
    return hook_answer;
}

TEST(FileHelpers, HookDecidesOrLetsGo) {
    testkit::TempDir dir;
    const std::string source = dir.write("a.txt", "x");
    file_op_hook_set(&recording_hook);
    // A positive answer becomes the result of the operation. Below, -1 reports success without
    // deleting anything, and 0 lets the deletion go ahead.
    hook_answer = 18;
    EXPECT_EQ(file_copy(source.c_str(), dir.file("b").c_str()), 18);
    hook_answer = -1;
    EXPECT_EQ(file_delete(source.c_str()), 0);
    EXPECT_TRUE(fs::exists(source)) << "a negative answer skips the operation";
    hook_answer = 0;
    EXPECT_EQ(file_delete(source.c_str()), 0);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(dir_create(dir.file("d").c_str()), 0);
    // The skipped and the refused operations are listed too, since the hook is asked before the
    // work is done.
    EXPECT_EQ(hook_calls, (std::vector<std::string>{"FileCopy a.txt", "FileDelete a.txt", "FileDelete a.txt",
                                                    "DirCreate d"}));
    file_op_hook_set(nullptr);
    // Without a hook the answer is 0, the same as a hook that lets the operation proceed.
    EXPECT_EQ(file_op_hook_call(3, "x", nullptr), 0);
}

TEST(DirectoryHelpers, ExistsCreateChangeAndCurrent) {
    testkit::TempDir dir;
    EXPECT_EQ(dir_exists(""), 23);
    EXPECT_EQ(dir_exists(std::string(611, 'a').c_str()), 5);
    EXPECT_EQ(dir_exists("/"), 0) << "a single separator is kept";
    EXPECT_EQ(dir_exists((dir.str() + "/").c_str()), 0);
    // The file made here is used again below, where dir_not_empty must refuse it.
    EXPECT_EQ(dir_exists(dir.write("f", "").c_str()), 23);
    EXPECT_EQ(dir_create(dir.file("new\\").c_str()), 0) << "a trailing separator is dropped";
    // The answer 13 shows that the call above created "new" and not a name ending in a backslash.
    EXPECT_EQ(dir_create(dir.file("new").c_str()), 13);
    // The parent "a" does not exist, and missing parents are not created on the way.
    EXPECT_EQ(dir_create(dir.file("a/b").c_str()), 13);
    EXPECT_EQ(dir_can_create(dir.file("probe").c_str()), 0);
    // The check must leave no directory behind.
    EXPECT_FALSE(fs::exists(dir.file("probe")));

    EXPECT_EQ(dir_not_empty(dir.file("new").c_str()), 0);
    dir.write("new/x", "");
    EXPECT_EQ(dir_not_empty(dir.file("new").c_str()), 1);
    EXPECT_EQ(dir_not_empty(dir.file("f").c_str()), 23);
    EXPECT_EQ(file_missing_or_dir(dir.file("new").c_str()), 23);
    EXPECT_EQ(file_missing_or_dir(dir.file("new/x").c_str()), 0);

    // The current directory belongs to the whole process, so it is saved here and restored in the
    // last step.
    const std::string before = dir_current();
    EXPECT_EQ(dir_change(""), 23);
    EXPECT_EQ(dir_change(dir.file("nowhere").c_str()), 5);
    ASSERT_EQ(dir_change(dir.file("new/").c_str()), 0);
    char buffer[612];
    EXPECT_EQ(dir_current(buffer, sizeof buffer), buffer);
    // The expected path is made canonical because the temporary directory may be reached through a
    // symbolic link, while the system reports the resolved path.
    EXPECT_EQ(std::string(buffer), fs::canonical(dir.file("new")).string() + "/");
    char tiny[4];
    EXPECT_EQ(dir_current(tiny, sizeof tiny), nullptr) << "a directory that does not fit is refused, not cut";
    EXPECT_STREQ(tiny, "");
    ASSERT_EQ(dir_change(before.c_str()), 0);
}

TEST(DirectoryHelpers, LongCurrentDirectoryIsRefusedNotCut) {
    testkit::TempDir dir;
    std::string deep = dir.str();
    // Each pass adds 51 characters and creates one level, as create_directory makes no parents.
    // From 20 characters, twelve passes reach 632, which is past the 611 that the other tests see
    // refused.
    while (deep.size() <= 620) {
        deep += "/" + std::string(50, 'q');
        fs::create_directory(deep);
    }
    const std::string before = dir_current();
    // The system call is used directly, so the setup does not depend on how dir_change treats a
    // long path.
    ASSERT_EQ(::chdir(deep.c_str()), 0);
    char buffer[2048];
    // The buffer has room for this path, so the refusal comes from a limit on the path's length
    // and not from the size passed.
    EXPECT_EQ(dir_current(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(dir_current(), fs::current_path().string() + "/") << "the string form has no limit";
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST(FileHelpers, DeleteByPatternAndDirectoryDelete) {
    testkit::TempDir dir;
    for (const char* name : {"z/a.tmp", "z/b.TMP", "z/c.txt", "z/sub/d.tmp"}) dir.write(name, "x");
    EXPECT_EQ(file_delete(dir.file("z/*.tmp").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir.file("z/a.tmp")));
    EXPECT_FALSE(fs::exists(dir.file("z/b.TMP"))) << "patterns match without regard to case";
    EXPECT_TRUE(fs::exists(dir.file("z/c.txt")));
    EXPECT_TRUE(fs::exists(dir.file("z/sub/d.tmp"))) << "no descent into sub-directories";
    // A pattern that finds nothing is no error, even when its directory does not exist.
    EXPECT_EQ(file_delete(dir.file("none/*").c_str()), 0);

    // The directory still holds d.tmp, so deleting it has to remove its files first.
    EXPECT_EQ(dir_delete(dir.file("z/sub/").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir.file("z/sub")));
    dir.write("z/sub2/e", "x");
    // A failed call is not undone: the files are already gone when the remaining sub-directory
    // makes it answer 23.
    EXPECT_EQ(dir_delete(dir.file("z").c_str()), 23) << "a sub-directory keeps it";
    EXPECT_FALSE(fs::exists(dir.file("z/c.txt"))) << "its files went";
    EXPECT_EQ(dir_delete(dir.file("missing").c_str()), 23);
    EXPECT_EQ(dir_delete(std::string(611, 'a').c_str()), 5);
}

TEST(FileHelpers, LinesInAndOut) {
    testkit::TempDir dir;
    tvk::UniqueFile out(file_fopen(dir.file("t.txt").c_str(), "w"));
    ASSERT_NE(out, nullptr);
    // The two trailing blanks are gone when the line is read back below; the test does not settle
    // whether writing or reading drops them.
    EXPECT_EQ(file_write_line(out.get(), "first  "), 0);
    // The carriage return and the line end written next form the CR LF pair that the reading half
    // checks.
    EXPECT_EQ(file_write_text(out.get(), "second\r"), 0);
    EXPECT_EQ(file_write_eol(out.get()), 0);
    // A null text and a null stream are told apart: 23 here, 5 for the stream below.
    EXPECT_EQ(file_write_text(out.get(), nullptr), 23);
    out.reset();
    EXPECT_EQ(file_write_text(nullptr, "x"), 5);
    EXPECT_EQ(file_write_eol(nullptr), 5);

    tvk::UniqueFile in(file_fopen(dir.file("t.txt").c_str(), "r"));
    EXPECT_STREQ(file_read_line(in.get()), "first");
    EXPECT_STREQ(file_read_line(in.get()), "second") << "CR LF is read like LF";
    // Both lines have been read, so this is the end of the file, which answers an empty text and
    // not null.
    EXPECT_STREQ(file_read_line(in.get()), "");
    in.reset();

    // Opening a new file whose name reads like a pattern removes no other file.
    dir.write("ab.txt", "neighbour");
    out.reset(file_fopen(dir.file("a?.txt").c_str(), "w"));
    ASSERT_NE(out, nullptr);
    out.reset();
    EXPECT_EQ(testkit::read_file(dir.file("ab.txt")), "neighbour");
}

}  // namespace
