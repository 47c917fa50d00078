// The cutter hook: its button in G_CUTTER of the operation window GENERAL, the command started
// with the toolpath's values as its arguments through the process window, and the reply written
// into the window's working record. The outside program is the stand-in hookstub, which writes
// the arguments it was given beside its reply.
#include "gui/params/cutterhook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/params/tpwindow.h"
#include "groupdrive.h"
#include "model/tpvars.h"
#include "paramtest.h"
#include "testkit/runprog.h"

namespace {

using namespace zkit;
using namespace groupdrive;
namespace fs = std::filesystem;


std::string stub() { return testkit::built_program("gui/params/hookstub"); }

std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    std::string text = testkit::read_file(path);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The hook as the environment sets it up, its button's window and a work zone.
struct Hooks : paramtest::ParamTest {
    // The hook set up from these settings (null: unset), with its window.
    void Setup(const char* command, const char* flags = nullptr, const char* label = nullptr) {
        command_.emplace("TVK_CUTTER_HOOK_COMMAND", command);
        flags_.emplace("HOOK_FLAGS", flags);
        label_.emplace("TVK_CUTTER_HOOK_LABEL", label);
        window = std::make_unique<TpParametersWindow>("GENERAL");
    }
    UI_WINDOW_OBJECT* HookButton() { return window->Get(290); }
    std::string Reply() const { return zone.Dir() + "cutter.out"; }
    // The arguments the stand-in was given, one a line.
    std::vector<std::string> Arguments() const {
        return fs::exists(Reply() + ".args") ? lines_of(Reply() + ".args") : std::vector<std::string>{};
    }
    // The reply the stand-in gives.
    void WillReply(const std::string& text) { stubReply_.emplace("HOOKSTUB_REPLY", zone.root.write("reply", text).c_str()); }
    // The record edited, the hook pressed on the screen; what was said meanwhile.
    std::string Press(TOOLPATH_RECORD& record) {
        Edit(*window, record);
        env.windows.Add(window.get());
        testing::internal::CaptureStdout();
        env.input.Click(*HookButton());
        LetHookRun(env.input);
        env.Play();
        env.windows.Subtract(window.get());
        return testing::internal::GetCapturedStdout();
    }

