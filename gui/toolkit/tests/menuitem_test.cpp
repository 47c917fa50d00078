/*
 * Checks how a menu item's command text becomes a running program. parse_run_options splits the
 * text into flags, title and command, build_config_menu turns configuration sections into items
 * and sub-menus, and the MenuRuns tests start real programs in temporary directories. Select only
 * queues an event; the command runs when that event is handed back to the item, which then tells
 * its target how the start went.
 */
#include "gui/toolkit/menuitem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/wsystem.h"
#include "gui/kit/harness/harness.h"
#include "helpers/filefns.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

TEST(RunOptions, OptionsTitleAndExpansion) {
    testkit::ScopedEnv zone("TVKZONE", "/zones/job1");
    testkit::ScopedEnv tool("TOOLDIR", "/opt/tools");
    // Options are cut out where they stand and the blanks around them stay, so five options in
    // front of x leave five blanks. Only the first of two equal options is removed. The wait
    // option is flag 1, all five together give 31, and TVKSHELL gives 32. A title must be quoted
    // and closed, otherwise parsing fails; without a title option the title is the expanded
    // $TVKZONE.
    const struct {
        std::string input;
        int result;
        int flags;
        std::string command;
        std::string title;
    } cases[] = {
        {"-tvkwait name", 1, 1, " name", "/zones/job1"},
        {"-tvktitle \"A B\" edit", 1, 0, "  edit", "A B"},
        {"-tvktitle edit", 0, 0, " edit", "$TVKZONE"},
        {"-tvktitle \"open edit", 0, 0, " \"open edit", "$TVKZONE"},
        {"TVKSHELL", 1, 32, "", "/zones/job1"},
        {"-tvkdetach -tvkiconic -tvkconsole -tvknosrch -tvkwait x", 1, 31, "     x", "/zones/job1"},
        {"$TOOLDIR/viewer -tvkwait -tvkwait", 1, 1, "/opt/tools/viewer  -tvkwait", "/zones/job1"},
        {"run-tvkwaitnow", 1, 1, "runnow", "/zones/job1"},  // found inside a word too
    };
    for (const auto& c : cases) {
        // Parsing writes its results into the record, so each case starts with a fresh one.
        RUN_OPTIONS record;
        record.input = c.input;
        EXPECT_EQ(parse_run_options(record), c.result) << c.input;
        EXPECT_EQ(record.flags, c.flags) << c.input;
        // Command and title are compared only after a successful parse; the flags are compared in
        // both cases.
        if (c.result) {
            EXPECT_EQ(record.command, c.command) << c.input;
            EXPECT_EQ(record.title, c.title) << c.input;
        }
    }
    RUN_OPTIONS tooLong;
    // 1 + 1023 makes 1024 characters, which is already too long.
    tooLong.input = "x" + std::string(1023, 'y');
    EXPECT_EQ(parse_run_options(tooLong), 0) << "refused, never cut";
}

// A configuration as the builder reads it: each section's entries in order.
struct FakeConfig {
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;
    std::vector<std::string> asked;
    // The returned function keeps a pointer to this object, so the configuration must outlive each
    // use of it.
    config_entry_fn source() {
        return [this](const std::string& section, int n) -> std::pair<std::string, std::string> {
            asked.push_back(section + "#" + std::to_string(n));
            // An unknown section is created empty by the lookup and so ends at its first entry.
            const auto& entries = sections[section];
            // Past the last entry the answer is a pair of empty strings, and the empty key is what
            // tells the builder that the section is over.
            if (n < static_cast<int>(entries.size())) return entries[static_cast<std::size_t>(n)];
            return {};
        };
    }
};

