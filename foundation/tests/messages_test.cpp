/*
 * Checks message catalogues: text files are loaded into sections of lines, looked up by key,
 * changed by later files or by the program, and written back. Most tests write a small file to a
 * temporary directory, load it through the fixture and read the result by section and key. A "+"
 * in a value refers to an earlier definition and is resolved only at lookup, so the stored line
 * and the value looked up can differ. Syntax errors arrive as FatalStop exceptions, softer ones in
 * CaptureReports, which has to exist before the call that reports. The last tests use the format
 * selection and the configuration, which are not tied to a catalogue object.
 */
#include "foundation/messages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/catalogues.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

using Catalogue = CataloguePtr;

class Messages : public testing::Test {
protected:
    testkit::InstallTree install;  // conditions look variables up through the environment
    testkit::TempDir dir;

    // Passing null asks for a new catalogue, which the returned pointer then owns.
    Catalogue load(const std::string& name, const std::string& text) {
        return Catalogue(load_messages(nullptr, dir.write(name, text).c_str()));
    }
    // Gives "<null>" for a key that is not found, so that it can be told from an empty value in a
    // failure message.
    static std::string value(MESSAGE_CATALOGUE* c, const char* section, const char* key) {
        const char* v = get_message_by_key(c, find_section(c, section), key);
        return v ? v : "<null>";
    }
};

