#include "docgen/genrun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <chrono>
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

// Eight loops over ten words, under 200 characters: 10^8 rounds. Whatever runs it, the evaluation
// ends on its budget of steps, names the limit, and the next evaluation runs as before.
std::string eight_loops() {
    std::string text = "SET W = a b c d e f g h i j\nSTRTAB L = &W\n";
    for (char v = 'A'; v < 'I'; ++v) text += std::string("DO &") + v + " IN &L\n";
    text += "SET X = &A\n";
    for (int k = 0; k < 8; ++k) text += "ENDDO\n";
    return text;
}

TEST_F(Runs, AnEvaluationEndsOnItsBudget) {
    ASSERT_LT(eight_loops().size(), 200u);
    char buffer[128] = "x";
    // A work-zone expression: the small budget, in a generation context as a zone's open has it.
    const std::string context = geninfo_begin(zone.c_str());
    EXPECT_EQ(geninfo_restricted_text_to_buffer(eight_loops().c_str(), context.c_str(), buffer, sizeof buffer), -32);
    EXPECT_STREQ(buffer, "");
    EXPECT_NE(geninfo_last_error().find("limit of 10000 steps"), std::string::npos) << geninfo_last_error();
    EXPECT_EQ(geninfo_restricted_text_to_buffer("after", context.c_str(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "after");
    geninfo_end(context.c_str());

    // Output and items merged count too: a list merged into itself doubles each round.
    std::string output = "SET W = a b c d e f g h i j\nSTRTAB L = &W\nDO &A IN &L\nDO &B IN &L\nDO &C IN &L\nDO &D IN &L\n";
    output += std::string(100, 'y') + "\nENDDO\nENDDO\nENDDO\nENDDO\n";
    EXPECT_EQ(geninfo_restricted_text_to_buffer(output.c_str(), zone.c_str(), buffer, sizeof buffer), -32);
    EXPECT_NE(geninfo_last_error().find("limit of 16384 characters of output"), std::string::npos) << geninfo_last_error();
    std::string doubling = "SET W = a b\nSTRTAB L = &W\n";
    for (int k = 0; k < 40; ++k) doubling += "MERGE L = &L\n";
    EXPECT_EQ(geninfo_restricted_text_to_buffer(doubling.c_str(), zone.c_str(), buffer, sizeof buffer), -32);

    // Outside the restricted mode the budget is larger, and can be set.
    geninfo_set_budget(1000, 0);
    EXPECT_EQ(geninfo_text(eight_loops().c_str(), zone.c_str(), nullptr), -32);
    EXPECT_NE(geninfo_last_error().find("limit of 1000 steps (the generator's budget)"), std::string::npos)
        << geninfo_last_error();
    geninfo_text_to_buffer("SET W = a b\nSTRTAB L = &W\nDO &A IN &L\n&A\nENDDO\n", zone.c_str(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "a\r\nb\r\n");
    geninfo_set_budget(0, 0);
    EXPECT_EQ(gen_state().budget_steps, kDefaultSteps);
}

// Without TVKTMPDIR the partial output of a failure is not kept anywhere, least of all in the
// system's temporary directory.
TEST_F(Runs, WithoutTheZonesTemporaryDirectoryNoPartialOutputIsKept) {
    testkit::TempDir system;
    testkit::ScopedEnv unset{"TVKTMPDIR", nullptr};
    testkit::ScopedEnv tmp{"TMPDIR", system.str().c_str()};
    char buffer[64] = "x";
    EXPECT_LT(geninfo_restricted_text_to_buffer("first\nEXECUTE true\n", zone.c_str(), buffer, sizeof buffer), 0);
    geninfo_text_to_buffer("first\nENDIF\n", zone.c_str(), buffer, sizeof buffer);
    EXPECT_NE(geninfo_last_error().find("The partial output is not kept: TVKTMPDIR is not set."), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(system.path())) ADD_FAILURE() << entry.path();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "geneval.tmp") &&
                 std::filesystem::last_write_time(std::filesystem::temp_directory_path() / "geneval.tmp") >
                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
}

}  // namespace
