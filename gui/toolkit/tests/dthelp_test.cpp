/*
 * Checks how a numeric help context becomes a viewer request, what the text viewer shows for it,
 * and when start-up installs a help system. The fixture writes a resource file whose help lines
 * map numbers to topic keys and makes it the default storage; DTUI_HELP is expected to look
 * contexts up there and pass the outcome to its HelpViewer. One viewer only logs requests, so
 * tests compare whole calls, while the text viewer is examined through the window it opens.
 * Default storage and help system outlive a single test, so the fixture clears both when it ends.
 */
#include "gui/toolkit/dthelp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/harness/harness.h"
#include "gui/kit/storage.h"
#include "gui/kit/widgets.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

struct Call {
    int handle;
    int command;
    std::string data;
    bool operator==(const Call&) const = default;
};

// The log is borrowed. DTUI_HELP owns and destroys the viewer, so requests made during that
// destruction can still be read from the fixture's vector afterwards.
struct RecordingViewer : HelpViewer {
    explicit RecordingViewer(std::vector<Call>* log) : calls(log) {}
    void Help(int handle, const std::string&, int command, const std::string& data) override {
        calls->push_back({handle, command, data});
    }
    std::vector<Call>* calls;
};

struct Help : testing::Test {
    Help() {
        // 1201 has a real topic, 1202 is mapped to "." and must lead to the contents, and 7 serves
        // as the default context in the first test.
        set_default_storage(std::make_unique<UI_STORAGE>(
            dir.write("zonedesk.dat", "zrc 1\nhelp 1201 \"IDH_RENUMBER\"\nhelp 1202 \".\"\nhelp 7 \"IDH_DEFAULT\"\n")));
    }
    ~Help() override {
        reset_default_storage();
        reset_help_system();
    }
    testkit::TempDir dir;
    std::vector<Call> calls;
};

