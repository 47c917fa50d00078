/*
 * Feeds small template texts to eval_lines and checks what reaches the run's output: which lines
 * count as commands, how marks, escapes, comments and line ends come out, and which failure codes
 * are thrown. The fixture puts the text into the shared generator state, points the state's output
 * at a temporary file and reads that file back as the result. Variables and flags set before one
 * run still hold for the next run of the same test, so the order of the checks matters. Mark
 * expansion and HTML detection are also called directly, without the loop.
 */
#include "docgen/geneval.h"

#include <gtest/gtest.h>

#include <random>

#include "docgen/tests/genfixture.h"
#include "foundation/cfile.h"

namespace {

using gentest::failure_of;
using gentest::ints;
using gentest::texts;

struct Loop : gentest::Generator {
    Loop() { gen_state().silent = 1; }
    // The pointer leads into the state's own string, so it holds only until zone_dir is assigned
    // again.
    const char* z() const { return gen_state().zone_dir.c_str(); }

    // The text the template writes to the run's output.
    std::string run(const std::string& text) {
        // Input, line count and result start afresh here; skipped, html_mode and the user
        // variables are left as the test set them.
        GenState& s = gen_state();
        s.input_kind = 2;
        s.input_text = text;
        s.input_pos = 0;
        s.line_number = 0;
        s.result.clear();
        // tmpfile opens in binary mode, so line ends come back byte for byte.
        std::FILE* out = std::tmpfile();
        s.temp_output = out;
        std::string written;
        try {
            eval_lines(z());
        } catch (...) {
            // The state must not keep a pointer to a closed file. The failure then goes on to the
            // caller, where failure_of turns it into a pair.
            s.temp_output = nullptr;
            std::fclose(out);
            throw;
        }
        s.temp_output = nullptr;
        // A stream open for update has to be repositioned between writing and reading.
        std::rewind(out);
        for (int c; (c = std::fgetc(out)) != EOF;) written += static_cast<char>(c);
        std::fclose(out);
        return written;
    }
    void unix_line_ends() { set_user_variable("FILE_TYPE", texts({"UNIX"}), VAR_TEMPLATE); }
};

// The command must be the first whole word after blanks, in capitals: IFX, DONE and set give -1,
// while a tab or line end may close the word.
TEST(Commands, RecognitionTable) {
    const std::pair<const char*, int> cases[] = {
        {"IF &A", 6},         {" \t IF &A", 6},      {"x IF &A", -1},     {"IFX", -1},
        {"ENDSWITCH\n", 16},  {"SWITCH &A", 13},     {"NOCASE", 15},      {"CASE 1", 14},
        {"SETEVAL A=1", 12},  {"SET A=1", 3},        {"SETOPER A", 2},    {"DONE", -1},
        {"DONE DO", -1},      {"DO\n", 1},           {"ENDDO", 0},        {"ELSE", 4},
        {"ENDIF\t", 5},       {"ENDFILE", 7},        {"FILE x", 8},       {"BMPTOJPEG a", 29},
        {"JPEG a", 30},       {"STRTPNUM A", 31},    {"ENDPS", 28},       {"set a=1", -1},
    };
    for (const auto& [line, number] : cases) EXPECT_EQ(find_command(line), number) << line;
}

TEST_F(Loop, CommandLinesGoToTheirEvaluators) {
    // UNSET on the third line fails, yet the SET before it has taken effect: A exists afterwards
    // and the line count stands at 3.
    EXPECT_EQ(failure_of([&] { run("text\n  SET A=1\n  UNSET NOSUCH\n"); }), std::make_pair(-31, 46));
    EXPECT_EQ(gen_state().caller_text, "NOSUCH");
    EXPECT_EQ(gen_state().line_number, 3);
    EXPECT_EQ(user_variable_class("A"), VAR_TEMPLATE);
    // No IF opens these ENDIFs, so the state of the loop is put in by hand.
    gen_state().skipped = 2;
    EXPECT_EQ(run("ENDIF\nskipped text\n"), "") << "ENDIF in a loop without values is passed over";
    gen_state().skipped = 1;
    EXPECT_EQ(failure_of([&] { run("ENDIF\n"); }), std::make_pair(-31, 10)) << "but ends a false branch";
}

TEST_F(Loop, TextLinesWithMarks) {
    testkit::ScopedEnv home("DOCGEN_HOME", "/opt/tvk");
    set_user_variable("N", ints({7}), VAR_TEMPLATE);
    set_user_variable("L", ints({1, 2, 3}), VAR_TEMPLATE);
    set_user_variable("T", texts({"tool &N/2/"}), VAR_TEMPLATE);
    unix_line_ends();
    // The 7 is padded to width 3, the separator in brackets goes between the list's items, an &
    // before a blank stays, and an unknown name comes out in small letters.
    EXPECT_EQ(run("n=&N/3/, l=&L/[;]/ & &Foo\n"), "n=  7, l=1;2;3 & &foo\n");
    EXPECT_EQ(run("$DOCGEN_HOME/gendoc/head.txt\n"), "/opt/tvk/gendoc/head.txt\n");
    EXPECT_EQ(run("[&T]\n"), "[tool  7]\n") << "marks inside a text value";
    // A last line without a line end gets none added.
    EXPECT_EQ(run("last line"), "last line");
}

TEST_F(Loop, EscapesAndComments) {
    unix_line_ends();
    // A backslash is dropped before &, $ and # but kept before n. The comment takes the rest of
    // its line and leaves the blank before it; a whole-line comment leaves no empty line.
    EXPECT_EQ(run("a \\&N \\$HOME \\#1 \\n b # note\n# whole line\nc\n"), "a &N $HOME #1 \\n b \nc\n");
    set_user_variable("CMT_CHAR", texts({"!"}), VAR_TEMPLATE);
    EXPECT_EQ(run("a # b ! c\n"), "a # b \n");
    set_user_variable("CMT_USE", ints({0}), VAR_TEMPLATE);
    EXPECT_EQ(run("a # b ! c\n"), "a # b ! c\n");
}

TEST_F(Loop, TextBytesAreNeverTakenForEscapes) {
    unix_line_ends();
    // The literal is split because a hex escape takes in every hex digit that follows, and the e
    // would be one.
    const std::string latin1 = "Stra\xDF" "e \xDE\xDD\n";      // ß Þ Ý
    const std::string utf8 = "Stra\xC3\x9F" "e \xC3\x9E\n";    // ß Þ
    EXPECT_EQ(run(latin1), latin1);
    EXPECT_EQ(run(utf8), utf8);
    EXPECT_EQ(failure_of([&] { run("a\x1d" "b\n"); }), std::make_pair(-27, 39));
    // The length is given because a plain C string would end at the zero byte.
    EXPECT_EQ(run(std::string("a\\\0b\n", 5)), std::string("a\\\0b\n", 5)) << "a backslash before a zero byte stays";
}

TEST_F(Loop, LineEnds) {
    // The second line already ends in \r\n and gets no second \r.
    EXPECT_EQ(run("a\nb\r\n"), "a\r\nb\r\n") << "FILE_TYPE is DOS by default";
    unix_line_ends();
    EXPECT_EQ(run("a\r\nb\n"), run("a\nb\n"));
    EXPECT_EQ(run("a\r\nb\n"), "a\nb\n");
    {
        testkit::ScopedEnv forced("TVK_GENINFO_DOS", "off");
        EXPECT_EQ(run("a\n"), "a\n");
    }
    // The environment wins over the variable: FILE_TYPE is still UNIX here, yet the line ends in
    // \r\n.
    testkit::ScopedEnv forced("TVK_GENINFO_DOS", "on");
    EXPECT_EQ(run("a\n"), "a\r\n");
}

TEST_F(Loop, HtmlTemplates) {
    unix_line_ends();
    gen_state().html_mode = true;
    // Entities are decoded before marks are read: &amp;N becomes &N, an unknown name, and so ends
    // as &n.
    EXPECT_EQ(run("<b>&LT;x&gt; &amp;N &quot;q&quot; a&b</b>\n"), "<b><x> &n \"q\" a&b</b>\n");
    EXPECT_EQ(run("<p class=\"a>b\">text</p>\n"), "<p class=\"a>b\">text</p>\n") << "text keeps its tags";
    EXPECT_EQ(run("<p>SET A=1</p>\n"), "");
    EXPECT_EQ(user_variable_class("A"), VAR_TEMPLATE) << "a command wrapped in markup is a command";

    testkit::TempDir files;
    // The HTML text comes first, so the plain one also shows that html_mode is switched back off.
    for (const auto& [text, html] : {std::pair{"<HTML><body>\n", true}, std::pair{"plain\n", false}}) {
        tvk::UniqueFile f(std::fopen(files.write("t.txt", text).c_str(), "rb"));
        detect_html(f.get());
        EXPECT_EQ(gen_state().html_mode, html);
        EXPECT_EQ(gen_state().comments_in_use, html ? 0 : 1);
        EXPECT_EQ(std::ftell(f.get()), 0);
    }
}

TEST_F(Loop, NestedExpansion) {
    set_user_variable("N", ints({7}), VAR_TEMPLATE);
    std::string out;
    expand_marks_into("[&N/4/]", out, 3999, z());
    EXPECT_EQ(out, "[   7]");
    // The full text would take 20 characters; it is cut to the limit of 10, the last three of
    // which are >>> as a sign of the cut.
    expand_marks_into("0123456789&N/10/", out, 10, z());
    EXPECT_EQ(out, "0123456>>>");
    expand_marks_into("a\nb &N\n", out, 3999, z());
    EXPECT_EQ(out, "a\nb 7\n") << "every line of the text";
    EXPECT_EQ(expand_marks("\\x &N", z()), "\\x 7");

    set_user_variable("EXPAND_LEVEL", ints({0}), VAR_TEMPLATE);
    EXPECT_EQ(expand_marks("&N", z()), "&N") << "at EXPAND_LEVEL a text stays as it is";

    // A text that names itself stops at EXPAND_LEVEL.
    set_user_variable("EXPAND_LEVEL", ints({10}), VAR_TEMPLATE);
    set_user_variable("SELF", texts({"<&SELF>"}), VAR_TEMPLATE);
    unix_line_ends();
    std::string text = run("&SELF\n");
    // The line's own mark gives one pair of brackets and the ten nested levels one each, hence 11
    // around a mark left unexpanded.
    EXPECT_EQ(text, std::string(11, '<') + "&SELF" + std::string(11, '>') + "\n");
    EXPECT_EQ(gen_state().depth, 0);
}

TEST_F(Loop, RandomTemplatesNeverBreakTheLoop) {
    set_user_variable("N", ints({7, 8}), VAR_TEMPLATE);
    set_user_variable("T", texts({"a &N b", "$HOME"}), VAR_TEMPLATE);
    // A fixed seed gives the same templates on every run, so a failing round can be repeated.
    std::mt19937 random(102);
    const std::vector<std::string> atoms = {"&N", "&T", "&X", "$HOME", "$", "&", "/", "(", ")", ",", "[", "]",
                                            "\\", "#", "\n", "\r", " ", "a", "5", ".", "m", "\"", "IF ", "<",
                                            ">", "&lt;", ";", "\xDF", "\t", "&N(", "&T(,2)/8.3/"};
    for (int round = 0; round < 1500; ++round) {
        gen_state().html_mode = round % 3 == 0;
        std::string text;
        for (int n = static_cast<int>(random() % 16); n > 0; --n) text += atoms[random() % atoms.size()];
        try {
            run(text);
        } catch (const geninfo_failure&) {
        }
        // The depth must be back at 0 after a failure too, or the next text would start partly
        // nested. Exceptions of other types are not caught and fail the test.
        EXPECT_EQ(gen_state().depth, 0) << text;
    }
}

}  // namespace
