/*
 * Tests the file and directory chooser from both ends: answers are handed straight to DSO_OBJECT,
 * or keys and clicks are played into its DIRECTORY_SERVICE window. The Chooser fixture builds a
 * directory tree, points the environment at known values and installs recorders for errors and
 * answers. A typical test fills a request, calls Run, queues input, lets env.Play deliver it, and
 * then compares the recorded answers, the window's state and the process's current directory.
 * Since input is queued, nothing has happened before Play.
 */
#include "gui/toolkit/dso.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/kit/harness/harness.h"
#include "gui/kit/lists.h"
#include "gui/kit/paint.h"
#include "gui/toolkit/dropdown.h"
#include "gui/toolkit/dtwindow.h"
#include "gui/toolkit/errsys.h"
#include "helpers/filefns.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;
// The event that the fixture's requests name for their answer; Requestor records it.
constexpr int kAnswer = 31000;

// Records what the error system is asked to show.
struct RecordingErrors : ERROR_SYSTEM {
    // Keeps the finished text alone, so a test can compare the whole message, path and key
    // together.
    int Display(int, int, const char*, const char* text) override {
        shown.push_back(text);
        return 0;
    }
    std::vector<std::string> shown;
};

// Records the answers of the chooser (the request's event) and the bare kind events.
struct Requestor : UIW_WINDOW {
    // Writes an answer as its event number, a blank and the path, for example "31000 /zones/a/".
    // The negated kinds are recorded too, since they announce a cancelled choice. Recorded events
    // stop here with 0; the others go on to the window.
    int Event(const UI_EVENT& e) override {
        if (e.type == kAnswer || e.type == -DSO_CHOOSE_FILE || e.type == -DSO_CHOOSE_DIRECTORY) {
            answers.push_back(std::to_string(e.type) + " " + e.text);
            return 0;
        }
        return UIW_WINDOW::Event(e);
    }
    std::vector<std::string> answers;
};

// A fixture tree: directories with and without blanks, files of several cases and extensions.
struct Chooser : testing::Test {
    Chooser() {
        tree.write("parts/a.res", "x");
        tree.write("parts/b.RES", "x");
        tree.write("parts/c.txt", "x");
        tree.write("parts/Mixed Case.Res", "x");
        tree.write("jobs/job one/workzone.txt", "Workzone\nbracket roughing\n");
        tree.write("jobs/Job2/workzone.txt", "Series\nspring 27\n");
        // An empty file whose purpose is to make the directory exist, without a workzone.txt in
        // it.
        tree.write("jobs/plain/keep", "");
        std::filesystem::create_directories(tree.file("parts/sub"));
        DTUI_WINDOW::errorSystem = &errors;
    }
    // The pointer is static and errors is a member, so it must be cleared before the fixture's
    // members go.
    ~Chooser() override { DTUI_WINDOW::errorSystem = nullptr; }

    // Holds the address of the fixture's requestor. The defaults give no start path and a filter
    // that lets every name through.
    ChooserRequest request(int mode, const std::string& path = "", const char* filter = "*") {
        ChooserRequest r;
        r.requestor = &requestor;
        r.event = kAnswer;
        r.mode = mode;
        r.path = path;
        r.filter = filter;
        return r;
    }
    static std::vector<std::string> texts(UIW_VT_LIST& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i) out.push_back(list.Element(i)->text);
        return out;
    }
    // Finds a row by the text it shows, which may be a label and not the directory's name. Null
    // when no row matches, so callers assert on it before clicking.
    static DSO_ENTRY* entry(UIW_VT_LIST& list, const std::string& text) {
        for (int i = 0; i < list.Count(); ++i)
            if (list.Element(i)->text == text) return static_cast<DSO_ENTRY*>(list.Element(i));
        return nullptr;
    }
    // With the closing slash that the chooser puts on directories, so expected paths can be built
    // by appending.
    std::string root() const { return tree.str() + "/"; }

    // Members are built in this order and destroyed in reverse: the environment variables and
    // directories are in place before the kit starts in env, and env goes first at the end.
    testkit::InstallTree install;
    // The chooser's texts are left out, so that its messages show their keys.
    testkit::TempDir no_texts;
    testkit::ScopedEnv txt{"TXTPATH", no_texts.str().c_str()};
    testkit::TempDir tree;
    // The current directory when a test begins. The chooser changes the process's directory while
    // it is open, and tests compare with this one to see it restored.
    testkit::TempDir here{true};
    testkit::FreshState fresh;
    // Both variables work by being defined at all, so they are removed here; a test that wants one
    // sets it for its own scope.
    testkit::ScopedEnv enhanced{"ENHANCEDSO", nullptr};
    testkit::ScopedEnv blocked{"BLOCKDSO", nullptr};
    RecordingErrors errors;
    Requestor requestor;
    Env env{UI_NULL_DISPLAY::Mode::Text};
};

