// Screenshots of zonedesk under an Xvfb of the test's own: each scene is the program started on
// the kit's harness, brought to one screen by its scripted user, shown in a window of the X11
// back-end and taken back as pixels, then compared cell by cell with the terminal's render of the
// same screen. The pictures (PPM) are written to the test's directory and copied to screenshots/
// of the build tree, where they can be looked at. Skipped, saying why, where the back-end is not
// built or Xvfb does not start.
//
// A scene is a row of kScenes: its name (the picture's) and its set-up, which may set the
// program's arguments and configuration, queues the user's steps, calls Shoot() from the step at
// which the screen is taken, and closes after it the windows its steps opened; the program's exit
// follows. The program starts with ASSIST off (no control panel) unless the set-up turns it on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gui/fixture/windowfixture.h"
#include "gui/kit/harness/xscene.h"
#include "gui/kit/paint.h"
#include "gui/kit/window_manager.h"
#include "gui/main/mainwin.h"
#include "gui/main/tests/zdfixture.h"
#include "gui/params/inputerr.h"
#include "gui/params/wop.h"
#include "helpers/strtable.h"
#include "model/project.h"
#include "model/rdmdata.h"
#include "model/tpdetails.h"
#include "model/zwzitem.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

constexpr int kRoughing = 201;  // Z-level roughing

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) out += t + "\n";
    return out;
}

// A toolpath's comment shown as it stands, the evaluation's last line (the program's generator is
// not linked here).
int plain_comment(const char* text, const char*, char* out, int size) {
    const char* last = std::strrchr(text, '\n');
    std::snprintf(out, static_cast<std::size_t>(size), "%s", last ? last + 1 : text);
    return 0;
}

struct Scenes;

struct Scene {
    const char* name;
    void (*setUp)(Scenes& test);
};
void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

struct Scenes : Zonedesk, testing::WithParamInterface<Scene> {
    Scenes() { SetConfig("ASSIST", "off"); }
    ~Scenes() override { set_toolpath_expression_evaluator(nullptr); }

    // The screen of the program's window manager now, in an X window and on the terminal.
    void Shoot() {
        UI_WINDOW_MANAGER* windows = window_manager();
        ASSERT_NE(windows, nullptr);
        const std::string picture = pictures.file(std::string(GetParam().name) + ".ppm");
        const harness::XScene scene = harness::render_x_scene(*server, *windows, picture);
        ASSERT_EQ(scene.error, "");
        ASSERT_EQ(scene.shot.width, 120 * scene.cellWidth) << "the whole screen fits the server's";
        ASSERT_EQ(scene.shot.height, 40 * scene.cellHeight);
        EXPECT_EQ(joined(harness::compare_with_terminal(scene)), "") << joined(RenderScreen(*windows, 120, 40));
        ++shots;
        // The copy is for people to look at; the test does not depend on it.
        std::error_code error;
        const fs::path kept = fs::path(testkit::binary_dir()) / "screenshots";
        fs::create_directories(kept, error);
        fs::copy_file(picture, kept / fs::path(picture).filename(), fs::copy_options::overwrite_existing, error);
    }

