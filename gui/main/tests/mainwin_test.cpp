/*
 * Checks the main window from the outside: which menus it builds for given environment switches,
 * which codes its items carry, how events come back from it, and what its question helpers show
 * and return. Tests without boxes build a MAIN_WINDOW over a fixture that supplies the
 * environment, the configuration and the scripted input. Those that meet a box use a second
 * fixture, which queues the answer first and then runs the call that shows the box. Switches and
 * settings are put in place before the window or call that is to read them. Queued input takes
 * effect when the event loop runs, either in Play or while a box waits.
 */
#include "gui/main/mainwin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/environ.h"
#include "gui/fixture/windowfixture.h"
#include "gui/kit/help.h"
#include "gui/kit/paint.h"
#include "gui/main/tests/menuconfig.h"
#include "gui/toolkit/dso.h"
#include "model/cfgdbase.h"
#include "model/project.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

// Fixture for the tests of the window itself. The switches are members, so they are set before a
// test's body runs, and a ScopedEnv local to a test then lies over them for that test's time.
struct MainWindow : WindowFixture {
    // Entries of the configured utility menu.
    void SetUtility(const std::string& entries) {
        // The entries are appended to the installed configuration, so the stored ones stay and a
        // second call in one test would add to the first. Call it before the window is made, since
        // the menus are checked on windows built after the reload.
        const std::string path = install.file("config/menu97.cfg");
        testkit::write_file(path, testkit::read_file(path) + entries);
        Reload();
    }
    // The old configuration is freed before the file is loaded again. A failed load is recorded as
    // a fatal failure, but it returns from this function alone: the caller goes on.
    static void Reload() {
        free_configuration();
        ASSERT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
    }

    // The texts of a menu's items, separators as "-".
    static std::vector<std::string> Texts(MAIN_WINDOW& main, int menu) {
        // An empty list stands both for a number no menu item has and for an item that opens no
        // menu, so a comparison with expected texts fails instead of crashing.
        std::vector<std::string> texts;
        auto* item = dynamic_cast<UI_MENU_ITEM*>(GetChildByNumber(&main, menu));
        if (!item || !item->Menu()) return texts;
        for (auto* o = item->Menu()->First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next()))
            texts.push_back((static_cast<UI_MENU_ITEM*>(o)->mniFlags & MNIF_SEPARATOR) ? "-" : o->text);
        return texts;
    }
    // The item of that text in a menu or its sub-menus, or null.
    static UIW_BUTTON* Item(UI_WINDOW_OBJECT& menu, const std::string& text) {
        // Searches depth first: an item is compared before its own sub-menu is entered, and the
        // first match in menu order wins. The casts are unchecked, so it may be called just on
        // menus whose children are all menu items.
        for (auto* o = static_cast<UIW_WINDOW&>(menu).First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next())) {
            auto* item = static_cast<UI_MENU_ITEM*>(o);
            if (item->text == text) return item;
            if (item->Menu())
                if (UIW_BUTTON* found = Item(*item->Menu(), text)) return found;
        }
        return nullptr;
    }
    // The status bar's message, which the tests read to see whether a command left a text there.
    static std::string News(const MAIN_WINDOW& main) { return main.statusBar->message->text; }

    // The switches the main window reads, unset unless a test sets them.
    testkit::ScopedEnv deleteZones{"TVK_MENU_DEL_WZ", nullptr};
    testkit::ScopedEnv useBatch{"TVKUSEBATCH", nullptr};
    testkit::ScopedEnv debug{"TVK_MENU_DEBUG", nullptr};
    testkit::ScopedEnv useHelp{"TVKUSEHELP", nullptr};
    testkit::ScopedEnv lockItems{"TVK_MENU_LOCK_ITEMS", nullptr};
    testkit::ScopedEnv enhancedChooser{"ENHANCEDSO", nullptr};
    // Constructed with the fixture, hence before a test's body makes its first MAIN_WINDOW.
    ProgramClasses classes;
};

