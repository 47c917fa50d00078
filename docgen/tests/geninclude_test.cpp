/*
 * Checks the INCLUDE and FILE commands by evaluating short templates against files written to a
 * temporary folder. A test writes its side files first, evaluates text that names them, then
 * compares the generated text, the variables and state left behind, and the files on disk. Several
 * tests evaluate more than once on purpose, because variables and files left by one evaluation are
 * what the next one is checked against. Where an evaluation is meant to fail, run gives "!" and
 * error_of gives the message to search.
 */
#include "docgen/geninclude.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "docgen/tests/genfixture.h"
#include "docgen/tests/genrunner.h"

namespace {

using gentest::ints;
using gentest::texts;

struct Include : gentest::Commands {
    // The names in the folder of the side files (a temporary file left behind would show).
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(files.path())) names.push_back(e.path().filename());
        // A directory iterator gives entries in no particular order, so the names are sorted
        // before a test compares them with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // gtest builds a new fixture object for each test, so side files never carry over from one
    // test to the next.
    testkit::TempDir files;
};

TEST_F(Include, VariablesAreSharedBothWays) {
    files.write("gendoc/head.txt", "head &A\nSET B = in\n# a comment\n");
    testkit::ScopedEnv home("TVK_INCLUDE_HOME_31", files.str().c_str());
    // A is set before the include and read in head.txt, while B is set in head.txt and read after
    // it, so both directions are covered. The SET and comment lines of head.txt add nothing to the
    // output.
    EXPECT_EQ(run("SET A = 1\nbefore\nINCLUDE = $TVK_INCLUDE_HOME_31/gendoc/head.txt\nafter &B\n"),
              "before\nhead 1\nafter in\n");
    set_user_variable("NAME", texts({"head"}), VAR_TEMPLATE);
    // The mark is expanded inside the quotes and the text after the closing quote is ignored. A
    // still holds 1 from the evaluation above.
    EXPECT_EQ(run("INCLUDE = \"" + files.str() + "/gendoc/&(NAME).txt\" trailing\n"), "head 1\n");
    EXPECT_EQ(gen_state().silent, 1);
    EXPECT_EQ(gen_state().depth, 0);
}

TEST_F(Include, NestedIncludesKeepTheirOrderAndShareTheStacks) {
    // The IF opened here is closed by the ENDIF of the including template, which works only if
    // both use the same block stack.
    files.write("one.txt", "1a\nINCLUDE = " + files.file("two.txt") + "\n1b\nIF &A == 2\n");
    files.write("two.txt", "2\n");
    set_user_variable("A", ints({2}), VAR_TEMPLATE);
    EXPECT_EQ(run("0\nINCLUDE = " + files.file("one.txt") + "\nyes\nENDIF\nend\n"), "0\n1a\n2\n1b\nyes\nend\n");
}

TEST_F(Include, SelfIncludeStopsAtTheExpansionLevel) {
    // Each pass through the file appends one element to L before it includes itself again, so the
    // count of L tells how many levels were entered.
    const std::string self = files.write("self.txt", "MERGE L = &ONE\nINCLUDE = " + files.file("self.txt") + "\n");
    set_user_variable("ONE", ints({1}), VAR_TEMPLATE);
    EXPECT_NE(error_of("INCLUDE = " + self + "\n").find("Too many recursive INCLUDE calls"), std::string::npos);
    EXPECT_EQ(value("L").count, 10) << "ten nested files";
    set_user_variable("EXPAND_LEVEL", ints({3}), VAR_TEMPLATE);
    // L restarts with one element, so a limit of 3 gives 1 + 3 = 4 elements.
    set_user_variable("L", ints({0}), VAR_TEMPLATE);
    EXPECT_EQ(run("INCLUDE = " + self + "\n"), "!");
    EXPECT_EQ(value("L").count, 4);
}

TEST_F(Include, CommentsAreStrippedInTheIncludedFile) {
    files.write("inc.txt", "a # note\n");
    // CMT_USE = 0 turns comments off for the template, yet the included file still loses its note,
    // keeping the blank before it. The template's own setting must be back once the include
    // returns, or "# kept" would vanish.
    EXPECT_EQ(run("SET CMT_USE = 0\nINCLUDE = " + files.file("inc.txt") + "\n# kept\n"), "a \n# kept\n");
    EXPECT_EQ(value("CMT_USE").ints, std::vector<int>{0});
    EXPECT_EQ(gen_state().comments_in_use, 0);
}