    // A work zone with items of several kinds and states, made by the model and opened in the
    // program's main window, as a load leaves it.
    void OpenZoneWithItems() {
        set_toolpath_expression_evaluator(plain_comment);
        const std::string dir = zones.file("wz") + "/";
        ZPROJECT made;
        ASSERT_EQ(made.Create(dir.c_str(), ZPROJECT_WORKZONE), 0);
        ZWZ_ITEM* roughing = WindowFixture::AddToolpath(made, kRoughing, 3, 5.0f, 0.0f, "Roughing");
        made.List().Append(new ZWZ_ITEM(new ZM_TOOLPATH_DETAILS(roughing->ToolpathDetails()), ZWZ_SUB_TOOLPATH, 1));
        WindowFixture::AddToolpath(made, kRoughing, 4, 3.0f, 3.0f, "Walls");
        WindowFixture::AddToolpath(made, 301, 5, 2.0f, 1.0f, "Finish");
        made.List().RenumberToolpaths();
        made.List().Append(new ZWZ_ITEM(new RDMINI_INFO(), ZWZ_RST_INIT, 1));
        auto* comment = new ZWZ_COMMENT();
        ASSERT_EQ(comment->SetText("Finish tomorrow"), 0);
        made.List().Append(new ZWZ_ITEM(comment, ZWZ_COMMENT_ITEM, 1));
        ASSERT_EQ(made.Save(), 0);

        MAIN_WINDOW& main = *main_window();
        ASSERT_EQ(main.project->Open(nullptr, nullptr, dir.c_str(), ZPROJECT_WORKZONE), 0);
        ZWZ_LIST& items = main.project->List();
        items.Get(0)->RestoreOperations(States({{ZOT_PG_ACTIVATE, ZIS_DONE}}), 1);
        items.Get(1)->RestoreOperations(States({{ZOT_TP_CALC, ZIS_DONE}, {ZOT_TP_PP, ZIS_TODO}}), 1);
        items.Get(3)->RestoreOperations(States({{ZOT_TP_CALC, ZIS_ERROR | ZIS_DONE}}), 1);
        items.Get(4)->RestoreOperations(States({{ZOT_TP_CALC, ZIS_EXECUTING}}), 1);
        main.FillView();
        main.UpdateTitle();
    }
    // An operation table: (operation, bits) enabled.
    static ZWZ_OPERATION_TABLE States(std::initializer_list<std::pair<int, int>> ops) {
        ZWZ_OPERATION_TABLE table;
        for (const auto& [op, bits] : ops) {
            table[op].enabled = 1;
            table[op].bits = bits;
        }
        return table;
    }

    // The operation window on the first toolpath of the open zone, run modally over the main
    // window: the steps queued after this one play in its loop, and the scene closes it.
    void EditFirstToolpath() {
        env.input.Do([this] {
            MAIN_WINDOW& main = *main_window();
            ZWZ_ITEM* toolpath = main.project->List().Get(1);
            ASSERT_NE(toolpath, nullptr);
            wop = std::make_unique<WOP>();
            wop->Edit(toolpath->ToolpathDetails(), main.project.get(), 1);
            wop->DoModal();
            wop.reset();
        });
    }
    // The button of that string id in the window on top pressed.
    void Press(const char* name) {
        env.input.Do([name] {
            UIW_WINDOW* top = window_manager()->Current();
            ASSERT_NE(top, nullptr);
            auto* button = dynamic_cast<UIW_BUTTON*>(top->Get(std::string(name)));
            ASSERT_NE(button, nullptr) << name << "\n" << ScreenText();
            button->Select();
        });
    }

    // A text file of the test's own in the installation's copy, read by the string table.
    void AddTexts(const std::string& name, const std::string& texts) {
        testkit::write_file(install.file("texts/" + name), texts);
        EXPECT_EQ(string_table().Open(name.c_str()), 0);
    }
    // Windows of the test's own, joined to the program's resource file before it starts.
    void AddWindows(const std::string& name, const std::string& windows) {
        testkit::write_file(install.file("texts/" + name), "zrc 1\n" + windows);
        const std::string resource = install.file("texts/zonedesk.dat");
        testkit::write_file(resource, testkit::read_file(resource) + "include \"" + name + "\"\n");
    }

    // Group handlers of the scene's own, from the scene's set-up to the end of the test.
    template <typename Handler>
    void UseHandler(const char* group) {
        handlers.push_back(std::make_unique<ScopedPgHandler>(
            group, [] { return std::unique_ptr<PG_HANDLER>(std::make_unique<Handler>()); }));
    }

    std::vector<std::string> arguments;  // the program's, after its name
    std::unique_ptr<harness::PrivateXServer> server;  // started once the back-end is known to be built
    testkit::TempDir pictures;
    testkit::TempDir zones;
    testkit::ScopedEnv lockZone{"LOCKZONE", nullptr};
    std::vector<std::unique_ptr<ScopedPgHandler>> handlers;
    std::unique_ptr<WOP> wop;
    int shots = 0;
};

TEST_P(Scenes, TheScreenshotMatchesTheTerminalCellByCell) {
    if (!harness::x11_backend_built()) GTEST_SKIP() << "the X11 back-end is not built";
    server = std::make_unique<harness::PrivateXServer>();
    if (!server->Ok()) GTEST_SKIP() << "no X server for the test: " << server->Problem();
    GetParam().setUp(*this);
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run(arguments), 0);
    EXPECT_EQ(shots, 1) << "the scene is taken once";
    EXPECT_EQ(env.input.Pending(), 0) << "the program ended before the scene's last step";
}

