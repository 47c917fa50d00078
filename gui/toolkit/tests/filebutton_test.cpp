/*
 * Tests the buttons that hold a file or directory path, and the loading of stored windows that
 * contain them. A press or an open event makes the button call its chooser; the choice comes back
 * as an answer event, the button takes the new path, updates its face and notifies its parent,
 * which can reject the change. An Owner window plays the parent and scripts its reply. The last
 * test loads a stored window and checks which class each object number produces.
 */
#include "gui/toolkit/filebutton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/harness/harness.h"
#include "gui/kit/loader.h"
#include "gui/toolkit/dtbutton.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/objtable.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

// A window that records the notices it receives and answers each with `answer`.
struct Owner : UIW_WINDOW {
    Owner() : UIW_WINDOW(0, 0, 60, 10) {}
    // Codes from 30000 up are treated as notices and stop here, so the tests must give their
    // buttons modes in that range. The rest goes to the base class, which the window needs for
    // normal work.
    int Event(const UI_EVENT& e) override {
        if (e.type >= 30000) {
            notices.push_back(e.type);
            return answer;
        }
        return UIW_WINDOW::Event(e);
    }
    std::vector<int> notices;
    int answer = 0;
};

// Builds the event that reports a finished choice, so tests can answer without any chooser
// running.
UI_EVENT answer(const std::string& path) {
    UI_EVENT e(FILEBUTTON_ANSWERED);
    e.text = path;
    return e;
}

TEST(FileButtons, AcceptableFiles) {
    Env env;
    testkit::TempDir dir;
    const std::string file = dir.write("part.res", "x");
    // Directories and wildcards are refused in both modes, while a missing file is refused only
    // when it must exist.
    const struct {
        std::string path;
        int mustExist;
        int acceptable;
    } cases[] = {
        {file, 0, 1},           {file, 1, 1},
        {dir.file("gone.res"), 0, 1}, {dir.file("gone.res"), 1, 0},
        {dir.str() + "/", 0, 0}, {dir.str(), 1, 0},   // a directory, named with or without separator
        {dir.file("*.res"), 0, 0}, {dir.file("*.res"), 1, 0},
        {"", 1, 1},
    };
    for (const auto& c : cases) {
        ZBITMAP_BUTTON button(0, 0, 20, "");
        button.SetLongValue(c.mustExist);
        EXPECT_EQ(button.requestMode, c.mustExist ? FILE_OLD : FILE_ANY);
        EXPECT_EQ(button.Acceptable(c.path.c_str()), c.acceptable) << c.path << " " << c.mustExist;
    }
}

TEST(FileButtons, FacePathAndFit) {
    // Text mode makes widths count in characters: the 22 character path below cannot fit a 12 wide
    // button, while "a.res" can.
    Env env(UI_NULL_DISPLAY::Mode::Text);
    ZBITMAP_BUTTON button(0, 0, 12, "");
    EXPECT_EQ(button.text, "(none)");
    EXPECT_EQ(button.ApplyPath("/zones/job1/outil3.res"), 1);
    EXPECT_EQ(button.text, "/zones/job1/outil3.res");
    EXPECT_TRUE(button.woFlags & WOF_JUSTIFY_RIGHT) << "too wide: the end of the path shows";
    // With fullPath at 0 the face shows only the last part of the path; the stored path stays
    // whole.
    button.fullPath = 0;
    button.ApplyPath("/zones/job1/a.res");
    EXPECT_EQ(button.text, "a.res");
    EXPECT_FALSE(button.woFlags & (WOF_JUSTIFY_RIGHT | WOF_JUSTIFY_CENTER));
    EXPECT_EQ(button.ApplyPath("/zones/job1/a.res"), 0) << "the same path";
    button.ApplyPath("/zones/job1/");
    EXPECT_EQ(button.Path(), "") << "no name part: an empty path";
    EXPECT_EQ(button.text, "(none)");

    // The chooser is asked with the whole path, however long.
    const std::string longPath = "/" + std::string(600, 'd') + "/x.res";
    // This path has 1 + 600 + 6 = 607 characters, just within the limit of 610. Ten more make 617,
    // which is refused below and leaves the stored path as it was.
    ASSERT_EQ(button.SetPath(longPath.c_str()), 1);
    std::string asked;
    button.chooser = [&](ZBITMAP_BUTTON& b) { asked = b.requestPath; };
    button.Event(UI_EVENT(FILEBUTTON_OPEN));
    EXPECT_EQ(asked, longPath);
    EXPECT_EQ(button.SetPath((longPath + std::string(10, 'x')).c_str()), 0) << "longer than 610: refused";
    EXPECT_EQ(button.Path(), longPath);
    std::string text;
    button.Information(I_GET_TEXT, &text);
    EXPECT_EQ(text, longPath);
}