// Drives the acceptance rules without a window: every row sends one answer event to a new
// DSO_OBJECT and looks at the result, the error shown and the answer passed on.
TEST_F(Chooser, TheModeDecidesWhichPathsAreAccepted) {
    const std::string file = tree.file("parts/a.res");
    const std::string directory = tree.file("parts");
    const std::string missing = tree.file("parts/gone.res");
    const std::string blank = tree.file("parts/new part.res");
    const std::string other = tree.file("parts/pipe");
    // A named pipe exists but is neither a regular file nor a directory, which separates "does not
    // exist" from "is not the right kind".
    ASSERT_EQ(mkfifo(other.c_str(), 0600), 0);
    // Each row: mode, path, the error key or the path the requestor gets.
    const struct {
        int mode;
        std::string path;
        // A leading "=" marks an accepted path and what follows it is the path delivered; anything
        // else is the key of the error. Accepted directories gain a closing slash, so ".../parts"
        // is expected as ".../parts/".
        std::string expected;
    } cases[] = {
        {DSO_FILE_OLD, file, "=" + file},
        {DSO_FILE_OLD, missing, "ERROR_FILE_NOT_FOUND"},
        {DSO_FILE_OLD, directory, "ERROR_FILE_IS_DIRECTORY"},
        {DSO_FILE_OLD, other, "ERROR_FILE_NOT_FOUND"},
        {DSO_FILE_NEW, missing, "=" + missing},
        {DSO_FILE_NEW, blank, "ERROR_FILE_INVALID"},
        {DSO_FILE_NEW, file, "ERROR_FILE_AREADY_EXISTS"},
        {DSO_FILE_NEW, directory + "/", "ERROR_FILE_IS_DIRECTORY"},
        {DSO_FILE_NEW, other, "ERROR_FILE_AREADY_EXISTS"},
        {DSO_FILE_ANY, file, "=" + file},
        {DSO_FILE_ANY, missing, "=" + missing},
        {DSO_FILE_ANY, blank, "ERROR_FILE_INVALID"},
        {DSO_FILE_ANY, directory, "ERROR_FILE_IS_DIRECTORY"},
        {DSO_FILE_ANY, other, "ERROR_FILE_INVALID"},
        {DSO_DIRECTORY_OLD, directory, "=" + directory + "/"},
        {DSO_DIRECTORY_OLD, missing, "ERROR_DIRECTORY_NOT_FOUND"},
        {DSO_DIRECTORY_OLD, file, "ERROR_DIRECTORY_IS_FILE"},
        {DSO_DIRECTORY_OLD, other, "ERROR_DIRECTORY_IS_NOT_DIRECTORY"},
        {DSO_DIRECTORY_NEW, missing, "=" + missing + "/"},
        {DSO_DIRECTORY_NEW, tree.file("new dir"), "ERROR_DIRECTORY_INVALID"},
        {DSO_DIRECTORY_NEW, directory + "/", "ERROR_DIRECTORY_AREADY_EXISTS"},
        {DSO_DIRECTORY_NEW, file, "ERROR_DIRECTORY_IS_FILE"},
        {DSO_DIRECTORY_ANY, directory, "=" + directory + "/"},
        {DSO_DIRECTORY_ANY, missing, "=" + missing + "/"},
        {DSO_DIRECTORY_ANY, tree.file("jobs/job one"), "ERROR_DIRECTORY_INVALID"},
        {DSO_DIRECTORY_ANY, other, "ERROR_DIRECTORY_INVALID"},
        {0, file, "=" + file},  // mode 0 is FILE_ANY
        {DSO_DIRECTORY_ANY, "/" + std::string(610, 'd'), "ERROR_DIRECTORY_INVALID"},  // refused, never cut
    };
    for (const auto& c : cases) {
        // Both recorders belong to the fixture and would otherwise carry over the results of the
        // row before.
        errors.shown.clear();
        requestor.answers.clear();
        const ChooserRequest r = request(c.mode);
        DSO_OBJECT dso(&r);
        // Mode 0 and the file modes lie below DSO_DIRECTORY_OLD, so they are answered as a file
        // choice and the rest as a directory choice.
        UI_EVENT answer(c.mode >= DSO_DIRECTORY_OLD ? -DSO_CHOOSE_DIRECTORY : -DSO_CHOOSE_FILE);
        answer.text = c.path;
        const int result = dso.Event(answer);
        if (c.expected[0] == '=') {
            EXPECT_EQ(result, 0) << c.mode << " " << c.path;
            EXPECT_TRUE(errors.shown.empty()) << c.mode << " " << c.path;
            EXPECT_EQ(requestor.answers, std::vector<std::string>{std::to_string(kAnswer) + " " + c.expected.substr(1)});
            // The accepted path, slash included, is also stored in the chooser's own copy of the
            // request.
            EXPECT_EQ(dso.Request().path, c.expected.substr(1));
        } else {
            // A refusal gives -1 and exactly one message that quotes the path as typed; the
            // requestor hears nothing.
            EXPECT_EQ(result, -1) << c.mode << " " << c.path;
            EXPECT_EQ(errors.shown, std::vector<std::string>{"'" + c.path + "' - " + c.expected}) << c.mode;
            EXPECT_TRUE(requestor.answers.empty());
        }
    }
    // A bare answer without a path does nothing.
    const ChooserRequest r = request(DSO_FILE_OLD);
    DSO_OBJECT dso(&r);
    EXPECT_EQ(dso.Event(UI_EVENT(-DSO_CHOOSE_FILE)), 0);
    EXPECT_TRUE(requestor.answers.empty());
}