// --- the scenes -----------------------------------------------------------------------------------

// The main window with a populated item list: rows of each kind, some computed, one in error.
void main_window_with_items(Scenes& t) {
    t.env.input.Do([&t] {
        t.OpenZoneWithItems();
        EXPECT_TRUE(Zonedesk::Shows("Finish tomorrow")) << Zonedesk::ScreenText();
        t.Shoot();
    });
}

// The operation window with a popup open over it. Until the type group binds its own popup, a
// stand-in window on its "Type..." button stands for it.
const char* const kStandInPopup = R"(
window PWIN_SCENE_TYPE size=60,10 {
  object 1
  object 17 text="Type"
  object 3512 id=60 name=G_SCENE_TYPE at=1,1 size=56,4 text="Toolpath type" {
    object 11 name=SCENE_P_TYPE at=2,1 width=17 text="Type"
    object 3514 id=2 name=SCENE_TYPE at=20,1 width=30 maxlen=39
  }
  object 3538 id=1 name=SCENE_B_OK at=2,6 width=12
  object 3539 id=4 name=SCENE_B_CANCEL at=20,6 width=12
}
)";

// The default handler of a group, with the stand-in popup on its button 283.
class PopupBinding final : public PG_HANDLER {
public:
    void* Handle(PG& group, int code, void* argument) override {
        if (code == PGA_INIT) group.BindPopupButtonByNumber(283, "PWIN_SCENE_TYPE");
        return default_->Handle(group, code, argument);
    }

private:
    std::unique_ptr<PG_HANDLER> default_ = NewDefaultHandler();
};

void operation_window_with_a_popup(Scenes& t) {
    t.AddWindows("scenes.zrc", kStandInPopup);
    t.UseHandler<PopupBinding>("G_TOOLPATH_DETAILS");
    t.env.input.Do([&t] {
        t.AddTexts("scenes.en", "[WIN_TP_PARAMETERS]\nPWIN_SCENE_TYPE = Toolpath type\nSCENE_P_TYPE = Type\n");
        t.OpenZoneWithItems();
    });
    t.EditFirstToolpath();
    t.Press("TOOLPATH_PB_TYPE");
    t.env.input.Do([&t] {
        ASSERT_NE(window_manager()->Current(), t.wop.get()) << "the popup is on top";
        EXPECT_TRUE(Zonedesk::Shows("Toolpath type")) << Zonedesk::ScreenText();
        t.Shoot();
    });
    t.env.input.Send(S_CLOSE).Send(S_CLOSE);
}

// The parameter-error window over the operation window, after its OK: a warning and an error of
// the tolerance group, which checks nothing of its own yet.
class ToleranceErrors final : public PG_HANDLER {
public:
    void* Handle(PG& group, int code, void* argument) override {
        if (code == PGA_VALIDATE) {
            group.AddLimitError(SEVERITY_WARNING, group.Get(277), CMP_LT, 0.01, 0);
            group.AddCompareError(SEVERITY_ERROR, group.Get(279), CMP_GT, group.Get(278), 2);
        }
        return default_->Handle(group, code, argument);
    }

private:
    std::unique_ptr<PG_HANDLER> default_ = NewDefaultHandler();
};

void parameter_error_window(Scenes& t) {
    t.UseHandler<ToleranceErrors>("G_TOLERANCES");
    t.env.input.Do([&t] { t.OpenZoneWithItems(); });
    t.EditFirstToolpath();
    t.Press("WOP_B_OK");
    t.env.input.Do([&t] {
        ASSERT_NE(dynamic_cast<ParameterErrorWindow*>(window_manager()->Current()), nullptr) << Zonedesk::ScreenText();
        t.Shoot();
    });
    // Re-enter goes back to the operation window, which the scene then closes.
    t.Press("REENTER");
    t.env.input.Send(S_CLOSE);
}

// The scenes: a row each. A modal window is opened from a step, whose loop then plays the steps
// queued after it: the shot is taken from one of those, and the last closes the window.
const Scene kScenes[] = {
    {"main-window", main_window_with_items},
    {"operation-window-popup", operation_window_with_a_popup},
    {"parameter-errors", parameter_error_window},
};

INSTANTIATE_TEST_SUITE_P(Zonedesk, Scenes, testing::ValuesIn(kScenes), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
});

}  // namespace
