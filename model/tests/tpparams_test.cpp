/*
 * Checks the mapping between a toolpath record and the numbered values and texts of a parameter
 * file, then the command database that supplies type keys and names. Records go through
 * par_array_from_toolpath and back through toolpath_from_par_array, and are compared as text
 * dumps, so a difference in a dumped field shows up. Random records cover the ordinary values,
 * while tables and single tests cover special encodings, texts that are too long, damaged numbers,
 * curve names and forced values. The database tests use global objects and depend on the string
 * table being opened before the configuration.
 */
#include "model/tpparams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/catalogues.h"
#include "helpers/strtable.h"
#include "model/tests/tprecord_dump.h"
#include "model/toolpath.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// A small deterministic generator, so that a failing case can be replayed.
struct Lcg {
    // The whole state. The same seed and the same sequence of calls give the same records.
    std::uint32_t s;
    // Unsigned arithmetic wraps modulo 2^32, so the overflow is well defined.
    std::uint32_t next() { return s = s * 1664525u + 1013904223u; }
    // Both ends are included: pick(1, 4) adds a remainder of 0 to 3 to 1. hi must not be below lo;
    // at lo - 1 the divisor would be 0.
    int pick(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)); }
    // Eighths, exact in binary and in the file's five decimals.
    float real(int lo, int hi) { return static_cast<float>(pick(lo * 8, hi * 8)) / 8.0f; }
};

// For these records the mapping writes 0 for the angle and 0 for the direction, whatever the
// fields hold. Type 204 belongs here only with mpat 1, so the answer is valid only once type and
// mpat are final.
bool special_set(const TOOLPATH_RECORD& r) {
    return (r.type == 204 && r.mpat == 1) || r.type == 305 || r.type == 601 || r.type == 602 || r.type == 603;
}