// The name is made of conversion specifications. If it reached a printf-style function as the
// format, "%s" and "%n" would use arguments that do not exist; the message has to show it letter
// for letter.
TEST_F(Chooser, ATypedPathIsNeverUsedAsAFormat) {
    const ChooserRequest r = request(DSO_FILE_OLD);
    DSO_OBJECT dso(&r);
    UI_EVENT answer(-DSO_CHOOSE_FILE);
    answer.text = tree.file("%s%n%d.res");
    EXPECT_EQ(dso.Event(answer), -1);
    EXPECT_EQ(errors.shown, std::vector<std::string>{"'" + answer.text + "' - ERROR_FILE_NOT_FOUND"});
}

// Remembering a file stores its directory, so x.res and y.res in /zones/a/ leave one entry between
// them.
TEST_F(Chooser, PreviousPathsKeepTheLastFourNewestFirst) {
    DSO_OBJECT dso;
    DSO_OBJECT::RememberPath("/zones/a/x.res");
    DSO_OBJECT::RememberPath("/zones/a/y.res");
    EXPECT_EQ(DSO_OBJECT::PreviousPaths(), std::vector<std::string>{"/zones/a/"});
    // With /zones/a/ already there, these four make five, one more than is kept, and /zones/a/
    // drops out. /zones/C/ and /zones/c/ count as different, and the last path loses its file part
    // "z".
    for (const char* p : {"/zones/b/", "/zones/C/", "/zones/c/", "/zones/d d/z"}) DSO_OBJECT::RememberPath(p);
    EXPECT_EQ(DSO_OBJECT::PreviousPaths(),
              (std::vector<std::string>{"/zones/d d/", "/zones/c/", "/zones/C/", "/zones/b/"}))
        << "case kept, the oldest dropped";

    // They live while a chooser window exists.
    DSO_OBJECT second;
    // Making another chooser while the first one exists must not empty the list.
    EXPECT_EQ(DSO_OBJECT::PreviousPaths().size(), 4u);
}