TEST_F(MainWindow, MenusFollowTheSwitches) {
    // Two configured entries: a command, and "~", which comes out as a separator. They head the
    // utility list of each case below, so the items that a switch adds are seen to come after
    // them.
    SetUtility("PDI_RUN_TOOL = -tvknosrch -tvkwait true\n~ =\n");
    // Covers unset, empty and differently written values. The destroy items go for "no" and "No"
    // but stay for an unset, empty or "yes" value; the batch queue comes with "on" or "1" and not
    // with "off"; "OFF" leaves the lock menu out.
    const struct {
        std::map<std::string, std::string> set;
        bool destroyItems;
        std::vector<std::string> utility;
        bool helpTopics;
        bool lockMenu;
        bool chooserInfo;
    } cases[] = {
        {{}, true, {"PDI_RUN_TOOL", "-"}, false, false, false},
        {{{"TVK_MENU_DEL_WZ", "no"}}, false, {"PDI_RUN_TOOL", "-"}, false, false, false},
        {{{"TVK_MENU_DEL_WZ", "No"}}, false, {"PDI_RUN_TOOL", "-"}, false, false, false},
        {{{"TVK_MENU_DEL_WZ", "yes"}}, true, {"PDI_RUN_TOOL", "-"}, false, false, false},
        {{{"TVK_MENU_DEL_WZ", ""}}, true, {"PDI_RUN_TOOL", "-"}, false, false, false},
        {{{"TVKUSEBATCH", "on"}}, true, {"PDI_RUN_TOOL", "-", "Batch queue"}, false, false, false},
        {{{"TVKUSEBATCH", "off"}}, true, {"PDI_RUN_TOOL", "-"}, false, false, false},
        {{{"TVK_MENU_DEBUG", "1"}, {"TVKUSEBATCH", "1"}},
         true, {"PDI_RUN_TOOL", "-", "Batch queue", "Recalc Deps", "EnvEdit"}, false, false, false},
        {{{"TVKUSEHELP", "on"}}, true, {"PDI_RUN_TOOL", "-"}, true, false, false},
        {{{"TVK_MENU_LOCK_ITEMS", "on"}}, true, {"PDI_RUN_TOOL", "-"}, false, true, false},
        {{{"ENHANCEDSO", "on"}, {"TVK_MENU_LOCK_ITEMS", "OFF"}}, true, {"PDI_RUN_TOOL", "-"}, false, false, true},
    };
    for (const auto& c : cases) {
        // Held by pointer in a list because the number of variables differs by case. The list is
        // declared before the window, so the variables outlive it and end with the iteration,
        // leaving the next case to start from the fixture's unset switches.
        std::vector<std::unique_ptr<testkit::ScopedEnv>> set;
        std::string label;
        for (const auto& [name, value] : c.set) {
            set.push_back(std::make_unique<testkit::ScopedEnv>(name.c_str(), value.c_str()));
            label += name + "=" + value + " ";
        }
        // A new window for each case, made after the variables are set: what is checked is the
        // menu as the window was built.
        MAIN_WINDOW main;
        EXPECT_EQ(GetChildByNumber(&main, MW_ITEM_WZ_DESTROY) != nullptr, c.destroyItems) << label;
        EXPECT_EQ(GetChildByNumber(&main, MW_ITEM_SERIES_DELETE) != nullptr, c.destroyItems) << label;
        EXPECT_EQ(Texts(main, MW_MENU_UTILITY), c.utility) << label;
        EXPECT_EQ(GetChildByNumber(&main, MW_ITEM_HELP_TOPICS) != nullptr, c.helpTopics) << label;
        // The about item closes the help menu whether or not the topics item was added.
        EXPECT_EQ(Texts(main, MW_MENU_HELP).back(), "About...") << label;
        const std::vector<std::string> objects = Texts(main, MW_MENU_OBJECTS);
        EXPECT_EQ(objects.back() == "Lock", c.lockMenu) << label;
        // The callback converts to true when one is set; it is there just in the case that turns
        // ENHANCEDSO on.
        EXPECT_EQ(static_cast<bool>(main.chooser->Chooser().infoCallback), c.chooserInfo) << label;
    }
}