// A record of the type with every value the parameter file carries set at random within what the
// file can tell apart; the fields it does not carry keep their defaults, and the fields derived on
// reading hold what they are derived to.
TOOLPATH_RECORD random_record(int type, Lcg& g) {
    TOOLPATH_RECORD r;
    // Defaults come first, since the lines below overwrite only what the file carries.
    r.SetDefaults(type, "", 1, kWildcardReal, kWildcardText);
    r.comment = "comment " + std::to_string(g.pick(0, 999));
    r.note2 = "n2";
    r.note3 = "";
    // The length runs from 3 to 153, so some descriptions fit the first text of 80 characters and
    // others spill into the second. The closing letters keep the text from ending in blanks, which
    // the file would drop.
    r.cdesc = std::string(static_cast<std::size_t>(g.pick(0, 150)), 'c') + "end";
    r.cppnum = g.pick(0, 9);
    r.par35_value = g.pick(0, 5);
    r.cutter.body = g.real(1, 10);
    // About half the records are ball cutters, with the corner equal to the body, which value 4
    // marks as 0.
    r.cutter.corner = g.pick(0, 1) ? r.cutter.body : UNIT_VALUE(g.real(0, 1));
    r.ref_cutter.body = g.real(1, 10);
    r.ref_cutter.corner = g.real(0, 1);
    // This has to run before minpktw is set below, because that width is computed from stock.
    // Reordering the list changes which random number each field gets.
    for (UNIT_VALUE* v : {&r.step, &r.tol, &r.stock, &r.stock_model.thickness, &r.retract, &r.approach, &r.frcut,
                          &r.frapproach, &r.frrapid, &r.spindle, &r.peck_length, &r.link, &r.extrad, &r.maxpktw,
                          &r.slopelimit, &r.maxpktd, &r.maxslope, &r.minstock, &r.minrampw, &r.c3d_hilo_angle,
                          &r.c3d_hilo_value1, &r.c3d_hilo_value2, &r.details_value, &r.bore_entry_value,
                          &r.hsm_rough_value, &r.par105_value, &r.ebc_jet_value, &r.drill_start_z,
                          &r.flats_allowance1, &r.flats_allowance2, &r.opz_slope_angle})
        *v = g.real(0, 50);
    r.leadin.angle = g.real(0, 80);
    // A maxcut of 0 is stored as 100, so real values stop at 50 and cannot be taken for it.
    r.maxcut = g.pick(0, 1) ? 0.0f : g.real(1, 50);
    r.frame_set.xmin = g.real(-100, 0), r.frame_set.xmax = g.real(1, 100);
    r.frame_set.ymin = g.real(-100, 0), r.frame_set.ymax = g.real(1, 100);
    r.frame_set.z_stop = g.pick(1, 4);
    // Without a z stop the file holds only the marker, so z1 must already be the marker for the
    // dumps to agree.
    r.frame_set.z1 = r.frame_set.z_stop == 1 ? -99999.0f : g.real(-50, 50);
    // 0 is left out because it reads back as 5.
    r.frame_set.boundary_stop = g.pick(1, 5);
    // Type 3 is left out: its levels go to a file of their own. The step is kept for type 2 only.
    r.zstep.type = g.pick(1, 2);
    r.zstep.step = r.zstep.type == 2 ? UNIT_VALUE(g.real(1, 5)) : UNIT_VALUE(0.0f);
    r.startpt = g.pick(1, 4);
    // Stock type 2 is drawn for type 204 alone.
    r.stock_model.type = type == 204 ? g.pick(1, 3) : (g.pick(0, 1) ? 1 : 3);
    r.mpat = g.pick(1, 4);
    // This must follow the draw of mpat and precede the calls to special_set, which is then true,
    // so such a record gets angle 0 and direction 2 below.
    if (type == 204 && r.stock_model.type == 2) r.mpat = 1;
    r.machining_option = g.pick(1, 3);
    r.drivedir = g.pick(1, 5);
    r.centre_pass_option = g.pick(0, 1);
    r.cside = g.pick(1, 3);
    r.leadin.type = g.pick(1, 3);
    // Lead-in type 2 stores a radius of 0, so another radius would be lost.
    r.leadin.radius = r.leadin.type == 2 ? UNIT_VALUE(0.0f) : UNIT_VALUE(g.real(1, 9));
    // The file tells steptype 2 apart only for lead-in type 3, where value 47 becomes 99. With
    // other lead-ins reading gives 1.
    r.steptype = r.leadin.type == 3 ? g.pick(1, 2) : 1;
    r.zblock = g.pick(1, 3);
    // Fields such as edge and dzblock share value 38, and type and zblock decide which one it
    // means. Only that one is set; a second would not come back.
    if (type == 304 || type == 308 || type == 603) r.edge = g.real(1, 9);
    else if (type >= 771 && type <= 773) r.bore_phase_value = g.real(1, 9);
    else if (r.zblock == 1) r.dzblock = g.real(1, 9);
    else r.totaldepth = g.real(1, 9);
    r.mangle = special_set(r) ? 0.0f : g.real(0, 90);
    if (special_set(r)) r.mdir = 2;
    else r.mdir = g.pick(1, 2);
    r.morder = g.pick(1, 2);
    r.stepvar = g.pick(1, 2);
    r.remtype = g.pick(1, 2);
    r.stktrim = g.pick(0, 1);
    // Zero, or wide enough to keep its margin.
    r.minpktw = g.pick(0, 1) ? UNIT_VALUE(0.0f) : UNIT_VALUE(2 * (r.cutter.body.Float() + r.stock.Float()) + 4.0f);
    r.autoflags = g.pick(0, 63);
    r.c3d_hilo_option = g.pick(1, 2);
    r.more_option1 = g.pick(0, 1);
    r.more_option2 = g.pick(0, 1);
    r.invert_option = g.pick(0, 1);
    r.zstep_details_option = g.pick(1, 4);
    r.hsm_island_value1 = g.pick(0, 1) ? 0.0f : g.real(1, 5);
    // Type 207 gets the second island value and the others get bore_cycle_value, so a record is
    // given just one of the two.
    if (type == 207) r.hsm_island_value2 = g.pick(0, 1) ? 0.0f : g.real(1, 5);
    else r.bore_cycle_value = g.real(0, 5);
    // Repeats the derivation done on reading: a first value other than 0 gives 1, otherwise a
    // second other than 0 gives 3, and two zeros give 2.
    r.hsm_island_option = r.hsm_island_value1.Float() != 0 ? 1 : r.hsm_island_value2.Float() != 0 ? 3 : 2;
    r.rpz_optimise_option = g.pick(2, 3);
    r.tapping_direction_option = g.pick(1, 2);
    r.tapping_method_option = g.pick(1, 2);
    r.tapping_option = g.pick(0, 5);
    r.tapping_value = g.real(0, 3);
    r.bore_phase_option = g.pick(1, 3);
    r.retract_option = g.pick(1, 2);
    r.approach_option = g.pick(1, 2);
    r.flats_areas_option = g.pick(1, 2);
    r.curve_mach_option = g.pick(0, 3);
    // Name and mode are set together, or both keep their defaults.
    if (g.pick(0, 1)) {
        r.frame_set.SetViewName("TOP");
        r.frame_set.view_mode = 2;
    }
    // One path lies in the zone and is stored by its bare name, the other lies outside and is
    // stored whole. Both must come back as full paths.
    r.drive_curve.Set(g.pick(0, 1) ? "/zone/drive.crv" : "/elsewhere/drive.crv");
    r.frame_set.boundary.Set(g.pick(0, 1) ? "" : "/zone/bound.crv");
    r.drive_curve2.Set("/zone/second.crv");
    return r;
}

