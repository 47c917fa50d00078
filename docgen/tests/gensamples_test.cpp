// The sample templates of the installation evaluated against the example work zone: the text and
// the HTML toolpath lists, once per evaluation and within a generation context, compared with the
// expected documents; the work zone is read and never written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "docgen/genrun.h"
#include "docgen/tests/genfixture.h"
#include "model/cfgdbase.h"
#include "model/project.h"
#include "model/tpdetails.h"

namespace {

namespace fs = std::filesystem;

std::string source(const std::string& path) { return std::string(std::getenv("TVK_SOURCE_DIR")) + "/" + path; }

std::string without_cr(std::string text) {
    std::erase(text, '\r');
    return text;
}

// Every file of the directory with its bytes.
std::map<std::string, std::string> files_of(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = testkit::read_file(entry.path().string());
    return files;
}

struct Samples : gentest::Generator {
    Samples() {
        gen_state().silent = 1;
        fs::copy(source("examples/gendoc/zone"), zone);
    }
    testkit::TempDir out;
    std::string output = out.file("document");

    // The document that the sample generates, with LF line ends; "!" and the code on failure.
    std::string generate(const std::string& sample, const char* zone_text) {
        const int rc = geninfo_file(install.file("gendoc/" + sample).c_str(), zone_text, output.c_str());
        if (rc < 0) return "! " + std::to_string(rc) + geninfo_last_error();
        return testkit::read_file(output);
    }
};

TEST_F(Samples, ToolpathListsOfTheExampleWorkZone) {
    const auto before = files_of(zone);
    for (const char* sample : {"tplist.txt", "tplist.htm"}) {
        SCOPED_TRACE(sample);
        const std::string expected = testkit::read_file(source(std::string("examples/gendoc/") + sample + ".expected"));
        const std::string document = generate(sample, zone.c_str());
        EXPECT_EQ(without_cr(document), expected);
        EXPECT_NE(document.find("\r\n"), std::string::npos);  // DOS line ends by default
        // The same document within a generation context, where the zone files stay open.
        const std::string zone_text = geninfo_begin(zone.c_str());
        EXPECT_EQ(without_cr(generate(sample, zone_text.c_str())), expected);
        EXPECT_EQ(without_cr(generate(sample, zone_text.c_str())), expected);
        geninfo_end(zone_text.c_str());
    }
    // Read only: no file of the work zone changed, none left behind (locks included).
    EXPECT_EQ(files_of(zone), before);
}

}  // namespace

namespace {

// Opening the example work zone evaluates its comments in one generation context that the generator
// installed for the model; the zone's files are read and never written.
TEST_F(Samples, AWorkZoneOpensInOneGenerationContext) {
    const auto before = files_of(zone);
    ZPROJECT_GENERATOR_HOOKS installed = zproject_set_generator_hooks({});
    ASSERT_TRUE(installed.begin && installed.end);
    std::vector<std::string> calls;
    zproject_set_generator_hooks({[&](const std::string& z) {
                                      const int rc = installed.begin(z);
                                      calls.push_back("begin " + std::to_string(rc));
                                      return rc;
                                  },
                                  [&] {
                                      installed.end();
                                      calls.push_back("end");
                                  }});
    zcfg_dbase().Load("menu97.cfg");  // the composite post-processing's record name
    ZPROJECT project;
    ASSERT_EQ(project.Open(nullptr, nullptr, (zone + "/").c_str(), ZPROJECT_WORKZONE), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin 0", "end"}));
    project.Close(nullptr);
    zproject_set_generator_hooks(installed);
    EXPECT_EQ(files_of(zone), before);
}

// A toolpath comment that would loop 10^8 times (eight loops over ten words) ends on the budget of
// a work-zone expression, evaluated as an open evaluates the comments (in one generation context):
// that toolpath has its comment unevaluated, the ones after it are evaluated as before, and the
// message names the limit.
TEST_F(Samples, ACommentThatWouldNotEndIsRefusedAndTheOthersGoOn) {
    std::string comment = "SET W = a b c d e f g h i j;STRTAB L = &W;";
    for (char v = 'A'; v < 'I'; ++v) comment += std::string("DO &") + v + " IN &L;";
    comment += "SET X = &A";
    for (int k = 0; k < 8; ++k) comment += ";ENDDO";
    ASSERT_LT(comment.size(), 200u);
    zcfg_dbase().Load("menu97.cfg");
    ZPROJECT project;
    ASSERT_EQ(project.Open(nullptr, nullptr, (zone + "/").c_str(), ZPROJECT_WORKZONE), 0);
    std::vector<std::string> shown;
    for (const ZWZ_ITEM* item = project.List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
        shown.emplace_back(item->ToolpathDetails()->Text());
    ASSERT_GT(shown.size(), 1u);
    project.List().First(ZWZ_TOOLPATH)->ToolpathDetails()->comment = comment;
    shown[0].clear();

    const ZPROJECT_GENERATOR_HOOKS hooks = zproject_set_generator_hooks({});
    zproject_set_generator_hooks(hooks);
    ASSERT_EQ(hooks.begin(project.ZoneDir()), 0);
    std::vector<std::string> evaluated, errors;
    for (ZWZ_ITEM* item = project.List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH)) {
        evaluated.emplace_back(item->ToolpathDetails()->Evaluate(project.Config().DefaultComment(), project.ZoneDir()));
        errors.push_back(geninfo_last_error());
    }
    hooks.end();
    EXPECT_EQ(evaluated, shown);
    EXPECT_NE(errors[0].find("limit of 10000 steps"), std::string::npos) << errors[0];
    EXPECT_EQ(errors.back(), "");
}

}  // namespace
