// The default installation tree holds what the model reads, with consistent contents.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "foundation/catalogues.h"
#include "foundation/environ.h"
#include "foundation/expand.h"
#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/enumtext.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// Each code doubles as a section name in the configuration. The tptype_text row in
// enumtext_test.cpp lists the same codes, so a new type belongs in both places.
constexpr int kToolpathTypes[] = {201, 204, 205, 206, 207, 301, 302, 303, 304, 305, 306, 307, 308, 401, 402, 502, 503,
                                  504, 505, 506, 601, 602, 603, 710, 720, 730, 750, 760, 770, 771, 772, 773};

// The configuration and the enumeration texts outlive a test, so both are dropped here, in the
// destructor body, before the installation tree is destroyed.
struct DefaultTree : testing::Test {
    ~DefaultTree() override {
        reset_zcfg_dbase_for_tests();
        reset_enum_texts_for_tests();
    }
    testkit::InstallTree install;
};

// Resolves a name such as ?CFG/menu97.cfg and returns the path found, or an empty string on
// failure. find_in_path writes its answer into the same buffer. std::string::copy adds no
// terminator, so the array starts zeroed and its last byte is never filled.
std::string found(const std::string& name) {
    char path[384] = {};
    name.copy(path, sizeof path - 1);
    return find_in_path(path, sizeof path) == 0 ? std::string(path) : std::string();
}

// The about box reads $TVKBIN/version.tvk: the line naming the file, then the version and the date.
TEST_F(DefaultTree, TheVersionFileNamesVersionAndDate) {
    std::string path = "$TVKBIN/version.tvk";
    ASSERT_EQ(tvk::expand_text(path, 611, true), 0);
    char version[32] = "", date[32] = "";
    int lines = 0;
    std::ifstream in(path);
    // Only the first matching line is parsed, but the count goes on so that a second match fails
    // the check below. The 11 is the length of "version.tvk", which puts sscanf just behind the
    // name, and %31s leaves room for the terminator in the 32-byte arrays.
    for (std::string line; std::getline(in, line);)
        if (line.find("version.tvk") != std::string::npos && ++lines == 1)
            std::sscanf(line.c_str() + line.find("version.tvk") + 11, "%31s %31s", version, date);
    EXPECT_EQ(lines, 1) << path;
    EXPECT_STRNE(version, "");
    // EXPECT_EQ does not stop the test, so the start values lie outside the ranges checked next: a
    // date that is only partly read fails there too.
    int month = 0, day = 0, year = -1;
    EXPECT_EQ(std::sscanf(date, "%2d/%2d/%2d", &month, &day, &year), 3) << date;
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 0) << date;
}

TEST_F(DefaultTree, PathListsReachEveryFile) {
    for (const char* name : {"?CFG/menu97.cfg", "?CFG/tpinfo97.cfg", "?TXT/menu97-1.en", "?TXT/menu97-2.en",
                             "?TXT/enumstr.en", "?TXT/texte.en", "?PP/default.ppl"})
        EXPECT_FALSE(found(name).empty()) << name;
    EXPECT_STREQ(Wgetenv("PPLIST"), "default.ppl");
    char counter[384] = {};
    // The counter file is checked in two ways: through the installation tree for its exact
    // contents, and through the expanded TVKDATAPRO path for being reachable from the environment.
    std::string(Wgetenv("TVKDATAPRO")).append("/projet.num").copy(counter, sizeof counter - 1);
    ASSERT_EQ(expchaine_str(counter, sizeof counter), 0);
    EXPECT_EQ(testkit::read_file(install.file("client/tvkconf/projet.num")), "  00\n");
    EXPECT_TRUE(std::filesystem::exists(counter)) << counter;
    std::string list = testkit::read_file(found("?PP/default.ppl"));
    EXPECT_NE(list.find(" :"), std::string::npos) << "entries are «name file :comment»";
}