// Follows the buttons through several runs of the same chooser, because the mask of a new request
// decides whether they are rebuilt, kept or removed.
TEST_F(Chooser, ShortcutButtons) {
    DSO_OBJECT::startupList = "/start/one;/start/two";
    DSO_OBJECT::gammeList = "/gamme";
    ChooserRequest r = request(DSO_DIRECTORY_ANY);
    // 0x13 is 0x01 + 0x02 + 0x10: three bits, three buttons.
    r.shortcuts = 0x13;
    DSO_OBJECT dso;
    DSO_OBJECT::RememberPath("/zones/job one/x.res");
    dso.Run(&r);
    std::vector<std::string> labels;
    std::vector<int> columns;
    for (int slot = 0; slot < DSO_OBJECT::kShortcutSlots; ++slot)
        if (ZDROPDOWN_BUTTON* b = dso.Shortcut(slot)) {
            labels.push_back(b->text);
            // Buttons stand 13 columns apart without a gap for the slots left out, hence 0, 13 and
            // 26.
            columns.push_back(b->region.left - 1);  // the row shifts its buttons one unit right
            EXPECT_EQ(b->Parent(), &dso.Chooser().ShortcutRow());
        }
    EXPECT_EQ(labels, (std::vector<std::string>{"BTN_STARTUP", "BTN_PREVIOUS", "BTN_GAMME"}));
    EXPECT_EQ(columns, (std::vector<int>{0, 13, 26}));
    EXPECT_EQ(dso.Shortcut(0)->ChoiceCount(), 3) << "the empty choice and the two paths";
    EXPECT_EQ(dso.Shortcut(1)->List().Contents().choices, std::vector<std::string>{"/zones/job one/"})
        << "a previous path is one choice, blanks and all";
    // Remembered by address: the same pointer after the next run shows that the button was not
    // made anew.
    ZDROPDOWN_BUTTON* kept = dso.Shortcut(0);
    r.shortcuts = 0x20;
    dso.Run(&r);
    EXPECT_EQ(dso.Shortcut(0), kept) << "0x20 keeps the buttons as they are";
    r.shortcuts = 0;
    dso.Run(&r);
    EXPECT_EQ(dso.Shortcut(0), nullptr);
    EXPECT_EQ(dso.Chooser().ShortcutRow().Parent(), nullptr) << "an empty row leaves the window";

    // A choice goes to the chooser as typed; in a directory mode it is accepted as well.
    r.shortcuts = 0x01;
    const std::string startupDirectory = tree.str();
    // Two paths separated by a semicolon. With the empty choice in front, "/" is element 1 and the
    // fixture's tree is element 2.
    const std::string startupChoices = "/;" + startupDirectory;
    DSO_OBJECT::startupList = startupChoices.c_str();
    dso.Run(&r);
    ZDROPDOWN_BUTTON* startup = dso.Shortcut(0);
    ASSERT_NE(startup, nullptr);
    ASSERT_EQ(startup->ChoiceCount(), 3);
    startup->List().List().SetCurrentRow(startup->List().List().Element(2));
    ASSERT_NE(startup->CurrentChoice(), nullptr);
    EXPECT_EQ(startup->CurrentChoice(), startupDirectory);
    // Sent directly to the chooser object, with the button as the event's data, as if the choice
    // had been made in the list.
    dso.Event(UI_EVENT(kDsoShortcutChosen, startup));
    EXPECT_EQ(env.events.QueueCount(), 2) << "go there, then accept";
    env.Play();
    // The choice had no closing slash; the answer has one, as for any accepted directory.
    EXPECT_EQ(requestor.answers, std::vector<std::string>{std::to_string(kAnswer) + " " + root()});
}

