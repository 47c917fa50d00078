/*
 * Pins the toolpath parameter record: its defaults in millimetres and inches, the mask whose
 * fields hold wildcards, type codes, lower and upper limits, copying, and the test for a changed
 * frame. Where defaults or a copy are checked, fields are first given unusual values, so that one
 * left alone or forgotten shows up. Several results depend on the type, unit and scale together,
 * which is why many tests run over tables of cases.
 */
#include "model/toolpath.h"

#include <gtest/gtest.h>

#include "foundation/geometry.h"
#include "model/tests/tprecord_dump.h"

namespace {

TEST(ToolpathRecord, ConstructorGivesTheTypeZeroDefaults) {
    // No type or unit is passed, so these are the millimetre figures that the inch test below
    // differs from. Equal cutter body and corner, 3 and 3, go with shape 2.
    TOOLPATH_RECORD r;
    EXPECT_EQ(r.type, 0);
    EXPECT_FLOAT_EQ(r.tol.Float(), 0.05f);
    EXPECT_EQ(r.frrapid.Float(), 8000);
    EXPECT_EQ(r.frapproach.Float(), 200);
    EXPECT_EQ(r.frcut.Float(), 600);
    EXPECT_EQ(r.cutter.body.Float(), 3);
    EXPECT_EQ(r.cutter.corner.Float(), 3);
    EXPECT_EQ(r.cutter.Shape(), 2);
    EXPECT_EQ(r.autoflags, 38);
    EXPECT_EQ(r.zblock, 3);
    EXPECT_EQ(r.comment, "");
    EXPECT_EQ(r.cdesc, "");
    EXPECT_EQ(r.frame_set.view_mode, 1);
    EXPECT_EQ(r.frame_set.z_stop, 1);
    EXPECT_TRUE(r.frame_set.IsIdentity());
    EXPECT_EQ(r.entry_point_count_mark, 0);
}

TEST(ToolpathRecord, MaskHoldsTheWildcardAndKeepsTheUntouchedFields) {
    TPD_MASK mask;
    // These values are set before Reset so that the checks at the end can tell a field it leaves
    // alone from one it rewrites. A mask that is used again therefore still carries its old peck
    // length, allowances and levels.
    mask.peck_length = 7.0f;
    mask.flats_allowance1 = 1.5f;
    mask.flats_allowance2 = 2.5f;
    mask.opz_slope_angle = 12.0f;
    mask.spare_int = 4;
    mask.zstep.levels.Read("10 0 2\n");
    mask.forced_values[0] = {12, 5.0f};
    mask.Reset();
    for (const UNIT_VALUE* v : {&mask.frrapid, &mask.tol, &mask.cutter.body, &mask.ref_cutter.corner, &mask.mangle,
                                &mask.leadin.radius, &mask.zstep.step, &mask.stock_model.thickness, &mask.extrad})
        EXPECT_EQ(v->Float(), kWildcardReal);
    EXPECT_EQ(mask.tapping_value, kWildcardReal);
    EXPECT_EQ(mask.frame_set.xmin, kWildcardReal);
    EXPECT_EQ(mask.frame_set.z1, kWildcardReal);
    for (const std::string* t : {&mask.comment, &mask.note2, &mask.note3, &mask.cdesc}) EXPECT_EQ(*t, "**");
    EXPECT_EQ(mask.drive_curve.Text(), "**");
    EXPECT_EQ(mask.drive_curve2.Text(), "**");
    EXPECT_EQ(mask.frame_set.boundary.Text(), "**");
    EXPECT_EQ(mask.frame_set.ViewName(), "**");
    // Integer fields share no single wildcard: this group holds 99, the next 99999 and the third
    // 0. Code that tests a mask must compare with the marker of the field at hand.
    for (int v : {mask.stktrim, mask.invert_option, mask.more_option1, mask.more_option2, mask.centre_pass_option,
                  mask.curve_mach_option})
        EXPECT_EQ(v, 99);
    for (int v : {mask.cppnum, mask.par35_value, mask.tapping_option}) EXPECT_EQ(v, 99999);
    for (int v : {mask.zblock, mask.mdir, mask.mpat, mask.cside, mask.startpt, mask.remtype, mask.leadin.type,
                  mask.stock_model.type, mask.zstep.type, mask.frame_set.view_mode, mask.frame_set.z_stop,
                  mask.approach_option, mask.flats_areas_option, mask.steptype})
        EXPECT_EQ(v, 0);
    // The flags keep the ordinary default of 38 even in a mask, while the entry point mark is -1
    // here and 0 in a plain record.
    EXPECT_EQ(mask.autoflags, 38);
    EXPECT_EQ(mask.entry_point_count_mark, -1);
    EXPECT_EQ(mask.type, kWildcardCode);
    // Fields the defaults never touch.
    EXPECT_EQ(mask.peck_length.Float(), 7);
    EXPECT_EQ(mask.flats_allowance1.Float(), 1.5f);
    EXPECT_EQ(mask.flats_allowance2.Float(), 2.5f);
    EXPECT_EQ(mask.opz_slope_angle.Float(), 12);
    EXPECT_EQ(mask.spare_int, 4);
    EXPECT_EQ(mask.zstep.levels.Count(), 1);
    EXPECT_EQ(mask.forced_values[0].index, 0) << "the forced values are cleared";

    TOOLPATH_RECORD record;
    record.comment = "kept";
    // A mask built from a record takes over its values, here the comment, but the view name still
    // reads as the wildcard.
    TPD_MASK copy(&record);
    EXPECT_EQ(copy.comment, "kept");
    EXPECT_EQ(copy.frame_set.ViewName(), "**");
}

TEST(ToolpathRecord, InchColumnWhateverTheCode) {
    for (int code : {305, 0, kWildcardCode}) {
        TOOLPATH_RECORD r;
        // Unit 2 is inches, yet lengths are still held in millimetres: a cutter body of 0.25 inch
        // reads 6.35 and a tolerance of 0.002 inch reads 0.0508. The rates are plain figures and
        // are not multiplied by 25.4. For the wildcard code the spindle keeps the wildcard while
        // the lengths take their inch defaults.
        r.SetDefaults(code, "", 2, kWildcardReal, kWildcardText);
        EXPECT_FLOAT_EQ(r.cutter.body.Float(), 6.35f) << code;
        EXPECT_FLOAT_EQ(r.cutter.corner.Float(), 6.35f);
        EXPECT_FLOAT_EQ(r.ref_cutter.body.Float(), 8.255f);
        EXPECT_FLOAT_EQ(r.tol.Float(), 0.0508f);
        EXPECT_FLOAT_EQ(r.approach.Float(), 5.08f);
        EXPECT_FLOAT_EQ(r.retract.Float(), 12.7f);
        EXPECT_FLOAT_EQ(r.step.Float(), 10.16f);
        EXPECT_FLOAT_EQ(r.c3d_hilo_value2.Float(), 25.4f);
        EXPECT_EQ(r.frrapid.Float(), 100);
        EXPECT_EQ(r.frapproach.Float(), 20);
        EXPECT_EQ(r.frcut.Float(), 60);
        EXPECT_EQ(r.spindle.Float(), code == kWildcardCode ? kWildcardReal : 1200) << "no inch column";
    }
}

TEST(ToolpathRecord, SetTypeReplacesTheFamilyCodes) {
    const int cases[][2] = {{200, 201}, {300, 301}, {400, 401}, {500, 502}, {600, 601},
                            {700, 710}, {204, 204}, {0, 0},     {999, 999}};
    for (const auto& c : cases) {
        TOOLPATH_RECORD r;
        // A family code becomes a member of that family, not simply the next number: 200 gives
        // 201, but 500 gives 502 and 700 gives 710. Codes that stand for no family, such as 204, 0
        // and 999, pass unchanged. The return value is the type really stored, so callers should
        // use it rather than the code they passed.
        EXPECT_EQ(r.SetType(c[0]), c[1]);
        EXPECT_EQ(r.type, c[1]);
    }
}

TEST(ToolpathRecord, LimitsByTypeAndScale) {
    struct {
        int type;
        TPF field;
        double scale;
        double min;
    } cases[] = {
        {203, TPF::TOL, 1, 1.0},           {301, TPF::TOL, 2, 0.0005},        {720, TPF::CUTTER_BODY, 1, 0.2},
        {750, TPF::CUTTER_BODY, 2, 0.1},   {301, TPF::CUTTER_BODY, 1, 0.02},  {204, TPF::ZSTEP_STEP, 2, 0.05},
        {201, TPF::ZSTEP_STEP, 2, 0.0},    {730, TPF::STEP, 1, 0.5},          {301, TPF::STEP, 1, 0.001},
        {770, TPF::LEADIN_ANGLE, 2, 0.001}, {301, TPF::LEADIN_ANGLE, 2, 0.2}, {301, TPF::MAXSLOPE, 2, 0.001},
        {301, TPF::APPROACH, 2, 1.5},      {301, TPF::LEADIN_RADIUS, 4, 0.25}, {301, TPF::FRCUT, 1, 0.001},
        {301, TPF::LINK, 2, 0.0},          {301, TPF::OTHER, 2, -9999999},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD r;
        r.SetType(c.type);
        // The length limits shrink as the scale grows: cutter body is 0.2 at scale 1 for type 720
        // and 0.1 at scale 2 for type 750. The same field can have another limit for another type,
        // such as 0.02 for 301. The value -9999999 leaves the field practically without a lower
        // limit.
        EXPECT_DOUBLE_EQ(r.MinValue(c.field, 1, c.scale), c.min) << c.type << " field " << static_cast<int>(c.field);
    }
    TOOLPATH_RECORD r;
    // This field's limit hangs on another field: option 3 gives 0.001 and option 2 gives no
    // practical limit, so the option must be set before the limit is asked for.
    r.zstep_details_option = 3;
    EXPECT_DOUBLE_EQ(r.MinValue(TPF::BORE_CYCLE, 7, 2), 0.001) << "not scaled; any unit counts as 1";
    r.zstep_details_option = 2;
    EXPECT_DOUBLE_EQ(r.MinValue(TPF::BORE_CYCLE, 1, 2), -9999999);
    EXPECT_EQ(r.MaxValue(TPF::MAXSLOPE, 1, 1), 99999);
    // These angles stop at 90 even with inches and a scale of 3, while MAXSLOPE above is let
    // through up to 99999.
    for (TPF f : {TPF::SLOPELIMIT, TPF::OPZ_SLOPE, TPF::LEADIN_ANGLE}) EXPECT_EQ(r.MaxValue(f, 2, 3), 90);
}

TEST(ToolpathRecord, StockModelRestMaterialAndMargin) {
    struct {
        int type, stock, uses;
    } cases[] = {{204, 3, 1}, {204, 2, 0}, {208, 1, 1}, {208, 2, 1}, {201, 3, 0}};
    for (const auto& c : cases) {
        TOOLPATH_RECORD r;
        // Whether the stock model counts depends on type and stock kind together: 204 needs kind
        // 3, 208 takes 1 or 2, and 201 does not use it even with 3.
        r.type = c.type;
        r.stock_model.type = c.stock;
        EXPECT_EQ(r.UsesStockModel(), c.uses) << c.type << "/" << c.stock;
    }
    TOOLPATH_RECORD r;
    EXPECT_EQ(r.UsesRestMaterial(), 0);
    r.remtype = 2;
    EXPECT_EQ(r.UsesRestMaterial(), 1);
    r.stock = 0.5f;
    UNIT_VALUE out;
    // The result is written to the argument and returned as well: a stock of 0.5 gives 0.6 in
    // both.
    EXPECT_FLOAT_EQ(r.LengthWithMargin(out).Float(), 0.6f);
    EXPECT_FLOAT_EQ(out.Float(), 0.6f);
}

TEST(ToolpathRecord, CopyTakesEveryFieldAndDeepCopiesTheLists) {
    TOOLPATH_RECORD a;
    // Unit, scale, texts, matrix, lists and the sub-toolpath flag all move away from their
    // defaults here, so a field that CopyFrom left out would show as a difference between the
    // dumps. A new field needs a line in the dump and a value here to be covered.
    a.SetDefaults(720, "", 2, kWildcardReal, kWildcardText);
    a.SetUnit(2);
    a.SetScale(2.0f);
    a.comment = "copy me";
    a.drive_curve.Set("/zone/c1.crv");
    a.frame_set.SetViewName("TOP");
    a.frame_set.Matrix()[12] = 5;
    a.zstep.levels.Read("10 0 2\n5 1 1\n");
    a.entry_points.Read("1 2 3\n4 5 6\n");
    a.forced_values[3] = {7, 1.25f};
    a.spare_int2 = 9;
    a.SetSubToolpath(1);
    TOOLPATH_RECORD b;
    // Success is 1 here, unlike the calls in the other tests that return 0 for success.
    EXPECT_EQ(b.CopyFrom(a), 1);
    EXPECT_EQ(record_dump(b), record_dump(a));
    EXPECT_EQ(b.Unit(), 2);
    EXPECT_EQ(b.Scale(), 2.0f);
    a.entry_points.Clear();
    EXPECT_EQ(b.entry_points.Count(), 2) << "a deep copy";
    TOOLPATH_RECORD c(b);
    EXPECT_EQ(record_dump(c), record_dump(b));
}

TEST(ToolpathRecord, TransformChangedOnlyForAWindowInAnotherFrame) {
    // A fresh record has view mode 1 and an identity frame, so an identity matrix is no change. A
    // null matrix also counts as unchanged.
    TOOLPATH_RECORD r;
    float m[16];
    tvk::mat4_identity(m);
    EXPECT_EQ(transform_changed(r, nullptr), 0);
    EXPECT_EQ(transform_changed(r, m), 0);
    m[13] = 4;
    EXPECT_EQ(transform_changed(r, m), 1);
    r.frame_set.view_mode = 2;
    EXPECT_EQ(transform_changed(r, m), 0) << "a named view follows no machine frame";
}

TEST(ToolpathRecord, TransformChangedComparesEachElementWithinAnAbsoluteMillionth) {
    // The limit is one millionth whatever the size of the element. A limit relative to the value
    // would be 0.005 at 5000 and miss the move of 0.001. The moves also allow for float rounding:
    // near 100 neighbouring floats lie about 7.6e-6 apart, so 1e-5 lands one step away, still over
    // the limit.
    const struct {
        int element;
        float value;
        double moved;
        int changed;
    } cases[] = {
        {12, 0.0f, 0.9e-6, 0},   {12, 0.0f, 1.1e-6, 1},    {5, 0.5f, -0.9e-6, 0},   {5, 0.5f, -1.2e-6, 1},
        {13, 2.0f, 0.8e-6, 0},   {13, 2.0f, 2.0e-6, 1},    {14, 100.0f, 0.0, 0},    {14, 100.0f, 1e-5, 1},
        {12, 5000.0f, 1e-3, 1},  {12, -5000.0f, -1e-3, 1},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD r;
        r.frame_set.view_mode = 1;
        r.frame_set.Matrix()[c.element] = c.value;
        float m[16];
        tvk::mat4_copy(r.frame_set.Matrix(), m);
        // The sum is made in double and rounded once, so the matrix holds the float nearest to the
        // moved value.
        m[c.element] = static_cast<float>(c.value + c.moved);
        EXPECT_EQ(transform_changed(r, m), c.changed) << c.value << " moved by " << c.moved;
    }
}

TEST(ToolpathRecord, WindowNamesMapOntoTheFields) {
    EXPECT_STREQ(tp_field_for_window_name("zoneKind"), "view_mode");
    EXPECT_STREQ(tp_field_for_window_name("usedInStockModel"), "more_option1");
    EXPECT_STREQ(tp_field_for_window_name("cycleDistance"), "bore_cycle_value");
    // An unknown name and a null one both give null, so the result must be tested before it is
    // used as text.
    EXPECT_EQ(tp_field_for_window_name("noSuchField"), nullptr);
    EXPECT_EQ(tp_field_for_window_name(nullptr), nullptr);
}

}  // namespace
