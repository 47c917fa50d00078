/*
 * Checks font replacement, both through command-line options handed to SetFonts and through direct
 * calls, against a null display. The Fonts fixture makes its own display the current one, run()
 * passes the arguments on, and the tests read fonts and cell sizes back from that display. The
 * current display is a single setting shared by all tests, so whoever sets it must clear it again.
 */
#include "gui/toolkit/fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/display.h"
#include "gui/toolkit/fontapi.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;

// The destructor body runs before the members are destroyed, so the current display is cleared
// while the display it points to still exists.
struct Fonts : testing::Test {
    Fonts() { set_current_display(&display); }
    ~Fonts() override { set_current_display(nullptr); }
    // Takes the arguments by value because it puts a program name in front, as main would receive
    // it. SetFonts must answer 0 on each run, including those whose options are refused.
    std::string run(std::vector<const char*> args) {
        args.insert(args.begin(), "zonedesk");
        testing::internal::CaptureStdout();
        EXPECT_EQ(SetFonts(static_cast<int>(args.size()), args.data()), 0);
        return testing::internal::GetCapturedStdout();
    }
    UI_NULL_DISPLAY display{UI_NULL_DISPLAY::Mode::Graphics};
};

TEST_F(Fonts, Font1ReplacesTheFontAndTheCellSize) {
    // The underscore in the face name stands for a blank, which keeps the value a single argument.
    // The unrelated -z pair in front must be passed over.
    const std::string out = run({"-z", "/zone", "-zf1", "8x16x400x49@Courier_New"});
    const UI_FONT& f = display.Font(1);
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.height, 16);
    EXPECT_EQ(f.weight, 400);
    EXPECT_EQ(f.pitchAndFamily, 49);
    EXPECT_EQ(f.faceName, "Courier New");
    EXPECT_EQ(display.cellWidth, 9) << "average width + 1";
    EXPECT_EQ(display.cellHeight, 16 + 8 + 2 + 2) << "height + half of it + the two spacings";
    EXPECT_NE(out.find("Font #1\nh =14\nw =7\n"), std::string::npos) << out;
    // The new cell follows from the font: 8 + 1 = 9 wide and 16 + 8 + 2 + 2 = 28 high.
    EXPECT_NE(out.find("-> 8 x 16 x 400 x 49\nCells 8 x 20 -> 9 x 28 (8 x 16) "), std::string::npos) << out;
}

TEST_F(Fonts, PartialValuesLastOptionsAndOtherFonts) {
    run({"-zf0", "10x20", "-zf2"});
    EXPECT_EQ(display.Font(0).width, 10);
    EXPECT_EQ(display.Font(0).height, 20);
    EXPECT_EQ(display.Font(0).weight, 0) << "numbers not given stay 0";
    EXPECT_EQ(display.Font(0).faceName, "System") << "no face keeps the current one";
    EXPECT_EQ(display.Font(2).height, 14) << "an option as the last argument changes nothing";
    EXPECT_EQ(display.cellWidth, 8) << "only font 1 changes the cells";

    run({"-zf3", "1x1x1x1@X", "-ZF1", "1x1x1x1@X"});
    EXPECT_EQ(display.Font(1).height, 14) << "options are case-sensitive and 0 to 2 only";
}

TEST_F(Fonts, OverlongFaceNameIsRefused) {
    testkit::CaptureReports reports;
    // The temporary string lives until the end of the full expression, so its c_str() stays valid
    // for the whole of run().
    run({"-zf1", ("8x16x400x49@" + std::string(32, 'F')).c_str()});
    EXPECT_EQ(display.Font(1).height, 14);
    EXPECT_TRUE(reports.error_contains("longer than 31"));
    run({"-zf1", ("8x16x400x49@" + std::string(31, 'F')).c_str()});
    EXPECT_EQ(display.Font(1).faceName, std::string(31, 'F'));
}

TEST(FontsWithoutDisplay, MetricsAnswerOneAndNothingChanges) {
    // The start value -1 makes an unwanted write visible. The other two results may be null.
    int w = -1;
    EXPECT_EQ(GetFontMetrics(1, &w, nullptr, nullptr), 1);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(ReplaceFont(1, 8, 16, 400, 49, "X"), 0);
    UI_NULL_DISPLAY text(UI_NULL_DISPLAY::Mode::Text);
    set_current_display(&text);
    testing::internal::CaptureStdout();
    ReplaceFont(1, 8, 16, 400, 49, "X");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(text.cellWidth, 1) << "a character display keeps one character per cell";
    EXPECT_EQ(text.Font(1).faceName, "X") << "the font is still recorded";
    // The display is a local, so the setting would dangle after the test if it were not cleared.
    set_current_display(nullptr);
}

// The font calls answer the description back field for field, cut the face name to its field, and
// measure one character per cell on a character display.
TEST(FontCalls, DescriptionsRoundTripAndTextDisplaysMeasureCells) {
    // The thirteen numbers stand in the order of the description's fields, height before width,
    // and come back in that order below. The 40-character face name is cut to 31.
    const HFONT made = CreateFontA(16, 8, 1, 2, 700, 1, 1, 0, 3, 4, 5, 6, 49, std::string(40, 'F').c_str());
    LOGFONT back;
    EXPECT_EQ(GetObjectA(made, sizeof back - 1, &back), 0) << "too small for a description";
    ASSERT_EQ(GetObjectA(made, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(std::vector<int>({back.lfHeight, back.lfWidth, back.lfEscapement, back.lfOrientation, back.lfWeight,
                                back.lfItalic, back.lfUnderline, back.lfStrikeOut, back.lfCharSet,
                                back.lfOutPrecision, back.lfClipPrecision, back.lfQuality, back.lfPitchAndFamily}),
              std::vector<int>({16, 8, 1, 2, 700, 1, 1, 0, 3, 4, 5, 6, 49}));
    EXPECT_EQ(std::string(back.lfFaceName), std::string(31, 'F'));

    TEXTMETRIC m;
    // Without a display the call fails with 0, and m is not read.
    EXPECT_EQ(GetTextMetricsA(nullptr, made, &m), 0);
    UI_NULL_DISPLAY text(UI_NULL_DISPLAY::Mode::Text);
    ASSERT_EQ(GetTextMetricsA(&text, made, &m), 1);
    EXPECT_EQ(m.tmHeight, 1);
    EXPECT_EQ(m.tmAveCharWidth, 1);
    EXPECT_EQ(m.tmWeight, 700);
}

}  // namespace