TEST_F(MainWindow, TheMadeItemsSendTheirCodes) {
    // All four switches are on because the items looked up below exist only with them, for
    // instance the lock items and the two debug items.
    testkit::ScopedEnv batch("TVKUSEBATCH", "on");
    testkit::ScopedEnv help("TVKUSEHELP", "on");
    testkit::ScopedEnv lock("TVK_MENU_LOCK_ITEMS", "on");
    testkit::ScopedEnv debugItems("TVK_MENU_DEBUG", "on");
    MAIN_WINDOW main;
    const struct {
        int menu;
        const char* text;
        int code;
    } cases[] = {
        {MW_MENU_UTILITY, "Computations running", CMD_CALC_RUNNING}, {MW_MENU_UTILITY, "Queue monitor...", CMD_QMONITOR},
        {MW_MENU_UTILITY, "Recalc Deps", CMD_RECALC_DEPS},           {MW_MENU_UTILITY, "EnvEdit", CMD_ENV_EDIT},
        {MW_MENU_HELP, "Topics...", CMD_HELP_TOPICS},                {MW_MENU_OBJECTS, "Lock the toolpaths", CMD_LOCK},
        {MW_MENU_OBJECTS, "Unlock the toolpaths", CMD_UNLOCK},       {MW_MENU_PP, "Cutter numbers...", CMD_PP_CUTTERLIST},
        {MW_MENU_MODEL_EDIT, "Cancel the change", CMD_ME_CANCEL},    {MW_MENU_ZONE, "Quit", S_CLOSE},
    };
    for (const auto& c : cases) {
        // The search goes into sub-menus, and has to: "Computations running" is not among the
        // utility menu's own texts, which end with "Batch queue", "Recalc Deps" and "EnvEdit"
        // under these switches.
        UIW_BUTTON* item = Item(*static_cast<UI_MENU_ITEM*>(GetChildByNumber(&main, c.menu))->Menu(), c.text);
        ASSERT_NE(item, nullptr) << c.text;
        EXPECT_EQ(item->value, c.code) << c.text;
        // The right value is not enough on its own, so the flag for sending it as a message is
        // checked too.
        EXPECT_TRUE(item->btFlags & BTF_SEND_MESSAGE) << c.text;
    }
    EXPECT_EQ(Texts(main, MW_MENU_PP).back(), "Cutter numbers...") << "after the stored items";
}

TEST_F(MainWindow, AConfiguredItemRunsItsCommandThroughTheMainWindow) {
    testkit::TempDir zone;
    // The variable names a fresh directory and the command below touches a relative name, so the
    // file can turn up there only if the command was run in that directory.
    testkit::ScopedEnv zoneVariable("TVKZONE", zone.str().c_str());
    SetUtility("PDI_MARK_ZONE = -tvknosrch -tvkwait touch marked.txt\n");
    MAIN_WINDOW main;
    env.windows.Add(&main);
    auto* utility = static_cast<UI_MENU_ITEM*>(GetChildByNumber(&main, MW_MENU_UTILITY));
    auto* item = dynamic_cast<DTUI_MENU_ITEM*>(Item(*utility->Menu(), "PDI_MARK_ZONE"));
    ASSERT_NE(item, nullptr);
    std::vector<int> seen;
    // Selecting is queued as a step and happens inside Play. The callback given to Play notes the
    // type of the events that pass, which shows that the item went through the queue as
    // CMD_MENU_ITEM and was not run directly.
    env.input.Do([&] { item->Select(); });
    env.Play([&](const UI_EVENT& e) { seen.push_back(e.type); });
    EXPECT_NE(std::find(seen.begin(), seen.end(), CMD_MENU_ITEM), seen.end());
    // Looked for as soon as Play returns, so the command must have finished by then.
    EXPECT_TRUE(fs::exists(zone.file("marked.txt"))) << "run in the work zone";

    // Without the item that sent it there is nothing to run, and nothing is handed on.
    EXPECT_EQ(main.Event(UI_EVENT(CMD_MENU_ITEM)), CMD_MENU_ITEM);
}

