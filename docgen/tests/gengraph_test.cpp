/*
 * Checks the drawing layer from the bottom up: matrices and their inverses, a window fitted into a
 * viewport, lines clipped to its box, and HPGL commands that draw through the current viewport.
 * The device, the viewports and the pen are state shared outside the fixture, so it is reset
 * before and after each test. gdev_open has to come first, since it provides the root viewport
 * under which the others are created. Drawings are checked by reading the written path back from
 * the file and undoing the viewport's matrix.
 */
#include "docgen/gengraph.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "docgen/genhpgl.h"
#include "foundation/cfile.h"
#include "testkit/testkit.h"

namespace {

// The tolerance allows for float rounding in the inversion and the product.
void expect_identity(const MAT3& m) {
    const MAT3 identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], identity[i], 1e-5) << i;
}

struct Graphics : testing::Test {
    Graphics() {
        reset_graphics_device();
        reset_hpgl_state();
        file = tvk::open_file(dir.file("g.ps").c_str(), "w");
    }
    ~Graphics() override {
        reset_graphics_device();
        reset_hpgl_state();
    }
    // The points of the path written so far, back in the current viewport's coordinates, each
    // with its operator.
    std::vector<std::pair<std::string, GPOINT>> path() {
        // The file is still open for writing, so its buffer must be flushed before it is read by
        // name.
        std::fflush(file.get());
        std::istringstream in(testkit::read_file(dir.file("g.ps")));
        MAT3 inverse;
        // The inverse is that of the viewport current now, so path() must be called while the
        // viewport that drew the points is still current. The file holds y with the opposite sign,
        // which is turned back before the matrix is applied.
        EXPECT_EQ(mat3_invert(inverse, viewport_current()->combined), 0);
        std::vector<std::pair<std::string, GPOINT>> points;
        float x, y;
        std::string op;
        while (in >> x >> y >> op) points.push_back({op, mat3_apply(inverse, GPOINT{x, -y})});
        return points;
    }
    // Members are destroyed in reverse order, so the file is closed before its directory goes;
    // keep dir declared first.
    testkit::TempDir dir;
    tvk::UniqueFile file;
};

TEST_F(Graphics, DeviceMatricesHaveTheirInverse) {
    for (const auto& [w, h] : {std::pair{199.0f, 99.0f}, std::pair{99.0f, 199.0f}}) {
        GDEV* d = gdev_open(file.get(), w, h);
        ASSERT_NE(d, nullptr);
        MAT3 product;
        mat3_multiply(product, d->matrix, d->inverse);
        expect_identity(product);
        EXPECT_EQ(viewport_current(), &d->root);
    }
    // The second row is twice the first, so the determinant is 0; the call must fail and leave the
    // result as it was.
    MAT3 singular = {1, 2, 0, 2, 4, 0, 0, 0, 1}, out = {};
    EXPECT_EQ(mat3_invert(out, singular), -1);
    EXPECT_EQ(out, MAT3{});
    MAT3 t;
    mat3_transpose(t, MAT3{1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(t, (MAT3{1, 4, 7, 2, 5, 8, 3, 6, 9}));
}

TEST_F(Graphics, AWindowIsCentredInItsBox) {
    gdev_open(file.get(), 100, 100);
    VIEWPORT* v = viewport_create(GBOX{0, 0, 1, 1}, nullptr);
    // One scale serves both axes: the smaller of 1/200 and 1/100, 0.005. The width then fills the
    // box, while the height takes 100 * 0.005 = 0.5, and half of the remaining 0.5 is the offset
    // of 0.25.
    ASSERT_EQ(viewport_set_window(GBOX{0, 0, 200, 100}, v), 0);
    EXPECT_FLOAT_EQ(v->local[0], 0.005f);
    EXPECT_FLOAT_EQ(v->local[4], 0.005f);
    EXPECT_FLOAT_EQ(v->local[6], 0.0f);
    EXPECT_FLOAT_EQ(v->local[7], 0.25f);
    EXPECT_FLOAT_EQ(v->box.x2, 200.0f);
    // A window without height maps onto nothing and changes nothing.
    EXPECT_EQ(viewport_set_window(GBOX{0, 5, 10, 5}, v), -1);
    EXPECT_FLOAT_EQ(v->box.x2, 200.0f);
}

TEST_F(Graphics, LinesAreClippedToTheBox) {
    gdev_open(file.get(), 100, 100);
    viewport_create(GBOX{0, 0, 10, 10}, nullptr);
    viewport_move({5, 5});
    // The line leaves the box on the right and is cut at x = 10.
    EXPECT_EQ(viewport_line({15, 5}), 0);
    viewport_move({-5, 2});
    // With slope 1 the line enters at (0, 7) and leaves at (3, 10). Its start lies outside, so a
    // second moveto to the point of entry comes before the lineto.
    EXPECT_EQ(viewport_line({5, 12}), 0);
    // Wholly left of the box: nothing is drawn.
    viewport_move({-5, 2});
    EXPECT_EQ(viewport_line({-3, 8}), -1);
    const auto points = path();
    ASSERT_EQ(points.size(), 6u);
    const struct {
        const char* op;
        float x, y;
    } expected[] = {{"moveto", 5, 5}, {"lineto", 10, 5}, {"moveto", -5, 2},
                    {"moveto", 0, 7},  {"lineto", 3, 10}, {"moveto", -5, 2}};
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i].first, expected[i].op);
        EXPECT_NEAR(points[i].second.x, expected[i].x, 1e-3);
        EXPECT_NEAR(points[i].second.y, expected[i].y, 1e-3);
    }
    // The current point moves on to the end of a line even when none of it was drawn.
    EXPECT_FLOAT_EQ(viewport_current()->current.y, 8.0f);
}

