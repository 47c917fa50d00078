// The X11 back-end under an Xvfb of the test's own: screenshots compared with the terminal's
// render cell by cell, resizing in whole cells, and keys and clicks sent through the X server.
// Skipped, saying why, where the back-end is not built or Xvfb does not start.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/kit/harness/harness.h"
#include "gui/kit/harness/xscene.h"
#include "gui/kit/lists.h"
#include "gui/kit/menus.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"
#if TVK_KIT_X11
#include "gui/kit/x11/xdisplay.h"
// Xlib last: its macros must not reach the kit's headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) out += t + "\n";
    return out;
}

// A window whose keys a test can take first.
class SceneWindow : public UIW_WINDOW {
public:
    using UIW_WINDOW::UIW_WINDOW;
    int Event(const UI_EVENT& event) override {
        if (event.type == E_KEY && onKey && onKey(event)) return event.type;
        return UIW_WINDOW::Event(event);
    }
    std::function<bool(const UI_EVENT&)> onKey;
};

// A window of every kind of cell the painter draws: title, menu line, prompt, the field being
// edited with its caret, a list with a selected row, buttons (one greyed, one underlined hot key).
struct DemoScene {
    explicit DemoScene(Env& env) {
        env.display.columns = 120;
        env.display.lines = 40;
        add_decorations(main, "Scene", false, false);
        auto* menu = main.Add(std::make_unique<UIW_PULL_DOWN_MENU>(1));
        menu->Add(std::make_unique<UIW_PULL_DOWN_ITEM>("&File"));
        menu->Add(std::make_unique<UIW_PULL_DOWN_ITEM>("&Help"));
        main.Add(std::make_unique<UIW_PROMPT>(2, 2, "&Tool name:"));
        field = main.Add(std::make_unique<UIW_STRING>(16, 2, 20, "end mill \xE9", 40));
        auto* list = main.Add(std::make_unique<UIW_VT_LIST>(16, 4, 20, 4));
        for (const char* t : {"zrough 1", "curve 2", "plunge 3", "zrough 4", "comment 5"})
            rows.push_back(list->Add(std::make_unique<UIW_BUTTON>(0, 0, 20, t)));
        rows[1]->woStatus |= WOS_SELECTED;
        button = main.Add(std::make_unique<UIW_BUTTON>(44, 4, 12, "&Message", BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0,
                                                       USER_FUNCTION{}, kMessage));
        auto* greyed = main.Add(std::make_unique<UIW_BUTTON>(44, 6, 12, "Exit"));
        greyed->woFlags |= WOF_NON_SELECTABLE;
        add_decorations(other, "Other", false, false);
        env.windows.Add(&other);
        env.windows.Add(&main);
        main.SetCurrent(field);
        env.windows.SetScreenWindow(&main);
    }

    static constexpr int kMessage = 12001;
    static constexpr int kYes = 12002;
    UIW_WINDOW other{70, 20, 30, 8};
    SceneWindow main{2, 1, 60, 16};
    UIW_STRING* field = nullptr;
    UIW_BUTTON* button = nullptr;
    std::vector<UIW_BUTTON*> rows;
};

// The first cell showing a text on the screen of the manager.
std::pair<int, int> shown_at(UI_WINDOW_MANAGER& windows, const std::string& text) {
    const std::vector<std::string> rows = RenderScreen(windows, windows.display->columns, windows.display->lines);
    for (int line = 0; line < static_cast<int>(rows.size()); ++line)
        if (const auto at = rows[line].find(text); at != std::string::npos) return {static_cast<int>(at), line};
    return {-1, -1};
}

#define SKIP_WITHOUT_BACKEND() \
    if (!harness::x11_backend_built()) GTEST_SKIP() << "the X11 back-end is not built"
#define SKIP_WITHOUT_SERVER(server) \
    if (!(server).Ok()) GTEST_SKIP() << "no X server for the test: " << (server).Problem()