// The first line of workzone.txt picks the brackets: "Workzone" gives round ones and "Series"
// square ones, both around the second line. Any other first line is itself shown in braces, and a
// directory without the file keeps its bare name.
TEST_F(Chooser, WorkZoneLabels) {
    // A name of 50 characters uses up the room for the description, so the label ends in "{...}"
    // although the file has a second line.
    tree.write("big/" + std::string(50, 'n') + "/workzone.txt", "Workzone\nlong\n");
    tree.write("odd/workzone.txt", "Archive\nold\n");
    tree.write("empty/workzone.txt", "");
    const struct {
        std::string path;
        std::string label;
    } cases[] = {
        {root() + "jobs/job one/", "job one (bracket roughing...)"},
        {root() + "jobs/Job2/", "Job2 [spring 27...]"},
        {root() + "jobs/plain/", "plain"},
        {root() + "odd/", "odd {Archive...}"},
        {root() + "empty/", "empty {...}"},
        {root() + "big/" + std::string(50, 'n') + "/", std::string(50, 'n') + " {...}"},  // no room left
        {"/", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(dso_workzone_label(c.path.c_str()), c.label) << c.path;
    // A null path is allowed and gives an empty string, not a null pointer.
    EXPECT_STREQ(dso_workzone_label(nullptr), "");
}

// Runs in two halves with dso_reset between them, so that the second half reads the texts from the
// new directory and not what the first one found.
TEST_F(Chooser, TextsComeFromTheirOwnFileOrShowAsKeys) {
    {
        // Kept in a block of its own so that this chooser is gone before the reset.
        DSO_OBJECT dso;
        EXPECT_STREQ(DSO_OBJECT::Text("FILE_OLD"), "FILE_OLD") << "no tvkdso file: every key is itself";
        EXPECT_EQ(dso.Chooser().ShowFiles().text, "EXPAND");
    }
    dso_reset();
    testkit::TempDir texts;
    texts.write("tvkdso.en", "[DIRECTORY_SERVICE]\nFILE_OLD = Open a file\nEXPAND = Show files\n"
                             "ERROR_FILE_NOT_FOUND = No such file\n");
    // These hide the fixture's setting for the rest of the test. The file's extension "en" is the
    // language named by TVKLANG.
    testkit::ScopedEnv txt("TXTPATH", texts.str().c_str());
    testkit::ScopedEnv lang("TVKLANG", "en");
    const ChooserRequest r = request(DSO_FILE_OLD);
    DSO_OBJECT dso(&r);
    EXPECT_STREQ(DSO_OBJECT::Text("FILE_OLD"), "Open a file");
    EXPECT_STREQ(DSO_OBJECT::Text("NO_SUCH_KEY"), "NO_SUCH_KEY");
    // With 0 as the second argument a missing text gives an empty string in place of its key.
    EXPECT_STREQ(DSO_OBJECT::Text("NO_SUCH_KEY", 0), "");
    dso.Run(&r);
    // The window's title is the text of the request's mode, here the key FILE_OLD.
    EXPECT_EQ(dso.Chooser().text, "Open a file");
    UI_EVENT answer(-DSO_CHOOSE_FILE);
    answer.text = tree.file("gone.res");
    dso.Event(answer);
    EXPECT_EQ(errors.shown, std::vector<std::string>{"'" + answer.text + "' - No such file"});
}

// The installation has a text for every key the chooser asks for.
TEST_F(Chooser, TheInstallationHasEveryText) {
    testkit::ScopedEnv installed("TXTPATH", (testkit::source_dir() + "/install/texts").c_str());
    testkit::ScopedEnv lang("TVKLANG", "en");
    dso_reset();
    // The 0 below is essential: without it a missing text would come back as its own key, which is
    // not empty, and the test could not fail.
    for (const char* key : {"FILE_OLD", "FILE_NEW", "FILE_ANY", "DIRECTORY_OLD", "DIRECTORY_NEW", "DIRECTORY_ANY",
                            "DIRECTORIES", "FILES", "DRIVES", "EXPAND", "FILTER", "SELECTION", "OK", "CANCEL",
                            "BTN_STARTUP", "BTN_PREVIOUS", "BTN_SURFACE", "BTN_BLOCK", "BTN_GAMME", "NULL_CHOICE",
                            "ERROR_TITLE", "ERROR_FILE_NOT_FOUND", "ERROR_FILE_AREADY_EXISTS", "ERROR_FILE_IS_DIRECTORY",
                            "ERROR_FILE_INVALID", "ERROR_DIRECTORY_NOT_FOUND", "ERROR_DIRECTORY_AREADY_EXISTS",
                            "ERROR_DIRECTORY_IS_FILE", "ERROR_DIRECTORY_IS_NOT_DIRECTORY", "ERROR_DIRECTORY_INVALID"})
        EXPECT_STRNE(DSO_OBJECT::Text(key, 0), "") << key;
}

// The selection field takes patterns as well as names: one with a wildcard changes the filter and
// refills the file list, and is not taken for a file to open.
TEST_F(Chooser, TypingAPatternChangesTheFilter) {
    const ChooserRequest r = request(DSO_FILE_OLD, root() + "parts/", "*.txt;*");
    DSO_OBJECT dso;
    dso.Run(&r);
    DIRECTORY_SERVICE& window = dso.Chooser();
    EXPECT_TRUE(env.windows.Holds(&window));
    EXPECT_EQ(window.CurrentFilter(), "*.txt") << "the first pattern of the list";
    EXPECT_EQ(texts(window.FileList()), std::vector<std::string>{"c.txt"});
    EXPECT_EQ(window.Selection().text, root() + "parts/");
    env.input.Type("*.res").Key(K_ENTER);
    env.Play();
    EXPECT_EQ(window.CurrentFilter(), "*.res");
    // Set by the typed pattern, which tells a filter chosen by the user from the one in the
    // request.
    EXPECT_EQ(window.filterChanged, 1);
    EXPECT_EQ(texts(window.FileList()), (std::vector<std::string>{"a.res", "b.RES", "Mixed Case.Res"}))
        << "matched without regard to case, names as they are";
    EXPECT_EQ(window.Selection().text, root() + "parts/") << "the selection stays on the directory";
    EXPECT_TRUE(requestor.answers.empty());
    EXPECT_EQ(dir_current(), root() + "parts/") << "the window navigates by changing the process's directory";
}

// Follows a typed name to the end twice, once accepted and once refused, with the same chooser and
// request.
TEST_F(Chooser, ConfirmingAFileAnswersWithTheFullPathFromTheSavedDirectory) {
    const ChooserRequest r = request(DSO_FILE_OLD, root() + "parts/", "*.res");
    DSO_OBJECT dso;
    dso.Run(&r);
    DIRECTORY_SERVICE& window = dso.Chooser();
    std::string seenFrom;
    requestor.answers.clear();
    // A bare name is completed with the directory the window shows, so the requestor gets a full
    // path although the process returns to another directory.
    env.input.Type("a.res").Key(K_ENTER);
    env.Play();
    EXPECT_EQ(requestor.answers, std::vector<std::string>{std::to_string(kAnswer) + " " + root() + "parts/a.res"});
    EXPECT_FALSE(env.windows.Holds(&window)) << "accepted: the chooser closes";
    EXPECT_EQ(dir_current(), here.str() + "/") << "back in the saved directory";
    EXPECT_EQ(DSO_OBJECT::PreviousPaths(), std::vector<std::string>{root() + "parts/"});

    // A file the mode refuses: the error is shown and the chooser stays, on the path.
    dso.Run(&r);
    env.input.Type("gone.res").Key(K_ENTER);
    env.Play();
    EXPECT_EQ(errors.shown, std::vector<std::string>{"'" + root() + "parts/gone.res' - ERROR_FILE_NOT_FOUND"});
    EXPECT_TRUE(env.windows.Holds(&window));
    EXPECT_EQ(window.Selection().text, root() + "parts/gone.res");
    // Still the answer from the first half; the refused name added none.
    EXPECT_EQ(requestor.answers.size(), 1u);
}

// Enter on a directory has to mean "go there" in this mode, since the user may want to go deeper.
// The choice is made by the OK button, which takes the directory reached so far.
TEST_F(Chooser, InDirectoryModeConfirmingOnlyNavigatesAndOkAccepts) {
    const ChooserRequest r = request(DSO_DIRECTORY_OLD, root());
    DSO_OBJECT dso;
    dso.Run(&r);
    DIRECTORY_SERVICE& window = dso.Chooser();
    EXPECT_FALSE(window.ShowFiles().woStatus & WOS_SELECTED) << "no files in a directory mode";
    EXPECT_TRUE(window.FileList().Count() == 0);
    env.input.Type("parts").Key(K_ENTER);
    env.Play();
    EXPECT_TRUE(requestor.answers.empty());
    EXPECT_EQ(window.currentDirectory, root() + "parts/");
    // Looked up by its text, as the window offers no accessor used here for the button.
    UI_WINDOW_OBJECT* ok = window.Find([](const UI_WINDOW_OBJECT& o) { return o.text == "OK"; });
    ASSERT_NE(ok, nullptr);
    env.input.Click(*ok);
    env.Play();
    EXPECT_EQ(requestor.answers, std::vector<std::string>{std::to_string(kAnswer) + " " + root() + "parts/"});
}

// With labels on, a row's text and its path differ, so navigation has to use the path: "job one
// (bracket roughing...)" must lead to "job one/".
TEST_F(Chooser, ClicksOnFilesAndDirectories) {
    testkit::ScopedEnv on("ENHANCEDSO", "off");  // defined: labels on, whatever the value
    const ChooserRequest r = request(DSO_FILE_OLD, root() + "jobs/");
    DSO_OBJECT dso;
    dso.Run(&r);
    DIRECTORY_SERVICE& window = dso.Chooser();
    const std::string jobs = root() + "jobs/";
    EXPECT_EQ(texts(window.DirectoryList()).back(), "plain");
    DSO_ENTRY* jobOne = entry(window.DirectoryList(), "job one (bracket roughing...)");
    ASSERT_NE(jobOne, nullptr) << ::testing::PrintToString(texts(window.DirectoryList()));
    EXPECT_EQ(jobOne->path, jobs + "job one/") << "the real name beside the label";
    EXPECT_EQ(jobOne->itemType, DSO_ITEM_SUBDIRECTORY);
    env.input.Click(*jobOne);
    env.Play();
    EXPECT_EQ(window.currentDirectory, jobs + "job one/") << "a directory with a blank is entered";
    // A local copy of the rows, which hides the fixture's tree from here on. The list runs from
    // the root down to the current directory, which comes last because "job one" has no
    // subdirectories.
    const auto tree = texts(window.DirectoryList());
    ASSERT_GE(tree.size(), 2u);
    EXPECT_EQ(tree.front(), "/");
    EXPECT_EQ(tree.back(), "job one (bracket roughing...)");
    EXPECT_EQ(static_cast<DSO_ENTRY*>(window.DirectoryList().Current())->itemType, DSO_ITEM_CURRENT);

    // A single click takes a file into the selection; a double click accepts it.
    DSO_ENTRY* file = entry(window.FileList(), "workzone.txt");
    ASSERT_NE(file, nullptr);
    env.input.Click(*file);
    env.Play();
    EXPECT_EQ(window.Selection().text, jobs + "job one/workzone.txt");
    EXPECT_TRUE(requestor.answers.empty());
    // The harness click above stands for a single selection, so the double one is posted as an
    // event aimed at the row.
    UI_EVENT twice(L_DOUBLE_SELECT);
    twice.target = file;
    env.input.Post(twice);
    env.Play();
    EXPECT_EQ(requestor.answers, std::vector<std::string>{std::to_string(kAnswer) + " " + jobs + "job one/workzone.txt"});
}

// The request's three callbacks: one supplies the row texts, one is asked when a directory is
// entered, one when the current directory is chosen again. A result of 1 accepts the directory as
// the answer, 0 merely navigates.
TEST_F(Chooser, CallbacksOfTheRequestLabelAndAcceptDirectories) {
    ChooserRequest r = request(DSO_DIRECTORY_OLD, root());
    std::vector<std::string> entered, again;
    r.labelCallback = [](const char* path) -> const char* {
        // Static, so that the returned pointer stays valid after the call; the next call
        // overwrites the text.
        static std::string label;
        label = std::string("<") + path + ">";
        return label.c_str();
    };
    r.enterCallback = [&](const char* path) {
        entered.push_back(path);
        return std::string(path).find("Job2") != std::string::npos ? 1 : 0;
    };
    r.infoCallback = [&](const char* path) {
        again.push_back(path);
        return 1;
    };
    DSO_OBJECT dso;
    dso.Run(&r);
    DIRECTORY_SERVICE& window = dso.Chooser();
    DSO_ENTRY* jobs = entry(window.DirectoryList(), "<" + root() + "jobs/>");
    ASSERT_NE(jobs, nullptr) << ::testing::PrintToString(texts(window.DirectoryList()));
    env.input.Click(*jobs);
    env.Play();
    EXPECT_EQ(entered, std::vector<std::string>{root() + "jobs/"});
    EXPECT_TRUE(requestor.answers.empty()) << "the enter callback said no";
    DSO_ENTRY* job2 = entry(window.DirectoryList(), "<" + root() + "jobs/Job2/>");
    ASSERT_NE(job2, nullptr);
    env.input.Click(*job2);
    env.Play();
    EXPECT_EQ(requestor.answers, std::vector<std::string>{std::to_string(kAnswer) + " " + root() + "jobs/Job2/"});
    // Both clicks so far went to subdirectories, so the info callback has not been asked.
    EXPECT_TRUE(again.empty());

    // The current directory chosen again asks the info callback.
    requestor.answers.clear();
    // The second run starts in jobs/, which makes that row the current one; clicking it cannot
    // enter anything new and therefore counts as a confirmation.
    r.path = root() + "jobs/";
    dso.Run(&r);
    DSO_ENTRY* current = static_cast<DSO_ENTRY*>(window.DirectoryList().Current());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->path, root() + "jobs/");
    env.input.Click(*current);
    env.Play();
    EXPECT_EQ(again, std::vector<std::string>{root() + "jobs/"});
    EXPECT_EQ(requestor.answers, std::vector<std::string>{std::to_string(kAnswer) + " " + root() + "jobs/"});
}

// Selecting the drive's row moves the window from the fixture's tree to "/", where the directory
// list begins with the root.
TEST_F(Chooser, TheDriveEntryGoesToTheRoot) {
    const ChooserRequest r = request(DSO_DIRECTORY_ANY, root());
    DSO_OBJECT dso;
    dso.Run(&r);
    DIRECTORY_SERVICE& window = dso.Chooser();
    auto* drive = static_cast<DSO_ENTRY*>(window.DriveList().CurrentEntry());
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->itemType, DSO_ITEM_FIXED_DRIVE);
    EXPECT_EQ(drive->numberID, 10100);
    EXPECT_EQ(window.DriveList().List().Count(), 1);
    // Selected through the entry itself; the move takes effect when the queued events are played.
    drive->Select();
    env.Play();
    EXPECT_EQ(window.currentDirectory, "/");
    EXPECT_EQ(texts(window.DirectoryList()).front(), "/");
}