TEST_F(MainWindow, TheTitleCutsALongZoneName) {
    // One character over the limit. A name of 80 is kept whole, while 81 becomes its first 74
    // characters and three dots, 77 in all; a cut name is thus shorter than the longest uncut one.
    const std::string long81(81, 'z');
    const struct {
        std::string directory;
        std::string name;
    } cases[] = {
        {"/zones/job1/", "job1"},
        {"/zones/job1", "job1"},
        {"/zones/" + std::string(80, 'y') + "/", std::string(80, 'y')},
        {"/zones/" + long81 + "/", std::string(74, 'z') + "..."},
        {"", ""},
    };
    // The name is the last part of the path, with or without a closing slash, and an empty path
    // gives an empty name.
    for (const auto& c : cases) EXPECT_EQ(title_zone_name(c.directory.c_str()), c.name) << c.directory;

    MAIN_WINDOW main;
    main.UpdateTitle();
    // Found once and read again after the second update: the title object stays and its text
    // changes.
    const auto* title = main.Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); });
    EXPECT_EQ(title->text, "TARVEK - [(no work zone)]");
    EXPECT_EQ(GetChildByNumber(&main, MW_DIRECTORY_LINE)->text, "(no work zone)");

    // Made as a series this time, so the next update has to change the group captions as well as
    // the name.
    ASSERT_EQ(main.project->Create(ZoneDir(long81.c_str()).c_str(), ZPROJECT_SERIES), 0) << reports.last_error();
    main.UpdateTitle();
    EXPECT_EQ(title->text, "TARVEK - [" + std::string(74, 'z') + "...]");
    // The directory line shows the whole path; the cut applies to the title alone.
    EXPECT_EQ(GetChildByNumber(&main, MW_DIRECTORY_LINE)->text, ZoneDir(long81.c_str()));
    EXPECT_EQ(GetChildByNumber(&main, MW_GROUP_ZONE)->text, "Series");
    EXPECT_EQ(GetChildByNumber(&main, MW_GROUP_ITEMS)->text, "Items of the series");
    EXPECT_EQ(main.statusBar->unitsText->text, "mm");
    // A static member, shared by all users of the class, so its contents are compared with the
    // project's series directory after the update.
    EXPECT_STREQ(DSO_OBJECT::gammeList, main.project->Config().SeriesDir());
}

TEST_F(MainWindow, TheTickIsSkippedWhileASecondWindowIsHeld) {
    MAIN_WINDOW main;
    UIW_WINDOW dialog(10, 10, 20, 5);
    env.windows.Add(&main);
    std::vector<int> counts;
    const auto count = [&] { counts.push_back(main.ticksWatched); };
    // Builds a script that Play runs later. The first count comes one millisecond before the timer
    // is due and gives 0, the second exactly on time and gives 1. Three intervals with the dialog
    // shown leave it at 1, and one interval after its removal gives 2, so the ticks missed
    // meanwhile are not made up.
    env.input.Advance(kMainTimerMs - 1)
        .Do(count)
        .Advance(1)
        .Do(count)
        .Do([&] { env.windows.Add(&dialog); })
        .Advance(3 * kMainTimerMs)
        .Do(count)
        .Do([&] { env.windows.Subtract(&dialog); })
        .Advance(kMainTimerMs)
        .Do(count);
    env.Play();
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2}));
}