TEST(ParMapping, EveryTypeRoundTripsThroughTheArray) {
    // One generator serves all types and rounds, so an extra draw in random_record changes every
    // record after it.
    Lcg g{26};
    for (int type : kTpTypes) {
        for (int round = 0; round < 20; ++round) {
            TOOLPATH_RECORD r = random_record(type, g);
            PAR_ARRAY a;
            // The same directory must be given in both directions, since it is cut from curve
            // names here and put back on reading.
            ASSERT_EQ(par_array_from_toolpath(r, a, nullptr, "/zone", 12), 0);
            EXPECT_EQ(a.values[2], 12.0f);
            TOOLPATH_RECORD back;
            int number = 0;
            ASSERT_EQ(toolpath_from_par_array(back, a, nullptr, "/zone", &number), 0);
            EXPECT_EQ(number, 12);
            // ASSERT ends the test at the first mismatch, and the message gives the type and round
            // to replay.
            ASSERT_EQ(record_dump(back), record_dump(r)) << "type " << type << " round " << round;
        }
    }
}

// The defaults give values the file does not tell apart: these fields come back as the file
// says; from then on the record is a fixed point.
TEST(ParMapping, DefaultsOfEveryTypeSettleAfterOneRoundTrip) {
    for (int type : kTpTypes) {
        TOOLPATH_RECORD r;
        r.SetDefaults(type, "", 1, kWildcardReal, kWildcardText);
        PAR_ARRAY a;
        ASSERT_EQ(par_array_from_toolpath(r, a, nullptr, nullptr, 1), 0);
        TOOLPATH_RECORD once;
        ASSERT_EQ(toolpath_from_par_array(once, a, nullptr, nullptr, nullptr), 0);
        TOOLPATH_RECORD expected(r);
        expected.frame_set.z1 = -99999.0f;     // no z stop plane: value 17 holds the marker
        expected.frame_set.boundary_stop = 5;  // 0 is no boundary stop; the file reads it as 5
        expected.hsm_island_option = 2;        // derived from the island values, both 0
        expected.steptype = 1;                 // derived from the lead-in type
        // The file keeps no angle for these records.
        if (special_set(r)) expected.mangle = 0.0f;
        EXPECT_EQ(record_dump(once), record_dump(expected)) << type;
        // Mapping the record that was read must give the very same array, which shows that nothing
        // shifts on a second pass.
        PAR_ARRAY again;
        ASSERT_EQ(par_array_from_toolpath(once, again, nullptr, nullptr, 1), 0);
        EXPECT_EQ(again.values, a.values) << type;
        EXPECT_EQ(again.texts, a.texts) << type;
    }
}

