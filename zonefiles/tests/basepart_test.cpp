/*
 * Tests the base-part module on real files in a temporary zone. Some tests let the module write
 * and compare the result byte for byte with files put together by hand; others have
 * testkit::PartBase write a base and check what the module reads, selects and measures in it. The
 * module keeps state such as its open mode from call to call, so the fixture resets it before and
 * after a test, and files are closed before their bytes are compared. Entities go by their record
 * number in basepart.bas, starting at 10, and value n of a record sits at index n - 1.
 */
#include "zonefiles/basepart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/reperes.h"
#include "testkit/partbase.h"
#include "testkit/testkit.h"

namespace {

using testkit::PartPoint;

// A fresh work zone for the base-part module.
class BasePart : public testing::Test {
protected:
    // zone_ is already built when this body runs. The variable is set before the reset, so nothing
    // the module looks up afterwards can come from an earlier test's zone.
    BasePart() {
        setenv("TVKZONE", zone_.str().c_str(), 1);
        tvk::base_reset();
    }
    // The body runs before zone_ is destroyed, so the module is reset while its directory still
    // exists.
    ~BasePart() override {
        tvk::base_reset();
        unsetenv("TVKZONE");
    }
    std::string file(const char* name) const { return zone_.file(name); }
    std::string bytes(const char* name) const { return testkit::read_file(file(name)); }
    // Reads record n and notes a failure, without stopping the test, when the status is not 0. The
    // fill of -1 and the status of -99 have to be replaced by the reader, so a call that does
    // nothing cannot pass for a good read.
    std::vector<float> record(int n) {
        std::vector<float> v(12, -1.0f);
        int status = -99;
        tvk::base_part_read_record(n, v.data(), status);
        EXPECT_EQ(status, 0) << n;
        return v;
    }

