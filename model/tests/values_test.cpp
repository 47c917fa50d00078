/*
 * Checks the value types that are read from text and written back: ranges, points, lists, boxes,
 * vectors, transforms and views, and also cutter shapes and the frame set. Read returns 0 on
 * success and another code on failure, and through its second argument it can tell where reading
 * stopped. The types differ in what a failed read leaves behind: a range keeps its old values, a
 * list keeps the entries before the bad line, and a box keeps the numbers already read. The tests
 * pin these differences down, since callers can rely on them.
 */
#include "model/values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/geometry.h"

namespace {

// Code 1 means that three numbers could not be read, 2 that the top lies below the bottom, and 3
// that the step is negative or not a number. Equal limits and a step of 0 are accepted, as "10 10
// 0" shows.
TEST(ZRange, ReadCodes) {
    struct {
        const char* text;
        int code;
    } cases[] = {
        {"10 0 2", 0},          {"  10.5\t0 2 trailing words", 0}, {"0 10 2", 2}, {"10 0 -1", 3},
        {"10 0 nan", 3},        {"10 0", 1},                       {"", 1},       {"a 0 2", 1},
        {"10 10 0", 0},         {"+1.5e1 -2 .5", 0},
    };
    for (const auto& c : cases) {
        Z_RANGE range;
        range.top.SetFloat(7);
        const char* rest = "untouched";
        EXPECT_EQ(range.Read(c.text, &rest), c.code) << c.text;
        // Both sides are char pointers, so this compares addresses and not texts: null after
        // success, even with words left over, and the start of the input after a failure.
        EXPECT_EQ(rest, c.code == 0 ? nullptr : c.text) << c.text;
        if (c.code != 0) {
            EXPECT_EQ(range.top.Value(), 7.0) << "stored only on success: " << c.text;
        }
    }
    Z_RANGE range;
    ASSERT_EQ(range.Read("+1.5e1 -2 .5"), 0);
    EXPECT_EQ(range.top.Value(), 15.0);
    EXPECT_EQ(range.bottom.Value(), -2.0);
    EXPECT_EQ(range.step.Value(), 0.5);
    // Each number takes 12 places with four decimals, and a single space separates the fields.
    EXPECT_EQ(range.Write(), "     15.0000      -2.0000       0.5000");
}

// A point is stricter than a range: blanks, tabs and a carriage return may follow the third
// number, but a further word or number makes the read fail.
TEST(CoordValue, ReadCodes) {
    struct {
        const char* text;
        int code;
    } cases[] = {
        {"1 2 3", 0}, {" 1 2 3  \t", 0}, {"1 2 3\r", 0}, {"1 2 3 word", 1}, {"1 2 3 4", 1}, {"1 2", 1}, {"", 1},
    };
    for (const auto& c : cases) {
        COORD_VALUE point;
        const char* rest = "untouched";
        EXPECT_EQ(point.Read(c.text, &rest), c.code) << c.text;
        EXPECT_EQ(rest, c.code == 0 ? nullptr : c.text) << c.text;
    }
}

TEST(ValueLists, Reads) {
    LINE_VALUE_LIST points;
    EXPECT_EQ(points.Read("1 2 3\n4 5 6\n"), 0);
    ASSERT_EQ(points.Count(), 2);
    EXPECT_EQ(points[1].y.Value(), 5.0);

    const char* text = "1 2 3\n4 5\n7 8 9\n";
    const char* rest = nullptr;
    // The list held two points and now holds one, so Read starts by emptying it. "1 2 3" and its
    // line break are 6 characters, so rest points at the start of the bad line; the third line is
    // never reached.
    EXPECT_EQ(points.Read(text, &rest), 1);
    EXPECT_EQ(points.Count(), 1) << "the point before the bad line stays";
    EXPECT_EQ(rest, text + 6);
    EXPECT_EQ(points.Read("1 2 3 4\n"), 1) << "a point reads only its own line";

    for (const char* blank : {"", "  \n\t\n "}) {
        EXPECT_EQ(points.Read(blank), 0);
        EXPECT_EQ(points.Count(), 0);
        EXPECT_EQ(points.Write(), "");
    }

    TEXT_VALUE_LIST levels;
    // Levels allow blank lines between entries and words after the third number, which the point
    // list refuses.
    EXPECT_EQ(levels.Read("\n 10 0 2\n\n 5 1 0.5 rest of line\n"), 0);
    ASSERT_EQ(levels.Count(), 2);
    EXPECT_EQ(levels[1].step.Value(), 0.5);
    EXPECT_EQ(levels.Write(), "     10.0000       0.0000       2.0000\n      5.0000       1.0000       0.5000\n");
    // The list passes on the code of the entry that failed: 2, because 0 lies below 10.
    EXPECT_EQ(levels.Read("10 0 2\n0 10 2\n"), 2);
    EXPECT_EQ(levels.Count(), 1);

    TEXT_VALUE_LIST copy;
    ASSERT_EQ(levels.Read("10 0 2\n5 1 1\n"), 0);
    EXPECT_EQ(copy.AssignByText(levels), 0);
    EXPECT_EQ(copy.Write(), levels.Write());
}

TEST(ValueLists, CopyAndManyPoints) {
    std::string text;
    for (int i = 0; i < 600; ++i) text += std::to_string(i) + " 0 0\n";
    LINE_VALUE_LIST points, copy;
    ASSERT_EQ(points.Read(text.c_str()), 0);
    ASSERT_EQ(points.Count(), 600);
    copy.CopyFrom(points);
    ASSERT_EQ(copy.Count(), 600);
    EXPECT_EQ(copy[599].x.Value(), 599.0);
    // The identity must leave the text unchanged. The temporary TRANSFORM lives until the end of
    // the statement, so its matrix stays valid during the call.
    copy[0].Transform(TRANSFORM().Matrix());
    EXPECT_EQ(copy.Write(), points.Write());
}

TEST(BoxAndPoint, ReadsKeepWhatWasRead) {
    BOX2 box;
    const char* text = "1 2\n\n3 4\nnext";
    const char* rest = nullptr;
    EXPECT_EQ(box.Read(text, &rest), 0);
    // "1 2", two line breaks and "3 4" make 8 characters, so rest points at the line break after
    // the last number, not at "next".
    EXPECT_EQ(rest, text + 8);
    EXPECT_EQ(box.ymax, 4.0f);
    // Numbers are stored as they are read: after this failure 5, 6 and 7 are new and the 4 is left
    // from the read before, as the written text shows.
    EXPECT_EQ(box.Read("5 6\n7\n"), 1);
    EXPECT_EQ(box.xmin, 5.0f) << "the first pair stays";
    EXPECT_EQ(box.Write(), "5.000000 6.000000\n7.000000 4.000000\n");

    POINT2 point;
    EXPECT_EQ(point.Read("1 2\n3 4\n5 6\n"), 0);
    EXPECT_EQ(point.z2, 6.0f);
    // A point needs three pairs; two are too few even though each is complete.
    EXPECT_EQ(point.Read("1 2\n3 4\n"), 1);
}

TEST(Vector, ReadAndCompare) {
    VECTOR_VALUE value;
    const char* text = "0.5 -1 2\nmore";
    const char* rest = nullptr;
    EXPECT_EQ(value.Read(text, &rest), 0);
    EXPECT_EQ(rest, text + 8);
    EXPECT_EQ(value.Write(), "0.500000 -1.000000 2.000000");
    EXPECT_EQ(value.Read("1 2"), 1);

    VECTOR3 a, b;
    b.z = 1.000005f;
    // Comparison has a tolerance: a difference of 0.000005 still counts as equal, one of 0.0001
    // does not.
    EXPECT_EQ(a.Equals(b), 1);
    b.z = 1.0001f;
    EXPECT_EQ(a.Equals(b), 0);

    TRANSFORM tilted;
    tvk::mat4_from_angles(tilted.Matrix(), 0.5, 0, 0);
    value.SetFromRecord(tilted);
    // A turn of 0.5 radians tilts the axis, whose z part becomes cos(0.5), about 0.878. That is
    // far enough from upright to change the axis kind from 5 to 7.
    EXPECT_NEAR(value.vector.z, std::cos(0.5), 1e-6);
    EXPECT_EQ(tilted.ToolAxisKind(), 7);
    EXPECT_EQ(TRANSFORM().ToolAxisKind(), 5);
}

TEST(View, IdentityWritesFlagZeroAndIgnoresItsMatrixLines) {
    VIEW_TRANSFORM view;
    view.SetAll(2);
    std::string text = view.Write();
    EXPECT_EQ(text.substr(0, 2), "0\n");
    // The twelve lines are the flag, four for the matrix, four for its inverse and three pairs.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);

    // Flag 0: the matrix lines are passed over unread, even when they hold something else.
    VIEW_TRANSFORM read;
    // Eight lines follow the flag, three with nines and five with x, and they must be counted off
    // correctly for the pairs to be found; z1 is the first number of the third pair.
    EXPECT_EQ(read.Read("0\n9 9 9 9\n9 9 9 9\n9 9 9 9\nx\nx\nx\nx\nx\n1 2\n3 4\n5 6\n"), 0);
    EXPECT_TRUE(read.IsIdentity());
    EXPECT_EQ(read.z1, 5.0f);

    EXPECT_EQ(read.Read("1\n1 0 0 0\n0 1\n"), 1) << "a matrix line of two numbers";
    EXPECT_EQ(read.Read(""), 1);
    EXPECT_TRUE(read.IsIdentity());
}

TEST(View, RoundTripKeepsMatrixAndPairsAndRecomputesTheInverse) {
    VIEW_TRANSFORM view;
    tvk::mat4_from_angles(view.Matrix(), 0.3, -0.2, 1.1);
    view.Matrix()[12] = 10.5f;
    view.Matrix()[14] = -3.25f;
    view.xmin = -1, view.xmax = 1, view.ymin = -2, view.ymax = 2, view.z1 = 0.5f, view.z2 = 7;
    std::string text = view.Write();
    EXPECT_EQ(text.substr(0, 2), "1\n");

    // A wrong inverse in the text does not matter: it is never read.
    std::string damaged = text;
    std::size_t inverse = 0;
    // Five steps pass the flag and the four matrix lines, so the offset ends at the start of the
    // first inverse line.
    for (int line = 0; line < 5; ++line) inverse = damaged.find('\n', inverse) + 1;
    damaged.replace(inverse, damaged.find('\n', inverse) - inverse, "99 99 99 99");

    VIEW_TRANSFORM read;
    ASSERT_EQ(read.Read(damaged.c_str()), 0);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(read.Matrix()[i], view.Matrix()[i], 1e-6) << i;
    EXPECT_EQ(read.z2, 7.0f);
    // Returns count lines beginning with line from, counted from 0, with their line breaks.
    auto lines = [](const std::string& t, int from, int count) {
        std::size_t a = 0;
        for (int i = 0; i < from; ++i) a = t.find('\n', a) + 1;
        std::size_t b = a;
        for (int i = 0; i < count; ++i) b = t.find('\n', b) + 1;
        return t.substr(a, b - a);
    };
    EXPECT_EQ(lines(read.Write(), 0, 5), lines(text, 0, 5));
    EXPECT_EQ(lines(read.Write(), 9, 3), lines(text, 9, 3));

    float direct[16], inverse_m[16], product[16], identity[16];
    read.GetMatrices(direct, inverse_m);
    tvk::mat4_product(direct, inverse_m, product);
    tvk::mat4_identity(identity);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], identity[i], 1e-5);

    // Column lines: the first line holds the x coefficients and the x translation.
    TRANSFORM columns;
    columns.Matrix()[12] = 4;
    EXPECT_EQ(columns.Write().substr(0, 36), "1.000000 0.000000 0.000000 4.000000\n");
}