TEST(ConfigMenu, ItemsSeparatorsSubMenusAndTheEnd) {
    testkit::FreshState fresh;
    FakeConfig config;
    // A key of ~ makes a separator, and a value in brackets names the section that becomes the
    // sub-menu. Of the five entries three become items, because the fourth has an empty key.
    config.sections["Utility"] = {{"PDI_EDIT", "-tvkwait edit"}, {"~", ""}, {"PDI_TOOLS", "[Tools]"},
                                  {"", "ignored"}, {"PDI_AFTER", "never read"}};
    config.sections["Tools"] = {{"PDI_HOLDER", "shankpad"}, {"PDI_VIEW", "pathview"}};
    auto menu = build_config_menu("Utility", "WIN_MAIN", config.source());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->size(), 3u) << "the first empty key ends the section";
    EXPECT_EQ((*menu)[0]->text, "PDI_EDIT") << "no string table: the key itself";
    EXPECT_STREQ((*menu)[0]->Command(), "-tvkwait edit");
    EXPECT_EQ((*menu)[1]->text, "");
    EXPECT_TRUE((*menu)[1]->mniFlags & MNIF_SEPARATOR);
    DTUI_MENU_ITEM& tools = *(*menu)[2];
    // An item that opens a sub-menu carries no command of its own.
    EXPECT_EQ(tools.Command(), nullptr);
    ASSERT_NE(tools.Menu(), nullptr);
    ASSERT_EQ(tools.Menu()->ChildCount(), 2);
    auto* holder = static_cast<DTUI_MENU_ITEM*>(tools.Menu()->First());
    EXPECT_EQ(holder->text, "PDI_HOLDER");
    EXPECT_STREQ(holder->Command(), "shankpad");
    EXPECT_EQ(build_config_menu(nullptr, "WIN_MAIN", config.source()), nullptr);
}

TEST(ConfigMenu, ASectionThatNamesItselfIsRefused) {
    testkit::FreshState fresh;
    testkit::CaptureReports reports;
    FakeConfig config;
    // A is still being built when B, reached through its first entry, names A again, and A also
    // names itself directly. Following either reference would never end.
    config.sections["A"] = {{"PDI_B", "[B]"}, {"PDI_SELF", "[A]"}, {"PDI_LAST", "last"}};
    config.sections["B"] = {{"PDI_BACK", "[A]"}, {"PDI_X", "x"}};
    auto menu = build_config_menu("A", "WIN_MAIN", config.source());
    ASSERT_EQ(menu->size(), 3u);
    DTUI_MENU_ITEM& b = *(*menu)[0];
    // The refused reference still yields an item, so B keeps both of its entries; only the
    // sub-menu is left out.
    ASSERT_EQ(b.Menu()->ChildCount(), 2);
    auto* back = static_cast<DTUI_MENU_ITEM*>(b.Menu()->First());
    EXPECT_TRUE(!back->Menu() || back->Menu()->ChildCount() == 0) << "A through B: no sub-menu";
    EXPECT_TRUE(!(*menu)[1]->Menu() || (*menu)[1]->Menu()->ChildCount() == 0);
    EXPECT_STREQ((*menu)[2]->Command(), "last") << "the rest of the section is still built";
    EXPECT_TRUE(reports.error_contains("section [A] names itself"));
}

// Members are built from top to bottom and destroyed in reverse. zone therefore exists before
// zoneVariable takes its path, and the variable is put back before the directory goes.
struct MenuRuns : testing::Test {
    testkit::InstallTree install;
    testkit::TempDir zone;
    testkit::TempDir here{true};
    testkit::FreshState fresh;
    testkit::ScopedEnv zoneVariable{"TVKZONE", zone.str().c_str()};
    testkit::ScopedEnv tmpAuto{"TMPAUTO", nullptr};
    Env env;
};

// Records the outcome events it is told.
struct Target : UIW_WINDOW {
    int Event(const UI_EVENT& e) override {
        // The kit sends the window events of its own as well; the limit keeps those out of the
        // list, which the outcome codes 30001 and 30002 pass.
        if (e.type >= 30000) told.push_back(e.type);
        return UIW_WINDOW::Event(e);
    }
    std::vector<int> told;
};

