/*
 * Checks the toolpath variables: a table of named rows, to which user rows can be added, and the
 * values those names give for a toolpath in a zone directory. A read by name goes through
 * tp_var_value, which takes the record from the current provider or, when that gives null, from
 * the toolpath's files. get_tp_variable works directly on a record and stores the value it is
 * handed. The table, the enumeration texts, the frames and the provider are shared by the whole
 * process, so the fixture resets the first three and ScopedToolpathProvider puts back the last.
 */
#include "model/tpvars.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/reperes.h"
#include "model/enumtext.h"
#include "model/toolpath.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// The resets run in the constructor body, after the members exist, and again in the destructor
// body, before they go. So the install tree and TVKZONE are in place both times, and no test sees
// rows added by another.
struct ToolpathVariables : testing::Test {
    ToolpathVariables() {
        reset_tp_vars_for_tests();
        reset_enum_texts_for_tests();
        tvk::reset_frames();
    }
    ~ToolpathVariables() override {
        reset_tp_vars_for_tests();
        reset_enum_texts_for_tests();
        tvk::reset_frames();
    }
    testkit::InstallTree install;
    testkit::TempDir dir;
    // Members are initialised in declaration order: zone needs dir, and tvkzone takes its pointer
    // from zone, so these three lines must keep their order.
    std::string zone = dir.str();
    testkit::ScopedEnv tvkzone{"TVKZONE", zone.c_str()};
};

// Types 1 (dist) and 2 (real) both carry their number in reals, so the caller picks the type; the
// tests also use this to pass a type that does not fit.
gen_value real_value(int type, float x) {
    gen_value v;
    v.type = type;
    v.count = 1;
    v.reals = {x};
    return v;
}

gen_value text_value(const char* text) {
    gen_value v;
    v.type = 4;
    v.count = 1;
    v.texts = {text};
    return v;
}

// The steps build on each other: ids are given out in order of creation and the rows are counted
// up to the table's limit, so adding or moving a definition changes the numbers expected further
// down.
TEST_F(ToolpathVariables, TableRowsAndUserVariables) {
    int rows = 0;
    while (tp_var_name(rows) && tp_var_find(tp_var_name(rows))) ++rows;
    EXPECT_EQ(rows, 80);
    EXPECT_STREQ(tp_var_name(0), "TP_NUM");
    // A row's index is not its id: row 0 is TP_NUM with id 2, and rows are not even sorted by id.
    // Code must look a row up and never compute its place from the id.
    EXPECT_STREQ(tp_var_name(42), "TP_DZBLOCK") << "45 stands before 44";
    EXPECT_EQ(tp_var_find("TP_ZBLOCK")->id, 44);
    // The last built-in row marks where user rows begin. Its id is 1000, so the first two rows
    // added after it get 1001 and 1002.
    EXPECT_STREQ(tp_var_name(79), "<user-start>");
    EXPECT_EQ(tp_var_find("<user-start>")->id, 1000);
    EXPECT_EQ(tp_var_find("tp_num"), nullptr) << "exact names";
    EXPECT_EQ(tp_var_find(nullptr), nullptr);
    EXPECT_EQ(tp_var_type("TP_ENTRYPTS"), 5);
    EXPECT_EQ(tp_var_type("TP_VARZSTEPS"), 6);
    EXPECT_EQ(tp_var_type("nothing"), 0);
    EXPECT_EQ(tp_var_source("TP_TOL"), 1);
    EXPECT_EQ(tp_var_name(200), nullptr);
    EXPECT_EQ(tp_var_name(-1), nullptr);

    gen_value out;
    // This read is what adds the UNIT row: the count above ended at 80 without it, and afterwards
    // it is found with id 1001. MY_REAL gets 1002 only because this came first.
    tp_var_value("UNIT", zone.c_str(), 1, out);
    EXPECT_EQ(out.type, 4);
    ASSERT_EQ(out.texts.size(), 1u);
    EXPECT_EQ(out.texts[0], "mm");
    EXPECT_EQ(tp_var_find("UNIT")->id, 1001);
    const TP_VAR* mine = tp_var_define_real("MY_REAL", 2.5f);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->id, 1002);
    EXPECT_EQ(tp_var_define_int("MY_REAL", 7), mine) << "an existing row stays as it is";
    // A user variable needs no toolpath, so a null directory and number 0 do here. The answer is
    // still the real 2.5, not the int 7 of the second definition.
    tp_var_value("MY_REAL", nullptr, 0, out);
    EXPECT_EQ(out.type, 2);
    EXPECT_EQ(out.reals, std::vector<float>{2.5f});

    EXPECT_EQ(tp_var_set("TP_TOL", real_value(1, 1.0f)), 1) << "read-only";
    EXPECT_EQ(tp_var_set("MY_REAL", real_value(2, 4.0f)), 0);
    EXPECT_EQ(tp_var_find("MY_REAL")->real, 4.0f);
    testing::internal::CaptureStderr();
    // Type 5 cannot be stored in a user row. The row is made all the same and returned, with a
    // message on stderr, and it takes up one of the 200 places.
    EXPECT_NE(tp_var_define("MY_COORD", real_value(5, 1.0f)), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Internal error setting [MY_COORD] to type 5\n");

    // 200 rows before the end row: 80 at the start, "UNIT", MY_REAL and MY_COORD, then 117 more.
    for (int i = 0; i < 117; ++i) ASSERT_NE(tp_var_define_int(("V" + std::to_string(i)).c_str(), i), nullptr) << i;
    EXPECT_EQ(tp_var_define_int("ONE_TOO_MANY", 1), nullptr);
    // The codes of tp_var_set seen in this test are 0 for stored, 1 for a read-only row and 2 for
    // a name that is not in the table.
    EXPECT_EQ(tp_var_set("ONE_TOO_MANY", real_value(2, 1.0f)), 2);
    EXPECT_EQ(tp_var_find("ONE_TOO_MANY"), nullptr);
    EXPECT_EQ(tp_var_set("V3", real_value(2, 1.0f)), 0) << "an existing row can still change";

    testing::internal::CaptureStdout();
    tp_var_dump();
    std::string dump = testing::internal::GetCapturedStdout();
    // Names are padded to 14 characters, ids to 4 and type names to 5, which keeps the columns
    // aligned; a change of width breaks both patterns.
    EXPECT_NE(dump.find("[TP_NUM        ]=   2 type=int  , src=1, ro=1, data=0 [<null>]\n"), std::string::npos);
    EXPECT_NE(dump.find("[UNIT          ]=1001 type=char , src=3, ro=0, data="), std::string::npos);
}