TEST_F(MainWindow, EveryCodeReachesItsMethod) {
    MAIN_WINDOW main;
    // The row refers to this item, so the item is declared first and outlives it.
    ZWZ_ITEM item(nullptr, ZWZ_TOOLPATH, 0);
    DTUI_WZITEM row(&item);
    main.pasteKind = 1;  // so that the Escape's cancel has something to cancel
    // The work-zone lifecycle (11001 to 11009, 11011, 11012, 11092) and the series (11062 to 11075)
    // are built: their own tests hold them.
    const struct {
        // A code and the method name expected in the status bar. An empty name means that the bar
        // must stay empty.
        int code;
        const char* method;
    } cases[] = {
        {11010, ""},                      {11013, ""},                     {11088, ""},                     {11016, ""},
        {11017, ""},                      {11018, ""},            {11019, ""},
        {11020, ""},            {11021, ""},           {11022, ""},
        {11023, ""},                      {11024, ""},          {11025, ""},
        {11027, ""},                      {12001, ""},                     {11029, ""},
        {11086, ""},                      {12002, ""},                     {11031, ""},
        {11032, ""},                       {11034, ""},                       {12008, ""},
        {11033, ""},                       {11035, ""},                       {11036, ""},
        {12003, ""},                       {11037, ""},                       {11038, ""},
        {11039, ""},                       {12004, ""},                       {11040, ""},
        {12005, ""},                       {11041, ""},                       {12006, ""},
        {11042, ""},                       {12007, ""},                       {11043, ""},
        {11044, ""},                       {11045, ""},                       {11046, ""},
        {11047, ""},                       {11048, ""},                       {12009, ""},
        {11049, ""},                       {11087, ""},                       {11052, ""},
        {11053, ""},                       {11057, ""},                       {11059, ""},
        {11060, ""},         {11061, ""},        {11080, ""},                       {11082, ""},
        {12000, ""},                       {11083, ""},                       {11084, ""},
        {11085, ""},                       {11090, ""},                       {11091, ""},
        // Nothing, or the window base: no command.
        {11015, ""},                      {11051, ""},                     {11081, ""},
        {19903, ""},
    };
    // The cutter list and the about box are dialogs: each is closed again.
    for (int i = 0; i < 2; ++i) env.input.Do([&] { env.events.Put(UI_EVENT(S_CLOSE)); });
    for (const auto& c : cases) {
        // Emptied before each code, so that a text left by one command is not taken for the next
        // one's.
        main.statusBar->SetMessage("");
        // Code 11082 and the codes 12000 to 12009 act on a row and get it as the event's object;
        // the others are sent with null.
        const bool rowMessage = c.code == 11082 || (c.code >= 12000 && c.code <= 12009);
        // The code itself comes back from Event for commands and for the codes that are no command
        // alike.
        EXPECT_EQ(main.Event(UI_EVENT(c.code, rowMessage ? &row : nullptr)), c.code) << c.code;
        EXPECT_EQ(News(main), *c.method ? std::string(c.method) + ": not available" : "") << c.code;
    }
}

// A help system that remembers what it was asked.
struct HelpAsked : UI_HELP_SYSTEM {
    // Keeps a reference to the caller's list, because the object is handed over to the help
    // functions and the test still needs to read what was asked. The list must outlive the
    // installed help system.
    explicit HelpAsked(std::vector<int>& contexts) : asked(contexts) {}
    void DisplayHelp(UI_WINDOW_OBJECT*, int context) override { asked.push_back(context); }
    std::vector<int>& asked;
};