TEST_F(DefaultTree, EveryToolpathTypeHasItsCommandKeyAndText) {
    ASSERT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
    ASSERT_EQ(load_config_file("tpinfo97.cfg", "?CFG"), 0);
    STRING_TABLE strings("menu97-1.en");
    ASSERT_EQ(strings.Open("menu97-2.en"), 0);
    for (int type : kToolpathTypes) {
        // The number written as text is the section name, so type 201 is looked up in section
        // "201".
        std::string section = std::to_string(type);
        const char* command = zcfg_dbase().Get("Command Name", section.c_str());
        const char* key = zcfg_dbase().Get("String Key", section.c_str());
        std::string access = zcfg_dbase().Get("Access", section.c_str());
        EXPECT_STRNE(command, "") << type;
        EXPECT_TRUE(access == "TRUE" || access == "FALSE") << type;
        // EXPECT_STRNE accepts null pointers and treats null as different from any string, even an
        // empty one. Comparing with nullptr therefore demands just that the key has an entry.
        EXPECT_STRNE(strings.Text("TOOLPATH", key, 0), nullptr) << key;
        // tptype_text hands back the key when it finds no text, so an answer equal to the
        // configured key means that the entry is missing.
        EXPECT_STRNE(tptype_text(ENUM_SHORT, type), key) << "enumstr names the type";
        // The command nocalc marks a type without a program. Such a type must have access FALSE
        // and the others TRUE, so opening a type means changing both values together.
        bool computed = std::string(command) != "nocalc";
        EXPECT_EQ(access == "TRUE", computed) << type << ": only types with a program are open";
    }
    for (const char* key : {"EBC_BLOCK", "EBC_CASTING", "EBC_REMACHINE", "FPC_2D", "FPC_3D"})
        EXPECT_STRNE(strings.Text("TOOLPATH", key, 0), nullptr) << key;
    for (const char* key : {"BTN_OK", "BTN_ABORT", "BTN_IGNORE"}) EXPECT_STRNE(strings.Text("GENERIC", key, 0), nullptr);
    for (const char* key : {"ERT_WARNING", "ERT_ERROR", "ERT_CRITICAL", "ERR_NOFILE"})
        EXPECT_STRNE(strings.Text("ERROR SYSTEM", key, 0), nullptr) << key;
    EXPECT_STREQ(strings.Text("ZDTYPES", "NOFILE", 0), "(no file)");
    EXPECT_STREQ(strings.Text("USZPGFT", "PGFF_TVK", 0), "Native format");
}

TEST_F(DefaultTree, SwitchesAreOnOrOffOnly) {
    ZCFG_DBASE& dbase = zcfg_dbase();
    ASSERT_EQ(dbase.Load("menu97.cfg"), 0);
    for (const char* key : {"ASSIST", "AUTO ID", "DIRECT UPDATE", "SAVE EDIT", "VISU CHECK", "MULTIPLE EXECUTE",
                            "USEQUEUE", "DELETE BATCH"}) {
        // The comparison is exact and lower case, so "On" or "yes" would fail.
        std::string value = dbase.Get(key);
        EXPECT_TRUE(value == "on" || value == "off") << key << " = " << value;
    }
}

TEST_F(DefaultTree, MenuConfigurationNamesEveryKeyOfTheManager) {
    ZCFG_DBASE& dbase = zcfg_dbase();
    ASSERT_EQ(dbase.Load("menu97.cfg"), 0);
    std::set<std::string> keys;
    // KeyAt gives an empty string past the last key, which ends the walk. Collecting into a set
    // makes the checks independent of the order in the file and folds repeated keys into one.
    for (int n = 0; *dbase.KeyAt(n); ++n) keys.insert(dbase.KeyAt(n));
    for (const char* key :
         {"ZNDATFILE", "ASSIST", "AUTO ID", "DELFILES", "DIRECT UPDATE", "SAVE EDIT", "VISU CHECK", "VISURUNFILE",
          "PATHVIEW", "MULTIPLE EXECUTE", "USEQUEUE", "BATCHQUEUE", "CALCPARAMS", "CALCSIZE", "DELETE BATCH",
          "BATCH STARTUP", "BATCH MONITOR", "DAEMONCMD", "INTERPRETER", "ACTIVATE", "ME", "COLCHK", "RDMMAJ",
          "VDBMAJ", "PPCOMP", "RDMINI", "RDMRST", "RDMSMG", "RDMLIM", "VDBINI", "PGSHELL", "SHANKPAD",
          "PP_FILE_DELETE", "POSTPROCESS BUTTON", "COMPOSITE_PP_NAME_SEPARATOR", "FLT_RDMLIMCURVE", "WORKFILE",
          "DEFPARFILE", "TVKFILE_BATCH", "FLT_INF"})
        EXPECT_TRUE(keys.count(key)) << key;
    // The value has the form width*height@left,top: 600*400@10,20 would fill all four numbers. The
    // star in the format does not follow a percent sign, so it matches a literal star, and a
    // missing part ends the scan with a count below 4.
    int width = 0, height = 0, left = 0, top = 0;
    EXPECT_EQ(std::sscanf(dbase.Get("CALCSIZE"), "%d*%d@%d,%d", &width, &height, &left, &top), 4);
}

}  // namespace
