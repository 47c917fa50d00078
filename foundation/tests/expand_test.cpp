/*
 * Checks the expansion of "$NAME" variables and "?NAME" path lists, path normalisation, and the
 * search for a file along a list. The same work is reached through blank-padded buffers with a
 * length, through terminated strings and through by-reference calls. In these tests a text that is
 * too long gives -32 in the padded forms and -42 in the terminated ones. Several calls replace
 * their input in place, so the checks look at the buffer as well as the code, including what is
 * left in it after a failure.
 */
#include "foundation/expand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>
#include <string>

#include "foundation/charfuns.h"
#include "foundation/environ.h"
#include "foundation/forfile.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// The environment set here covers plain, nested and undefined references. Reports are captured
// because expansion also tells the user about undefined names and traces where values came from.
class Expand : public testing::Test {
protected:
    testkit::InstallTree install;
    testkit::ScopedEnv zone{"TVKZONE", "/zones/z1"};
    testkit::ScopedEnv other{"OTHER", "/other"};
    testkit::ScopedEnv nested{"NESTED", "$OTHER/sub"};
    testkit::CaptureReports reports;

    // Expands the text in a blank-padded buffer of the given length; returns the significant result.
    static std::string padded(const std::string& text, int length, bool normalise, int& code) {
        std::string buffer(static_cast<size_t>(length), ' ');
        // The text must not be longer than the buffer: replacing a longer one would make the
        // string grow past the given length.
        buffer.replace(0, text.size(), text);
        if (normalise)
            expand_path(buffer.data(), code, length);
        else
            expchaine(buffer.data(), code, length);
        EXPECT_EQ(buffer.size(), static_cast<size_t>(length));
        while (!buffer.empty() && buffer.back() == ' ') buffer.pop_back();
        return buffer;
    }
};

// A name ends at the first character that cannot belong to it, so "$TVKZONE.bak" needs no brackets
// but "$(TVKZONE)x" does. An undefined name is replaced by a marker and expansion goes on with
// code -43, whereas an unclosed bracket gives -31 and leaves the text alone.
TEST_F(Expand, ReferenceForms) {
    struct Case {
        const char* in;
        bool normalise;
        const char* out;
        int code;
    } cases[] = {
        {"$TVKZONE/workzone.num", true, "/zones/z1/workzone.num", 0},
        {"$TVKZONE\\workzone.num", false, "/zones/z1\\workzone.num", 0},
        {"$TVKZONE\\workzone.num", true, "/zones/z1/workzone.num", 0},
        {"$(TVKZONE)x", false, "/zones/z1x", 0},
        {"${TVKZONE}x", false, "/zones/z1x", 0},
        {"$TVKZONE.bak", false, "/zones/z1.bak", 0},
        {"$$HOME", false, "$HOME", 0},
        {"a??b", false, "a?b", 0},
        {"$NESTED/x", false, "/other/sub/x", 0},
        {"$NOPE/a", false, "Undefined_NOPE/a", -43},
        {"?NOLIST/a", false, "Undefined_NOLIST/a", -43},
        {"$TVKUNITS and $(TVKLANG)", false, "mm and en", 0},
        {"?EXE", false, "$TVKBIN", 0},  // the list itself, then its own references
        {"plain text", false, "plain text", 0},
        {"$(ABC", false, "$(ABC", -31},
        {"${ABC", false, "${ABC", -31},
    };
    for (const auto& c : cases) {
        // A starting value that no case expects shows that the call sets the code on success too.
        int code = 99;
        std::string out = padded(c.in, 64, c.normalise, code);
        EXPECT_EQ(code, c.code) << c.in;
        // This result depends on the temporary installation's path, so the table cannot hold it.
        if (std::strcmp(c.in, "?EXE") == 0)
            EXPECT_EQ(out, install.home() + "/bin");
        else
            EXPECT_EQ(out, c.out) << c.in;
    }
    EXPECT_TRUE(reports.error_contains("Undefined variable : '$NOPE'"));
    EXPECT_TRUE(reports.error_contains("Undefined path : '?NOLIST'"));
    EXPECT_TRUE(reports.trace_contains(" expchaine($(ABC) : syntax error !"));
    EXPECT_TRUE(reports.trace_contains("  - TVKZONE = '/zones/z1' from environment"));
}