TEST(View, TextFormsIgnoreTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied at once, because a later setlocale call may overwrite the string it
    // points to.
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    Z_RANGE range;
    // EXPECT and not ASSERT, so that a failure still reaches the line that restores the locale,
    // which is a setting of the whole process.
    EXPECT_EQ(range.Read("2.5 1.25 0.5"), 0);
    EXPECT_EQ(range.Write(), "      2.5000       1.2500       0.5000");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Transform, PowersAndProducts) {
    TRANSFORM m;
    tvk::mat4_from_angles(m.Matrix(), 0.2, 0.4, -0.3);
    m.Matrix()[13] = 5;
    // Invert changes the matrix in place, so it works on a copy and m stays as it was for the
    // powers.
    TRANSFORM inverse = m;
    inverse.Invert();
    TRANSFORM expected = inverse.Product(inverse);
    TRANSFORM power = m.Power(-2);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(power.Matrix()[i], expected.Matrix()[i], 1e-5) << i;
    EXPECT_TRUE(m.Power(0).IsIdentity());
    TRANSFORM cube = m.Power(3), square = m.Power(2);
    TRANSFORM again = square.Product(m);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(cube.Matrix()[i], again.Matrix()[i], 1e-5) << i;
}

TEST(CutterRadii, Shapes) {
    struct {
        float body, corner;
        int shape;
    } cases[] = {{5, 0, 1}, {5, 5, 2}, {5, 1, 3}, {0, 0, 1}};
    // Corner 0 gives shape 1, a corner equal to the body 2, and one in between 3. With 0 and 0
    // both of the first two would fit, and the zero corner wins.
    for (const auto& c : cases) {
        CUTTER_RADII radii;
        radii.body.SetFloat(c.body);
        radii.corner.SetFloat(c.corner);
        EXPECT_EQ(radii.Shape(), c.shape) << c.body << " " << c.corner;
    }
}

TEST(FrameSet, ResetAndLimits) {
    TP_FRAME_SET frame;
    frame.view_mode = 1;
    frame.z_stop = 3;
    EXPECT_EQ(frame.SetViewName(std::string(40, 'v')), 0);
    // 40 characters is the longest view name; one more is refused with -42.
    EXPECT_EQ(frame.SetViewName(std::string(41, 'v')), -42);
    EXPECT_EQ(frame.ViewName(), std::string(40, 'v')) << "a refused name leaves the old one";
    EXPECT_EQ(frame.boundary.Set(std::string(612, 'b')), -42);
    EXPECT_EQ(frame.boundary.Set("limit.cur"), 0);
    frame.Matrix()[12] = 1;
    frame.ResetFrame();
    EXPECT_EQ(frame.view_mode, 1) << "the view mode is not reset";
    EXPECT_EQ(frame.z_stop, 0);
    EXPECT_TRUE(frame.IsIdentity());
    EXPECT_EQ(frame.ViewName(), "");
    EXPECT_EQ(frame.boundary.Text(), "");
}

}  // namespace