    testkit::TempDir zone_;
};

std::vector<std::string> zero_records(int n, int values) {
    return std::vector<std::string>(n, testkit::real_record(std::vector<float>(values, 0.0f)));
}

// Builds the expected basepart.bas: the header is record 1, eight zero records are 2 to 9, and the
// entities follow from record 10. Lists shorter than twelve values are padded with zeros, so a
// test states just the leading values that matter to it.
std::string basepart_golden(std::vector<float> header, const std::vector<std::vector<float>>& entities) {
    header.resize(12, 0.0f);
    std::vector<std::string> records{testkit::real_record(header)};
    for (const auto& r : zero_records(8, 12)) records.push_back(r);
    for (auto e : entities) {
        e.resize(12, 0.0f);
        records.push_back(testkit::real_record(e));
    }
    return testkit::direct_file_bytes("012R ", records);
}

// The header starts with the last record number, then the number of entities of type 1 and of type
// 2. One entity gives {10, 1, 0}; adding one of type 2 gives {11, 1, 1}. The number handed back is
// the entity's record number.
TEST_F(BasePart, FirstEntityCreatesTheBase) {
    int number = 0, status = -1;
    tvk::base_part_add_entity(1, number, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(number, 10);
    // Closed first, so the comparison does not depend on writes that may still be buffered.
    tvk::base_files_close_all();
    EXPECT_EQ(bytes("basepart.bas"), basepart_golden({10, 1, 0}, {{1}}));

    tvk::base_part_add_entity(2, number, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(number, 11);
    tvk::base_files_close_all();
    const std::string two = basepart_golden({11, 1, 1}, {{1}, {2}});
    EXPECT_EQ(bytes("basepart.bas"), two);

    // A type other than 1 or 2 is refused with a message and status 1, and it must not cost a
    // record or move a count: the file stays equal to the two-entity one.
    testing::internal::CaptureStdout();
    tvk::base_part_add_entity(3, number, status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown entity type\n");
    EXPECT_EQ(status, 1);
    tvk::base_files_close_all();
    EXPECT_EQ(bytes("basepart.bas"), two);
}

// No open mode is set here, so this is the mode the module has after a reset. Reading must not
// create the base as a side effect, which the last check confirms.
TEST_F(BasePart, MissingBaseInReadModeFailsWithStatusOne) {
    int status = -1;
    tvk::base_part_open(status);
    EXPECT_EQ(status, 1);
    std::vector<float> v(12);
    tvk::base_part_read_record(1, v.data(), status);
    EXPECT_EQ(status, 1);
    tvk::base_file_open_visu(status);
    EXPECT_EQ(status, 1);
    float box[6];
    tvk::base_part_box(1, box);
    // With nothing to measure, the box keeps its start values, minimum above maximum, which is how
    // a caller can tell an empty box.
    EXPECT_EQ(box[0], 999999.0f);
    EXPECT_EQ(box[1], -999999.0f);
    EXPECT_FALSE(std::filesystem::exists(file("basepart.bas")));
}

TEST_F(BasePart, RecordsBeyondTheLastAreRefused) {
    int number, status;
    // The one entity is record 10, so 11 is the first number past the end. A refused read must
    // also leave the caller's buffer as it was, here filled with 5.
    tvk::base_part_add_entity(1, number, status);
    std::vector<float> v(12, 5.0f);
    tvk::base_part_write_record(11, v.data(), status);
    EXPECT_EQ(status, 1);
    tvk::base_part_read_record(11, v.data(), status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(v[0], 5.0f);
}

// The writer's layout of data runs equals the one the builder lays out by hand.
TEST_F(BasePart, DataRunsOfTwoEntities) {
    // Mode 3 lets the module create and update files. The data files are opened before the
    // entities are added, and each open must succeed, since the runs below write to them.
    tvk::base_set_open_mode(3);
    int status = -1;
    for (int kind = 8; kind <= 12; ++kind) {
        tvk::base_file_open(kind, status);
        ASSERT_EQ(status, 0) << kind;
    }
    int a, b;
    tvk::base_part_add_entity(1, a, status);
    tvk::base_part_add_entity(2, b, status);
    const float p1[3] = {1, 2, 3}, p2[3] = {4, 5, 6}, p3[3] = {7, 8, 9};
    // A start ties the next run to an entity, and the appends that follow add points to it. The
    // runs of a and b come one after the other in a file, so the order of these calls is the order
    // of the records.
    tvk::base_visu_start(a, status);
    tvk::base_visu_append(p1, status);
    tvk::base_visu_append(p2, status);
    tvk::base_face_start(a, status);
    tvk::base_face_append(p3, status);
    tvk::base_visu_start(b, status);
    tvk::base_visu_append(p3, status);
    tvk::base_usis_start(b, status);
    tvk::base_usis_append(p1, status);
    // Puts the last record numbers of the data files into the basepart.bas header; appending alone
    // does not do that.
    for (int kind = 8; kind <= 11; ++kind) tvk::base_data_save_last(kind, status);
    EXPECT_EQ(status, 0);
    tvk::base_files_close_all();

    testkit::PartBase base;
    auto& ea = base.add(1);
    // The writer leaves state and value 7 of a new entity at 0, while the builder presets both to
    // 1, so they are cleared to match.
    ea.state = 0;
    ea.v7 = 0;
    ea.visu = {{1, 2, 3}, {4, 5, 6}};
    // The face run as raw records: the builder's face layout is not what this writer was given.
    auto& eb = base.add(2);
    eb.state = 0;
    eb.v7 = 0;
    eb.visu = {{7, 8, 9}};
    eb.usis = {{1, 2, 3}};
    // The runs were closed without a marker at their end, so the builder must leave its own out
    // for this first comparison.
    base.closing_markers = false;
    testkit::PartBaseFiles expected = base.bytes();
    EXPECT_EQ(bytes("basevisu.bas"), expected.visu);
    EXPECT_EQ(bytes("baseusis.bas"), expected.usis);
    EXPECT_EQ(bytes("baseusib.bas"), expected.usib);
    EXPECT_EQ(bytes("basedim.bas"), expected.dim);
    // Two marker records open the face file, so the first record of data is number 3. That is the
    // start stored in value 11 of entity a, and, with one point written, also the last face record
    // in value 11 of the header.
    const float m = 99998.0f;
    EXPECT_EQ(bytes("baseface.bas"),
              testkit::direct_file_bytes("003R ", {testkit::real_record({m, m, m}),
                                                   testkit::real_record({m, m, m}),
                                                   testkit::real_record({7, 8, 9})}));
    // basepart.bas differs from the builder's only by the face run of entity a.
    std::vector<float> ra = record(10);
    EXPECT_EQ(ra[10], 3.0f);
    std::vector<float> header = record(1);
    EXPECT_EQ(header[10], 3.0f);
    tvk::base_files_close_all();

    // Reopened for update, each file whose last record is no marker gets one.
    tvk::base_set_open_mode(3);
    for (int kind = 8; kind <= 11; ++kind) tvk::base_file_open(kind, status);
    tvk::base_files_close_all();
    base.closing_markers = true;
    expected = base.bytes();
    EXPECT_EQ(bytes("basevisu.bas"), expected.visu);
    EXPECT_EQ(bytes("baseusis.bas"), expected.usis);
    // Already closed runs get no second marker.
    tvk::base_set_open_mode(3);
    for (int kind = 8; kind <= 11; ++kind) tvk::base_file_open(kind, status);
    tvk::base_files_close_all();
    EXPECT_EQ(bytes("basevisu.bas"), expected.visu);
    // The header must count the added marker too. A file is 294 bytes of preamble plus 12 bytes a
    // record, three reals of 4 bytes, so the size gives the record count.
    EXPECT_EQ(record(1)[7], static_cast<float>((expected.visu.size() - 294) / 12));
}

// A whole number is stored in values 10 and 12. 4999999 goes in as it is, with 0 beside it;
// 5000123 is split into -5000 and 123, the minus sign telling the reader to compute 5000 * 1000 +
// 123.
TEST_F(BasePart, PairFormRoundTrips) {
    int e, status;
    tvk::base_part_add_entity(1, e, status);
    struct Case {
        int n;
        float a, b;
    } cases[] = {{4999999, 4999999, 0}, {5000123, -5000, 123}, {0, 0, 0}, {12345678, -12345, 678}};
    for (const auto& c : cases) {
        tvk::base_entity_set_pair(e, c.n, status);
        EXPECT_EQ(status, 0);
        std::vector<float> v = record(e);
        EXPECT_EQ(v[9], c.a) << c.n;
        EXPECT_EQ(v[11], c.b) << c.n;
        int back = -1;
        tvk::base_entity_get_f10(e, back, status);
        EXPECT_EQ(back, c.n);
        EXPECT_EQ(tvk::base_entity_code(c.a, c.b), c.n);
    }
    // A damaged pair whose code would not fit an int reads as 0.
    EXPECT_EQ(tvk::base_entity_code(-3.0e6f, 5.0f), 0);
}

TEST_F(BasePart, EntityValuesRoundToTheNearestInteger) {
    int e, status;
    tvk::base_part_add_entity(1, e, status);
    std::vector<float> v = record(e);
    v[3] = 2.5f;   // value 4: halves away from zero
    v[4] = -2.5f;  // value 5
    v[5] = 6.49f;  // value 6
    v[6] = 0.25f;  // value 7 is a real
    tvk::base_part_write_record(e, v.data(), status);
    int i4, i5, i6;
    float f7;
    tvk::base_entity_get_f4(e, i4, status);
    tvk::base_entity_get_f5(e, i5, status);
    tvk::base_entity_get_f6(e, i6, status);
    tvk::base_entity_get_f7(e, f7, status);
    EXPECT_EQ(i4, 3);
    EXPECT_EQ(i5, -3);
    EXPECT_EQ(i6, 6);
    EXPECT_EQ(f7, 0.25f);
    tvk::base_entity_set_f6(e, 41, status);
    tvk::base_entity_set_f7(e, 1.5f, status);
    EXPECT_EQ(record(e)[5], 41.0f);
    EXPECT_EQ(record(e)[6], 1.5f);
    // Rewriting an entity must not move the last record number in the header.
    int last = 0;
    tvk::base_header_get(1, last, status);
    EXPECT_EQ(last, 10);
}

// A first coordinate of 99999 means that there is no box. Writing one moves the entity from state
// 1 to state 2, and the marker itself is still stored and read back.
TEST_F(BasePart, VoidBoxMarksTheEntity) {
    int e, status;
    tvk::base_part_add_entity(1, e, status);
    tvk::base_entity_set_f3(e, 1, status);
    const float none[6] = {99999, 0, 0, 0, 0, 0};
    tvk::base_dim_write(e, none, status);
    EXPECT_EQ(status, 0);
    int state = 0;
    tvk::base_entity_get_f3(e, state, status);
    EXPECT_EQ(state, 2);
    float back[6];
    tvk::base_dim_read(e, back, status);
    EXPECT_EQ(back[0], 99999.0f);
}

// Entities for the selection rules: (state, v5, v7, box).
testkit::PartBase selection_base() {
    // Each entity left out breaks one rule and mostly carries an extreme of its own, such as -50,
    // 90 or -70, so the resulting box shows which rule failed.
    testkit::PartBase base;
    auto add = [&](int state, int v5, float v7, std::array<float, 6> box) {
        auto& e = base.add(1);
        e.state = state;
        e.v5 = v5;
        e.v7 = v7;
        e.box = box;
    };
    add(1, 1000, 1, {0, 1, 0, 1, 0, 1});          // taken
    add(1, 3, 1, {-50, 1, 0, 1, 0, 1});           // value 5 is 3: only with selection 2
    add(2, 1000, 1, {0, 90, 0, 1, 0, 1});         // not active
    add(1, 2000, 0, {0, 1, -70, 1, 0, 1});        // value 7 is 0
    add(1, 2000, 1, {99999, 0, 0, 0, 0, 0});      // no box
    add(1, 2001, 1, {0, 1, 0, 1, -5, 20});        // taken
    return base;
}

TEST_F(BasePart, BoxOfTheEntityBoxesFollowsTheSelection) {
    selection_base().write(zone_.str());
    float box[6];
    // Selection 1 joins the first and last entities. Selection 2 also lets in the one whose value
    // 5 is 3, which pulls the lower x down to -50.
    tvk::base_part_box(1, box);
    const float one[6] = {0, 1, 0, 1, -5, 20};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], one[k]) << k;
    tvk::base_part_box(2, box);
    const float two[6] = {-50, 1, 0, 1, -5, 20};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], two[k]) << k;
    int lo, hi;
    tvk::base_part_f6_range(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
}

// With "CALCUL" shifted by 10 along x, design coordinates reach the calculation frame shifted back.
TEST_F(BasePart, BoxesAreTakenThroughTheFrame) {
    tvk::reset_frames();
    // Two 4 by 4 matrices, the second the inverse of the first, with the shift in elements 12 to
    // 14 of each. A design x of 0 comes out as -10 and one of 1 as -9, while z stays at 20.
    float calcul[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1,
                        1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, 0, 0, 1};
    ASSERT_EQ(tvk::frame_set_matrices(3, calcul), 0);
    selection_base().write(zone_.str());
    float box[6];
    tvk::base_part_box(1, box);
    EXPECT_EQ(box[0], -10.0f);
    EXPECT_EQ(box[1], -9.0f);
    EXPECT_EQ(box[5], 20.0f);
    testkit::PartBase points;
    points.add(1).visu = {{1, 2, 3}};
    points.write(zone_.str());
    tvk::base_part_load_entities(1, box);
    EXPECT_EQ(box[0], -9.0f);
    EXPECT_EQ(box[2], 2.0f);
    // The frames are not part of the fixture's reset calls, so the test puts them back itself.
    tvk::reset_frames();
}

TEST_F(BasePart, LoadEntitiesWalksDisplayPointsAndBothFaceLayouts) {
    testkit::PartBase base;
    auto& a = base.add(1);
    // The points with 95000 and 90000 are separators, recognised by a large value in any position
    // tested here, and must not widen the box. Only (1, 1, 1) and (2, -3, 4) count.
    a.visu = {{1, 1, 1}, {95000, 0, 0}, {2, -3, 4}, {0, 0, 90000}};
    a.faces.push_back(testkit::grid_face(2, 3, [](int i, int j) {
        return PartPoint{static_cast<float>(i), static_cast<float>(j), 5.0f};
    }));
    auto& b = base.add(2);
    b.faces.push_back(testkit::chain_face(
        2, {{{-7, 0, 0}, {99999, 0, 0}}, {{0, 8, 0}, {0, 0, -9}, {1, 1, 1}}}));
    auto& c = base.add(1);  // inactive: ignored
    c.state = 2;
    c.visu = {{500, 500, 500}};
    auto& d = base.add(1);  // value 5 is 3: ignored with selection 1
    d.v5 = 3;
    d.visu = {{-500, 0, 0}};
    base.write(zone_.str());

    float box[6];
    tvk::base_part_load_entities(1, box);
    const float expected[6] = {-7, 2, -3, 8, -9, 5};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], expected[k]) << k;
    tvk::base_part_load_entities(2, box);
    EXPECT_EQ(box[0], -500.0f);