// TVKNULL replaces the default marker, and the "$" in it stands for the missing name. The code
// still reports the undefined variable.
TEST_F(Expand, NullPlaceholderTakesTheName) {
    testkit::ScopedEnv null_text("TVKNULL", "<$>");
    int code = 0;
    EXPECT_EQ(padded("$NOPE/a", 64, false, code), "<NOPE>/a");
    EXPECT_EQ(code, -43);
}

// A list is looked up as its name followed by PATH, which for the empty name leaves PATH itself.
TEST_F(Expand, PathListOfTheEmptyNameIsPath) {
    testkit::ScopedEnv path("PATH", "/bin:/usr/bin");
    int code = 0;
    EXPECT_EQ(padded("?/ls", 64, false, code), "/bin:/usr/bin/ls");
    EXPECT_EQ(code, 0);
}

TEST_F(Expand, ResultMustFitLengthMinusOne) {
    testkit::ScopedEnv v("TEN", "0123456789");
    int code = 0;
    // "$(TEN)ab" gives 12 characters: a buffer of 13 holds them, one of 12 does not.
    EXPECT_EQ(padded("$(TEN)ab", 13, false, code), "0123456789ab");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(padded("$(TEN)ab", 12, false, code), "$(TEN)ab");
    EXPECT_EQ(code, -32);
    EXPECT_EQ(padded("ab$TEN", 11, false, code), "ab$TEN");
    EXPECT_EQ(code, -32);
    EXPECT_TRUE(reports.trace_contains(" expchaine(ab$TEN) : buffer is too small !"));
    // Ten characters from TEN and one from "$$" make 11, and a buffer of 11 takes at most 10. The
    // input stays as it was.
    EXPECT_EQ(padded("$TEN$$", 11, false, code), "$TEN$$");
    EXPECT_EQ(code, -32);
    EXPECT_TRUE(reports.error_contains("buffer too small !"));
}

// Both a variable that names itself and two that name each other must end, with the text unchanged
// and a code other than the -43 of an undefined name.
TEST_F(Expand, SelfReferenceStopsWithAnError) {
    testkit::ScopedEnv a("LOOP_A", "$LOOP_B/x");
    testkit::ScopedEnv b("LOOP_B", "$LOOP_A");
    testkit::ScopedEnv self("SELF", "$SELF");
    for (const char* in : {"$LOOP_A", "$SELF"}) {
        int code = 0;
        EXPECT_EQ(padded(in, 384, false, code), in);
        EXPECT_NE(code, 0);
        EXPECT_NE(code, -43);
    }
    EXPECT_TRUE(reports.error_contains("too many nested references"));
}

// Repeated slashes and inner "." parts go, but ".." stays, as does a leading "./". A name that
// merely begins with a dot is not touched.
TEST_F(Expand, SeparatorNormalisation) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a//b", "a/b"},       {"a/./b", "a/b"},     {"a/../b", "a/../b"}, {"./x", "./x"},
        {"a\\/\\b", "a/b"},    {"a/././b", "a/b"},   {"/abs/p", "/abs/p"}, {"a/.hidden", "a/.hidden"},
    };
    for (const auto& c : cases) EXPECT_EQ(tvk::normalise_path(c.in), c.out) << c.in;
}

// Two paths have one key exactly when they name one directory.
TEST_F(Expand, DirectoryKeyFollowsSameDirectory) {
    const char* paths[] = {"/a/zone", "/a//zone/", "\\a\\zone\\", "/a/./zone", "/a/zone/.", "/", "//", "",
                           "a", "a/", "./a", "/a/zone//x", "/a/zonex", "/a/zone/./"};
    // Comparing every pair catches keys that are too coarse as well as too fine: "/a/zone" and
    // "/a/zonex" must differ, while "/a/zone" and "/a/zone/./" must agree.
    for (const char* a : paths)
        for (const char* b : paths)
            EXPECT_EQ(tvk::directory_key(a) == tvk::directory_key(b), tvk::same_directory(a, b)) << a << " | " << b;
    EXPECT_EQ(tvk::directory_key("/a//zone/"), "/a/zone");
    EXPECT_EQ(tvk::directory_key("//"), "/");
}

