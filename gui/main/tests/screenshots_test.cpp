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

#include <filesystem>
#include <functional>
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
#include "gui/main/worklist.h"
#include "gui/main/zonelife.h"
#include "gui/params/inputerr.h"
#include "gui/params/wop.h"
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

struct Scenes;

struct Scene {
    const char* name;
    void (*setUp)(Scenes& test);
};
void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

struct Scenes : Zonedesk, testing::WithParamInterface<Scene> {
    Scenes() { SetConfig("ASSIST", "off"); }
    // The comment evaluator the program's start-up installs goes with the test.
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
    // program's main window, as a load leaves it. Its toolpaths are ones the parameter groups
    // accept, the first (and its sub-toolpath) with the values the scene gives it.
    void OpenZoneWithItems(const std::function<void(ZM_TOOLPATH_DETAILS&)>& roughingValues = {}) {
        const std::string dir = zones.file("wz") + "/";
        ZPROJECT made;
        ASSERT_EQ(made.Create(dir.c_str(), ZPROJECT_WORKZONE), 0);
        ZWZ_ITEM* roughing = Accepted(WindowFixture::AddToolpath(made, kRoughing, 3, 5.0f, 0.0f, "Roughing"));
        if (roughingValues) roughingValues(*roughing->ToolpathDetails());
        made.List().Append(new ZWZ_ITEM(new ZM_TOOLPATH_DETAILS(roughing->ToolpathDetails()), ZWZ_SUB_TOOLPATH, 1));
        Accepted(WindowFixture::AddToolpath(made, kRoughing, 4, 3.0f, 3.0f, "Walls"));
        Accepted(WindowFixture::AddToolpath(made, 301, 5, 2.0f, 1.0f, "Finish"));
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
    static ZWZ_ITEM* Accepted(ZWZ_ITEM* toolpath) {
        Acceptable(*toolpath->ToolpathDetails());
        return toolpath;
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

    std::vector<std::string> arguments;  // the program's, after its name
    std::unique_ptr<harness::PrivateXServer> server;  // started once the back-end is known to be built
    testkit::TempDir pictures;
    testkit::TempDir zones;
    testkit::ScopedEnv lockZone{"LOCKZONE", nullptr};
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

// The control panel of a start outside a work zone.
void control_panel_at_first_start(Scenes& t) {
    t.SetConfig("ASSIST", "on");
    t.env.input.Do([&t] {
        MAIN_WINDOW& main = *main_window();
        ASSERT_NE(main.controlPanel, nullptr);
        ASSERT_EQ(window_manager()->Current(), main.controlPanel.get()) << Zonedesk::ScreenText();
        EXPECT_TRUE(Zonedesk::Shows("Open a work zone...")) << Zonedesk::ScreenText();
        t.Shoot();
    });
}

// The main window with a populated item list: rows of each kind, some computed, one in error.
void main_window_with_items(Scenes& t) {
    t.env.input.Do([&t] {
        t.OpenZoneWithItems();
        EXPECT_TRUE(Zonedesk::Shows("Finish tomorrow")) << Zonedesk::ScreenText();
        t.Shoot();
    });
}

// The operation window with the type popup of its type button open over it.
void operation_window_with_a_popup(Scenes& t) {
    t.env.input.Do([&t] { t.OpenZoneWithItems(); });
    t.EditFirstToolpath();
    t.Press("TOOLPATH_PB_TYPE");
    t.env.input.Do([&t] {
        UIW_WINDOW* top = window_manager()->Current();
        ASSERT_NE(top, t.wop.get()) << "the popup is on top";
        EXPECT_NE(top->Get(std::string("G_TOOLPATH_TYPE")), nullptr) << Zonedesk::ScreenText();
        EXPECT_TRUE(Zonedesk::Shows("Finishing")) << Zonedesk::ScreenText();
        t.Shoot();
    });
    t.env.input.Send(S_CLOSE).Send(S_CLOSE);
}

// The parameter-error window over the operation window, after its OK on a toolpath whose
// tolerance is above its stock (a warning of the tolerance group) and whose corner radius is
// above its body radius (an error of the cutter's group).
void parameter_error_window(Scenes& t) {
    t.env.input.Do([&t] {
        t.OpenZoneWithItems([](ZM_TOOLPATH_DETAILS& roughing) {
            roughing.tol.SetFloat(0.5f);
            roughing.stock.SetFloat(0.2f);
            roughing.cutter.corner.SetFloat(6.0f);
        });
    });
    t.EditFirstToolpath();
    t.Press("WOP_B_OK");
    t.env.input.Do([&t] {
        auto* errors = dynamic_cast<ParameterErrorWindow*>(window_manager()->Current());
        ASSERT_NE(errors, nullptr) << Zonedesk::ScreenText();
        std::vector<std::string> lines;
        for (int i = 0; i < errors->Lines()->Count(); ++i) lines.push_back(errors->Lines()->Element(i)->text);
        ASSERT_EQ(lines.size(), 2U) << joined(lines);
        EXPECT_EQ(lines[0], "Error: The corner radius is greater than the body radius.");
        EXPECT_EQ(lines[1].rfind("Warning: Tolerance is greater than", 0), 0U) << lines[1];
        t.Shoot();
    });
    // Re-enter goes back to the operation window, which the scene then closes.
    t.Press("REENTER");
    t.env.input.Send(S_CLOSE);
}

// The work list over the main window: the operations of the zone marked to do, the post-process
// of the first toolpath and the computation again of the one in error.
void work_list(Scenes& t) {
    t.env.input.Do([&t] {
        t.OpenZoneWithItems();
        main_window()->project->List().Get(3)->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
        main_window()->FillView();
    });
    t.env.input.Do([] { main_window()->Event(UI_EVENT(CMD_WZ_EXEC)); });
    t.env.input.Do([&t] {
        auto* list = dynamic_cast<WORKLIST_WINDOW*>(window_manager()->Current());
        ASSERT_NE(list, nullptr) << Zonedesk::ScreenText();
        EXPECT_EQ(list->List()->Count(), 2);
        t.Shoot();
    });
    t.Press("BTN_CLOSE");
}

// The scenes: a row each. A modal window is opened from a step, whose loop then plays the steps
// queued after it: the shot is taken from one of those, and the last closes the window.
const Scene kScenes[] = {
    {"control-panel", control_panel_at_first_start},
    {"main-window", main_window_with_items},
    {"operation-window-popup", operation_window_with_a_popup},
    {"parameter-errors", parameter_error_window},
    {"work-list", work_list},
};

INSTANTIATE_TEST_SUITE_P(Zonedesk, Scenes, testing::ValuesIn(kScenes), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
});

}  // namespace