TEST(X11Display, TheScreenShotMatchesTheTerminalCellByCell) {
    SKIP_WITHOUT_BACKEND();
    harness::PrivateXServer server;
    SKIP_WITHOUT_SERVER(server);
    testkit::TempDir dir;
    Env env(UI_NULL_DISPLAY::Mode::Text);
    DemoScene scene(env);
    UIW_WINDOW box(30, 10, 34, 7);
    add_decorations(box, "Question", false, false);
    box.Add(std::make_unique<UIW_PROMPT>(2, 1, "Save the zone?"));
    box.Add(std::make_unique<UIW_BUTTON>(4, 3, 10, "&Yes", BTF_DEFAULT_BUTTON));
    box.woAdvancedFlags |= WOAF_MODAL;

    // The window alone, then with a modal box over it that dims the rest of the screen.
    for (const bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "a modal box over the window" : "the window alone");
        if (modal) env.windows.Add(&box);
        const std::string picture = dir.file(modal ? "modal.ppm" : "window.ppm");
        const harness::XScene shot = harness::render_x_scene(server, env.windows, picture);
        ASSERT_EQ(shot.error, "");
        ASSERT_EQ(shot.shot.width, 120 * shot.cellWidth) << "the whole screen fits the server's";
        ASSERT_EQ(shot.shot.height, 40 * shot.cellHeight);
        EXPECT_EQ(joined(harness::compare_with_terminal(shot)), "");
        EXPECT_NE(shot.drawn.Row(2).find("Scene"), std::string::npos) << shot.drawn.Row(2);
        EXPECT_EQ(shot.drawn.At(3, 2).attr & CA_DIM, modal ? CA_DIM : 0);
        // A binary PPM of the window's pixels.
        std::ifstream in(picture, std::ios::binary);
        std::string magic;
        int width = 0, height = 0, depth = 0;
        in >> magic >> width >> height >> depth;
        EXPECT_EQ(magic, "P6");
        EXPECT_EQ(width, shot.shot.width);
        EXPECT_EQ(depth, 255);
        EXPECT_EQ(std::filesystem::file_size(picture),
                  static_cast<std::uintmax_t>(in.tellg()) + 1 + static_cast<std::uintmax_t>(width) * height * 3);
    }
    env.windows.Subtract(&box);
}

TEST(X11Display, TheComparisonFindsACellDrawnWrong) {
    SKIP_WITHOUT_BACKEND();
    harness::PrivateXServer server;
    SKIP_WITHOUT_SERVER(server);
    Env env(UI_NULL_DISPLAY::Mode::Text);
    DemoScene scene(env);
    harness::XScene shot = harness::render_x_scene(server, env.windows);
    ASSERT_EQ(shot.error, "");
    ASSERT_TRUE(harness::compare_with_terminal(shot).empty());
    // The title's first cell painted in the screen's colour, and a glyph taken off a cell.
    const auto [column, line] = shown_at(env.windows, "Scene");
    for (int y = 0; y < shot.cellHeight; ++y)
        for (int x = 0; x < shot.cellWidth; ++x)
            shot.shot.pixels[static_cast<std::size_t>(line * shot.cellHeight + y) * shot.shot.width +
                             column * shot.cellWidth + x] = palette::kRgb[BLACK];
    const auto differences = harness::compare_with_terminal(shot);
    ASSERT_EQ(differences.size(), 1u) << joined(differences);
    EXPECT_EQ(differences[0].rfind("cell " + std::to_string(column) + "," + std::to_string(line) + ": background 0x000000", 0), 0u)
        << differences[0];
}

#if TVK_KIT_X11