TEST(FileButtons, ChooserAnswerNotifiesAndAnUndoRestores) {
    Env env;
    testkit::TempDir dir;
    Owner owner;
    auto* file = owner.Add(std::make_unique<ZBITMAP_BUTTON>(0, 0, 20, ""));
    // The mode doubles as the code of the notice sent to the parent.
    file->SetMode(30001);
    file->SetPath("/old/a.res");
    EXPECT_EQ(file->Event(answer("/new/b.res")), 0);
    EXPECT_EQ(file->Path(), "/new/b.res");
    // Event returns the parent's answer, so the caller also learns of the rejection. Putting the
    // old path back sends no further notice, as the two recorded codes show.
    owner.answer = -1;
    EXPECT_EQ(file->Event(answer("/new/c.res")), -1);
    EXPECT_EQ(file->Path(), "/new/b.res") << "a notice answered -1 puts the old path back";
    EXPECT_EQ(owner.notices, (std::vector<int>{30001, 30001}));

    // The directory button: a separator added, the last directory shown, two notices per answer.
    owner.answer = 0;
    owner.notices.clear();
    auto* folder = owner.Add(std::make_unique<ZDIR_BUTTON>(0, 1, 20, ""));
    folder->SetMode(30002);
    folder->fullPath = 0;
    // The directory is never created: a directory button accepts a path that does not exist yet,
    // but not one that names an existing file.
    const std::string sub = dir.str() + "/results";
    folder->Event(answer(sub));
    EXPECT_EQ(folder->Path(), sub + "/");
    EXPECT_EQ(folder->text, "results");
    EXPECT_EQ(owner.notices, (std::vector<int>{30002, 30002}));
    EXPECT_EQ(folder->ApplyPath(dir.file("*").c_str()), 0) << "a wildcard is refused";
    EXPECT_EQ(folder->ApplyPath(dir.write("f.txt", "x").c_str()), 0) << "an existing file is refused";
    EXPECT_EQ(folder->Path(), sub + "/");
    folder->ApplyPath("");
    EXPECT_EQ(folder->Path(), "") << "cleared, not the root directory";
    EXPECT_EQ(folder->text, "(none)");

    // Pressing the button opens the chooser through the queue.
    int opened = 0;
    folder->chooser = [&](ZBITMAP_BUTTON& b) {
        ++opened;
        EXPECT_EQ(b.requestMode, DIRECTORY_ANY);
    };
    // The earlier events were passed straight to the buttons; a click needs the window on the
    // display, so it is added only now.
    env.windows.Add(&owner);
    env.input.Click(*folder);
    env.Play();
    EXPECT_EQ(opened, 1);
    // The owner is destroyed before env, so it must leave the window manager first.
    env.windows.Subtract(&owner);
}

}  // namespace

namespace {

TEST(FileButtons, StoredWindowsMakeTheProgramsClasses) {
    Env env;
    testkit::TempDir dir;
    zkit::UI_STORAGE storage(dir.write("res.zrc", "zrc 1\nwindow W {\n  object 3507 id=1 at=1,1 width=20\n"
                                                  "  object 3509 id=2 at=1,2 width=20\n  object 3514 id=3 at=1,3 width=10 text=\"abc\" maxlen=30\n"
                                                  "  object 3538 id=4 at=1,5 width=10\n  object 3539 id=5 at=12,5 width=10\n}\n"));
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    UIW_WINDOW window;
    // Two tables are passed, and the loader finds a class for each object number through them. The
    // dynamic casts below then check the actual class, not merely that some object with that id
    // exists.
    ASSERT_TRUE(load_stored_window(window, &storage, "W", ZObjectTable(), &ZUserTable()));
    EXPECT_NE(dynamic_cast<ZBITMAP_BUTTON*>(window.Get(1)), nullptr);
    EXPECT_NE(dynamic_cast<ZDIR_BUTTON*>(window.Get(2)), nullptr);
    auto* name = dynamic_cast<DTUI_STRING*>(window.Get(3));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Text(), "abc");
    EXPECT_EQ(name->maxLength, 30);
    EXPECT_EQ(name->region.Width(), 10);
    // The stored line gives only id, position and width, so the DIALOG_OK event must come from the
    // class itself.
    auto* ok = dynamic_cast<DTUI_BTNOK*>(window.Get(4));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->pressedEvent, DIALOG_OK);
    EXPECT_EQ(ok->region.left, 1);
    EXPECT_NE(dynamic_cast<DTUI_BTNCANCEL*>(window.Get(5)), nullptr);
    reset_button_bitmaps();
}

}  // namespace