TEST_F(Messages, LaterFileRedefinesAndStoresBackWhatCameFromEachFile) {
    Catalogue cat = load("first.cfg", "[path]\nPATH = a\nOTHER = o\n");
    std::string second = dir.write("second.cfg", "[path]\nPATH = + ;b\n[new]\nK = v\n");
    // Loading into an existing catalogue returns that same pointer. It must not be wrapped in a
    // second owner, or it would be freed twice.
    ASSERT_EQ(load_messages(cat.get(), second.c_str()), cat.get());
    // The "+" of the second file stands for the value of the first: "a" followed by " ;b".
    EXPECT_EQ(value(cat.get(), "path", "PATH"), "a ;b");
    EXPECT_EQ(value(cat.get(), "new", "K"), "v");

    std::string origin;
    const char* text = get_message(cat.get(), find_section(cat.get(), "path"), 0);
    // The pointer is three characters into the text, so the origin is found for an address
    // anywhere in a message, not just for its start.
    ASSERT_EQ(message_origin(origin, cat.get(), text + 3), 0);
    EXPECT_EQ(origin, "from '" + second + "' line 2");

    // A mode set on purpose, to show that storing keeps the permissions of the file it replaces.
    chmod(second.c_str(), 0640);
    ASSERT_EQ(store_messages(cat.get(), second.c_str()), 0);
    // The "+" is written back as it was typed, not as the value it resolves to and not with an
    // internal reference.
    EXPECT_EQ(testkit::read_file(second), "[path]\nPATH = + ;b\n[new]\nK = v\n");
    struct stat st;
    ASSERT_EQ(stat(second.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Counts the directory entries: just first.cfg and second.cfg.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // no temporary left
    std::string first = dir.file("first.cfg");
    ASSERT_EQ(store_messages(cat.get(), first.c_str()), 0);
    // The first file gets its own "a" back although the second file has redefined the key since.
    EXPECT_EQ(testkit::read_file(first), "[path]\nPATH = a\nOTHER = o\n");
    // The redefinition still resolves after both files were written back.
    EXPECT_EQ(value(cat.get(), "path", "PATH"), "a ;b");
}

TEST_F(Messages, ConditionsChooseTheLines) {
    testkit::ScopedEnv lang("TVKLANG", "fr");
    testkit::ScopedEnv set("SOMEVAR", "1");
    testkit::CaptureReports reports;
    // In the case of D the outer condition holds and the inner one does not. The "/if X" block
    // inside the skipped part must be counted as nested, or its "/else" would be taken for the
    // inner one and "D = wrong" would be read.
    Catalogue cat = load("c.cfg",
                         "[s]\n"
                         "/if TVKLANG == fr\nA = fr\n/else\nA = en\n/endif\n"
                         "/if (TVKLANG != fr)\nB = not fr\n/else\nB = fr\n/endif\n"
                         "/if NO_SUCH_VAR\nC = 1\n/else\nC = 2\n/endif\n"
                         "/if SOMEVAR\n"
                         "  /if NO_SUCH_VAR\n  /if X\n  /else\n  /endif\n  D = wrong\n  /else\n  D = inner\n  /endif\n"
                         "/else\nD = outer else\n/endif\n"
                         "/if NO_SUCH_VAR == 1\nE = 1\n/endif\n"
                         "/if {TVKLANG == fr}\nF = braces\n/endif\n");
    EXPECT_EQ(value(cat.get(), "s", "A"), "fr");
    EXPECT_EQ(value(cat.get(), "s", "B"), "fr");
    EXPECT_EQ(value(cat.get(), "s", "C"), "2");
    EXPECT_EQ(value(cat.get(), "s", "D"), "inner");
    EXPECT_EQ(value(cat.get(), "s", "E"), "<null>");
    EXPECT_EQ(value(cat.get(), "s", "F"), "braces");
    // Testing the bare name of an unset variable is a legal question and stays silent. Comparing
    // it with a value is the one reported error, and the condition then counts as false, so E is
    // not defined.
    ASSERT_EQ(reports.errors.size(), 1u);
    EXPECT_EQ(reports.errors[0], "load_messages: file '" + dir.file("c.cfg") +
                                     "' line 29, unknown variable : /if NO_SUCH_VAR == 1\n");
}

TEST_F(Messages, SyntaxErrorsAreFatalWithFileAndLine) {
    // The line is the one where the error is noticed. An unclosed "/if NO_SUCH_VAR" is reported on
    // the last line, 3, while the unclosed "/if TVKHOME" is found at the end of the file and
    // carries -1.
    struct Case {
        const char* text;
        const char* message;
        int line;
    } cases[] = {
        {"[s]\n/else\n", "'/else' without '/if'", 2},
        {"[s]\n/endif\n", "'/endif' without '/if'", 2},
        {"[s]\n/if A\n/if B\n/if C\n/if D\n/if E\n/if F\n/if G\n/if H\n", "too many nested conditions: %s", 9},
        {"[s]\n/if NO_SUCH_VAR\nx\n", "'/if' without '/endif'", 3},
        {"/if TVKHOME\n[s]\n", "'/if' without '/endif' at end of file.", -1},
        {"[s]\n/define X\n", "Unknown keyword : '/define X'", 2},
        {"[s]\n/if TVKHOME <> 1\n/endif\n", "invalid condition: /if TVKHOME <> 1", 2},
    };
    for (const auto& c : cases) {
        testkit::ScopedEnv a("A", "1"), b("B", "1"), cc("C", "1"), d("D", "1"), e("E", "1"), f("F", "1"),
            g("G", "1"), h("H", "1");
        // Made anew for each case, so fatals holds the one message of this case.
        testkit::CaptureReports reports;
        std::string path = dir.write("bad.cfg", c.text);
        EXPECT_THROW(load_messages(nullptr, path.c_str()), testkit::FatalStop) << c.text;
        ASSERT_EQ(reports.fatals.size(), 1u) << c.text;
        EXPECT_EQ(reports.fatals[0],
                  "load_messages: file '" + path + "', line " + std::to_string(c.line) + " : " + c.message);
    }
}

TEST_F(Messages, LinesAreStoredAsTheFileSyntaxSays) {
    // Longer than the 31 characters kept of a section name, as checked below.
    std::string name40(40, 'n');
    Catalogue cat = load("l.cfg",
                         "before = ignored\n"
                         "   [sect]  \n"
                         "KEY = value # note\n"
                         "A = x##y\n"
                         "//not a directive\n"
                         "   lead = kept\n"
                         "# only a comment\n"
                         "\n"
                         "[" + name40 + "]\n"
                         "[sect]\n"
                         "KEY = second section\r\n");
    // The second [sect] makes a section of its own and is not merged with the first. The line
    // before any section is dropped.
    ASSERT_EQ(section_count(cat.get()), 3);
    int s = find_section(cat.get(), "sect");
    // Of two sections with the same name the first is found.
    ASSERT_EQ(s, 0);
    // The comment is cut at the "#", but the blank before it belongs to the value.
    EXPECT_STREQ(get_message(cat.get(), s, 0), "KEY = value ");
    // A doubled "#" stands for one and starts no comment.
    EXPECT_STREQ(get_message(cat.get(), s, 1), "A = x#y");
    EXPECT_STREQ(get_message(cat.get(), s, 2), "//not a directive");
    EXPECT_STREQ(get_message(cat.get(), s, 3), "   lead = kept");
    // Comment lines and empty lines are not stored and take no index.
    EXPECT_EQ(get_message(cat.get(), s, 4), nullptr);
    // Leading blanks stay in the stored line, yet the lookup skips them to find the key.
    EXPECT_EQ(value(cat.get(), "sect", "lead"), "kept");
    EXPECT_STREQ(section_name(cat.get(), 1), name40.substr(0, 31).c_str());
    // The carriage return of a CR LF line end is removed together with the line feed.
    EXPECT_STREQ(get_message(cat.get(), 2, 0), "KEY = second section");
    // Within one new file the first definition wins.
    EXPECT_EQ(value(cat.get(), "sect", "KEY"), "value ");
}

TEST_F(Messages, LongLinesAreReadAsSeveral) {
    std::string tail(20, 't');
    // The line has 4 + 250 + 20 = 274 characters. The first 254 become one item and the remaining
    // 20 another, which has no key.
    Catalogue cat = load("long.cfg", "[s]\nK = " + std::string(250, 'v') + tail + "\n");
    EXPECT_EQ(item_count(cat.get(), 0), 2);
    EXPECT_EQ(std::string(get_message(cat.get(), 0, 0)), "K = " + std::string(250, 'v'));
    EXPECT_EQ(std::string(get_message(cat.get(), 0, 1)), tail);
}

TEST_F(Messages, LookupResolvesPlusReferences) {
    Catalogue cat = load("p.cfg", "[s]\nX = 1 ++ 2\nY = + 2\nZ = +(00000000) typed\nGONE = 1\nGONE2 = x\n");
    // A doubled "+" stands for one plus sign and refers to nothing.
    EXPECT_EQ(value(cat.get(), "s", "X"), "1 + 2");
    // With no earlier Y to refer to, the "+" turns into the text $(TVKNULL).
    EXPECT_EQ(value(cat.get(), "s", "Y"), "$(TVKNULL) 2");
    // A reference typed into the first file may only point back, and resolves once.
    EXPECT_EQ(value(cat.get(), "s", "Z"), "1 + 2 typed");
    EXPECT_EQ(catalogue_delete_key(cat.get(), 0, "GONE"), 0);
    // The two failures differ: -2 for an unknown key and -1 for a section that does not exist.
    EXPECT_EQ(catalogue_delete_key(cat.get(), 0, "NONE"), -2);
    EXPECT_EQ(catalogue_delete_key(cat.get(), 9, "GONE"), -1);
    // The deleted item stays as an empty text, so items behind it keep their numbers and GONE2 is
    // still found.
    EXPECT_STREQ(get_message(cat.get(), 0, 3), "");
    EXPECT_EQ(value(cat.get(), "s", "GONE"), "<null>");
    EXPECT_EQ(value(cat.get(), "s", "GONE2"), "x");
}

TEST_F(Messages, CraftedReferencesCannotLoopOrReachForward) {
    testkit::CaptureReports reports;
    Catalogue cat = load("h.cfg",
                         "[s]\nSELF = a+(00000000)b\nFWD = +(00000005)\nHUGE = +(7FFFFFFF)\nA = +(00000001)\n");
    // The hexadecimal number in brackets is an item's position, counted from 0. SELF is item 0 and
    // names itself, which would never end, so the "+" becomes $(TVKNULL) and the number stays as
    // plain text.
    EXPECT_EQ(value(cat.get(), "s", "SELF"), "a$(TVKNULL)(00000000)b");
    EXPECT_EQ(value(cat.get(), "s", "FWD"), "$(TVKNULL)(00000005)");
    EXPECT_EQ(value(cat.get(), "s", "HUGE"), "$(TVKNULL)(7FFFFFFF)");
    // A names item 1, which is FWD and lies before it. That is allowed, so A takes the value FWD
    // resolves to.
    EXPECT_EQ(value(cat.get(), "s", "A"), "$(TVKNULL)(00000005)");
}

TEST_F(Messages, TextsBeyondTheLimitAreRefused) {
    testkit::CaptureReports reports;
    Catalogue cat = load("t.cfg", "[s]\nK = " + std::string(200, 'a') + "\n");
    // 304 characters are over the limit of 255. Nothing is stored, so the section still has its
    // one item.
    EXPECT_EQ(catalogue_set(cat.get(), 0, ("L = " + std::string(300, 'b')).c_str()), -1);
    EXPECT_EQ(item_count(cat.get(), 0), 1);
    // Each "+" grows by ten characters when it names the earlier value; the resolved value
    // would double.
    EXPECT_EQ(catalogue_set(cat.get(), 0, "K = + + + + + + + + + + + + + + + + + + + + + + + + +"), -1);
    // Accepted because the stored line is short even with two references: 4 + 11 + 1 + 11 = 27
    // characters.
    EXPECT_EQ(catalogue_set(cat.get(), 0, "K = + +"), 0);
    // The resolved value would be 200 + 1 + 200 = 401 characters, so the limit strikes only at the
    // lookup, which gives null and reports it.
    EXPECT_EQ(value(cat.get(), "s", "K"), "<null>");
    EXPECT_TRUE(reports.error_contains("longer than 255"));
    // A setting needs a key and an equals sign, since the key decides which item it redefines.
    EXPECT_EQ(catalogue_set(cat.get(), 0, "no equals sign"), -1);
    EXPECT_TRUE(reports.error_contains("set_parameter : The program is trying to modify a non-parameter message: [s] no equals sign"));
}

TEST_F(Messages, SecondFileWithoutKeyEndsTheLoad) {
    testkit::CaptureReports reports;
    Catalogue cat = load("a.cfg", "[s]\nK = 1\n");
    // The lines of a second file are applied as settings, so each needs a key. A plain line, which
    // a first file may contain, is an error here.
    std::string second = dir.write("b.cfg", "[s]\njust text\n");
    // The exception leaves the first catalogue with its owner, so cat still frees it.
    EXPECT_THROW(load_messages(cat.get(), second.c_str()), testkit::FatalStop);
    EXPECT_EQ(reports.fatals.back(), "load_messages: file '" + second + "', line 0 : Error loading file.");
    EXPECT_TRUE(reports.error_contains("trying to modify a non-parameter message: [s] just text"));
}

TEST_F(Messages, MissingFileGivesTheCatalogueBackSilently) {
    testkit::CaptureReports reports;
    // The argument comes back unchanged, so null here cannot be told from a failure by a report:
    // callers have to check for it.
    EXPECT_EQ(load_messages(nullptr, dir.file("none.cfg").c_str()), nullptr);
    Catalogue cat(catalogue_create());
    EXPECT_EQ(load_messages(cat.get(), dir.file("none.cfg").c_str()), cat.get());
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_TRUE(reports.fatals.empty());
}

TEST_F(Messages, ProgramItemsAndDump) {
    Catalogue cat = load("d.cfg", "[s]\nK = file\n");
    int added = catalogue_add_section(cat.get(), "prog");
    ASSERT_EQ(added, 1);
    // Setting item 2 of an empty section fills items 0 and 1 with a placeholder text, so the
    // indexes have no gap.
    EXPECT_EQ(catalogue_set_item(cat.get(), added, 2, "third"), 0);
    EXPECT_STREQ(get_message(cat.get(), added, 0), "undefined message");
    EXPECT_EQ(catalogue_set_item(cat.get(), added, 0, "first"), 0);
    // Settings made in mode 0 are left out when the catalogue is stored. The mode is not part of a
    // catalogue, so it has to be set back to 1 afterwards.
    set_parameter_mode(0);
    EXPECT_EQ(catalogue_set(cat.get(), 0, "HIDDEN = 1"), 0);
    set_parameter_mode(1);
    EXPECT_EQ(catalogue_set(cat.get(), 0, "SHOWN = 2"), 0);
    EXPECT_EQ(catalogue_set(cat.get(), 0, "K = + too"), 0);
    std::string origin;
    EXPECT_EQ(message_origin(origin, cat.get(), get_message(cat.get(), 0, 0)), 0);
    EXPECT_EQ(origin, "set by program");

    std::string out = dir.file("d.cfg");
    ASSERT_EQ(store_messages(cat.get(), out.c_str()), 0);
    // Items set by the program are written to the loaded file as well, except HIDDEN, which was
    // set in mode 0.
    EXPECT_EQ(testkit::read_file(out), "[s]\nK = + too\nSHOWN = 2\n[prog]\nfirst\nundefined message\nthird\n");
    std::string dump = dir.file("dump.cfg");
    ASSERT_EQ(dump_messages(cat.get(), dump.c_str()), 0);
    // The dump writes HIDDEN too, in the order in which the items were added.
    EXPECT_EQ(testkit::read_file(dump),
              "[s]\nK = + too\nHIDDEN = 1\nSHOWN = 2\n[prog]\nfirst\nundefined message\nthird\n");
    // Storing and dumping do not change the catalogue: the "+" still resolves to the value first
    // loaded.
    EXPECT_EQ(value(cat.get(), "s", "K"), "file too");
}

TEST_F(Messages, UnescapeTurnsBackslashNIntoLineFeeds) {
    Catalogue cat = load("u.cfg", "[s]\nK = one\\ntwo\\\\x\n");
    unescape_catalogue(cat.get());
    // Only the backslash followed by n is replaced. The doubled backslash stays two characters.
    EXPECT_EQ(value(cat.get(), "s", "K"), "one\ntwo\\\\x");
}

TEST_F(Messages, FormatMessageUsesTheCurrentColumn) {
    // Each format line lists one text per column: LEN has two, ANG has one. In the message the
    // digits in "$12LEN$" are not printed, "$$" gives a dollar sign and an unknown name gives "?".
    std::string file = dir.write("texts.en", "[formats]\nLEN mm inch\nANG deg\n\n[msgs]\nSize $12LEN$ and $ANG$, $$5, $NOPE$\n");
    // The directory that does not exist comes first, so the search has to go on to the second
    // entry.
    testkit::ScopedEnv txt("TXTPATH", ("/nowhere " + dir.str()).c_str());
    ASSERT_EQ(load_message_file("texts.en", "?TXT"), 0);
    EXPECT_EQ(load_message_file("missing.en", "?TXT"), -1);
    int msgs = text_find_section("msgs");
    std::string out;
    format_message(out, msgs, 0);
    EXPECT_EQ(out, "Size mm and deg, $5, ?");
    EXPECT_EQ(select_format(1), 0);
    format_message(out, msgs, 0);
    // ANG has no second column and keeps its first one, "deg".
    EXPECT_EQ(out, "Size inch and deg, $5, ?");
    // No format has a third column, so the selection is refused.
    EXPECT_EQ(select_format(2), -1);
    EXPECT_EQ(current_format(), 2);
    // The selection outlives the test, so the first column is restored.
    select_format(0);
    format_message(out, msgs, 7);
    // An item number outside the section yields this fixed text, not an empty string.
    EXPECT_EQ(out, "message not found\n");
}

TEST_F(Messages, ConfigurationFilesLoadFromTheLastDirectoryToTheFirst) {
    dir.write("one/menu.cfg", "[menu]\nK = one\nONLY1 = 1\n");
    dir.write("two/menu.cfg", "[menu]\nK = two\nONLY2 = 2\n");
    testkit::ScopedEnv base("BASE", dir.str().c_str());
    // The list mixes separators, a trailing slash and a directory without the file, which is
    // passed over. "two" is read first and "one" after it, so the directory named first has the
    // last word on K.
    ASSERT_EQ(load_config_file("menu.cfg", "$BASE/one/, $BASE/none;$BASE/two"), 0);
    EXPECT_STREQ(config_get("menu", "K"), "one");
    // Keys that stand in only one of the files survive the merge.
    EXPECT_STREQ(config_get("menu", "ONLY2"), "2");
    EXPECT_STREQ(config_get("menu", "ONLY1"), "1");
    EXPECT_EQ(config_get("nosection", "K"), nullptr);
    EXPECT_EQ(load_config_file("", "x"), 0);
    // A variable reference without its closing bracket makes the load fail.
    EXPECT_EQ(load_config_file("menu.cfg", "$(BROKEN"), -1);
}

}  // namespace
