#include "docgen/genkeys.h"

#include <gtest/gtest.h>

#include "docgen/genrun.h"
#include "docgen/tests/genfixture.h"

namespace {

struct Keywords : gentest::Generator {
    Keywords() { gen_state().silent = 1; }
    std::string run(const std::string& templ) {
        char buffer[512] = "";
        geninfo_text_to_buffer(templ.c_str(), zone.c_str(), buffer, sizeof buffer);
        std::string out;
        for (const char* p = buffer; *p; ++p)
            if (*p != '\r') out += *p;
        return geninfo_last_error().empty() ? out : "!";
    }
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

}  // namespace