    TestZone zone;
    std::unique_ptr<TpParametersWindow> window;

private:
    std::optional<testkit::ScopedEnv> command_, flags_, label_, stubReply_;
};

TOOLPATH_RECORD tool(const char* description, int number) {
    TOOLPATH_RECORD record;
    record.type = 201;
    record.cutter.body = UNIT_VALUE(5.0f);
    record.cutter.corner = UNIT_VALUE(1.0f);
    record.cdesc = description;
    record.cppnum = number;
    // A fixed Z step, no tolerance above the stock allowance and a machining window whose corners
    // increase, which the other groups accept.
    record.zstep.type = 2;
    record.zstep.step = UNIT_VALUE(1.0f);
    record.stock = record.tol;
    record.frame_set.xmin = record.frame_set.ymin = 0;
    record.frame_set.xmax = record.frame_set.ymax = 10;
    return record;
}

TEST_F(Hooks, TheEnvironmentSaysWhetherThereIsAButtonAndWhatItSays) {
    const struct {
        const char* command;
        const char* label;
        bool shown;
        const char* text;
        int mode;
    } cases[] = {
        {nullptr, nullptr, false, "Cutter hook", CutterHook::kNoHook},
        {"INTERNAL", "Tool base", true, "Tool base", CutterHook::kInternal},
        {"INTERNAL", nullptr, true, "Cutter hook", CutterHook::kInternal},
        {"hookstub &TP_CDESC", nullptr, true, "Cutter hook", CutterHook::kExternal},
    };
    for (const auto& c : cases) {
        reset_cutter_hook();
        Setup(c.command, nullptr, c.label);
        UI_WINDOW_OBJECT* button = dynamic_cast<PG&>(*window->Get(std::string("G_CUTTER"))).Get(290, 0);
        EXPECT_EQ(button != nullptr, c.shown) << (c.command ? c.command : "no hook");
        EXPECT_EQ(cutter_hook().Mode(), c.mode);
        if (button) {
            EXPECT_EQ(button->text, c.text);
        }
        EXPECT_EQ(cutter_hook().Label(), c.shown ? c.text : "");
    }
    // The internal hook runs nothing, and the edit goes on.
    reset_cutter_hook();
    Setup("INTERNAL");
    TOOLPATH_RECORD record = tool("Ball", 3);
    Press(record);
    EXPECT_EQ(cutter_hook().Window()->ProcessId(), -1);
    EXPECT_EQ(Arguments(), std::vector<std::string>{});
}

TEST_F(Hooks, TheProgramGetsTheToolpathsValuesOneArgumentEach) {
    const std::string bin = install.file("bin");
    fs::create_directories(bin);
    fs::create_symlink(stub(), bin + "/hookstub");
    const struct {
        std::string command;
        const char* flags;
        std::string program;
    } cases[] = {
        // Started as it stands, and found along the programs' path list.
        {stub() + " &TP_CDESC \"two words\" &TP_CPPNUM", "2", stub()},
        {"hookstub &TP_CDESC \"two words\" &TP_CPPNUM", nullptr, bin + "/hookstub"},
    };
    for (const auto& c : cases) {
        reset_cutter_hook();
        Setup(c.command.c_str(), c.flags);
        fs::remove(Reply() + ".args");
        // A provider of the caller's own is back once the hook has run.
        TOOLPATH_RECORD elsewhere;
        set_toolpath_provider([&elsewhere](const char*, int) { return &elsewhere; });
        TOOLPATH_RECORD record = tool("Ball 10; d=5 & more", 12);
        Press(record);
        const std::vector<std::string> expected = {c.program, "-o", Reply(), "Ball 10; d=5 & more", "two words", "12"};
        EXPECT_EQ(Arguments(), expected) << c.command;
        TOOLPATH_PROVIDER restored = set_toolpath_provider(nullptr);
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored("", 1), &elsewhere);
    }
}

TEST_F(Hooks, AValueThatCannotBeOneWordStartsNothing) {
    testkit::ScopedEnv program("HOOKPROG", (zone.root.str() + "/with blank/hookstub").c_str());
    const struct {
        const char* command;
        const char* description;
        const char* said;
    } cases[] = {
        {"&TP_CDESC", "Ball \"10\"", "cannot be given as one word"},
        {"&TP_CDESC", "Ball\t10", "cannot be given as one word"},
        {"$HOOKPROG &TP_CDESC", "Ball", "cannot be given as one word"},
        {"&TP_CDESC&TP_CDESC", nullptr, "does not fit its command line"},
    };
    for (const auto& c : cases) {
        reset_cutter_hook();
        const std::string command = c.command;
        Setup((command.starts_with("$") ? command : stub() + " " + command).c_str(), "2");
        TOOLPATH_RECORD record = tool(c.description ? c.description : std::string(kTpCdescMax, 'd').c_str(), 3);
        const std::string said = Press(record);
        EXPECT_NE(said.find("The cutter hook was not run"), std::string::npos) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(cutter_hook().Window()->ProcessId(), -1) << c.command;
        EXPECT_EQ(Arguments(), std::vector<std::string>{});
        EXPECT_EQ(window->WorkingRecord().cppnum, 3);
    }
}

