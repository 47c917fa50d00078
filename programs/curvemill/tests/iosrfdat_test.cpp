// Surface data text files: lines with comments, and readers that skip "#" lines and show where they
// failed.

#include "programs/curvemill/iosrfdat.h"

#include <gtest/gtest.h>

#include "programs/curvemill/tests/fixture.h"

namespace curvemill {
namespace {

TEST(SurfaceDataWrite, ValuesWithAndWithoutComments) {
    // The pending comment is held outside the unit, since sdcomm takes no unit number, so it is
    // cleared before the first write.
    reset_surface_data_comment();
    testkit::TempDir dir;
    const std::string path = dir.file("out.dat");
    ASSERT_EQ(tvk::unit_open_text(9, path), 0);
    int ok = 0;
    sdcomm("radius");
    const float r[] = {1.5f};
    sdwrel(9, r, ok);
    EXPECT_EQ(ok, 1);
    // No new sdcomm comes before this write, and its line ends without "(radius)": a comment
    // serves one write and is then used up.
    sdwrel(9, r, ok);
    // Too long for its field: the opening bracket and 29 of the 40 letters are written, 30
    // characters in all, and the closing bracket is lost.
    sdcomm(std::string(40, 'c'));
    const double d[] = {-0.25, 1e-10};
    sdwdbl(9, d, ok);
    // The trailing blanks do not reach the file, which shows "(count)".
    sdcomm("count   ");
    const int i[] = {3, -12};
    sdwint(9, i, ok);
    sdcomm("arc");
    // The two header writers differ in column widths, and the second has no comment left to write,
    // so its line ends after the star.
    sdwhdr(9, 1, 1, 14, 2.5f, ok);
    sdwhd2(9, 12, 1, 9, 0.0f, ok);
    const int ten[10] = {};
    sdwint(9, ten, ok);  // the count is one digit of the layout
    EXPECT_EQ(ok, 0);
    tvk::unit_close(9);
    EXPECT_EQ(testkit::read_file(path),
              "  0.15000000000000E+01 (radius)\n"
              "  0.15000000000000E+01 \n"
              " -0.250000000000000000E+00  0.100000000000000004E-09 (" + std::string(29, 'c') + "\n"
              "     3   -12 (count)\n"
              "    1     1  14    2.50 * (arc)\n"
              "  12   1   9      0.00 * \n");
}

TEST(SurfaceDataRead, CommentLinesAreSkipped) {
    testkit::ConsoleCapture console;
    TextUnit file("# first\n#second\n    4     1   9    0.00 * (nurbs)\n# a note\n1 2 3 (ids)\n1.5E+00 2\n");
    int n, m, type, end;
    float value;
    sdrsep(file.unit(), n, m, type, value, end);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(type, 9);
    int ids[3];
    sdrni(file.unit(), ids);
    EXPECT_EQ(ids[2], 3);
    float reals[2];
    sdrnr(file.unit(), reals);
    EXPECT_EQ(reals[0], 1.5f);
    // At the end of the file the header reader reports through its end flag instead of stopping,
    // which lets a caller loop over records.
    sdrsep(file.unit(), n, m, type, value, end);
    EXPECT_EQ(end, 1);
    const std::string shown = "file \"" + file.path() + "\" line=[1.5E+00 2]\n " + file.path() + ", line 6: cannot be read\n";
    EXPECT_EQ(stop_text(console, [&] { sdrni(file.unit(), ids); }),
              shown + " Fatal error in sdrni : \n erreur de lecture de 3 entiers\n Program terminated.\n");
}

TEST(SurfaceDataRead, BadHeaderStopsWithTheFileAndLine) {
    testkit::ConsoleCapture console;
    TextUnit file("4 1 nine 0\n");
    int n, m, type, end;
    float value;
    // A word where the integer type belongs is a stop, unlike the end of the file, which only sets
    // the flag.
    EXPECT_EQ(stop_text(console, [&] { sdrsep(file.unit(), n, m, type, value, end); }),
              "file \"" + file.path() + "\" line=[4 1 nine 0]\n " + file.path() +
                  ", line 1: cannot be read\n Fatal error in sdrsep : \n Erreur de lecture\n Program terminated.\n");
}

}  // namespace
}  // namespace curvemill