TEST_F(MenuRuns, TheCommandRunsInTheWorkZoneAndEverythingIsPutBack) {
    // The file names are relative, so the files land in whatever directory the command runs in.
    // The wait option makes ParseString return only after the shell has ended, so both files can
    // be read right away.
    DTUI_MENU_ITEM item("Where", "-tvknosrch -tvkwait sh -c \"pwd > where.txt; printenv TMPAUTO > auto.txt\"",
                        nullptr, E_NONE, E_NONE);
    const std::string before = dir_current();
    EXPECT_EQ(item.ParseString(), 1);
    EXPECT_EQ(testkit::read_file(zone.file("where.txt")), zone.str() + "\n");
    EXPECT_EQ(testkit::read_file(zone.file("auto.txt")), "on\n");
    EXPECT_EQ(dir_current(), before);
    EXPECT_EQ(std::getenv("TMPAUTO"), nullptr) << "unset before, unset after";

    // The second run starts with the variable set, and its old value must come back rather than
    // being removed.
    testkit::ScopedEnv set("TMPAUTO", "off");
    EXPECT_EQ(item.ParseString(), 1);
    EXPECT_STREQ(std::getenv("TMPAUTO"), "off");
}

TEST_F(MenuRuns, OptionsOnlyRunNothingAndBadOptionsFail) {
    // Once the options are cut out no command is left. That counts as success, just as a null
    // command does below.
    DTUI_MENU_ITEM onlyOptions("Nothing", "-tvkwait -tvkconsole ", nullptr, E_NONE, E_NONE);
    EXPECT_EQ(onlyOptions.ParseString(), 1);
    EXPECT_EQ(std::getenv("TMPAUTO"), nullptr) << "nothing was run";
    DTUI_MENU_ITEM none("None", nullptr, nullptr, E_NONE, E_NONE);
    EXPECT_EQ(none.ParseString(), 1);

    // The word after the title option is not quoted, so parsing fails and the command is not
    // started.
    DTUI_MENU_ITEM badTitle("Bad", "-tvktitle edit", nullptr, E_NONE, E_NONE);
    testing::internal::CaptureStdout();
    EXPECT_EQ(badTitle.ParseString(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DTUI_MENU_ITEM::ParseString() error!\n");

    // The work zone names a directory that does not exist, so the item cannot change to it and
    // must give up before starting touch.
    testkit::ScopedEnv gone("TVKZONE", zone.file("gone").c_str());
    testkit::CaptureReports reports;
    DTUI_MENU_ITEM elsewhere("Elsewhere", "-tvknosrch -tvkwait touch here.txt", nullptr, E_NONE, E_NONE);
    EXPECT_EQ(elsewhere.ParseString(), 0) << "never run outside the work zone";
    EXPECT_FALSE(std::filesystem::exists(here.file("here.txt")));
}

TEST_F(MenuRuns, ChoosingTheItemRunsItAfterTheMenuAndTellsTheTarget) {
    Target target;
    const struct {
        const char* command;
        int told;
    } cases[] = {
        {"-tvknosrch -tvkwait true", 30001},
        {"-tvknosrch false", 30001},  // started: its exit code is not the item's business
        {"-tvknosrch /no/such/program", 30002},
    };
    for (const auto& c : cases) {
        target.told.clear();
        DTUI_MENU_ITEM item("Run", c.command, &target, 30001, 30002);
        item.Select();
        EXPECT_TRUE(target.told.empty()) << "nothing runs while the menu closes";
        UI_EVENT queued;
        // 0 means that an event was taken from the queue.
        ASSERT_EQ(env.events.Get(queued, Q_NO_WAIT), 0);
        EXPECT_EQ(queued.type, kMenuItemRunEvent);
        // The queued event holds a plain pointer to the item, so the item has to live until the
        // event has been handled. Here both happen within one round of the loop.
        ASSERT_EQ(queued.data, &item);
        // The main window hands the event back to the item it carries.
        static_cast<DTUI_MENU_ITEM*>(queued.data)->Event(queued);
        EXPECT_EQ(target.told, std::vector<int>{c.told}) << c.command;
    }
}

}  // namespace