TEST_F(Expand, TerminatedAndByReferenceForms) {
    char text[32] = "$TVKZONE//f";
    EXPECT_EQ(expchaine_str(text, sizeof text), 0);
    EXPECT_STREQ(text, "/zones/z1/f");
    char full[12] = "01234567890";  // 11 characters: more than size - 2
    EXPECT_EQ(expchaine_str(full, sizeof full), -42);
    // The padded form expands without normalising, so the double slash survives here and not in
    // the call above.
    char plain[32] = "$TVKZONE//f";
    EXPECT_EQ(expchaine_padded(plain, sizeof plain), 0);
    EXPECT_STREQ(plain, "/zones/z1//f");

    char out[20];
    int code = 1;
    expchaine_f("$TVKZONE//f   ", 14, out, sizeof out, code);
    EXPECT_EQ(code, 0);
    // The by-reference result has no terminator: 11 characters are followed by 9 blanks to fill
    // the field of 20.
    EXPECT_EQ(std::string(out, sizeof out), "/zones/z1/f         ");
    expchaine_plain_f("$TVKZONE//f", 11, out, sizeof out, code);
    EXPECT_EQ(std::string(out, sizeof out), "/zones/z1//f        ");
    expchaine_f("a-text-longer-than-twenty", 25, out, sizeof out, code);
    EXPECT_EQ(code, -32);
}

// Each directory holds a file the other lacks, so a hit shows which one was searched. The slash
// after the second entry checks that no double slash appears in the result.
class PathSearch : public Expand {
protected:
    testkit::TempDir dirs;
    std::string d1 = dirs.file("D1"), d2 = dirs.file("D2");
    PathSearch() {
        dirs.write("D2/a.exe", "");
        dirs.write("D1/only1", "");
        dirs.write("D2/bin/x.exe", "");
        // Set through EXEPATH, the process variable behind "?EXE", and removed again in the
        // destructor so that later tests do not see it.
        setenv("EXEPATH", (d1 + ";" + d2 + "/").c_str(), 1);
    }
    ~PathSearch() override { unsetenv("EXEPATH"); }
};

// A file that is found nowhere gives -21 and leaves the name as it would be in the first
// directory. A list without a file name gives -44, and an undefined list -43, both with the text
// unchanged.
TEST_F(PathSearch, ValueForm) {
    struct Case {
        std::string in;
        int code;
        std::string out;
    } cases[] = {
        {"?EXE", -44, "?EXE"},
        {"?EXE/a.exe", 0, d2 + "/a.exe"},
        {"?EXE/only1", 0, d1 + "/only1"},
        {"?EXE/none.exe", -21, d1 + "/none.exe"},
        {"?EXE/bin/x.exe", 0, d2 + "/bin/x.exe"},
        {"?(EXE)/a.exe", 0, d2 + "/a.exe"},
        {d2 + "//a.exe", 0, d2 + "/a.exe"},
        {d2 + "/missing", -21, d2 + "/missing"},
        {"?NOLIST/a", -43, "?NOLIST/a"},
    };
    for (const auto& c : cases) {
        char text[400];
        std::snprintf(text, sizeof text, "%s", c.in.c_str());
        EXPECT_EQ(find_in_path(text, sizeof text), c.code) << c.in;
        EXPECT_EQ(std::string(text), c.out) << c.in;
    }
    EXPECT_TRUE(reports.trace_contains("SEARCHING for 'a.exe' in '" + d1 + ";" + d2 + "/'"));
    EXPECT_TRUE(reports.trace_contains("  -'" + d2 + "/a.exe' -> Exists"));
    // These 390 characters fit the 400-byte buffer with their terminator and are refused all the
    // same, so the buffer is not the sole limit.
    std::string long_text(390, 'x');
    char text[400];
    std::snprintf(text, sizeof text, "%s", long_text.c_str());
    EXPECT_EQ(find_in_path(text, sizeof text), -42);
}

TEST_F(PathSearch, ColonSeparatedListsAreSearchedLikeTheOthers) {
    const std::string colon_list = d1 + ":" + d2;
    testkit::ScopedEnv list("EXEPATH", colon_list.c_str());
    char text[400];
    std::snprintf(text, sizeof text, "?EXE/a.exe");
    EXPECT_EQ(find_in_path(text, sizeof text), 0);
    EXPECT_EQ(std::string(text), d2 + "/a.exe");
}