TEST(ParMapping, SpecialEncodings) {
    // Each case changes a default record through set, then names the value, counted from 1, that
    // must result.
    struct Case {
        const char* what;
        void (*set)(TOOLPATH_RECORD&);
        int index;
        float value;
    };
    // The pocket width is stored without its margin of 2 * (body + stock): 20 with stock 1 gives
    // 12, which fits a body of 3. A width smaller than the margin is stored as 0. Start points are
    // renumbered, 3 as 1 and 1 as 2.
    const Case cases[] = {
        {"ball cutter", [](TOOLPATH_RECORD& r) { r.cutter.body = r.cutter.corner = 3.0f; }, 4, 0.0f},
        {"maxcut 0", [](TOOLPATH_RECORD& r) { r.maxcut = 0.0f; }, 12, 100.0f},
        {"no z stop", [](TOOLPATH_RECORD& r) { r.frame_set.z_stop = 1; r.frame_set.z1 = 7.0f; }, 17, -99999.0f},
        {"start point 3", [](TOOLPATH_RECORD& r) { r.startpt = 3; }, 21, 1.0f},
        {"start point 1", [](TOOLPATH_RECORD& r) { r.startpt = 1; }, 21, 2.0f},
        {"lead-in 3 step 2", [](TOOLPATH_RECORD& r) { r.leadin.type = 3; r.steptype = 2; }, 47, 99.0f},
        {"lead-in 2 radius", [](TOOLPATH_RECORD& r) { r.leadin.type = 2; r.leadin.radius = 4.0f; }, 36, 0.0f},
        {"dzblock by zblock", [](TOOLPATH_RECORD& r) { r.type = 201; r.zblock = 1; r.dzblock = 6.0f; }, 38, 6.0f},
        {"edge for 304", [](TOOLPATH_RECORD& r) { r.type = 304; r.edge = 2.5f; }, 38, 2.5f},
        {"special set angle", [](TOOLPATH_RECORD& r) { r.type = 305; r.mangle = 30.0f; }, 39, 0.0f},
        {"special set mdir", [](TOOLPATH_RECORD& r) { r.type = 601; r.mdir = 1; }, 8, 0.0f},
        {"mdir 1", [](TOOLPATH_RECORD& r) { r.type = 201; r.mdir = 1; }, 8, 1.0f},
        {"stock casting", [](TOOLPATH_RECORD& r) { r.type = 204; r.stock_model.type = 2; }, 22, 2.0f},
        {"pocket margin", [](TOOLPATH_RECORD& r) { r.minpktw = 20.0f; r.stock = 1.0f; }, 58, 12.0f},
        {"pocket never below 0", [](TOOLPATH_RECORD& r) { r.minpktw = 2.0f; }, 58, 0.0f},
        {"z stop 3", [](TOOLPATH_RECORD& r) { r.frame_set.z_stop = 3; }, 52, 2.0f},
        {"boundary stop 5", [](TOOLPATH_RECORD& r) { r.frame_set.boundary_stop = 5; }, 40, 0.0f},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD r;
        c.set(r);
        PAR_ARRAY a;
        ASSERT_EQ(par_array_from_toolpath(r, a, nullptr, nullptr, 0), 0);
        EXPECT_EQ(a.values[static_cast<std::size_t>(c.index)], c.value) << c.what;
    }

    struct ReadCase {
        const char* what;
        int index;
        float value;
        bool (*check)(const TOOLPATH_RECORD&);
    };
    // Coded values are matched with a small tolerance: 100.005 still counts as 100 and gives
    // maxcut 0, and 1.005 in value 55 still counts as 1. The start point and lead-in cases undo
    // the encodings above.
    const ReadCase reads[] = {
        {"maxcut near 100", 12, 100.005f, [](const TOOLPATH_RECORD& r) { return r.maxcut.Float() == 0; }},
        {"ball cutter", 4, 0.0f, [](const TOOLPATH_RECORD& r) { return r.cutter.body.Float() == 3; }},
        {"lead-in 99", 47, 99.0f, [](const TOOLPATH_RECORD& r) { return r.leadin.type == 3 && r.steptype == 2; }},
        {"start point 1", 21, 1.0f, [](const TOOLPATH_RECORD& r) { return r.startpt == 3; }},
        {"stock within 0.01", 55, 1.005f, [](const TOOLPATH_RECORD& r) { return r.stock_model.type == 3; }},
    };
    for (const auto& c : reads) {
        PAR_ARRAY a;
        a.values[3] = 3.0f;
        a.values[17] = 0.0f;
        a.values[static_cast<std::size_t>(c.index)] = c.value;
        TOOLPATH_RECORD r;
        ASSERT_EQ(toolpath_from_par_array(r, a, nullptr, nullptr, nullptr), 0);
        EXPECT_TRUE(c.check(r)) << c.what;
    }
    // Value 17 at the marker gives no z stop whatever value 52 holds.
    PAR_ARRAY a;
    a.values[17] = -99999.0f;
    // With a real plane in value 17, a 2 here would stand for z_stop 3.
    a.values[52] = 2.0f;
    TOOLPATH_RECORD r;
    toolpath_from_par_array(r, a, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.frame_set.z_stop, 1);
}