TEST(X11Keys, KeySymbolsBecomeKitKeys) {
    const struct {
        unsigned long keysym;
        unsigned state;
        int key;
        int shift;
    } cases[] = {
        {'a', 0, 'a', 0},                    {'A', ShiftMask, 'A', 0},          // the character carries Shift
        {0xE9, 0, 0xE9, 0},                  {'a', ControlMask, 'a', S_CTRL},   // Latin-1 as it stands
        {'C', ControlMask | ShiftMask, 'c', S_CTRL},
        {'x', Mod1Mask, 'x', S_ALT},         {XK_KP_5, 0, '5', 0},              {XK_KP_Multiply, 0, '*', 0},
        {XK_Return, 0, K_ENTER, 0},          {XK_KP_Enter, 0, K_ENTER, 0},      {XK_Tab, 0, K_TAB, 0},
        {XK_ISO_Left_Tab, ShiftMask, K_TAB, S_SHIFT},                           {XK_Escape, 0, K_ESCAPE, 0},
        {XK_BackSpace, 0, K_BACKSPACE, 0},   {XK_F1, 0, K_F1, 0},               {XK_F10, 0, K_F10, 0},
        {XK_F2, ShiftMask, K_F2, S_SHIFT},   {XK_Up, 0, K_UP, 0},               {XK_KP_Down, 0, K_DOWN, 0},
        {XK_Down, ShiftMask, K_DOWN, S_SHIFT},                                  {XK_Next, 0, K_PGDN, 0},
        {XK_Prior, 0, K_PGUP, 0},            {XK_Home, 0, K_HOME, 0},           {XK_End, 0, K_END, 0},
        {XK_Delete, 0, K_DELETE, 0},         {XK_Insert, 0, K_INSERT, 0},
    };
    for (const auto& c : cases) {
        XKey key;
        ASSERT_TRUE(translate_xkey(c.keysym, c.state, key)) << c.keysym;
        EXPECT_EQ(key.key, c.key) << c.keysym;
        EXPECT_EQ(key.shiftState, c.shift) << c.keysym;
    }
    XKey key;
    for (unsigned long none : {XK_Shift_L, XK_Control_R, XK_F11, XK_Caps_Lock, 0x1F})
        EXPECT_FALSE(translate_xkey(none, 0, key)) << none;
}

// The scene in a window of the back-end on a server of the test's own, its keys and mouse read by
// an event manager of their own (the harness's scripted input would end the loop).
class X11Window : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SERVER(server);
        x11 = std::make_unique<UI_X11_DISPLAY>(server.Name().c_str(), 120, 40, "scene");
        ASSERT_TRUE(x11->Ok()) << x11->Problem();
        ASSERT_TRUE(harness::wait_until_shown(*x11));
        input = std::make_unique<UI_X11_INPUT>(*x11);
        input->Event(UI_EVENT(D_ON));
        events.Add(input.get());
        x11->Show(env.windows);
    }
    void TearDown() override {
        if (input) events.Subtract(input.get());
    }

    harness::PrivateXServer server;
    Env env{UI_NULL_DISPLAY::Mode::Text};
    DemoScene scene{env};
    UI_EVENT_MANAGER events{&env.display, 100};
    std::unique_ptr<UI_X11_DISPLAY> x11;
    std::unique_ptr<UI_X11_INPUT> input;
};

TEST_F(X11Window, ResizesToWholeCellsAndScrollsToTheCursor) {
    UI_X11_DISPLAY& display = *x11;
    const int cw = display.CellPixelWidth();
    const int ch = display.CellPixelHeight();
    EXPECT_EQ(display.ViewColumns(), 120);

    // Another client (a window manager that ignores the size steps) gives it a part cell: the
    // window comes to the whole cells below and shows that many, the field's caret in view.
    harness::XInputSender other(server.Name());
    ASSERT_TRUE(other.Ok());
    Display* d = static_cast<Display*>(display.Connection());
    XResizeWindow(d, display.WindowId(), static_cast<unsigned>(15 * cw + cw / 2), static_cast<unsigned>(6 * ch + 3));
    XSync(d, False);
    harness::play_x_events(display, events, env.windows);
    harness::play_x_events(display, events, env.windows);
    int width = 0, height = 0;
    ASSERT_TRUE(other.Size(display.WindowId(), width, height));
    EXPECT_EQ(width, 15 * cw);
    EXPECT_EQ(height, 6 * ch);
    EXPECT_EQ(display.ViewColumns(), 15);
    EXPECT_EQ(display.ViewLines(), 6);
    const UI_CHAR_GRID& grid = display.Shown();
    ASSERT_GE(grid.cursorColumn, 15) << "the caret lies beyond the first 15 columns";
    EXPECT_GE(grid.cursorColumn, display.viewColumn);
    EXPECT_LT(grid.cursorColumn, display.viewColumn + 15);
    EXPECT_GE(grid.cursorLine, display.viewLine);
    EXPECT_LT(grid.cursorLine, display.viewLine + 6);
    // The window's first cell shows the screen's cell at the view's corner.
    const harness::XScreenshot shot = harness::take_screenshot(display);
    ASSERT_EQ(shot.width, 15 * cw);
    const UI_CELL& corner = grid.At(display.viewColumn, display.viewLine);
    EXPECT_EQ(shot.At(0, 0), palette::Paper(corner));
}

