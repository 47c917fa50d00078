#include "docgen/genrun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "docgen/tests/genfixture.h"
#include "foundation/modstate.h"
#include "model/tpdetails.h"

namespace {

struct Runs : gentest::Generator {
    Runs() { gen_state().silent = 1; }
    testkit::TempDir tmp;
    testkit::ScopedEnv tmpdir{"TVKTMPDIR", tmp.str().c_str()};
    std::string geneval() const { return tmp.str() + "/geneval.tmp"; }
};

TEST_F(Runs, BufferEntries) {
    char buffer[8] = "x";
    geninfo_text_to_buffer(nullptr, zone.c_str(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    // Seven characters fit a buffer of 8 and not one of 7, which is left empty.
    geninfo_text_to_buffer("abcdefg", zone.c_str(), buffer, 8);
    EXPECT_STREQ(buffer, "abcdefg");
    std::strcpy(buffer, "old");
    geninfo_text_to_buffer("abcdefg", zone.c_str(), buffer, 7);
    EXPECT_STREQ(buffer, "");
    EXPECT_NE(geninfo_last_error().find("Result buffer is too small"), std::string::npos);

    char padded[12];
    std::memset(padded, ' ', sizeof padded);
    const std::string text = "ab";
    geninfo_text_to_buffer_f(text.data(), static_cast<int>(text.size()), zone.data(),
                             static_cast<int>(zone.size()), padded, sizeof padded);
    EXPECT_EQ(std::string(padded, sizeof padded), "ab          ");
}

TEST_F(Runs, FileEntriesWriteTheOutput) {
    const std::string templ = dir.str() + "/list.txt", out = dir.str() + "/out.txt";
    testkit::write_file(templ, "one\ntwo\n");
    EXPECT_GE(geninfo_file(templ.c_str(), zone.c_str(), out.c_str()), 0);
    EXPECT_EQ(testkit::read_file(out), "one\r\ntwo\r\n");  // DOS line ends by default
    EXPECT_EQ(geninfo_file((dir.str() + "/none.txt").c_str(), zone.c_str(), out.c_str()), -21);
    EXPECT_EQ(geninfo_file(dir.str().c_str(), zone.c_str(), out.c_str()), -31);
    EXPECT_EQ(testkit::read_file(out), "one\r\ntwo\r\n");  // a failed run leaves the old output
}

TEST_F(Runs, ZoneTextNormalisation) {
    struct Case {
        std::string given;
        std::string expected;  // empty: the preparation fails
    } cases[] = {
        {zone, zone + "/"},
        {zone + "/", zone + "/"},
        {"", "./"},
        {std::string(300, 'a'), ""},
        {"$NO_SUCH_VARIABLE_31/x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        if (c.expected.empty()) {
            EXPECT_NE(gentest::failure_of([&] { geninfo_prepare(c.given.c_str()); }).first, 0);
        } else {
            EXPECT_EQ(geninfo_prepare(c.given.c_str()), c.expected);
            EXPECT_STREQ(std::getenv("TVKZONE"), c.expected.c_str());
        }
        restore_zone_environment();
        EXPECT_STREQ(std::getenv("TVKZONE"), zone.c_str());
    }
    // A zone that cannot be prepared is an error of the evaluation, never the current directory.
    char buffer[16] = "x";
    geninfo_text_to_buffer("text", std::string(300, 'a').c_str(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
}

TEST_F(Runs, FailuresRestoreTheZoneAndKeepThePartialOutput) {
    testkit::write_file(geneval(), "older");
    const std::string other = dir.str() + "/sub";
    std::filesystem::create_directory(other);
    char buffer[64] = "x";
    // A failing command ends the run after its first line.
    geninfo_text_to_buffer("first\nENDIF\nsecond\n", other.c_str(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_STREQ(std::getenv("TVKZONE"), zone.c_str());
    EXPECT_EQ(testkit::read_file(geneval()), "first\r\n");
    // A second failure is reported the same way; the process goes on.
    EXPECT_EQ(geninfo_text("again\nENDIF\n", other.c_str(), nullptr), -31);
    EXPECT_EQ(testkit::read_file(geneval()), "again\r\n");
    EXPECT_STREQ(std::getenv("TVKZONE"), zone.c_str());
    geninfo_text_to_buffer("fine", zone.c_str(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "fine");
    EXPECT_TRUE(geninfo_last_error().empty());
}

TEST_F(Runs, NoFileInTheCurrentDirectory) {
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    char buffer[64];
    geninfo_text_to_buffer("text", zone.c_str(), buffer, sizeof buffer);
    geninfo_text_to_buffer("text\nENDIF\n", zone.c_str(), buffer, sizeof buffer);
    std::filesystem::current_path(cwd);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ADD_FAILURE() << entry.path();
}

TEST_F(Runs, GenerationContext) {
    const std::string other = dir.str() + "/ctx";
    std::filesystem::create_directory(other);
    const std::string zone_text = geninfo_begin(other.c_str());
    EXPECT_EQ(zone_text, other + "/");
    char buffer[64];
    geninfo_text_to_buffer("one", zone_text.c_str(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "one");
    EXPECT_STREQ(std::getenv("TVKZONE"), zone_text.c_str());  // switched once for the context
    geninfo_text_to_buffer("two\nENDIF\n", zone_text.c_str(), buffer, sizeof buffer);
    EXPECT_STREQ(std::getenv("TVKZONE"), zone_text.c_str());
    geninfo_end(zone_text.c_str());
    EXPECT_STREQ(std::getenv("TVKZONE"), zone.c_str());
    {
        testkit::ScopedEnv unset{"TVKZONE", nullptr};
        geninfo_text_to_buffer("x", zone.c_str(), buffer, sizeof buffer);
        EXPECT_EQ(std::getenv("TVKZONE"), nullptr);  // restored to unset
    }
}

TEST_F(Runs, RestrictedExpressionsRunNothing) {
    // The toolpath details evaluate through the restricted entry.
    const toolpath_expression_fn installed = set_toolpath_expression_evaluator(nullptr);
    set_toolpath_expression_evaluator(installed);
    EXPECT_EQ(installed, &geninfo_restricted_text_to_buffer);
    // A reset of every module state puts it back, as the program start installed it.
    set_toolpath_expression_evaluator(nullptr);
    tvk::reset_module_states();
    EXPECT_EQ(set_toolpath_expression_evaluator(installed), &geninfo_restricted_text_to_buffer);
    gen_state().silent = 1;
    gen_state().zone_dir = zone + "/";

    const std::string marker = dir.str() + "/hit";
    testkit::ScopedEnv hostile{"TVK_HOSTILE_31", nullptr};
    for (const std::string& line : {"EXECUTE touch " + marker, "FILE " + marker, std::string("SET $TVK_HOSTILE_31=1"),
                                   "INCLUDE " + marker}) {
        SCOPED_TRACE(line);
        char buffer[128] = "x";
        EXPECT_LT(geninfo_restricted_text_to_buffer(("comment\n" + line + "\n").c_str(), zone.c_str(), buffer,
                                                    sizeof buffer),
                  0);
        EXPECT_STREQ(buffer, "");
        EXPECT_FALSE(std::filesystem::exists(marker));
        EXPECT_EQ(std::getenv("TVK_HOSTILE_31"), nullptr);
    }
    EXPECT_FALSE(gen_state().restricted);
    char buffer[64];
    EXPECT_EQ(geninfo_restricted_text_to_buffer("plain", zone.c_str(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "plain");
}

}  // namespace
