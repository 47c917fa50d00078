/*
 * Runs a modal window in a nested event loop and returns the code that ended it. Each event goes
 * first to the decide callback, then to the window manager. Escape takes the window off the
 * screen, which the loop notices through screenID.
 */
#include "gui/kit/message_window.h"

#include "gui/kit/event_manager.h"
#include "gui/kit/window_manager.h"

namespace zkit {

ZAF_MESSAGE_WINDOW::ZAF_MESSAGE_WINDOW(int left, int top, int width, int height)
    : UIW_WINDOW(left, top, width, height) {
    woAdvancedFlags |= WOAF_MODAL;
}

int ZAF_MESSAGE_WINDOW::Event(const UI_EVENT& event) {
    if (event.type == E_KEY && event.key == K_ESCAPE) {
        if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(this);
        return event.type;
    }
    return UIW_WINDOW::Event(event);
}

int modal_loop(UIW_WINDOW& window, const std::function<std::optional<int>(const UI_EVENT&)>& decide) {
    UI_WINDOW_MANAGER* windows = window_manager();
    if (!windows || !windows->eventManager) return 0;
    UI_EVENT_MANAGER& events = *windows->eventManager;
    windows->Add(&window);
    int result = 0;
    // Read again after each dispatched event, so the window object must outlive its removal from
    // the screen.
    while (window.screenID != 0) {
        UI_EVENT event;
        events.Get(event, Q_WAIT);
        if (const auto decided = decide(event)) {
            result = *decided;
            break;
        }
        if (windows->Event(event) == L_EXIT) {
            events.Put(UI_EVENT(L_EXIT), Q_BEGIN);
            break;
        }
    }
    windows->Subtract(&window);
    return result;
}

int ZAF_MESSAGE_WINDOW::Control() {
    return modal_loop(*this, [](const UI_EVENT& event) -> std::optional<int> {
        // Both ends count: -2999 and -2000 are returned, -3000 goes on to the window manager, as
        // does a code with a target.
        if (!event.target && event.type >= kFirstMessageResult && event.type <= kLastMessageResult) return event.type;
        return std::nullopt;
    });
}

}  // namespace zkit