TEST_F(MainWindow, TheWindowsOwnCommands) {
    MAIN_WINDOW main;
    env.windows.Add(&main);

    EXPECT_EQ(main.Event(UI_EVENT(CMD_ENV_EDIT)), CMD_ENV_EDIT);
    EXPECT_TRUE(env.windows.Holds(main.envEditor.get())) << "the environment editor is shown";
    // The editor belongs to the main window, so it is only taken off the screen here, not deleted.
    env.windows.Subtract(main.envEditor.get());

    main.Event(UI_EVENT(CMD_HELP_TOPICS));  // no help system: nothing
    std::vector<int> contexts;
    // Installed after the first request, so the single entry expected in the list also shows that
    // the earlier request left nothing to be delivered late.
    set_help_system(std::make_unique<HelpAsked>(contexts));
    main.Event(UI_EVENT(CMD_HELP_TOPICS));
    EXPECT_EQ(contexts, std::vector<int>{61441}) << "the contents";
    // Removed before the list it refers to goes out of scope.
    reset_help_system();

    ASSERT_EQ(main.project->Create(ZoneDir().c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
    // The update fills the item list too: a work zone just created already has one row.
    main.Event(UI_EVENT(CMD_UPDATE_TITLE));
    EXPECT_EQ(main.itemView->Count(), 1) << "the part geometry's row";
    // The notice is looked for on standard output here, not in a box. The capture starts before
    // both commands, so it takes in what either prints.
    testing::internal::CaptureStdout();
    main.Event(UI_EVENT(CMD_RECALC_DEPS));
    main.Event(UI_EVENT(CMD_SUB_TOOLPATH_EDIT));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("A sub-toolpath is edited through its toolpath."), std::string::npos) << said;
    // Neither command leaves a text in the status bar.
    EXPECT_EQ(News(main), "");
}

TEST_F(MainWindow, AMenuChosenByKeysReachesItsCommand) {
    MAIN_WINDOW main;
    env.windows.Add(&main);
    // The first menu's third item is Save, which says that no work zone is open.
    env.input.Key(K_F10).Key(K_ENTER).Key(K_DOWN).Key(K_DOWN).Do([&] { EXPECT_TRUE(main.MenuOpen()); }).Key(K_ENTER);
    // The keys above are only queued, so starting the capture here, before Play, still catches all
    // that the chosen command prints.
    testing::internal::CaptureStdout();
    env.Play();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(main.MenuOpen());
    EXPECT_NE(said.find("No work zone is open."), std::string::npos) << said;
    // The focus is still on the menu line after the command has run, which is what lets the next
    // F10 lead away from it.
    EXPECT_EQ(main.Current(), main.menuLine);
    UI_EVENT f10(E_KEY);
    f10.key = K_F10;
    main.Event(f10);
    EXPECT_NE(main.Current(), main.menuLine) << "F10 again goes back";
}

// The boxes of the helpers: the texts, the icon and the buttons with their values, then the one
// pressed.
struct Asked {
    // A part stays empty when the box has no such element. The icon is kept by its name, and the
    // buttons are pairs of label and value in the order shown.
    std::string title, text, icon;
    std::vector<std::pair<std::string, int>> buttons;
};

struct Helpers : MainWindow {
    // Answers the box that the action shows with the button of that label, after noting the box.
    int Answer(const std::string& label, const std::function<int()>& action) {
        // Queued before the action is called, because the action returns only once its box is
        // answered; the step runs while the box is waiting. A failed ASSERT leaves this step
        // alone, not the test.
        env.input.Do([&, label] {
            ASSERT_GE(env.windows.Count(), 1);
            UIW_WINDOW* box = env.windows.Current();
            // Cleared first, so that no part of an earlier box can satisfy a check on this one.
            asked = {};
            if (auto* t = box->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); })) asked.title = t->text;
            // Two kinds of box are handled. This one holds its text and its button table in
            // members, which are read directly; for the others the text and the buttons are found
            // among the child objects.
            auto* general = dynamic_cast<ZGP_MESSAGE_BOX*>(box);
            if (general) asked.text = general->text;
            else if (auto* t = box->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TEXT); })) asked.text = t->text;
            if (auto* i = box->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_ICON); }))
                asked.icon = static_cast<UIW_ICON*>(i)->name;
            UI_WINDOW_OBJECT* pressed = nullptr;
            // The search is used as a walk: the predicate returns false each time, so it does not
            // stop at the first button and all of them are noted.
            box->Find([&](const UI_WINDOW_OBJECT& o) {
                if (!o.Inherits(ID_BUTTON) || o.Inherits(ID_SYSTEM_BUTTON)) return false;
                if (!general) asked.buttons.emplace_back(o.text, static_cast<const UIW_BUTTON&>(o).value);
                // The predicate receives const objects, but pressing needs a changeable one, hence
                // the cast. With two equal labels the later one would be pressed.
                if (o.text == label) pressed = const_cast<UI_WINDOW_OBJECT*>(&o);
                return false;
            });
            for (int b = 0; general && b < general->buttonCount; ++b)
                asked.buttons.emplace_back(general->buttons[b].text, general->buttons[b].value);
            // A label that no button has closes the box instead, so a wrong label shows up as an
            // unexpected result and does not leave the box waiting.
            if (pressed) static_cast<UIW_BUTTON*>(pressed)->Select();
            else env.events.Put(UI_EVENT(S_CLOSE));
        });
        return action();
    }
    // Outlives the answer, so that a test can check the box after the call has returned.
    Asked asked;
};