TEST_F(Help, ContextsBecomeTopicJumpsOrTheContents) {
    // The backslashes are deliberate: the expected jumps contain the same path with forward
    // slashes.
    DTUI_HELP help("c:\\tvk\\texts\\menuhelp.en", 7, std::make_unique<RecordingViewer>(&calls));
    UIW_WINDOW window(0, 0, 10, 5);
    window.screenID = 42;
    const std::string jump = "JumpID(\"c:/tvk/texts/menuhelp.en\", \"IDH_RENUMBER\")";
    // Only the low 16 bits of a context count: 0x10000 + 1201 jumps like 1201, and 0x20000 leaves
    // 0, which falls back on default context 7 and so on IDH_DEFAULT. 999 has no help line, so it
    // opens the contents.
    const struct {
        int context;
        Call call;
    } cases[] = {
        {1201, {42, HELP_COMMAND, jump}},
        {0x10000 + 1201, {42, HELP_COMMAND, jump}},
        {999, {42, HELP_FINDER, ""}},
        {1202, {42, HELP_FINDER, ""}},
        {kHelpContentsContext, {42, HELP_FINDER, ""}},
        {0, {42, HELP_COMMAND, "JumpID(\"c:/tvk/texts/menuhelp.en\", \"IDH_DEFAULT\")"}},
        {0x20000, {42, HELP_COMMAND, "JumpID(\"c:/tvk/texts/menuhelp.en\", \"IDH_DEFAULT\")"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        help.DisplayHelp(&window, c.context);
        EXPECT_EQ(calls, std::vector<Call>{c.call}) << c.context;
    }
    reset_default_storage();
    calls.clear();
    help.DisplayHelp(&window, 1201);
    EXPECT_EQ(calls, (std::vector<Call>{{42, HELP_FINDER, ""}})) << "no default storage: the contents";
}

TEST_F(Help, AWindowWithoutHandleUsesItsParentsAndQuitFollowsUse) {
    {
        // The block exists for its end: the quit request comes from the destructor, and here
        // nothing was displayed before it.
        DTUI_HELP help("menuhelp.en", 0, std::make_unique<RecordingViewer>(&calls));
    }
    EXPECT_TRUE(calls.empty()) << "never used: nothing to quit";
    {
        DTUI_HELP help("menuhelp.en", 0, std::make_unique<RecordingViewer>(&calls));
        // Declared after help, so the parent is destroyed first. The quit must therefore use the
        // remembered number 9, not the window.
        UIW_WINDOW parent(0, 0, 10, 5);
        parent.screenID = 9;
        auto* child = parent.Add(std::make_unique<UIW_BUTTON>(0, 0, 4, "b"));
        help.DisplayHelp(child, kHelpContentsContext);
        EXPECT_EQ(help.windowHandle, 9);
    }
    EXPECT_EQ(calls, (std::vector<Call>{{9, HELP_FINDER, ""}, {9, HELP_QUIT, ""}}));
}

TEST_F(Help, TheTextViewerShowsTheTopicFromTheHelpFile) {
    // Line ends are mixed on purpose. The topic text must come back with plain newlines and
    // without the blank line before the next heading.
    const std::string file = dir.write("menuhelp.en", "[IDH_RENUMBER]\r\nRenumbering\r\nthe toolpaths.\r\n\r\n[IDH_OTHER]\nOther\n");
    EXPECT_EQ(help_topic_text(file, "IDH_RENUMBER"), std::optional<std::string>("Renumbering\nthe toolpaths."));
    EXPECT_EQ(help_topic_text(file, "IDH_OTHER"), std::optional<std::string>("Other"));
    EXPECT_EQ(help_topic_text(file, "IDH_NONE"), std::nullopt);
    EXPECT_EQ(help_topics(file), (std::vector<std::string>{"IDH_RENUMBER", "IDH_OTHER"}));

    Env env;
    auto viewer = std::make_unique<TextHelpViewer>();
    // Ownership moves to DTUI_HELP below, so this pointer is valid only until that block ends.
    TextHelpViewer* shown = viewer.get();
    {
        DTUI_HELP help(file.c_str(), 0, std::move(viewer));
        UIW_WINDOW window(0, 0, 10, 5);
        help.DisplayHelp(&window, 1201);
        ASSERT_NE(shown->Window(), nullptr);
        EXPECT_TRUE(env.windows.Holds(shown->Window()));
        const auto* text = shown->Window()->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TEXT); });
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, "Renumbering\nthe toolpaths.");
        help.DisplayHelp(&window, 999);
        EXPECT_EQ(env.windows.Count(), 1) << "one help window at a time";
        // Searched again because the second request may have replaced the window or its text
        // object.
        text = shown->Window()->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TEXT); });
        EXPECT_EQ(text->text, "IDH_RENUMBER\r\nIDH_OTHER\r\n") << "the contents list the topics";
    }
    EXPECT_EQ(env.windows.Count(), 0) << "quitting takes the help window away";
}

TEST_F(Help, TheHelpKeyAsksTheInstalledSystem) {
    Env env;
    set_help_system(std::make_unique<DTUI_HELP>("menuhelp.en", 0, std::make_unique<RecordingViewer>(&calls)));
    UIW_WINDOW window(0, 0, 10, 5);
    window.helpContext = 1201;
    env.windows.Add(&window);
    env.input.Send(L_HELP);
    env.Play();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command, HELP_COMMAND);
    EXPECT_EQ(calls[0].handle, window.screenID);
    // Removed while env and window still exist. Help was used, so its destruction logs a quit,
    // which the clear then drops.
    reset_help_system();
    calls.clear();
}

TEST_F(Help, StartUpSetsTheSystemOnlyWhenSwitchedOnAndTheFileExists) {
    testkit::InstallTree install;
    testkit::ScopedEnv lang("TVKLANG", "en");
    // The help file is looked for in this directory, under a name ending in the language from
    // TVKLANG.
    testkit::ScopedEnv txt("TXTPATH", dir.str().c_str());
    {
        testkit::ScopedEnv off("TVKUSEHELP", "off");
        EXPECT_EQ(DTUI_HELP_Start(), 0);
        EXPECT_EQ(help_system(), nullptr);
    }
    testkit::ScopedEnv on("TVKUSEHELP", "on");
    EXPECT_EQ(DTUI_HELP_Start(), 0) << "no help file";
    EXPECT_EQ(help_system(), nullptr);
    dir.write("menuhelp.en", "[IDH_A]\nA\n");
    EXPECT_EQ(DTUI_HELP_Start(), 1);
    ASSERT_NE(help_system(), nullptr);
    EXPECT_EQ(static_cast<DTUI_HELP*>(help_system())->helpFile, dir.file("menuhelp.en"));
}

}  // namespace
