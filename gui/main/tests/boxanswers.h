// The boxes a window test expects, each answered in turn by the button of a label.
#pragma once

#include <string>
#include <vector>

#include "gui/kit/harness/harness.h"
#include "gui/toolkit/msgbox.h"

// The next boxes, in order, each answered by the button of that label; a box without it is
// closed. What each box said is appended to `said` ("(no box)" when only `main` was on top).
template <typename Env>
void answer_boxes(Env& env, const zkit::UIW_WINDOW* main, std::vector<std::string>& said,
                  const std::vector<std::string>& labels) {
    using namespace zkit;
    for (const std::string& label : labels) {
        env.input.Do([&env, main, &said, label] {
            UIW_WINDOW* box = env.windows.Current();
            if (!box || box == main) {
                said.push_back("(no box)");
                return;
            }
            std::string text;
            if (auto* general = dynamic_cast<ZGP_MESSAGE_BOX*>(box)) text = general->text;
            else if (auto* t = box->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TEXT); })) text = t->text;
            said.push_back(text);
            UI_WINDOW_OBJECT* pressed = box->Find([&](const UI_WINDOW_OBJECT& o) {
                return o.Inherits(ID_BUTTON) && !o.Inherits(ID_SYSTEM_BUTTON) && o.text == label;
            });
            if (pressed) static_cast<UIW_BUTTON*>(pressed)->Select();
            else env.events.Put(UI_EVENT(S_CLOSE));
        });
    }
}