TEST(ParMapping, LongCutterDescriptionAndTextsThatDoNotFit) {
    TOOLPATH_RECORD r;
    // 100 characters, split after the 80th. The first text must count as a full 80 on reading, or
    // the second part would move to the left.
    r.cdesc = std::string(80, 'a') + std::string(20, 'b');
    PAR_ARRAY a;
    ASSERT_EQ(par_array_from_toolpath(r, a, nullptr, nullptr, 0), 0);
    EXPECT_EQ(a.texts[67], std::string(80, 'a'));
    EXPECT_EQ(a.texts[68], std::string(20, 'b'));
    TOOLPATH_RECORD back;
    ASSERT_EQ(toolpath_from_par_array(back, a, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(back.cdesc, r.cdesc);
    // A first part shorter than 80 characters (the file drops trailing blanks) is padded again.
    a.texts[67] = "short";
    ASSERT_EQ(toolpath_from_par_array(back, a, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(back.cdesc, "short" + std::string(75, ' ') + std::string(20, 'b'));

    // A curve path longer than its 80-character slot is refused, never cut.
    r.drive_curve.Set("/far/" + std::string(90, 'd') + ".crv");
    EXPECT_EQ(par_array_from_toolpath(r, a, nullptr, "/zone", 0), -42);
    PAR_ARRAY wide;
    // Text 61 holds the comment. Reading applies the length limit too and returns the same code.
    wide.texts[61] = std::string(90, 'x');
    EXPECT_EQ(toolpath_from_par_array(back, wide, nullptr, nullptr, nullptr), -42);
    EXPECT_EQ(back.comment, "") << "the field keeps its default";
}

TEST(ParMapping, DamagedIntegerValuesLeaveTheRecord) {
    // Value 28 becomes an int, and converting a float outside the int range is undefined in C++,
    // so the range has to be checked first. The comment set beforehand shows that a refusal leaves
    // the record as it was.
    for (float damage : {3.0e9f, -3.0e9f, 1.0e30f}) {
        PAR_ARRAY a;
        a.values[28] = damage;
        TOOLPATH_RECORD r;
        r.comment = "mine";
        EXPECT_EQ(toolpath_from_par_array(r, a, nullptr, nullptr, nullptr), -34) << damage;
        EXPECT_EQ(r.comment, "mine");
    }
    PAR_ARRAY fine;
    // Large, but still below the int limit of 2147483647.
    fine.values[28] = 2.0e9f;
    fine.values[9] = 3.0e9f;  // a real may be large
    TOOLPATH_RECORD r;
    EXPECT_EQ(toolpath_from_par_array(r, fine, nullptr, nullptr, nullptr), 0);
}

TEST(ParMapping, CurveNameRule) {
    testkit::TempDir dir(true);
    const std::string zone = dir.str();
    // Looked up further down by its bare name, which needs the temporary directory to be the
    // working one.
    dir.write("exists", "x");
    EXPECT_EQ(curve_name_to_par(zone + "/c1.crv", zone.c_str()), "c1.crv");
    // A closing slash on the directory makes no difference.
    EXPECT_EQ(curve_name_to_par(zone + "/c1.crv", (zone + "/").c_str()), "c1.crv");
    EXPECT_EQ(curve_name_to_par("/other/c1.crv", zone.c_str()), "/other/c1.crv");
    // With no directory to compare against, the name stays whole.
    EXPECT_EQ(curve_name_to_par(zone + "/C1.crv", nullptr), zone + "/C1.crv");
    std::string upper = zone;
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(curve_name_to_par(zone + "/c1.crv", upper.c_str()), zone + "/c1.crv") << "case-sensitive";
    EXPECT_EQ(curve_name_to_par("", zone.c_str()), "");

    // A bare name gets the directory, and .crv when it has no extension; the next case shows that
    // an extension already there is kept.
    EXPECT_EQ(curve_name_from_par("c1", "/par/dir/"), "/par/dir/c1.crv");
    EXPECT_EQ(curve_name_from_par("c1.cur", "/par/dir/"), "/par/dir/c1.cur");
    EXPECT_EQ(curve_name_from_par("exists", "/par/dir/"), "exists") << "an existing file stays as it is";
    // Once its backslashes are turned the path starts at the root, so it gets the extension but no
    // directory.
    EXPECT_EQ(curve_name_from_par("\\old\\c2", "/par/dir/"), "/old/c2.crv") << "stored backslashes";
    // A null directory switches off the completion, the extension included.
    EXPECT_EQ(curve_name_from_par("c1", nullptr), "c1");
    EXPECT_EQ(curve_name_from_par("", "/par/dir/"), "");
}

TEST(ParMapping, ForcedValuesAndHolderData) {
    TOOLPATH_RECORD r;
    r.maxcut = 3.0f;
    // Forced values are applied over the mapped ones: maxcut would give 3 in value 12, and 5
    // replaces it. Indexes run from 1 to 140, so the entries for 0 and 141 are skipped without a
    // message.
    r.forced_values[0] = {12, 5.0f};
    r.forced_values[1] = {0, 9.0f};
    r.forced_values[2] = {141, 9.0f};
    r.forced_values[3] = {140, 1.5f};
    HOLDER_DATA holder{{1, 2, 3, 4, 5}, 6};
    PAR_ARRAY a;
    // Each forced value that is applied is announced on stdout, so the capture must surround the
    // mapping.
    testing::internal::CaptureStdout();
    ASSERT_EQ(par_array_from_toolpath(r, a, &holder, nullptr, 0), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(a.values[12], 5.0f);
    EXPECT_EQ(a.values[140], 1.5f);
    EXPECT_EQ(a.values[0], 0.0f) << "index 0 is no value";
    EXPECT_EQ(out, "Force 12 to 5.000000\nForce 140 to 1.500000\n");
    // The five holder reals take values 91 to 95 and the integer takes 96.
    EXPECT_EQ(a.values[91], 1.0f);
    EXPECT_EQ(a.values[96], 6.0f);
    HOLDER_DATA back;
    TOOLPATH_RECORD read;
    toolpath_from_par_array(read, a, &back, nullptr, nullptr);
    EXPECT_EQ(back.reals[4], 5.0f);
    EXPECT_EQ(back.value, 6);
}

// The string table and the command configuration are global, so the fixture resets the
// configuration on both sides and empties the table afterwards. Otherwise a test could find them
// already loaded by another.
struct ToolpathDatabase : testing::Test {
    ToolpathDatabase() { reset_tp_command_config_for_tests(); }
    ~ToolpathDatabase() override {
        string_table() = STRING_TABLE();
        reset_tp_command_config_for_tests();
    }
    testkit::InstallTree install;
};

TEST_F(ToolpathDatabase, NotUsableBeforeTheStringTable) {
    TP_COMMAND_CONFIG& db = tp_command_config();
    // Before the string table is open the configuration refuses to load, and queries answer with
    // an empty string or 0 rather than failing.
    EXPECT_EQ(db.Open("tpinfo97.cfg"), 23);
    EXPECT_STREQ(db.CommandName(201), "");
    EXPECT_EQ(db.Access(201), 0);
    ASSERT_EQ(string_table().Open("menu97-2.en"), 0);
    EXPECT_EQ(db.Open("no-such.cfg"), 23);
    // The failed attempts above leave the object able to load.
    ASSERT_EQ(db.Open("tpinfo97.cfg"), 0);
    EXPECT_EQ(db.flags, TP_COMMAND_CONFIG::kUsable | TP_COMMAND_CONFIG::kLoaded | TP_COMMAND_CONFIG::kOpened);
    EXPECT_STREQ(db.CommandName(201), "zrough");
    EXPECT_EQ(db.Access(201), 1);
    // A type without access gives 0, the same answer as a database that is not loaded.
    EXPECT_EQ(db.Access(301), 0);
    EXPECT_STREQ(db.CommandName(999), "");

    TOOLPATH_RECORD r;
    r.SetType(204);
    const char* stocks[] = {"EBC_BLOCK", "EBC_CASTING", "EBC_REMACHINE"};
    // For type 204 the key depends on the stock type, which counts from 1, hence the s - 1.
    for (int s = 1; s <= 3; ++s) {
        r.stock_model.type = s;
        EXPECT_STREQ(r.TypeKey(), stocks[s - 1]);
    }
    r.stock_model.type = 1;
    EXPECT_STREQ(r.TypeName(), "Z-level roughing from a block");
    // For type 305 it is stepvar that picks the key.
    r.SetType(305);
    r.stepvar = 1;
    EXPECT_STREQ(r.TypeKey(), "FPC_2D");
    r.stepvar = 2;
    EXPECT_STREQ(r.TypeKey(), "FPC_3D");
    r.SetType(201);
    EXPECT_STREQ(r.TypeKey(), "TPT_EBP");
    EXPECT_STREQ(r.TypeName(), "Z-level roughing");
    EXPECT_STREQ(r.CommandName(), "zrough");
    // An unknown type gives an empty key, not a null pointer.
    r.SetType(999);
    EXPECT_STREQ(r.TypeKey(), "");
}

}  // namespace
