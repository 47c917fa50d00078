// A small demonstration of the GUI kit on the terminal or in an X window: a main window with its
// menu line, a text and a numeric field, a selection list that scrolls, buttons, and a message box
// over it.
//
//   kitdemo [--log FILE] [--x11]
//     --log FILE   the console log (default kitdemo.out in the current directory)
//     --x11        in an X window on the display DISPLAY names; where the X11 display is not built
//                  or cannot be opened, the log says so and the terminal shows the windows
//
// The Open button shows the file chooser; it needs TVKHOME, the installation.
// Tab and Shift+Tab move the focus, Enter presses, F10 goes to the menu line, Escape leaves it.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "gui/kit/curses/terminal.h"
#include "gui/kit/screen/screen.h"
#include "gui/kit/menus.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"
#include "gui/toolkit/dtbutton.h"
#include "gui/toolkit/dso.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/msgbox.h"

using namespace zkit;

namespace {

enum : int {
    CMD_MESSAGE = 12001,
    CMD_OPEN = 12002,
    CMD_EXIT = L_EXIT,
};

class DemoWindow : public UIW_WINDOW {
public:
    DemoWindow() : UIW_WINDOW(2, 1, 76, 22) {
        add_decorations(*this, "Kit demonstration", false, false);
        menu_ = Add(std::make_unique<UIW_PULL_DOWN_MENU>(1));
        auto* file = menu_->Add(std::make_unique<UIW_PULL_DOWN_ITEM>("&File"));
        file->Add(std::make_unique<UIW_POP_UP_ITEM>("&Message", 0, BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0,
                                                    USER_FUNCTION{}, CMD_MESSAGE));
        file->Add(std::make_unique<UIW_POP_UP_ITEM>("", MNIF_SEPARATOR));
        file->Add(std::make_unique<UIW_POP_UP_ITEM>("E&xit", 0, BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0,
                                                    USER_FUNCTION{}, CMD_EXIT));
        auto* help = menu_->Add(std::make_unique<UIW_PULL_DOWN_ITEM>("&Help"));
        help->Add(std::make_unique<UIW_POP_UP_ITEM>("&About", 0, BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0,
                                                    USER_FUNCTION{}, CMD_MESSAGE));

        Add(std::make_unique<UIW_PROMPT>(2, 2, "Tool name:"));
        name_ = Add(std::make_unique<DTUI_STRING>(16, 2, 20, "end mill", 40));
        name_->SetChoicesText("end mill|ball mill|bull nose");
        Add(std::make_unique<UIW_PROMPT>(2, 4, "Diameter:"));
        const double diameter = 10.0;
        Add(std::make_unique<DTUI_NUMBER>(16, 4, 12, &diameter));
        Add(std::make_unique<UIW_PROMPT>(2, 6, "Operations:"));
        auto* list = Add(std::make_unique<ZDLIST>(16, 6, 30, 8));
        const char* names[] = {"zrough 1", "zrough 2", "curve 3", "plunge 4", "zrough 5", "curve 6",
                               "plunge 7", "zrough 8", "curve 9", "plunge 10", "zrough 11", "comment 12"};
        for (const char* n : names) {
            auto* item = list->Insert(std::make_unique<ZDLIST_ITEM>(nullptr, "", "", nullptr, -2, -2, 0, 0, 0));
            item->text = n;
        }
        list->EndItem()->text = "(end)";
        Add(std::make_unique<UIW_BUTTON>(50, 6, 14, "&Message", BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0,
                                         USER_FUNCTION{}, CMD_MESSAGE));
        Add(std::make_unique<UIW_BUTTON>(50, 8, 14, "E&xit", BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0,
                                         USER_FUNCTION{}, CMD_EXIT));
        Add(std::make_unique<UIW_BUTTON>(50, 10, 14, "&Open...", BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0,
                                         USER_FUNCTION{}, CMD_OPEN));
        SetCurrent(name_);
    }

    int Event(const UI_EVENT& event) override {
        if (event.type == E_KEY && event.key == K_F10) {
            SetCurrent(menu_);
            return event.type;
        }
        if (event.type == E_KEY && event.key == K_ESCAPE && Current() == menu_) {
            SetCurrent(name_);
            return event.type;
        }
        return UIW_WINDOW::Event(event);
    }

private:
    UIW_PULL_DOWN_MENU* menu_;
    DTUI_STRING* name_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string log = "kitdemo.out";
    bool x11 = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) log = argv[++i];
        else if (std::strcmp(argv[i], kX11Option) == 0) x11 = true;
        else {
            std::fprintf(stderr, "usage: kitdemo [--log FILE] [%s]\n", kX11Option);
            return 2;
        }
    }
    UI_SCREEN screen(x11, "Kit demonstration");
    if (!screen.Ok()) {
        if (!screen.note.empty()) std::fprintf(stderr, "kitdemo: %s\n", screen.note.c_str());
        std::fprintf(stderr, "kitdemo: no terminal to show the windows on\n");
        return 1;
    }
    // From here on nothing the program prints reaches the screen.
    if (!redirect_console(log)) {
        std::fprintf(stderr, "kitdemo: cannot write the console log %s\n", log.c_str());
        return 1;
    }
    if (!screen.note.empty()) std::printf("kitdemo: %s\n", screen.note.c_str());
    UI_DISPLAY& display = screen.Display();
    set_current_display(&display);
    UI_EVENT_MANAGER events(&display, 100);
    UI_WINDOW_MANAGER windows(&display, &events);
    UI_DEVICE& input = screen.Input(windows);
    input.Event(UI_EVENT(D_ON));
    events.Add(&input);

    DemoWindow main;
    windows.Add(&main);
    windows.SetScreenWindow(&main);
    std::unique_ptr<DSO_OBJECT> chooser;  // made on first use: it reads the installation (TVKHOME)
    std::printf("kitdemo: started\n");
    for (;;) {
        UI_EVENT event;
        events.Get(event);
        if (event.type == L_EXIT) break;
        if (event.type == CMD_MESSAGE) {
            const int answer = ZMsgBox("Kit", "Hello from the text display.", ZMB_OK | ZMB_CANCEL);
            std::printf("kitdemo: message box answered %d\n", answer);
            continue;
        }
        if (event.type == CMD_OPEN) {
            ChooserRequest request;
            request.requestor = &main;
            request.filter = "*;*.res";
            if (!chooser) chooser = std::make_unique<DSO_OBJECT>();
            chooser->Run(&request);
            continue;
        }
        windows.Event(event);
    }
    windows.Subtract(&main);
    set_current_display(nullptr);
    std::printf("kitdemo: ended\n");
    return 0;
}