TEST_F(Helpers, QuestionsAndNotices) {
    MAIN_WINDOW main;
    using Buttons = std::vector<std::pair<std::string, int>>;
    // The result is the value of the button pressed, 16 for No. The last argument decides the
    // buttons: 0 gives Yes and No, 2 adds a Cancel whose value is 2. Title and text are passed as
    // keys and looked up.
    EXPECT_EQ(Answer("No", [&] { return main.AskYesNo("DBT_SAVEEDIT", "DBM_SAVEEDIT", 0); }), 16);
    EXPECT_EQ(asked.title, "Save");
    EXPECT_EQ(asked.text, "Save the work zone now?");
    EXPECT_EQ(asked.icon, "QUESTION");
    EXPECT_EQ(asked.buttons, (Buttons{{"Yes", 8}, {"No", 16}}));
    EXPECT_EQ(Answer("Yes", [&] { return main.AskYesNo("DBT_SAVEEDIT", "DBM_SAVEEDIT", 2); }), 8);
    EXPECT_EQ(asked.buttons, (Buttons{{"Yes", 8}, {"No", 16}, {"Cancel", 2}}));
    // No button has an empty label, so the box is closed, which returns 0, a value that none of
    // the buttons has.
    EXPECT_EQ(Answer("", [&] { return main.AskYesNo("DBT_SAVEEDIT", "100% sure?", 0); }), 0) << "closed";
    EXPECT_EQ(asked.text, "100% sure?") << "a key without a text is its own text, never a format";

    EXPECT_EQ(Answer("OK", [&] { return main.InfoBox("DBT_SAVEEDIT", "WRN_SUBTPEDIT"); }), 1);
    EXPECT_EQ(asked.icon, "ASTERISK");
    EXPECT_EQ(asked.buttons, (Buttons{{"OK", 1}}));

    const Buttons all{{"Yes", -2998}, {"No", -2997}, {"Yes to all", -2995}, {"No to all", -2993}};
    EXPECT_EQ(Answer("No to all", [] { return ask_erase_file("Clean", "outil3.res"); }), ASK_NO_TO_ALL);
    EXPECT_EQ(asked.title, "Clean");
    EXPECT_EQ(asked.text, "Erase the file outil3.res?");
    EXPECT_EQ(asked.icon, "EXCLAMATION");
    EXPECT_EQ(asked.buttons, all);
    EXPECT_EQ(Answer("Yes to all", [] { return ask_erase_zone("/zones/job1/"); }), ASK_YES_TO_ALL);
    EXPECT_EQ(asked.title, "Warning");
    EXPECT_EQ(asked.text, "Erase the work zone /zones/job1/ and everything in it?");
    // The arguments are deliberately the wrong way round: the format wants a number and then a
    // string. Formatting them as they are would be undefined, so the expected text is the format
    // itself.
    EXPECT_EQ(Answer("Yes", [] { return ask_yes_no_all("T", "File %d of %s", "three", 3); }), ASK_YES);
    EXPECT_EQ(asked.text, "File %d of %s") << "a format that does not fit its arguments is shown as it stands";
}

TEST_F(Helpers, ExecutingByModeAndCommandNumbers) {
    MAIN_WINDOW main;
    // Items of no type of their own: only their slots count.
    const auto item = [&](int bits, int command) {
        auto* added = main.project->List().Append(new ZWZ_ITEM(nullptr, ZWZ_COMMENT_ITEM, 0));
        // One slot is filled, so the bits and the command number of a case are all that can decide
        // the result.
        ZWZ_OPERATION_TABLE table;
        table[ZOT_TP_PP].enabled = 1;
        table[ZOT_TP_PP].bits = bits;
        table[ZOT_TP_PP].command = command;
        added->RestoreOperations(table, 1);
    };
    // Mode 0 asks for any operation submitted or executing, mode 1 for one without a command
    // number (-1), mode 2 for one with a number. In the fifth case the finished operation numbered
    // 5 does not count, while the other is executing with -1, giving 1, 1, 0. Its done bit does
    // not hide the executing bit.
    const struct {
        std::vector<std::pair<int, int>> items;  // bits, command number
        int modes[3];
    } cases[] = {
        {{}, {0, 0, 0}},
        {{{ZIS_DONE, -1}, {ZIS_TODO, 4}}, {0, 0, 0}},
        {{{ZIS_SUBMITTED, -1}}, {1, 1, 0}},
        {{{ZIS_EXECUTING, 5}}, {1, 0, 1}},
        {{{ZIS_DONE, 5}, {ZIS_EXECUTING | ZIS_DONE, -1}}, {1, 1, 0}},
        {{{ZIS_SUBMITTED, -1}, {ZIS_SUBMITTED, 9}}, {1, 1, 1}},
    };
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        // Emptied for each case, so that items of the one before do not count.
        main.project->List().Clear();
        for (const auto& [bits, command] : c.items) item(bits, command);
        for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(main.IsExecuting(mode), c.modes[mode]) << mode;
        // The opposite of mode 0: it returns 1 when nothing runs, and otherwise 0 with a notice,
        // which is why the output is captured.
        EXPECT_EQ(main.NotWhileExecuting(), c.modes[0] ? 0 : 1);
    }
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("This cannot be done while a computation runs."), std::string::npos) << said;
    main.project->List().Clear();
}