// Reads go through tp_var_value and the provider, writes through get_tp_variable on the same
// record. Pattern 2 and tolerance 0.05 are not set here: they come from the record's construction
// and SetType(204).
TEST_F(ToolpathVariables, GetterReadsAndWritesTheRecord) {
    TOOLPATH_RECORD r;
    r.SetType(204);
    r.cutter.body = 5.0f;
    r.cutter.corner = 1.0f;
    r.comment = "roughing";
    ASSERT_EQ(r.entry_points.Read("1 2 3\n4 5 6\n"), 0);
    // The provider hands out a pointer to r, so it is declared after r and is gone before r is
    // destroyed.
    ScopedToolpathProvider scope([&](const char*, int number) { return number == 4 ? &r : nullptr; });

    gen_value out;
    tp_var_value("TP_DIMS", zone.c_str(), 4, out);
    EXPECT_EQ(out.type, 1);
    EXPECT_EQ(out.reals, (std::vector<float>{5.0f, 1.0f}));
    {
        // The setting holds only inside this block. It turns body radius 5 into 10 for TP_DIMS,
        // while the corner stays 1 and TP_RADS keeps giving radii.
        testkit::ScopedEnv userad("TVKUSERAD", "diameter");
        tp_var_value("TP_DIMS", zone.c_str(), 4, out);
        EXPECT_EQ(out.reals, (std::vector<float>{10.0f, 1.0f})) << "only the first item doubled";
        tp_var_value("TP_RADS", zone.c_str(), 4, out);
        EXPECT_EQ(out.reals, (std::vector<float>{5.0f, 1.0f}));
    }
    tp_var_value("TP_PECKPLUNGE", zone.c_str(), 4, out);
    // A variable without a usable value can answer with a placeholder text instead of a number, so
    // a caller has to look at out.type before it reads out.reals.
    EXPECT_EQ(out.type, 4);
    EXPECT_EQ(out.texts, std::vector<std::string>{"??TP_PECKPLUNGE(dist)??"});
    tp_var_value("TP_NUM", zone.c_str(), 4, out);
    EXPECT_EQ(out.ints, std::vector<int>{4});
    tp_var_value("TP_COMMENT", zone.c_str(), 4, out);
    EXPECT_EQ(out.texts, std::vector<std::string>{"roughing"});
    tp_var_value("TP_TYPE", zone.c_str(), 4, out);
    // Enumerations are read as texts. The expected text comes from the same lookup function, so
    // the test does not depend on the wording in the language file.
    EXPECT_EQ(out.texts, std::vector<std::string>{tptype_text(ENUM_SHORT, 204)});
    tp_var_value("TP_MPAT", zone.c_str(), 4, out);
    EXPECT_EQ(out.texts, std::vector<std::string>{mpattern_text(ENUM_SHORT, 2)});
    EXPECT_NE(out.texts[0], "MPATTERN-2") << "the language file names the pattern";
    tp_var_value("TP_CSHAPE", zone.c_str(), 4, out);
    // Shape 3 follows from body 5 and corner 1: the corner is neither zero nor equal to the body.
    EXPECT_EQ(out.texts, std::vector<std::string>{cuttype_text(ENUM_SHORT, 3)});
    tp_var_value("TP_ENTRYPTS", zone.c_str(), 4, out);
    EXPECT_EQ(out.type, 5);
    // The count is in points, not in numbers: two points put six floats into reals.
    EXPECT_EQ(out.count, 2);
    EXPECT_EQ(out.reals, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    tp_var_value("TP_AUTOPKTW", zone.c_str(), 4, out);
    EXPECT_EQ(out.ints, std::vector<int>{1});
    tp_var_value("NO_SUCH", zone.c_str(), 4, out);
    EXPECT_EQ(out.type, 0);

    // Assigning to out first gives an object whose address can be passed on; the address of the
    // returned temporary could not be taken. The diameter 10 is stored as body radius 5.
    EXPECT_EQ(get_tp_variable(r, "TP_CDIAM", &(out = real_value(1, 10.0f))), 0);
    EXPECT_EQ(r.cutter.body.Float(), 5.0f);
    EXPECT_EQ(get_tp_variable(r, "TP_TOL", &(out = real_value(2, 0.2f))), 3) << "a real is no dist";
    EXPECT_FLOAT_EQ(r.tol.Float(), 0.05f) << "unchanged";
    EXPECT_EQ(get_tp_variable(r, "TP_TOL", &(out = real_value(1, 0.2f))), 0);
    EXPECT_FLOAT_EQ(r.tol.Float(), 0.2f);
    // An enumeration can be written as its number in text form, so "3" becomes pattern 3.
    EXPECT_EQ(get_tp_variable(r, "TP_MPAT", &(out = text_value("3"))), 0);
    EXPECT_EQ(r.mpat, 3);
    EXPECT_EQ(get_tp_variable(r, "TP_TYPE", &(out = text_value("720"))), 0);
    EXPECT_EQ(r.type, 720);
    gen_value flag;
    flag.type = 3;
    flag.count = 1;
    flag.ints = {0};
    EXPECT_EQ(get_tp_variable(r, "TP_AUTOPKTW", &flag), 0);
    // The flag read as 1 above and is now 0, yet autoflags is 36 and not 0: it holds more than
    // this one flag, and a write must leave the rest alone.
    EXPECT_EQ(r.autoflags, 36);
    // An unknown name gives 1 and a missing value 2, besides the 3 for a wrong type seen above.
    EXPECT_EQ(get_tp_variable(r, "NOTHING", &flag), 1);
    EXPECT_EQ(get_tp_variable(r, "TP_TOL", nullptr), 2);
    EXPECT_EQ(get_tp_variable(r, "TP_COMMENT", &(out = text_value(std::string(100, 'c').c_str()))), -42)
        << "a text longer than its field is refused";
    EXPECT_EQ(r.comment, "roughing");
}

// Number 3 exists in both directories. Reading the first, the second and the first again would
// show a record remembered by number alone.
TEST_F(ToolpathVariables, TwoWorkZonesWithTheSameNumberGiveTheirOwnValues) {
    testkit::TempDir other;
    // 0.25, 0.5 and 0.75 are exact in binary, so they can be compared with == after the trip
    // through the files.
    for (const auto& [directory, tol] : {std::pair{zone, 0.25f}, std::pair{other.str(), 0.5f}}) {
        TOOLPATH_RECORD r;
        r.SetDefaults(201, "", 1, kWildcardReal, kWildcardText);
        r.tol = tol;
        ASSERT_EQ(r.WriteMachiningFiles(3, directory.c_str(), directory.c_str(), 0, 0, nullptr, nullptr), 0);
    }
    gen_value out;
    tp_var_value("TP_TOL", zone.c_str(), 3, out);
    EXPECT_EQ(out.reals, std::vector<float>{0.25f});
    tp_var_value("TP_TOL", other.str().c_str(), 3, out);
    EXPECT_EQ(out.reals, std::vector<float>{0.5f});
    tp_var_value("TP_TOL", zone.c_str(), 3, out);
    EXPECT_EQ(out.reals, std::vector<float>{0.25f});

    // A save since the last read is seen.
    TOOLPATH_RECORD saved;
    ASSERT_EQ(saved.LoadMachiningFiles(3, zone.c_str(), nullptr, nullptr), 0);
    saved.tol = 0.75f;
    saved.comment = "saved again";
    ASSERT_EQ(saved.SavePar(3, zone.c_str(), zone.c_str(), -1, 1, 1.0f, nullptr, nullptr), 0);
    tp_var_value("TP_TOL", zone.c_str(), 3, out);
    EXPECT_EQ(out.reals, std::vector<float>{0.75f});

    // A toolpath that cannot be read has no value, not the last one read.
    tp_var_value("TP_TOL", zone.c_str(), 9, out);
    // out still held 0.75 from the read before, so this also shows that a failed read empties the
    // result.
    EXPECT_EQ(out.type, 0);
    EXPECT_TRUE(out.reals.empty());
}

// Toolpath 1 exists only in memory and toolpath 2 only on file, so each value tells which source
// answered.
TEST_F(ToolpathVariables, ProviderAnswersOnlyForItsOwnNumberAndIsRestored) {
    TOOLPATH_RECORD mine;
    mine.tol = 0.125f;
    TOOLPATH_RECORD onFile;
    onFile.tol = 0.375f;
    ASSERT_EQ(onFile.WriteMachiningFiles(2, zone.c_str(), zone.c_str(), 0, 0, nullptr, nullptr), 0);
    gen_value out;
    {
        ScopedToolpathProvider outer([&](const char*, int n) { return n == 1 ? &mine : nullptr; });
        tp_var_value("TP_TOL", zone.c_str(), 1, out);
        EXPECT_EQ(out.reals, std::vector<float>{0.125f});
        tp_var_value("TP_TOL", zone.c_str(), 2, out);
        EXPECT_EQ(out.reals, std::vector<float>{0.375f}) << "another toolpath comes from its files";
        {
            // The inner provider replaces the outer one and does not fall back to it: its null
            // sends the lookup to the files, and toolpath 1 has none.
            ScopedToolpathProvider inner([](const char*, int) { return nullptr; });
            tp_var_value("TP_TOL", zone.c_str(), 1, out);
            EXPECT_EQ(out.type, 0);
        }
        tp_var_value("TP_TOL", zone.c_str(), 1, out);
        EXPECT_EQ(out.reals, std::vector<float>{0.125f}) << "the outer provider is back";
    }
    tp_var_value("TP_TOL", zone.c_str(), 1, out);
    EXPECT_EQ(out.type, 0) << "no provider stays behind";
}

TEST_F(ToolpathVariables, DimsTable) {
    TOOLPATH_RECORD r;
    // This provider ignores the number and returns the same record, which the loop changes in
    // place; each call therefore has to look at the record afresh.
    ScopedToolpathProvider scope([&](const char*, int) { return &r; });
    struct {
        int type, mdir;
        const char* dims;
    } cases[] = {{304, 1, "3D"}, {770, 2, "3D"}, {720, 1, "3D"}, {506, 1, "XY"}, {602, 2, "XY"},
                 {201, 1, "X"},  {201, 2, "Y"},  {771, 0, "Y"}};
    for (const auto& c : cases) {
        r.type = c.type;
        r.mdir = c.mdir;
        gen_value out;
        tp_dims_value(zone.c_str(), 1, out);
        EXPECT_EQ(out.type, 4);
        EXPECT_EQ(out.texts, std::vector<std::string>{c.dims}) << c.type;
    }
    // Removing the provider by hand leaves only the files to ask, and toolpath 1 was never
    // written, so the result has type 0.
    set_toolpath_provider(nullptr);
    gen_value none;
    tp_dims_value(zone.c_str(), 1, none);
    EXPECT_EQ(none.type, 0);
}

TEST_F(ToolpathVariables, ViewIntoTheCalculationFrame) {
    VIEW_TRANSFORM view;
    // Element 12 is the x translation. Moving the view by 3 must show up as -3 in the direct
    // matrix, which holds the opposite movement.
    view.Matrix()[12] = 3;
    EXPECT_EQ(value_text_to_frame(view), 0) << "no machine frame: the tool axis stays";
    float direct[16];
    tvk::frame_matrix_direct(1, direct);
    EXPECT_FLOAT_EQ(direct[12], -3) << "CAD to the calculation frame undoes the view";
}

}  // namespace