TEST_F(X11Window, KeysAndClicksSentThroughTheServerReachTheKit) {
    UI_X11_DISPLAY& display = *x11;
    UI_WINDOW_MANAGER& windows = env.windows;
    harness::XInputSender sender(server.Name());
    ASSERT_TRUE(sender.Ok());
    const Window window = display.WindowId();
    const int cw = display.CellPixelWidth();
    const int ch = display.CellPixelHeight();
    auto centre_of = [&](const std::string& text, int& x, int& y) {
        const auto [column, line] = shown_at(windows, text);
        ASSERT_GE(column, 0) << text << " is not on the screen";
        x = column * cw + cw / 2;
        y = line * ch + ch / 2;
    };
    std::vector<int> posted;
    std::vector<int> keysUp;
    auto play = [&] {
        sender.Sync();
        harness::play_x_events(display, events, windows, [&](const UI_EVENT& e) {
            if (e.type == DemoScene::kMessage || e.type == DemoScene::kYes) posted.push_back(e.type);
            if (e.type == E_SYSTEM && e.rawCode == SM_KEYUP) keysUp.push_back(e.key);
        });
    };

    // Keys type into the field being edited, shifted ones as their characters; each release
    // comes as the kit's key-up message.
    sender.Key(window, XK_End);
    for (unsigned long k : {XK_space, XK_6, XK_m, XK_M, XK_asterisk}) sender.Key(window, k);
    sender.Key(window, XK_BackSpace);
    play();
    EXPECT_EQ(scene.field->text, "end mill \xE9 6mM");
    EXPECT_EQ(keysUp.size(), 7u);

    // A click on the button presses it.
    int x = 0, y = 0;
    centre_of("Message", x, y);
    sender.Click(window, x, y);
    play();
    EXPECT_EQ(posted, std::vector<int>{DemoScene::kMessage});
    EXPECT_EQ(scene.main.Current(), scene.button) << "the clicked button takes the focus";

    // A click on the window behind brings it to the front, as the terminal aims it; a click past
    // the screen's cells and the right button's click on nothing change nothing.
    centre_of("Other", x, y);
    sender.Click(window, x, y);
    play();
    EXPECT_EQ(windows.Current(), &scene.other);
    sender.Click(window, 120 * cw + 5, 5);
    sender.Click(window, 1, 40 * ch - 2, 3);
    play();
    EXPECT_EQ(windows.Current(), &scene.other);
    EXPECT_EQ(posted.size(), 1u);

    // A key that opens a box over the window, and a click sent right after it where the box's
    // button comes: the click is aimed once the key has been taken, at the box.
    UIW_WINDOW box(0, 0, 20, 5);
    add_decorations(box, "Box", false, false);
    box.Add(std::make_unique<UIW_BUTTON>(2, 1, 10, "&Yes", BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0, USER_FUNCTION{},
                                         DemoScene::kYes));
    centre_of("Message", x, y);
    box.region = {x / cw - 4, y / ch - 2, x / cw + 15, y / ch + 2};
    windows.Add(&box);
    int yesX = 0, yesY = 0;
    centre_of("Yes", yesX, yesY);
    windows.Subtract(&box);
    scene.main.onKey = [&](const UI_EVENT& e) {
        if (e.key != K_F2) return false;
        windows.Add(&box);
        return true;
    };
    windows.Add(&scene.main);
    ASSERT_EQ(shown_at(windows, "Yes").first, -1);
    sender.Key(window, XK_F2);
    sender.Click(window, yesX, yesY);
    play();
    EXPECT_EQ(windows.Current(), &box);
    EXPECT_EQ(posted, (std::vector<int>{DemoScene::kMessage, DemoScene::kYes}));

    // The window manager's close is the main window's close request, not a dialog's.
    int closes = 0;
    auto close = [&] {
        sender.Close(window);
        sender.Sync();
        harness::play_x_events(display, events, windows, [&](const UI_EVENT& e) { closes += e.type == S_CLOSE; });
    };
    close();
    EXPECT_EQ(closes, 0) << "over the box the window stays";
    EXPECT_EQ(windows.Current(), &box);
    windows.Subtract(&box);
    close();
    EXPECT_EQ(closes, 1);
}

#else

TEST(X11Keys, KeySymbolsBecomeKitKeys) { GTEST_SKIP() << "the X11 back-end is not built"; }

#endif

}  // namespace
