/*
 * Checks the HPGL reader and the path that ps_draw_hpgl makes from a plot file in a cell of 1 by
 * 1. Commands are read one at a time with their arguments; the IP and IW windows give the extent,
 * and the points of PA are placed in proportion to it. A reading error is printed on the standard
 * error stream and ends the drawing, but the points before it stay in the output. The reader's
 * state is shared, so it is reset before each drawing.
 */
#include "docgen/genhpgl.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/cfile.h"
#include "testkit/testkit.h"

namespace {

struct Hpgl : testing::Test {
    Hpgl() { reset_hpgl_state(); }
    ~Hpgl() override { reset_hpgl_state(); }
    // The path that the plot file draws, and what the reader printed on the standard error stream.
    std::string draw(const std::string& plot, std::string* errors = nullptr) {
        const std::string in_path = dir.write("in.plt", plot);
        tvk::UniqueFile in = tvk::open_file(in_path.c_str(), "r");
        tvk::UniqueFile out = tvk::open_file(dir.file("out.ps").c_str(), "w");
        testing::internal::CaptureStderr();
        ps_draw_hpgl(1.0f, 1.0f, in.get(), out.get());
        const std::string printed = testing::internal::GetCapturedStderr();
        if (errors) *errors = printed;
        // The output must be closed before it is read by name, or buffered text would be missing.
        tvk::close_file(out);
        return testkit::read_file(dir.file("out.ps"));
    }
    testkit::TempDir dir;
};

TEST_F(Hpgl, ReadingCommands) {
    // Blanks, line ends and the byte 0x80 between commands are passed over, and a number may carry
    // a plus sign.
    const std::string path = dir.write("c.plt", " IN;\r\n\x80IP0, 0 ,1000,+500.5;PU;PA -1.5,2;LT;\n");
    tvk::UniqueFile in = tvk::open_file(path.c_str(), "r");
    struct Expected {
        int code;
        std::vector<float> arguments;
    } expected[] = {{HPGL_IN, {}}, {HPGL_IP, {0, 0, 1000, 500.5f}}, {HPGL_PU, {}}, {HPGL_PA, {-1.5f, 2}}, {HPGL_LT, {}}};
    for (const Expected& e : expected) {
        // The count starts at -1 so that a command without arguments has to set it to 0.
        int code = 0, count = -1;
        float a[kHpglArguments] = {};
        ASSERT_EQ(hpgl_read_command(in.get(), code, count, a), 0);
        EXPECT_EQ(code, e.code);
        EXPECT_EQ(std::vector<float>(a, a + count), e.arguments);
    }
    int code = 0, count = 0;
    float a[kHpglArguments] = {};
    // The end of the file between two commands gives 1 and is no error; the cases in
    // ReaderErrorsEndTheDrawing stop inside a command.
    EXPECT_EQ(hpgl_read_command(in.get(), code, count, a), 1);
}

TEST_F(Hpgl, Drawings) {
    // Each axis is scaled by its own extent: with 0,0,1000,500 the point 1000,500 lands on 1,1. In
    // the last case the union runs from -10 to 10 and from 0 to 30, so 0,15 is its middle.
    struct Case {
        const char* plot;
        const char* path;
    } cases[] = {
        {"IN; IP 0,0,1000,500; PU; PA 0,0; PD; PA 1000,500; PU;",
         " 0.000000 0.000000 moveto 1.000000 1.000000 lineto\n"},
        // Only the first point of a PA is drawn; PU and PD only move the pen.
        {"IW 0,0,10,10;PA 5,5,10,10;PU 10,10;PD 1,1;PA 10,0;", " 0.500000 0.500000 moveto 1.000000 0.000000 lineto\n"},
        // Without an extent every point is at the cell's origin; a window of no width puts the
        // points in its middle; a PA without a whole point draws nothing.
        {"PA 300,400;PA;PA 7;", " 0.000000 0.000000 moveto\n"},
        {"IP 5,0,5,100;PA 5,50;", " 0.500000 0.500000 moveto\n"},
        // The extent of several windows is their union.
        {"IP 0,0,10,10;IW -10,20,0,30;PA 0,15;", " 0.500000 0.500000 moveto\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        reset_hpgl_state();
        EXPECT_EQ(draw(c.plot), c.path);
    }
}

TEST_F(Hpgl, ReaderErrorsEndTheDrawing) {
    // 79 digits are too long to be read as a number at all, whereas a 1 with 45 zeros is read but
    // exceeds the largest float, about 3.4e38.
    const std::string long_number(79, '1');
    struct Case {
        std::string plot;
        const char* path;
        const char* error;
    } cases[] = {
        {"IP 0,0,10,10;PA 1,1;PUPA 2,2;PA 3,3;", " 0.100000 0.100000 moveto\n", "illegal character value: P (80)"},
        {"IP 0,0,10,10;PA 1,1;pu;PA 3,3;", " 0.100000 0.100000 moveto\n", "Unknown command: pu"},
        {"PA 1,2,3,4,5,6;", "\n", "too many arguments (6)"},
        {"PA " + long_number + ";", "\n", "argument value too long"},
        {"PA 1" + std::string(45, '0') + ",0;", "\n", "argument value out of range"},
        {"IP 0,0,10,10;PA 1,1;P", " 0.100000 0.100000 moveto\n", "Unexpected end-of-file, aborting..."},
        {"PA 1,1", "\n", "Unexpected end-of-file, aborting..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot.substr(0, 40));
        reset_hpgl_state();
        std::string errors;
        // The faulty command itself draws nothing, even when its first point was complete, as in
        // "PA 1,1" without the semicolon.
        EXPECT_EQ(draw(c.plot, &errors), c.path);
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    }
}

TEST_F(Hpgl, PathTokensKeepTheirLineWidth) {
    tvk::UniqueFile out = tvk::open_file(dir.file("t.ps").c_str(), "w");
    const std::string token(60, 'x');
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ps_path_token(out.get(), token), 0);
    tvk::close_file(out);
    // Each token brings a blank before it, so two take 122 characters; the third would make 183
    // and gets a line break in place of its blank.
    EXPECT_EQ(testkit::read_file(dir.file("t.ps")), " " + token + " " + token + "\n" + token);
    // A null file is accepted and reported as success.
    EXPECT_EQ(ps_path_token(nullptr, token), 0);
}

}  // namespace