TEST_F(Graphics, ViewportsAndTheHpglInterpreter) {
    GDEV* d = gdev_open(file.get(), 100, 100);
    EXPECT_EQ(viewport_delete(nullptr), -1);  // the root stays
    EXPECT_EQ(viewport_current(), &d->root);
    VIEWPORT* outer = viewport_create(GBOX{0, 0, 1, 1}, nullptr);
    // No parent is passed, yet this one lands under outer, the viewport current at that moment.
    viewport_create(GBOX{0, 0, 0.5f, 0.5f}, nullptr);
    EXPECT_EQ(viewport_delete(outer), 0);  // with the one under it
    EXPECT_EQ(viewport_current(), &d->root);
    EXPECT_TRUE(d->viewports.empty());

    // The cases are mostly about argument counts: LT takes one but not four, IP two but not three,
    // and IW refuses two. Code 99 is no known command and is the one that must print the message.
    struct Case {
        int code;
        std::vector<float> arguments;
        int result;
    } cases[] = {
        {HPGL_LT, {12}, 0}, {HPGL_LT, {-3}, 0}, {HPGL_LT, {1, 2, 3, 4}, -1}, {HPGL_IP, {1, 2, 3}, -1},
        {HPGL_IP, {1, 2}, 0}, {HPGL_IW, {1, 2}, -1}, {HPGL_NR, {1, 2}, -1}, {HPGL_FT, {1, 2, 3, 4}, -1},
        {HPGL_SP, {1}, 0}, {99, {}, -1},
    };
    std::vector<unsigned> patterns;
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        EXPECT_EQ(hpgl_trace_command(c.code, static_cast<int>(c.arguments.size()), c.arguments.data()), c.result)
            << c.code;
        // The pattern is read right after each accepted LT, before a later command can change it.
        if (c.code == HPGL_LT && c.result == 0) patterns.push_back(viewport_current()->pattern);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unknown command, aborting..."), std::string::npos);
    EXPECT_EQ(patterns, (std::vector<unsigned>{0xFFFFFFFFu, 0x00FFFFFFu}));

    // IW replaces the current viewport; the pen moves and draws through it.
    const float window[] = {0, 0, 10, 10};
    EXPECT_EQ(hpgl_trace_command(HPGL_IW, 4, window), 0);
    VIEWPORT* v = viewport_current();
    EXPECT_EQ(v->parent, &d->root);
    EXPECT_FLOAT_EQ(v->box.x2, 10.0f);
    const float points[] = {1, 1, 2, 2};
    EXPECT_EQ(hpgl_trace_command(HPGL_PD, 4, points), 0);
    EXPECT_TRUE(hpgl_pen_down());
    EXPECT_EQ(hpgl_trace_command(HPGL_PU, 0, nullptr), 0);
    EXPECT_FALSE(hpgl_pen_down());
    // PU without points adds nothing to the path, so the line drawn by PD is still the last entry.
    EXPECT_EQ(path().back().first, "lineto");
}

}  // namespace
