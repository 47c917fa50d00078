/*
 * Checks PSDATA definitions from their parsing to the PostScript tokens drawn for them.
 * psdata_parse is tried alone on single definitions; the other tests evaluate a whole document in
 * which the definitions come first and page lines such as "(1)" then place the items by index.
 * Positions are the columns of the template line, counted from 1, and show up as GoTo tokens. The
 * table of definitions belongs to the open document and is emptied with it.
 */
#include "docgen/genpsdata.h"

#include <gtest/gtest.h>

#include "docgen/tests/psfixture.h"

namespace {

using gentest::ints;
using gentest::reals;
using gentest::texts;

struct PsData : pstest::Document {
    // The tokens of the document made of the definitions and the page lines.
    std::string drawn(const std::string& definitions, const std::string& lines) {
        // Definitions stand before the lines, since an index has to be defined before a line can
        // draw it.
        const int result = run("POSTSCRIPT 1\n" + definitions + lines + "ENDPS\n");
        // The report is returned in place of the tokens, so a test can search it for the expected
        // message.
        if (result < 0) return "! " + geninfo_last_error();
        return body();
    }
};

// Parsing needs neither a document nor a zone, so this test does without the fixture.
TEST(PsDataParse, WordsAndKinds) {
    // The first word is put in upper case and must match a kind in full: LSTRINGS gives kind 0,
    // though its words are still returned. Blanks, tabs and commas separate words, either kind of
    // quote keeps them together, and an empty pair of quotes adds no word.
    struct Case {
        const char* text;
        int kind;
        std::vector<std::string> words;
    } cases[] = {
        {" LSTRING Tool list\n", PSD_LSTRING, {"LSTRING", "Tool", "list"}},
        {"LSTRING \"a, b\"\n", PSD_LSTRING, {"LSTRING", "a, b"}},
        {"rreal 8,2,'3.5'\n", PSD_RREAL, {"RREAL", "8", "2", "3.5"}},
        {"cset ''  x\t\"\"\n", PSD_CSET, {"CSET", "x"}},
        // The last word of a line without a line end, and an unclosed quote, are words too.
        {"HPGL 1 2 file", PSD_HPGL, {"HPGL", "1", "2", "file"}},
        {"LSTRING \"open\r\n", PSD_LSTRING, {"LSTRING", "open"}},
        {"LSTRINGS x\n", 0, {"LSTRINGS", "x"}},
        {"\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at -1 so that the empty line, which must give 0, shows the count was really set.
        int count = -1;
        std::vector<std::string> words;
        EXPECT_EQ(psdata_parse(c.text, count, words), c.kind);
        EXPECT_EQ(words, c.words);
        EXPECT_EQ(count, static_cast<int>(c.words.size()));
    }
}

TEST_F(PsData, ItemsInTheirCells) {
    set("D", reals(1, {12.5f}));
    set("E", texts({""}));
    // Left items start in the first column of their cell, right ones go to the column after it:
    // "(1)" covers columns 1 to 3, so RSTRING goes to 4. A centred item goes to the middle, column
    // 3 for "( 1 )". For RREAL the integer part goes to the column after the cell, less one, less
    // the decimals: in columns 11 to 13 with two decimals that is 14 - 1 - 2 = 11. A number too
    // wide for its width is drawn as stars, with the point kept in place.
    struct Case {
        const char* definitions;
        const char* lines;
        const char* expected;
    } cases[] = {
        {"PSDATA 1 = LSTRING Tool list\n", "         (1)\n", "(         ) StringPrintL 10 GoTo (Tool list) StringPrintL NewLine NewPage"},
        {"PSDATA 1 = RSTRING Tool\n", "(1)\n", "4 GoTo (Tool) StringPrintR NewLine NewPage"},
        {"PSDATA 1 = CSTRING Tool\n", "( 1 )\n", "3 GoTo (Tool) StringPrintC NewLine NewPage"},
        // Decimal points line up: the integer part ends three columns before the last one.
        {"PSDATA 2 = RREAL 8 2 &D\n", "          (2)\n", "(          ) StringPrintL 11 GoTo (   12) StringPrintR (.50) StringPrintL NewLine NewPage"},
        {"PSDATA 2 = LREAL 8 2 &D\n", "(2)\n", "1 GoTo (12.50   ) StringPrintL NewLine NewPage"},
        {"PSDATA 2 = RREAL 4 1 123456\n", "(2)\n", "2 GoTo (**) StringPrintR (.*) StringPrintL NewLine NewPage"},
        // Without decimals the number ends where the point would be; widths and precisions are held.
        {"PSDATA 2 = RREAL 5 0 42\n", "(2)\n", "3 GoTo (   42) StringPrintR NewLine NewPage"},
        {"PSDATA 2 = LREAL -3 -2 1.5\n", "(2)\n", "1 GoTo (2) StringPrintL NewLine NewPage"},
        {"PSDATA 5 = lreal 40 50 3.25\n", "(5)\n", "1 GoTo (3.2500000000000000000000000000) StringPrintL NewLine NewPage"},
        // The first definition of an index is the one drawn.
        {"PSDATA 1 = LSTRING first\nPSDATA 1 = LSTRING second\n", "(1)\n", "1 GoTo (first) StringPrintL NewLine NewPage"},
        {"PSDATA 6 = LSTRING \"a, b\"\n", "(6)\n", "1 GoTo (a, b) StringPrintL NewLine NewPage"},
        // An EVAL without a value places itself and prints nothing.
        {"PSDATA 1 = LEVAL &E\n", "(1)\n", "1 GoTo NewLine"},
        // Text after an item stands in its own column.
        {"PSDATA 1 = LSTRING Tool list\n", "(1) mm|\n", "1 GoTo (Tool list) StringPrintL 4 GoTo ( mm) StringPrintL 7 GoTo VSep NewLine NewPage"},
        {"PSDATA 1 = LSTRING (x)\\\n", "(1)\n", "1 GoTo (\\(x\\)\\\\) StringPrintL NewLine NewPage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definitions);
        // Each case is a document of its own. The cases reuse the same indexes and the first
        // definition of an index wins, so a definition left over from an earlier case would be
        // drawn instead.
        EXPECT_EQ(drawn(c.definitions, c.lines), c.expected);
    }
}

TEST_F(PsData, SetItemsExpandAtEveryDrawing) {
    set("L", ints({5, 8}));
    set("N", ints({1}));
    // LSET keeps "&N" as text and expands it at each drawing, giving 5 and then 8 inside the loop.
    // LEVAL was evaluated at its definition, when N was 1, and stays 1.
    EXPECT_EQ(drawn("PSDATA 3 = LSET &N\nPSDATA 4 = LEVAL &N\n", "DO &N IN &L\n(3)(4)\nENDDO\n"),
              "1 GoTo (5) StringPrintL 4 GoTo (1) StringPrintL NewLine 1 GoTo (8) StringPrintL 4 GoTo (1) StringPrintL "
              "NewLine NewPage");
}

TEST_F(PsData, RefusedDefinitions) {
    set("E", texts({""}));
    const std::string long_text(600, 'x');
    // The definition is a std::string because the long cases are joined at run time; a plain
    // pointer to such a temporary would dangle.
    struct Case {
        std::string definition;
        const char* error;
    } cases[] = {
        {"PSDATA 1 LSTRING x\n", "Equal char (=) not found in PostScript Data"},
        {"PSDATA 0 = LSTRING x\n", "PostScript data's index is not a positive value"},
        {"PSDATA = LSTRING x\n", "Evaluation has no result !"},
        {"PSDATA 1 = FOO x\n", "Unknown PostScript data type"},
        {"PSDATA 1 =\n", "Unknown PostScript data type"},
        {"PSDATA 1 = LSTRING\n", "PostScript data has an invalid number of arguments"},
        {"PSDATA 1 = LREAL 8 2\n", "PostScript data has an invalid number of arguments"},
        {"PSDATA 1 = LREAL &E 2 3\n", "Failed to evaluate PostScript data's argument(s)"},
        {"PSDATA 1 = HPGL 10 0 x.plt\n", "Failed to evaluate PostScript data's argument(s)"},
        {"PSDATA 1 = LSTRING " + long_text + "\n", "Variable result is too long"},
        {"PSDATA 1 = LSET a " + long_text + "\n", "Variable result is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition.substr(0, 40));
        // No page line is given, so the error must come from the definition itself and not from a
        // drawing.
        const std::string result = drawn(c.definition, "");
        EXPECT_NE(result.find(c.error), std::string::npos) << result;
    }
}

TEST_F(PsData, TheTableGrowsAndIsReleasedWithTheDocument) {
    std::string definitions;
    for (int i = 1; i <= 25; ++i) definitions += "PSDATA " + std::to_string(i) + " = LSTRING t" + std::to_string(i) + "\n";
    // The last of the 25 definitions is drawn, which also shows that an index of two digits is
    // read whole.
    EXPECT_EQ(drawn(definitions, "(25)\n"), "1 GoTo (t25) StringPrintL NewLine NewPage");
    // Closing the document released all its definitions.
    EXPECT_EQ(psdata_table_count(), 0);
    psdata_table_alloc(10);
    EXPECT_EQ(psdata_table_capacity(), 10);
    EXPECT_FALSE(psdata_table_full());
}

TEST_F(PsData, DrawingsInTheirCells) {
    const std::string plot = output_dir.write("d.plt", "IN; IP 0,0,1000,500; PU; PA 0,0; PD; PA 1000,500; PU;\n");
    // The IP corners (0,0) and (1000,500) become the unit square, so the point 1000,500 is written
    // as 1 1. The pen-up move becomes moveto and the pen-down one lineto; the cell size 20 6 is
    // handed to NGBegin.
    EXPECT_EQ(drawn("PSDATA 1 = HPGL 20 6 " + plot + "\n", "(1)\n"),
              "1 GoTo 20 6 NGBegin 0.000000 0.000000 moveto 1.000000 1.000000 lineto NGEnd NewLine NewPage");
    // A file that cannot be read draws an empty cell.
    EXPECT_EQ(drawn("PSDATA 1 = HPGL 20 6 " + output_dir.file("none.plt") + "\n", "(1)\n"),
              "1 GoTo 20 6 NGBegin NGEnd NewLine NewPage");
}

}  // namespace