TEST_F(PathSearch, ByReferenceForms) {
    char out[200];
    int code = 1;
    find_in_path_f("?EXE/a.exe  ", 12, out, sizeof out, code);
    EXPECT_EQ(code, 0);
    std::string expected = d2 + "/a.exe";
    EXPECT_EQ(std::string(out, sizeof out), expected + std::string(sizeof out - expected.size(), ' '));
    // Without a name the expanded text is tested as a file.
    find_in_path_f("?EXE", 4, out, sizeof out, code);
    // The value form answers -44 for the same text; here it is two directories joined by a
    // semicolon, which no file is called.
    EXPECT_EQ(code, -21);
    char small[10];
    find_in_path_f("?EXE/a.exe", 10, small, sizeof small, code);
    EXPECT_EQ(code, -32);

    char name[200];
    // The name field is both input and output, so it is filled with blanks first; its end is found
    // by its length and not by a terminator.
    std::memset(name, ' ', sizeof name);
    std::memcpy(name, "a.exe", 5);
    search_path_list("?EXE", name, code, 4, sizeof name);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::string(name, expected.size()), expected);

    std::string existing = d2 + "/a.exe";
    expand_existing_path_f(existing.c_str(), static_cast<int>(existing.size()), code);
    EXPECT_EQ(code, 0);
    expand_existing_path_f("$TVKZONE/none", 13, code);
    EXPECT_EQ(code, -21);
    std::string too_long(130, 'x');
    expand_existing_path_f(too_long.c_str(), 130, code);
    EXPECT_EQ(code, -32);
}

TEST_F(PathSearch, ByReferenceDirectoryListing) {
    testkit::ScopedEnv where("WHERE", d2.c_str());
    DIR_LIST* list = nullptr;
    int code = 1, count = -1;
    dir_list_open_f(list, "$WHERE/*.EXE", 0, code);
    ASSERT_EQ(code, 0);
    dir_list_count_f(list, count, code);
    EXPECT_EQ(count, 1);
    char name[80];
    dir_list_next_f(list, name, sizeof name, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::string(tvk::padded_view(name, sizeof name)), d2 + "/a.exe");
    dir_list_next_f(list, name, sizeof name, code);
    // Reading past the last entry closes the list and sets the handle to null. The close that
    // follows therefore finds nothing to close and also returns -12.
    EXPECT_EQ(code, -12);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(std::string(tvk::padded_view(name, sizeof name)), "");
    dir_list_close_f(list, code);
    EXPECT_EQ(code, -12);
    dir_list_count_f(list, count, code);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(code, -12);

    dir_list_open_f(list, "$WHERE/*", 0, code);
    char small[4];
    dir_list_next_f(list, small, sizeof small, code);
    // A name that does not fit blanks the field but leaves the list open, so it still has to be
    // closed.
    EXPECT_EQ(code, -32);
    EXPECT_EQ(std::string(small, 4), "    ");
    dir_list_close_f(list, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(list, nullptr);
    dir_list_open_f(list, "$(BROKEN/*", 0, code);
    EXPECT_EQ(code, -31);
}

}  // namespace

namespace {

// An installation under a directory with a blank in its name: the list keeps that directory whole,
// and words that join into no existing directory stay apart.
TEST(PathListEntries, DirectoriesWithBlanksStayWhole) {
    testkit::TempDir dir;
    std::filesystem::create_directories(dir.file("inst all/texts"));
    std::filesystem::create_directories(dir.file("b"));
    const std::string home = dir.file("inst all/texts");
    EXPECT_EQ(tvk::path_list_entries(home), (std::vector<std::string>{home}));
    // The blank after home separates two entries while the one inside it does not: words are
    // joined when together they name an existing directory. Nothing is called "x y", so that gives
    // two entries.
    EXPECT_EQ(tvk::path_list_entries(home + " " + dir.file("b") + ";x y"),
              (std::vector<std::string>{home, dir.file("b"), "x", "y"}));
    EXPECT_EQ(tvk::path_list_entries("a,b  c"), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