TEST_F(Helpers, TheViewerCheck) {
    MSGBOX_ERROR_SYSTEM boxes(nullptr, &env.windows);
    // A static pointer to a local object, so it has to be cleared before this test returns.
    DTUI_WINDOW::errorSystem = &boxes;
    MAIN_WINDOW main;
    ASSERT_EQ(main.project->Create(ZoneDir().c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
    // The mere presence of this file in the work zone stands for a running viewer; it is written
    // empty. The question comes only when the file exists and the setting is on, so the calls
    // before that pass with no answer queued.
    const std::string running = ZoneDir() + "visu.run";
    EXPECT_EQ(main.ViewerCheck(), 1) << "VISU CHECK off: no question";
    testkit::write_file(running, "");
    EXPECT_EQ(main.ViewerCheck(), 1);
    SetConfig("VISU CHECK", "on");
    fs::remove(running);
    EXPECT_EQ(main.ViewerCheck(), 1) << "no viewer runs";
    testkit::write_file(running, "");
    EXPECT_EQ(Answer("Yes", [&] { return main.ViewerCheck(); }), 1);
    EXPECT_EQ(asked.text, "The viewer is running and may show the toolpaths as they were. Go on?");
    EXPECT_EQ(Answer("No", [&] { return main.ViewerCheck(); }), 0);
    DTUI_WINDOW::errorSystem = nullptr;
}

TEST_F(Helpers, SavingAfterAnEdit) {
    // With the direct update on, the save happens without a question even though SAVE EDIT is on
    // as well. With it off, SAVE EDIT decides whether to ask, and the answer whether to save.
    const struct {
        const char* direct;
        const char* saveEdit;
        const char* answer;  // null: no question
        bool saved;
    } cases[] = {
        {"on", "on", nullptr, true},
        {"off", "on", "Yes", true},
        {"off", "on", "No", false},
        {"off", "off", nullptr, false},
    };
    // Each save of the project passes its first step.
    static int saves;
    // The hook takes a function without captures, so the counter is static. Steps other than
    // "begin" add 0, which makes it one count a save. The previous hook is returned and put back
    // at the end, since it would otherwise stay replaced for later tests.
    const auto counting = zproject_set_save_hook([](const char* step) { saves += std::string(step) == "begin"; });
    int n = 0;
    for (const auto& c : cases) {
        SetConfig("DIRECT UPDATE", c.direct);
        SetConfig("SAVE EDIT", c.saveEdit);
        MAIN_WINDOW main;
        // A directory of its own for each case: wz0, wz1 and so on.
        const std::string name = "wz" + std::to_string(n++);
        ASSERT_EQ(main.project->Create(ZoneDir(name.c_str()).c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
        // Set to zero after the project is created, so that only saves made by SaveEdits are
        // counted.
        saves = 0;
        if (c.answer) {
            Answer(c.answer, [&] {
                main.SaveEdits();
                return 0;
            });
            EXPECT_EQ(asked.title, "Save");
        } else {
            main.SaveEdits();
        }
        EXPECT_EQ(saves == 1, c.saved) << c.direct << " " << c.saveEdit;
    }
    zproject_set_save_hook(counting);
}

}  // namespace