TEST_F(Include, IncludeFailures) {
    expect_errors({
        {"INCLUDE x.txt", "No include file specified"},
        {"INCLUDE =  ", "No include file specified"},
        {"INCLUDE = " + files.file("none.txt"), "none.txt"},
        {"INCLUDE = $TVK_INCLUDE_NONE_31/x", "Undefined environment variable"},
        {"INCLUDE = " + std::string(256, 'a'), "Cannot expand the filename"},
    });
    // A failure inside the included file names its line.
    files.write("bad.txt", "fine\nENDIF\n");
    // The outer template has a single line, so the 2 can only be counted in bad.txt.
    EXPECT_NE(error_of("INCLUDE = " + files.file("bad.txt") + "\n").find("Line    2 : ENDIF"), std::string::npos)
        << geninfo_last_error();
}

TEST_F(Include, FileWritesASideFile) {
    const std::string out = files.file("out.txt");
    set_user_variable("A", ints({1}), VAR_TEMPLATE);
    testkit::write_file(out, "old\n");
    // Until ENDFILE the old file stands.
    EXPECT_EQ(run("FILE = " + out + "\none\ntwo &A\nEXECUTE R = grep -q old " + out + "\nthree\nENDFILE\nafter\n"),
              "one\ntwo 1\nthree\nafter\n");
    // Lines between FILE and ENDFILE go to the document and to the side file; "after" reaches the
    // document only.
    EXPECT_EQ(testkit::read_file(out), "one\ntwo 1\nthree\n");
    // grep -q exits with 0 on a match, so R = 0 proves the old content was still in place while
    // the new lines were being generated.
    EXPECT_EQ(value("R").ints, std::vector<int>{0});

    const std::string second = files.file("second.txt");
    // A second FILE finishes the first one without an ENDFILE.
    EXPECT_EQ(run("FILE = " + out + "\nfirst\nFILE = \"" + second + "\"\nnext\n"), "first\nnext\n");
    EXPECT_EQ(testkit::read_file(out), "first\n");
    EXPECT_EQ(testkit::read_file(second), "next\n") << "left open, closed at the end";
    EXPECT_EQ(listed(), (std::vector<std::string>{"out.txt", "second.txt"}));

    set_user_variable("FILE_TYPE", texts({"DOS"}), VAR_TEMPLATE);
    // The escaped & is plain text, not a mark. DOS line ends appear in the side file, while the
    // document keeps a bare newline.
    EXPECT_EQ(run("FILE = " + out + "\nx\\&y\n"), "x&y\n");
    EXPECT_EQ(testkit::read_file(out), "x&y\r\n");
}

TEST_F(Include, AFailedEvaluationLeavesTheSideFile) {
    const std::string out = files.write("out.txt", "old\n");
    // The unmatched ENDIF fails the evaluation after "new" was already generated for the file.
    EXPECT_EQ(run("FILE = " + out + "\nnew\nENDIF\n"), "!");
    EXPECT_EQ(testkit::read_file(out), "old\n");
    EXPECT_EQ(listed(), std::vector<std::string>{"out.txt"});
    expect_errors({
        {"ENDFILE", "There is no output file opened"},
        {"FILE out.txt", "No output filename specified"},
        {"FILE = " + files.str(), "Error while creating output file"},
        {"FILE = " + files.file("no/such/dir.txt"), "Error while creating output file"},
    });
    EXPECT_EQ(listed(), std::vector<std::string>{"out.txt"});
}

TEST_F(Include, AnIncludedTemplatesFileIsItsOwn) {
    const std::string a = files.file("a.txt"), b = files.file("b.txt");
    const std::string inc = files.write("inc.txt", "in1\nFILE = " + b + "\nin2\n");
    // The include leaves b.txt open; it is finished when inc.txt ends, so "y" goes to a.txt alone.
    EXPECT_EQ(run("FILE = " + a + "\nx\nINCLUDE = " + inc + "\ny\nENDFILE\n"), "x\nin1\nin2\ny\n");
    EXPECT_EQ(testkit::read_file(b), "in2\n");
    EXPECT_EQ(testkit::read_file(a), "x\nin1\nin2\ny\n") << "the including output receives what the document does";
    files.write("end.txt", "ENDFILE\n");
    // ENDFILE inside an include cannot close the file its includer opened.
    EXPECT_NE(error_of("FILE = " + a + "\nINCLUDE = " + files.file("end.txt") + "\n").find("no output file"),
              std::string::npos);
}

}  // namespace
