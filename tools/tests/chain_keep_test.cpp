// The chain on every core and without computing anything twice: the preparation and the roughing run
// write the same bytes on one thread and on all of them, on every example part; the preparation made
// from the same values and part is laid again; the plunge roughing takes the kept z-level roughing of
// its tool when it was made from the same values and part base, judged from the contents of the files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "testkit/chainzone.h"
#include "testkit/install.h"
#include "testkit/runprog.h"
#include "testkit/stlfile.h"
#include "testkit/textfile.h"
#include "testkit/testkit.h"
#include "model/zonerec.h"
#include "tools/zprepare.h"
#include "zonefiles/outildat.h"

namespace {

namespace fs = std::filesystem;

// Every file of a directory with its bytes.
std::map<std::string, std::string> files_of(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) out[e.path().filename().string()] = testkit::read_file(e.path().string());
    return out;
}

// What differs between two sets of files, for the failure message.
std::string differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string out;
    for (const auto& [name, bytes] : a)
        if (!b.count(name) || b.at(name) != bytes) out += " " + name;
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) out += " " + name + "(only on all threads)";
    return out;
}

class ChainThreads : public ::testing::TestWithParam<testkit::ChainExample> {};

TEST_P(ChainThreads, TheExamplePartGivesTheSameBytesOnOneThreadAndOnAll) {
    const testkit::ChainExample& ex = GetParam();
    testkit::TempDir dir;
    const testkit::Chain chain(dir);
    const std::string part = testkit::example_part(ex, dir.str());
    if (part.empty()) GTEST_SKIP() << "no part " << ex.part;
    const auto made = chain.make_zone(part, ex.name, ex.options);
    ASSERT_EQ(made.exit_code, 0) << made.output;
    for (const int toolpath : {1, 2}) {
        SCOPED_TRACE(toolpath);
        std::map<std::string, std::string> prepared[2], result[2];
        for (int run = 0; run < 2; ++run) {
            // A fresh temporary directory each time: nothing kept from the run before.
            fs::remove_all(chain.tmp());
            fs::create_directories(chain.tmp());
            fs::copy_file(chain.zone(ex.name) + "/outil" + std::to_string(toolpath) + ".par", chain.tmp() + "/outil.par");
            // One thread, then as many as the machine has.
            const std::map<std::string, std::optional<std::string>> threads{
                {"TVKTHREADS", run == 0 ? std::optional<std::string>("1") : std::nullopt}};
            const auto prep = chain.run(ex.name, "zprep", threads);
            ASSERT_EQ(prep.exit_code, 0) << prep.output;
            ASSERT_FALSE(fs::exists(chain.tmp() + "/erreur.tmp")) << prep.output;
            prepared[run] = files_of(chain.tmp());
            const auto rough = chain.run(ex.name, "zrough", threads);
            ASSERT_FALSE(fs::exists(chain.tmp() + "/erreur.tmp")) << rough.output;
            result[run] = files_of(chain.tmp());
            result[run]["res"] = testkit::read_file(chain.zone(ex.name) + "/outil" + std::to_string(toolpath) + ".res");
        }
        EXPECT_GT(prepared[0].size(), 6u);
        EXPECT_TRUE(prepared[0] == prepared[1]) << "prepared:" << differences(prepared[0], prepared[1]);
        EXPECT_TRUE(result[0] == result[1]) << "roughed:" << differences(result[0], result[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Chain, ChainThreads, ::testing::ValuesIn(testkit::chain_examples()),
                         [](const ::testing::TestParamInfo<testkit::ChainExample>& i) { return i.param.name; });

// A plate with a boss on it, small enough to compute quickly; `top` is the boss's height.
std::string boss_part(float top) {
    std::string stl = "solid boss\n";
    auto facet = [&](float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz) {
        char line[400];
        std::snprintf(line, sizeof line,
                      "facet normal 0 0 1\nouter loop\nvertex %g %g %g\nvertex %g %g %g\nvertex %g %g %g\nendloop\nendfacet\n",
                      ax, ay, az, bx, by, bz, cx, cy, cz);
        stl += line;
    };
    facet(0, 0, 0, 40, 0, 0, 40, 30, 0);
    facet(0, 0, 0, 40, 30, 0, 0, 30, 0);
    facet(15, 10, top, 25, 10, top, 25, 20, top);
    facet(15, 10, top, 25, 20, top, 15, 20, top);
    // Its walls, as pairs of triangles.
    const float corners[5][2] = {{15, 10}, {25, 10}, {25, 20}, {15, 20}, {15, 10}};
    for (int k = 0; k < 4; ++k) {
        const float* a = corners[k];
        const float* b = corners[k + 1];
        facet(a[0], a[1], 0, b[0], b[1], 0, b[0], b[1], top);
        facet(a[0], a[1], 0, b[0], b[1], top, a[0], a[1], top);
    }
    return stl + "endsolid boss\n";
}

class KeptRoughing : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string part = dir_.write("boss.stl", boss_part(8));
        const auto made = chain_.make_zone(part, "z", {"-d", "6", "-r", "1", "-z", "3", "-s", "2.5", "-t", "0.25", "-p"});
        ASSERT_EQ(made.exit_code, 0) << made.output;
    }
    // The plunge roughing's procedure; its console.
    std::string plunge() {
        const auto r = chain_.run("z", "call shellrun01 plungemill 2");
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_FALSE(fs::exists(chain_.tmp() + "/erreur.tmp")) << r.output;
        return r.output;
    }
    std::string zone_file(const std::string& name) { return chain_.zone("z") + "/" + name; }
    // Value i of the plunge roughing's parameter file set to v.
    void set_value(int i, float v) {
        testkit::ScopedEnv home("TVKHOME", (dir_.str() + "/install").c_str());
        tvk::ParArray par;
        ASSERT_EQ(tvk::read_par_file(zone_file("outil2.par"), par), 0);
        par.values[static_cast<std::size_t>(i - 1)] = v;
        ASSERT_EQ(tvk::write_par_file(zone_file("outil2.par"), par), 0);
    }
    // The preparation ran (made or laid again): the z-level roughing was computed.
    static bool computed(const std::string& console) {
        return console.find("levels from") != std::string::npos || console.find("laid again") != std::string::npos;
    }
    static bool taken(const std::string& console) { return console.find("is taken") != std::string::npos; }

    testkit::TempDir dir_;
    testkit::Chain chain_{dir_};
};

TEST_F(KeptRoughing, ThePreparationOfTheSameValuesIsLaidAgain) {
    const auto first = chain_.run("z", "call shellrun01 zrough 1");
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_NE(first.output.find("levels from"), std::string::npos) << first.output;
    EXPECT_TRUE(fs::exists(zone_file("outil1.zlk")));
    // The plunge roughing's tool is another (2) of the same size: its preparation is the same, its
    // roughing is not (a plunge roughing's run is of its own kind, value 28).
    const std::string second = plunge();
    EXPECT_NE(second.find("the preparation of the same values and part base laid again"), std::string::npos) << second;
    EXPECT_FALSE(taken(second)) << second;
    EXPECT_TRUE(fs::exists(zone_file("outil2.zlk")));
}

TEST_F(KeptRoughing, ThePlungeRoughingTakesItOnlyWhenMadeFromTheSame) {
    const std::string first = plunge();
    EXPECT_TRUE(computed(first)) << first;
    const std::string result = testkit::read_file(zone_file("outil2.res"));
    const std::string kept = testkit::read_file(zone_file("outil2.zlk"));

    // The same again: taken, and the same plunges; also once every file of the zone is newer.
    std::string again = plunge();
    EXPECT_TRUE(taken(again) && !computed(again)) << again;
    EXPECT_EQ(testkit::read_file(zone_file("outil2.res")), result);
    for (const auto& e : fs::directory_iterator(chain_.zone("z")))
        fs::last_write_time(e.path(), fs::file_time_type::clock::now() + std::chrono::hours(1));
    again = plunge();
    EXPECT_TRUE(taken(again)) << again;
    EXPECT_EQ(testkit::read_file(zone_file("outil2.res")), result);

    // A value only the plunges read: the z-level roughing is still the same.
    set_value(108, 0.7f);
    EXPECT_TRUE(taken(plunge()));
    // A value the z-level roughing reads: computed again, and kept anew.
    set_value(19, 2.0f);
    again = plunge();
    EXPECT_TRUE(computed(again) && !taken(again)) << again;
    EXPECT_NE(testkit::read_file(zone_file("outil2.zlk")), kept);
    EXPECT_TRUE(taken(plunge()));

    // A kept file cut short holds nothing.
    const std::string whole = testkit::read_file(zone_file("outil2.zlk"));
    testkit::write_file(zone_file("outil2.zlk"), whole.substr(0, whole.size() - 5));
    EXPECT_TRUE(computed(plunge()));
    EXPECT_TRUE(taken(plunge()));

    // Another part base (a higher boss) of the same size: computed again.
    const std::string part = dir_.write("higher.stl", boss_part(9));
    ASSERT_EQ(chain_.make_zone(part, "higher", {"-d", "6", "-r", "1", "-p"}).exit_code, 0);
    for (const char* name : {"base.dim", "base.res", "basepart.bas"})
        fs::copy_file(chain_.zone("higher") + "/" + name, zone_file(name), fs::copy_options::overwrite_existing);
    again = plunge();
    EXPECT_TRUE(computed(again) && !taken(again)) << again;
}

// The work-zone manager's save clears a toolpath to compute of its results, the tool's clearance
// (its journal line and its older file) with them: the preparation gives it again, none beyond the
// safe height, and the toolpath is computed.
TEST_F(KeptRoughing, AClearanceThatASaveTookAwayIsGivenAgain) {
    const std::string zone = chain_.zone("z") + "/";
    testkit::ScopedEnv home("TVKHOME", (dir_.str() + "/install").c_str());
    const auto clearance = [&] {
        char text[64] = "";
        zone_set_dir(zone.c_str());
        const int read = zone_toolpath_record_read(1, 0, 41, text, sizeof text);
        zone_reset_dir();
        return read > 0 ? std::string(text) : std::string();
    };
    zone_set_dir(zone.c_str());
    EXPECT_EQ(zone_toolpath_record_delete(1, 0, 41), 0);
    zone_reset_dir();
    ASSERT_TRUE(fs::remove(zone_file("outil1.zma")));
    ASSERT_EQ(clearance(), "");
    const auto run = chain_.run("z", "call shellrun01 zrough 1");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_FALSE(fs::exists(chain_.tmp() + "/erreur.tmp")) << run.output;
    EXPECT_TRUE(fs::exists(zone_file("outil1.res")));
    EXPECT_EQ(clearance().substr(0, 4), " 0.0") << run.output;
    EXPECT_EQ(testkit::read_file(zone_file("outil1.zma")).substr(0, 4), " 0.0");
}

TEST(KeptFiles, AFileThatDoesNotReadBackWholeKeepsNothing) {
    testkit::TempDir dir;
    const std::string path = dir.file("k.kpt");
    const tvk::KeptFiles kept{std::string("key\0with a zero", 15), {{"a", "bytes"}, {"b", ""}, {"c", std::string(1000, 'x')}}};
    ASSERT_TRUE(tvk::write_kept_files(path, kept));
    const auto back = tvk::read_kept_files(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->key, kept.key);
    EXPECT_EQ(back->files, kept.files);
    EXPECT_FALSE(fs::exists(path + ".new"));
    const std::string bytes = testkit::read_file(path);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", bytes.substr(0, bytes.size() - 1)},
        {"a byte changed", bytes.substr(0, 30) + static_cast<char>(bytes[30] ^ 1) + bytes.substr(31)},
        {"more after it", bytes + "x"},
        {"empty", ""},
        {"another kind of file", "TVKKEPT2" + bytes.substr(8)},
    };
    for (const Case& c : cases) {
        testkit::write_file(path, c.bytes);
        EXPECT_FALSE(tvk::read_kept_files(path)) << c.what;
    }
    EXPECT_FALSE(tvk::read_kept_files(dir.file("none.kpt")));
}

}  // namespace