// BLOCKDSO is defined with an empty value, which is enough to switch navigation off.
TEST_F(Chooser, WithoutNavigationOnlyTheSelectionFieldMoves) {
    testkit::ScopedEnv block("BLOCKDSO", "");
    const ChooserRequest r = request(DSO_DIRECTORY_ANY, root());
    DSO_OBJECT dso;
    dso.Run(&r);
    DIRECTORY_SERVICE& window = dso.Chooser();
    EXPECT_EQ(window.navigationAllowed, 0);
    DSO_ENTRY* jobs = entry(window.DirectoryList(), "jobs");
    ASSERT_NE(jobs, nullptr);
    UI_WINDOW_OBJECT* drive = window.DriveList().CurrentEntry();
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->text, "/") << "the one drive here";
    // A click on a directory, a bare select and then the drive are tried in turn; none of them may
    // move the window away from the tree's root.
    env.input.Click(*jobs).Post(UI_EVENT(L_SELECT, nullptr));
    env.Play();
    static_cast<UIW_BUTTON*>(drive)->Select();
    env.Play();
    EXPECT_EQ(window.currentDirectory, root());
    // The block concerns the user's input. A call from the program still changes the directory.
    dso.Select((root() + "jobs").c_str());
    EXPECT_EQ(window.currentDirectory, root() + "jobs/");
}

