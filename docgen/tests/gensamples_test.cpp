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
#include "testkit/procs.h"

namespace {

namespace fs = std::filesystem;

std::string source(const std::string& path) { return testkit::source_dir() + "/" + path; }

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

// Damaged or hostile toolpath comments, each evaluated as an open evaluates the comments (in one
// generation context) by a process of its own: the comment is refused with its message and left
// unevaluated, the toolpaths after it are evaluated as before, and nothing is run or written.
TEST_F(Samples, AHostileCommentIsRefusedAndTheOthersGoOn) {
    auto loops = [](int n, const std::string& body) {
        std::string text = "SET W = a b c d e f g h i j;STRTAB L = &W;";
        for (int k = 0; k < n; ++k) text += std::string("DO &") + static_cast<char>('A' + k) + " IN &L;";
        text += body;
        for (int k = 0; k < n; ++k) text += ";ENDDO";
        return text;
    };
    const std::string marker = out.file("hit");
    struct Case {
        std::string comment;
        const char* message;
    };
    const Case cases[] = {
        // Eight loops over ten words, under 200 characters: 10^8 rounds.
        {loops(8, "SET X = &A"), "limit of 10000 steps"},
        {loops(4, std::string(200, 'y')), "limit of 16384 characters of output"},
        {"SET W = a b;STRTAB L = &W;" + [] {
             std::string merges;
             for (int k = 0; k < 40; ++k) merges += "MERGE L = &L;";
             return merges;
         }(), "limit of 10000 steps"},
        {"EXECUTE touch " + marker, "EXECUTE is not allowed in a work-zone expression"},
        {"FILE " + marker + ";text;ENDFILE", "FILE is not allowed"},
        {"INCLUDE " + marker, "INCLUDE is not allowed"},
        {"SET $TVK_HOSTILE_67=1", "is not allowed"},
        {"IF x;DO &A IN &L", "!"},
    };
    zcfg_dbase().Load("menu97.cfg");
    ZPROJECT project;
    ASSERT_EQ(project.Open(nullptr, nullptr, (zone + "/").c_str(), ZPROJECT_WORKZONE), 0);
    std::vector<std::string> shown;
    for (const ZWZ_ITEM* item = project.List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
        shown.emplace_back(item->ToolpathDetails()->Text());
    ASSERT_GT(shown.size(), 1u);
    shown[0].clear();
    const ZPROJECT_GENERATOR_HOOKS hooks = zproject_set_generator_hooks({});
    zproject_set_generator_hooks(hooks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        ASSERT_LT(c.comment.size(), 600u);
        // 0: as it should be; 1: the open's context failed; 2: the texts differ; 3: the message.
        const int outcome = testkit::run_in_child([&] {
            project.List().First(ZWZ_TOOLPATH)->ToolpathDetails()->comment = c.comment;
            if (hooks.begin(project.ZoneDir()) != 0) return 1;
            std::vector<std::string> evaluated, errors;
            for (ZWZ_ITEM* item = project.List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH)) {
                evaluated.emplace_back(item->ToolpathDetails()->Evaluate(project.Config().DefaultComment(), project.ZoneDir()));
                errors.push_back(geninfo_last_error());
            }
            hooks.end();
            if (evaluated != shown) return 2;
            const bool named = std::string(c.message) == "!" ? !errors[0].empty() : errors[0].find(c.message) != std::string::npos;
            return named && errors.back().empty() ? 0 : 3;
        });
        EXPECT_EQ(outcome, 0);
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_EQ(std::getenv("TVK_HOSTILE_67"), nullptr);
    }
    EXPECT_EQ(files_of(out.str()), (std::map<std::string, std::string>{}));
}

}  // namespace
