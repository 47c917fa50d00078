#include "docgen/genps.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "docgen/tests/psfixture.h"

namespace {

using gentest::ints;
using gentest::reals;
using gentest::texts;

struct PsPage : pstest::Document {};

TEST_F(PsPage, HeadIsTheLibraryAsTokens) {
    ASSERT_GT(run("POSTSCRIPT 1\nENDPS\n"), 0);
    const std::string text = testkit::read_file(out);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(text[0] == ' ' || text[0] == '\n');
    // Comments are gone, tokens keep to the line width, and the page operator follows the library.
    EXPECT_EQ(text.find('%'), std::string::npos);
    EXPECT_EQ(text.find("Procedure library"), std::string::npos);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 128u) << text.substr(start, end - start);
    EXPECT_NE(text.find(" /GoTo { /Col exch def } def"), std::string::npos);
    const std::size_t last_definition = text.rfind("/NGEnd");
    const std::size_t portrait = text.find("80 Portrait");
    ASSERT_NE(portrait, std::string::npos);
    EXPECT_LT(last_definition, portrait);
    // An empty document writes no page; the entry's text output left the document alone.
    EXPECT_EQ(body(), "");
    EXPECT_EQ(gen_state().ps_mode, 0);
}

TEST_F(PsPage, LineRendering) {
    set("X", ints({12}));
    struct Case {
        int mode;
        const char* horizontal;
        const char* text;
        const char* expected;
    } cases[] = {
        {1, "_", "|ABC|\n", "1 GoTo VSep (ABC) StringPrintL 5 GoTo VSep NewLine NewPage"},
        {2, "_", "|ABC|\n", "1 GoTo VSep (ABC) LeftPrint 5 GoTo VSep NewLine NewPage"},
        {1, "_", "____________\n", "1 GoTo 12 HSep NewLine NewPage"},
        // Separators between rules join them into one.
        {1, "_", "|___|___|\n", "1 GoTo 9 HSep NewLine NewPage"},
        {1, "_", "|_a\n", "1 GoTo VSep 2 GoTo 1 HSep (a) StringPrintL NewLine NewPage"},
        {1, "-", "-5 --\n", "(-5 ) StringPrintL 4 GoTo 2 HSep NewLine NewPage"},
        {1, "_", "x(b)\\y\n", "(x) StringPrintL (\\(b\\)\\\\y) StringPrintL NewLine NewPage"},
        // A number without an item is text.
        {1, "_", "(7) abc\n", "(\\(7\\) abc) StringPrintL NewLine NewPage"},
        // A mark's value is its own piece of text: it stands in its column, and so does what follows.
        {1, "_", "|&X|\n", "1 GoTo VSep (12) StringPrintL 4 GoTo VSep NewLine NewPage"},
        {1, "_", "ab &X cd\n", "(ab 12 cd) StringPrintL NewLine NewPage"},
        {1, "_", "\n\n", "NewLine NewLine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        set_user_variable("PS_HORIZONTAL", texts({c.horizontal}), VAR_INTERNAL);
        ASSERT_GT(run("POSTSCRIPT " + std::to_string(c.mode) + "\n" + c.text + "ENDPS\n"), 0) << geninfo_last_error();
        EXPECT_EQ(body(), c.expected);
    }
}

TEST_F(PsPage, PagesAndTheEndOfTheDocument) {
    struct Case {
        const char* templ;
        const char* expected;
    } cases[] = {
        {"POSTSCRIPT 1\nNEWPAGE\nENDPS\n", "NewPage"},
        {"POSTSCRIPT 1\nx\nNEWPAGE\nENDPS\n", "(x) StringPrintL NewLine NewPage"},
        // Left open, the document is finished by the entry; a last line without a line end is drawn.
        {"POSTSCRIPT 1\nabc", "(abc) StringPrintL NewPage"},
        {"POSTSCRIPT 1\nPORTRAIT 100\nLANDSCAPE 2.7\nGOTOLINE 5\n", "100 Portrait 2 Landscape 5 GoToLine"},
        {"POSTSCRIPT 1\nPAGEFOOT 0\nPAGEFOOT 3\n", "/PageFootExist false def /PageFoot { } def"},
        // A skipped region writes nothing.
        {"POSTSCRIPT 1\nIF $NO_SUCH_VAR_119\nNEWPAGE\nENDPS\nENDIF\nx\n", "(x) StringPrintL NewLine NewPage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        EXPECT_GE(run(c.templ), 0) << geninfo_last_error();
        EXPECT_EQ(body(), c.expected);
        EXPECT_EQ(gen_state().ps_mode, 0);
        EXPECT_EQ(ps_output(), nullptr);
    }
}

TEST_F(PsPage, RefusedCommands) {
    struct Case {
        const char* templ;
        const char* error;
    } cases[] = {
        {"NEWPAGE\n", "PostScript not initialized !"},
        {"PORTRAIT 80\n", "PostScript not initialized !"},
        {"GOTOLINE 1\n", "PostScript not initialized !"},
        {"PAGEFOOT 0\n", "PostScript not initialized !"},
        {"PSDATA 1 = LSTRING a\n", "PostScript not initialized !"},
        {"POSTSCRIPT 3\n", "Unknown or invalid PostScript mode"},
        {"POSTSCRIPT\n", "Evaluation has no result !"},
        {"POSTSCRIPT 1\nPORTRAIT 0\n", "Invalid PostScript page size"},
        {"POSTSCRIPT 1\nLANDSCAPE -1\n", "Invalid PostScript page size"},
        {"POSTSCRIPT 1\nGOTOLINE 0\n", "Invalid PostScript column number"},
        {"POSTSCRIPT 1\nPAGEFOOT -1\n", "Can't find a valid PostScript footpage mode"},
        {"POSTSCRIPT 1\nPORTRAIT\n", "Evaluation has no result !"},
        {"POSTSCRIPT 0\nNEWPAGE\n", "PostScript not initialized !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        EXPECT_LT(run(c.templ), 0);
        EXPECT_NE(geninfo_last_error().find(c.error), std::string::npos) << geninfo_last_error();
        // A failed evaluation leaves no document open behind it.
        EXPECT_EQ(gen_state().ps_mode, 0);
        EXPECT_EQ(ps_output(), nullptr);
    }
    const std::string bad = "POSTSCRIPT 1 = " + output_dir.file("no/such/dir/x.ps") + "\n";
    EXPECT_EQ(run(bad), -22);
    EXPECT_NE(geninfo_last_error().find("Cannot create PostScript output file"), std::string::npos);
}

TEST_F(PsPage, OutputNamesAndASecondDocument) {
    testkit::ScopedEnv dir_variable("PSDIR", output_dir.str().c_str());
    ASSERT_GT(run("POSTSCRIPT 1 = $PSDIR/a.ps\nx\nPOSTSCRIPT 2 =\t$PSDIR/b.ps \ny\nENDPS\n"), 0) << geninfo_last_error();
    const std::string a = testkit::read_file(output_dir.file("a.ps"));
    const std::string b = testkit::read_file(output_dir.file("b.ps"));
    EXPECT_NE(a.find("(x) StringPrintL NewLine NewPage"), std::string::npos);
    EXPECT_NE(b.find("80 Portrait (y) LeftPrint NewLine NewPage"), std::string::npos);
    // The entry's own output, not a document, got the text generated outside PostScript mode.
    EXPECT_EQ(testkit::read_file(out), "");
}

TEST_F(PsPage, TheInstalledLibraryComesFirst) {
    testkit::TempDir cwd(true);
    cwd.write("tvklib.ps", "% planted\n/Planted true def\n");
    ASSERT_GT(run("POSTSCRIPT 1\nENDPS\n"), 0);
    EXPECT_EQ(testkit::read_file(out).find("Planted"), std::string::npos);
    // Without an installed library the one of the current directory stands in.
    std::filesystem::remove(install.file("gendoc/tvklib.ps"));
    ASSERT_GT(run("POSTSCRIPT 1\nENDPS\n"), 0);
    EXPECT_EQ(testkit::read_file(out), " /Planted true def 80 Portrait\n");
    // With none at all the document is refused and an earlier file of its name is left as it was.
    std::filesystem::remove(cwd.file("tvklib.ps"));
    EXPECT_EQ(run("POSTSCRIPT 1\nx\nENDPS\n"), -21);
    EXPECT_NE(geninfo_last_error().find("tvklib.ps"), std::string::npos);
    EXPECT_EQ(testkit::read_file(out), " /Planted true def 80 Portrait\n");
}

TEST_F(PsPage, RestrictedEvaluationMakesNoDocument) {
    const std::string path = output_dir.file("r.ps");
    char buffer[128] = "";
    EXPECT_LT(geninfo_restricted_text_to_buffer(("POSTSCRIPT 1 = " + path + "\n").c_str(), zone.c_str(), buffer,
                                                 sizeof buffer),
              0);
    EXPECT_NE(geninfo_last_error().find("POSTSCRIPT is not allowed"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PsPage, GrayLevelsAreWrittenWhenAssigned) {
    gen_state().ps_file_name = out;
    eval_POSTSCRIPT("POSTSCRIPT 1\n", 11, zone.c_str());
    set_user_variable("PS_GFG", reals(2, {0.25f}), VAR_TEMPLATE);
    set_user_variable("PS_TBG", texts({"0.75"}), VAR_TEMPLATE);
    eval_ENDPS();
    EXPECT_EQ(body(), "0.250000 SetGFgGray 0.750000 SetTBgGray");
    // Without a document the level is kept and nothing is written.
    set_user_variable("PS_GBG", ints({1}), VAR_TEMPLATE);
    EXPECT_FLOAT_EQ(gen_state().ps_gray[1], 1.0f);
}

}  // namespace