// Uses the window without a DSO_OBJECT, so the test itself does what a chooser object would: it
// sets the requestor, the kind and the start path, and only then shows the window.
TEST_F(Chooser, CancelAndClimbing) {
    DIRECTORY_SERVICE window;
    Requestor asked;
    window.Information(DSO_SET_REQUESTOR, &asked);
    int kind = DSO_CHOOSE_FILE;
    window.Information(DSO_SET_KIND, &kind);
    // Neither "gone" nor "gone/deeper" exists, so the window has to climb two levels to reach
    // parts/.
    window.Information(DSO_SET_START_PATH, const_cast<char*>((root() + "parts/gone/deeper/x.res").c_str()));
    window.Information(DSO_SHOW, nullptr);
    EXPECT_EQ(window.currentDirectory, root() + "parts/") << "a missing directory climbs to the nearest ancestor";
    EXPECT_EQ(window.Selection().text, root() + "parts/") << "and the file part is dropped";
    // None of the four parts of "nothing/here/x.res" can be entered, and climbing stops at the
    // directory already shown, not at the root.
    EXPECT_EQ(window.GoToPath("nothing/here/x.res"), 1);
    EXPECT_EQ(window.currentDirectory, root() + "parts/") << "a relative path climbs no higher than the window";
    EXPECT_EQ(window.GoToPath("sub"), 1) << "a directory in file mode is not a final choice";
    EXPECT_EQ(window.currentDirectory, root() + "parts/sub/");
    EXPECT_EQ(window.GoToPath("/" + std::string(611, 'x')), 1);
    EXPECT_EQ(window.currentDirectory, root() + "parts/sub/") << "an over-long path leaves it where it was";

    UI_WINDOW_OBJECT* cancel = window.Find([](const UI_WINDOW_OBJECT& o) { return o.text == "Cancel"; });
    ASSERT_NE(cancel, nullptr);
    env.input.Click(*cancel);
    env.Play();
    // The blank after the number is the recorder's separator; the path behind it is empty.
    EXPECT_EQ(asked.answers, std::vector<std::string>{"-6003 "}) << "the negated kind, without a path";
    EXPECT_FALSE(env.windows.Holds(&window));
    // Closing also forgets who asked and for what, so an event arriving later has nobody to
    // answer.
    EXPECT_EQ(window.requestor, nullptr);
    EXPECT_EQ(window.kind, 0);
    EXPECT_EQ(dir_current(), here.str() + "/");
}

// Draws the windows into lines of text, 120 columns by 30 rows, and looks for the title, list
// headings, file names and a subdirectory. It checks that they are visible, not where they stand.
TEST_F(Chooser, TheTerminalShowsTheChooser) {
    const ChooserRequest r = request(DSO_FILE_OLD, root() + "parts/", "*.res");
    DSO_OBJECT dso;
    dso.Run(&r);
    std::string screen;
    for (const std::string& line : RenderScreen(env.windows, 120, 30)) screen += line + "\n";
    for (const char* shown : {"FILE_OLD", "DIRECTORIES", "FILES", "a.res", "Mixed Case.Res", "sub", "SELECTION", "OK"})
        EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
    // Setting SHOW_SCREEN prints the drawn screen, for looking at the layout by eye; the result of
    // the test does not depend on it.
    if (std::getenv("SHOW_SCREEN")) std::printf("%s", screen.c_str());
}

}  // namespace