    float one[6];
    // Measures one entity by its record number: 11 is b, so the points of a do not show.
    tvk::base_entity_data_box(11, one);
    const float only_b[6] = {-7, 1, 0, 8, -9, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(one[k], only_b[k]) << k;
}

TEST_F(BasePart, WalksStopAtTheEndOfATruncatedFile) {
    testkit::PartBase base;
    auto& a = base.add(1);
    a.faces.push_back(testkit::grid_face(10, 10, [](int i, int j) {
        return PartPoint{static_cast<float>(i), static_cast<float>(j), 0.0f};
    }));
    a.visu = {{1, 1, 1}, {2, 2, 2}};
    base.write(zone_.str());
    // Cut both data files inside the entity's run: 5 face records and 1 display record remain.
    for (const char* name : {"baseface.bas", "basevisu.bas"}) {
        std::string b = testkit::read_file(file(name));
        // Both files open with two marker records. The face run then keeps two records that
        // precede its points and three points, (0,0), (1,0) and (2,0), as i runs fastest. The
        // display run keeps (1, 1, 1), so the joint box is 0 to 2 in x and 0 to 1 in y and z.
        const int keep = std::string(name) == "baseface.bas" ? 2 + 2 + 3 : 2 + 1;
        testkit::write_file(file(name), b.substr(0, 294 + 12 * keep));
    }
    float box[6];
    tvk::base_part_load_entities(1, box);
    const float expected[6] = {0, 2, 0, 1, 0, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], expected[k]) << k;
    // The walk names the first record that basepart.bas says is there and that it could not read.
    EXPECT_EQ(tvk::base_box_fault(), "basevisu.bas, record 4: cannot be read");
}

