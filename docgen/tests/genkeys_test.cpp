#include "docgen/genkeys.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "docgen/genrun.h"
#include "docgen/tests/genfixture.h"
#include "foundation/sformat.h"
#include "model/cfgdbase.h"
#include "testkit/partbase.h"
#include "zonefiles/fileinfo.h"
#include "zonefiles/journal.h"
#include "zonefiles/zone.h"

namespace {

struct Keywords : gentest::Generator {
    Keywords() { gen_state().silent = 1; }
    std::string run(const std::string& templ) {
        char buffer[4096] = "";
        geninfo_text_to_buffer(templ.c_str(), zone.c_str(), buffer, sizeof buffer);
        std::string out;
        for (const char* p = buffer; *p; ++p)
            if (*p != '\r') out += *p;
        return geninfo_last_error().empty() ? out : "!";
    }
    // The same with the variables the test set kept, as in a generation context.
    std::string run_kept(const std::string& templ) {
        gen_state().in_context = true;
        gen_state().predefined_built = true;
        std::string out = run(templ);
        gen_state().in_context = false;
        return out;
    }
    void set_frame(const std::string& name) { set_user_variable("GEOM_REPERE", gentest::texts({name.c_str()}), VAR_INTERNAL); }
};

TEST_F(Keywords, WorkZoneLists) {
    // Three toolpaths, one sub-toolpath, a batch and other items, in file order.
    testkit::write_file(zone + "/workzone.dat",
                        "1:model\n2:5:rough\n8:3:batch\n2:8:finish\r\n10:20005:sub\n4:7:other\n2:9:last");
    EXPECT_EQ(run("DO &T\n&T &OUTIL_COURANT\nENDDO\n"), "5 5\n8 8\n20005 20005\n9 9\n");
    EXPECT_EQ(run("DO &B IN &WZ_BALIST\n&B\nENDDO\n"), "3\n");
    EXPECT_EQ(run("IF &WZ_TPLIST\nyes\nENDIF\n"), "yes\n");
    // In a context the list is frozen at the first request.
    const std::string zone_text = geninfo_begin(zone.c_str());
    char buffer[64];
    geninfo_text_to_buffer("&WZ_TPLIST", zone_text.c_str(), buffer, sizeof buffer);
    testkit::write_file(zone + "/workzone.dat", "2:1:x\n");
    geninfo_text_to_buffer("&WZ_TPLIST", zone_text.c_str(), buffer, sizeof buffer);
    geninfo_end(zone_text.c_str());
    EXPECT_STREQ(buffer, "5 8 20005 9");
    EXPECT_EQ(run("&WZ_TPLIST"), "1");
}

TEST_F(Keywords, EmptyAndMissingLists) {
    testkit::write_file(zone + "/workzone.dat", "1:model\n");
    EXPECT_EQ(run("DO &T\nbody\nENDDO\nend\n"), "end\n");
    EXPECT_EQ(run("IF &WZ_TPLIST\nyes\nELSE\nno\nENDIF\n"), "no\n");
    std::string many;
    for (int i = 0; i < 1001; ++i) many += "2:" + std::to_string(i) + ":t\n";
    testkit::write_file(zone + "/workzone.dat", many);
    EXPECT_EQ(run("&WZ_TPLIST"), "!");
    std::filesystem::remove(zone + "/workzone.dat");
    EXPECT_EQ(run("&WZ_BALIST"), "!");
    EXPECT_NE(geninfo_last_error().find("workzone.dat"), std::string::npos);
}

// A view file: the title, then M and N column by column; M moves by the translation.
void write_view(const std::string& path, float x, float y, float z) {
    testkit::write_file(path, tvk::sformat("1\n1 0 0 %g\n0 1 0 %g\n0 0 1 %g\n0 0 0 1\n"
                                           "1 0 0 %g\n0 1 0 %g\n0 0 1 %g\n0 0 0 1\n0 0\n0 0\n0 0\n",
                                           x, y, z, -x, -y, -z));
}

TEST_F(Keywords, ZoneKeywords) {
    int rec = -1;
    zone_ec_set(rec, 2.5f);
    rec = -1;
    zone_set_c(rec, 5, "line five");
    rec = -1;
    zone_su_set(rec, "3 SURF1 0.25 1 2 7");
    rec = -1;
    zone_su_set(rec, "4 SURF2 0.5 0 1 9");
    rec = -1;
    zone_cb_set(rec, 4, 6);
    rec = -1;
    zone_pj_set(rec, "PROJECT");
    EXPECT_EQ(run("&WZ_ECHELLE/1.2/|&WZ_05|&WZX05|&WZ_99|&WZ_PROJ|&WZ_CALBRUT"), "2.50|line five|line five||PROJECT|4 6");
    EXPECT_EQ(run("&WZ_SURFACE.NAME|&WZ_SURFACE.COLOUR|&WZ_SURFACE.ALLOW(,2)/1.1/"), "SURF1 SURF2|7 9|0.5");
    EXPECT_EQ(run("IF &WZ_05\nyes\nENDIF\nIF &WZ_07\nseven\nELSE\nnone\nENDIF\n"), "yes\nnone\n");
    // A keyword without a record is not looked for among the toolpath variables.
    EXPECT_EQ(run("IF &WZ_COMMENT\nyes\nELSE\nno\nENDIF\n"), "no\n");
    // In a context the zone description is held in memory and still read as it is.
    const std::string zone_text = geninfo_begin(zone.c_str());
    char buffer[64];
    geninfo_text_to_buffer("&WZ_05 &WZ_ECHELLE/1.1/", zone_text.c_str(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "line five 2.5");
    geninfo_text_to_buffer("&WZ_PROJ", zone_text.c_str(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "PROJECT");
    geninfo_end(zone_text.c_str());
}

TEST_F(Keywords, NoZoneDescriptionIsLeftBehind) {
    EXPECT_EQ(run("[&WZ_PROJ][&JO_INFOPOS(3)][&BA_01]"), "[][][]");
    for (const auto& entry : std::filesystem::directory_iterator(zone)) ADD_FAILURE() << entry.path();
}

TEST_F(Keywords, JournalPoints) {
    // Toolpath 12 and sub-toolpath 5.2 (20005), each with its view moved from the machine frame.
    for (int n : {12, 20005}) {
        int rec = -1;
        journal_pp_set(n, rec, 1.0f, 2.0f, 9.0f, 3.0f, 4);
        rec = -1;
        journal_ip_set(n, rec, "position");
        rec = -1;
        journal_co_set(n, rec, 2, 0);
    }
    write_view(zone + "/outil12.mul", 10, 20, 30);
    write_view(zone + "/outil5.2.mul", 100, 200, 300);
    auto for_toolpath = [](int n) {
        return tvk::sformat("&JO_INFOPER.XMIN(%d)/1.1/ &JO_INFOPER.YMIN(%d)/1.1/ &JO_INFOPER.ZMIN(%d)/1.1/ "
                            "&JO_INFOPER.ZMAX(%d)/1.1/ &JO_INFOPER.TYPE(%d)", n, n, n, n, n);
    };
    EXPECT_EQ(run(for_toolpath(12)), "11.0 22.0 33.0 39.0 4");
    EXPECT_EQ(run(for_toolpath(20005)), "101.0 202.0 303.0 309.0 4");
    // With GEOM_REPERE empty the points stay in the toolpath's frame.
    set_frame("");
    EXPECT_EQ(run_kept(for_toolpath(12)), "1.0 2.0 3.0 9.0 4");
    EXPECT_EQ(run("&JO_INFOPOS(12)|&JO_CALOUTIL(20005)|&JO_INFOERR(12)"), "position|2 0|");
    EXPECT_EQ(run("IF &JO_INFOERR(12)\nerr\nELSE\nnone\nENDIF\nIF &JO_CALOUTIL(12)\ncalc\nENDIF\n"),
              "none\ncalc\n");
    // A toolpath without its view cannot be put into the frame: the evaluation fails, naming it.
    int rec = -1;
    journal_pp_set(7, rec, 1.0f, 2.0f, 9.0f, 3.0f, 4);
    EXPECT_EQ(run("&JO_INFOPER(7)"), "!");
    EXPECT_NE(geninfo_last_error().find("outil7.mul"), std::string::npos);
    EXPECT_NE(geninfo_last_error().find("Failed to change reference mark"), std::string::npos);
}

TEST_F(Keywords, PartBox) {
    const char* all = "&WZ_PMINX/1.1/ &WZ_PMAXX/1.1/ &WZ_PMINY/1.1/ &WZ_PMAXY/1.1/ &WZ_PMINZ/1.1/ &WZ_PMAXZ/1.1/";
    EXPECT_EQ(run(all), "0.0 0.0 0.0 0.0 0.0 0.0");  // no base part
    testkit::PartBase part;
    part.add().box = std::array<float, 6>{0, 1, 0, 1, -5, 20};
    part.write(zone);
    EXPECT_EQ(run(all), "0.0 1.0 0.0 1.0  -5 20.0");
    // In another frame the box is given in it; the assignment of GEOM_REPERE works it out again.
    write_view(zone + "/moved.frm", 0, 0, -50);
    set_frame(zone + "/moved.frm");
    EXPECT_EQ(run_kept(all), "0.0 1.0 0.0 1.0 45.0 70.0");
    EXPECT_EQ(gentest::failure_of([&] { set_frame(zone + "/missing.frm"); }).second, 43);
    EXPECT_EQ(gentest::failure_of([] { set_user_variable("WZ_PMINX", gentest::ints({1}), VAR_TEMPLATE); }).second, 48);
}

TEST_F(Keywords, BatchKeywords) {
    testkit::write_file(zone + "/workzone.dat", "1:model\n8:3:batch\n8:4:batch\n");
    int rec = -1;
    fileinfo_set_c("batch", 3, rec, 2, "three");
    rec = -1;
    fileinfo_set_c("batch", 4, rec, 2, "four");
    EXPECT_EQ(run("DO &B IN &WZ_BALIST\n&B &BA_02\nENDDO\nlast &BATCH_COURANT &BA_02\n"),
              "3 three\n4 four\nlast 4 four\n");
    EXPECT_EQ(run("IF &BA_05\nyes\nELSE\nno\nENDIF\n"), "no\n");
    // The records carry the prefix that the configuration gives the composite post-processing.
    testkit::write_file(install.file("config/composite.cfg"), "[TVKDBASE]\nTVKFILE_BATCH = cpost\n");
    ASSERT_EQ(zcfg_dbase().Load("composite.cfg"), 0);
    rec = -1;
    fileinfo_set_c("cpost", 3, rec, 2, "configured");
    EXPECT_EQ(run("DO &B IN &WZ_BALIST\n[&BA_02]\nENDDO\n"), "[configured]\n[]\n");
    reset_zcfg_dbase_for_tests();
}

}  // namespace