TEST_F(Hooks, TheReplySetsTheRecordAndTheWindowShowsIt) {
    Setup((stub() + " &TP_CPPNUM").c_str(), "2");
    WillReply("TP_CDESC=Bull 10&TP_CPPNUM=12\nTP_BRAD=4\n");
    TOOLPATH_RECORD record = tool("Ball", 3);
    Press(record);
    const TOOLPATH_RECORD& working = window->WorkingRecord();
    EXPECT_EQ(working.cdesc, "Bull 10");
    EXPECT_EQ(working.cppnum, 12);
    EXPECT_FLOAT_EQ(working.cutter.body.Float(), 4.0f);
    EXPECT_DOUBLE_EQ(ValueOf(window->Get(271)), 4.0) << "the window is loaded again";
    // The description came after the press: it fits the tool.
    EXPECT_EQ(Validate(*window), std::vector<std::string>{});

    // Without a reply the record keeps its values.
    fs::remove(zone.root.file("reply"));
    TOOLPATH_RECORD again = tool("Ball", 3);
    Press(again);
    EXPECT_EQ(window->WorkingRecord().cppnum, 3);
    EXPECT_FALSE(fs::exists(Reply())) << "the old reply was removed";
}

TEST_F(Hooks, EachReplyItemIsTakenOrToldOnItsOwn) {
    testkit::ScopedEnv debug("TVK_CUTTER_HOOK_DEBUG", "1");
    Setup("hookstub");
    const struct {
        const char* reply;
        int status;
        const char* said;  // a trace line
        const char* description;
        int number;
    } cases[] = {
        {"TP_CDESC=x&TP_CPPNUM=12", 0, "Interpretting 'TP_CPPNUM=12'", "x", 12},
        {"TP_CDESC=x\r\nTP_CPPNUM=12\r\n", 0, "Interpretting 'TP_CDESC=x'", "x", 12},
        {"TP_CDESC= a b ", 0, "Interpretting 'TP_CDESC= a b '", " a b ", 3},
        {"TP_CPPNUM=abc", 4, "Invalid value 'abc'", "Ball", 3},
        {"TP_CPPNUM=1e300", 4, "Invalid value '1e300'", "Ball", 3},
        {"NOPE=1&TP_CPPNUM=7", 2, "Unknown parameter 'NOPE'", "Ball", 7},
        {"TP_ENTRYPTS=1 2 3", 3, "Cannot change variables of this type", "Ball", 3},
        {"junk&TP_CPPNUM=8", 1, "Unrecognised bit 'junk'", "Ball", 8},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = tool("Ball", 3);
        testing::internal::CaptureStdout();
        const int status = cutter_hook().ApplyReply(record, c.reply);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status) << c.reply;
        EXPECT_NE(said.find(std::string("CutterHook: ") + c.said), std::string::npos) << said;
        EXPECT_EQ(record.cdesc, c.description) << c.reply;
        EXPECT_EQ(record.cppnum, c.number) << c.reply;
    }
    // A text too long for its field is not cut: the record keeps its own, and the user is told.
    TOOLPATH_RECORD record = tool("Ball", 3);
    testing::internal::CaptureStdout();
    const int status = cutter_hook().ApplyReply(record, ("TP_CDESC=" + std::string(kTpCdescMax + 1, 'd') + "&TP_CPPNUM=4").c_str());
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, -420);
    EXPECT_NE(said.find("gives TP_CDESC a value too long for it"), std::string::npos) << said;
    EXPECT_EQ(record.cdesc, "Ball");
    EXPECT_EQ(record.cppnum, 4);
}

TEST_F(Hooks, OfALongReplyTheFirst1023CharactersAreReadWithAWarning) {
    Setup(stub().c_str(), "2");
    WillReply("TP_CPPNUM=9&" + std::string(2000, 'x'));
    TOOLPATH_RECORD record = tool("Ball", 3);
    std::string reply;
    LetHookRun(env.input);
    testing::internal::CaptureStdout();
    const int result = cutter_hook().RunCommand(zone.Dir().c_str(), record, stub().c_str(), reply,
                                                CutterHook::kReplySize);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(reply.size(), 1023u);
    EXPECT_TRUE(reply.starts_with("TP_CPPNUM=9&xxx"));
    EXPECT_NE(said.find("longer than 1023 characters"), std::string::npos) << said;
}

}  // namespace