// A point that is no coordinate is left out of the box and named.
TEST_F(BasePart, WalksNameThePointThatIsNoCoordinate) {
    // The values fail in different ways: 3.4e38 and -1.0e6 are finite but out of range, and a NaN
    // compares false with everything, so a plain "too large" test would let it through.
    for (float bad : {std::numeric_limits<float>::infinity(), 3.4e38f, -1.0e6f, std::nanf("")}) {
        testkit::PartBase base;
        base.add(1).visu = {{1, 1, 1}, {2, bad, 2}, {3, 3, 3}};
        base.write(zone_.str());
        float box[6];
        tvk::base_part_load_entities(1, box);
        EXPECT_EQ(tvk::base_box_fault(), "basevisu.bas, record 4: not a finite coordinate below 99990") << bad;
        // The upper y of 3 comes from the third point, so the walk goes on after the bad one. That
        // one is record 4: two markers, then the first point as record 3.
        EXPECT_EQ(box[3], 3.0f) << bad;
        tvk::base_reset();
    }
}

TEST_F(BasePart, SettingByPartGeometryFileTouchesOnlyItsEntities) {
    testkit::PartBase base;
    // The part number is value 5 divided by 1000, rounded down: 1000, 1999 and 1001 belong to part
    // 1, 2000 to part 2, and 999 to neither.
    for (int v5 : {1000, 1999, 2000, 999, 1001}) base.add(1).v5 = v5;
    base.write(zone_.str());
    tvk::base_part_set_f7_by_number(1, 0.5f);
    tvk::base_part_state3_by_number(1);
    tvk::base_part_set_state_by_number(2, 7);
    const float f7[] = {0.5f, 0.5f, 1, 1, 0.5f};
    const float f3[] = {3, 3, 7, 1, 3};
    for (int k = 0; k < 5; ++k) {
        const std::vector<float> v = record(10 + k);
        EXPECT_EQ(v[6], f7[k]) << k;
        EXPECT_EQ(v[2], f3[k]) << k;
    }
    tvk::base_part_state1_by_number(1);
    EXPECT_EQ(record(10)[2], 1.0f);
}

}  // namespace

namespace {

// Both files are first opened for reading, yet the later writes succeed without the caller
// changing the mode. The reset before the check makes sure the values come from disk.
TEST_F(BasePart, WriterReopensFilesOpenedForReading) {
    testkit::PartBase base;
    base.add(1).visu = {{1, 1, 1}};
    base.write(zone_.str());
    int status = -1;
    tvk::base_part_open(status);
    ASSERT_EQ(status, 0);
    tvk::base_file_open_visu(status);
    ASSERT_EQ(status, 0);
    tvk::base_entity_set_f7(10, 0.75f, status);
    EXPECT_EQ(status, 0);
    const float p[3] = {5, 5, 5};
    tvk::base_visu_append(p, status);
    EXPECT_EQ(status, 0);
    tvk::base_files_close_all();
    tvk::base_reset();
    EXPECT_EQ(record(10)[6], 0.75f);
    float back[3];
    int last = 0;
    tvk::base_header_get(8, last, status);
    // The append was not followed by a save of the last record number, so the header still gives
    // the old one and the new point lies one record past it.
    tvk::base_visu_read(last + 1, back, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(back[0], 5.0f);
}

}  // namespace
