/*
 * Edits the text of one target field from an on-screen keypad. Button messages and typed keys both
 * arrive in Event; a character goes through Append, which reads the field's text into buffer_,
 * changes it and writes it back, so the field itself holds the result. fresh_ carries the state
 * between attaching to a field and the first edit. Attach places the window under the field,
 * either on creation or when a shown calculator gets a new target. One shared instance stays
 * behind popup_calculator until it is reset or the process ends.
 */
#include "gui/toolkit/popcalc.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "gui/kit/display.h"
#include "gui/kit/event_manager.h"
#include "gui/kit/fields.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"
#include "helpers/linecalc.h"
#include "gui/toolkit/znctools.h"
#include "foundation/modstate.h"

using namespace zkit;

namespace {
// Kept until the process ends. The kit's list of object watchers is made first, so that it is
// still there when the calculator goes at exit.
std::unique_ptr<PopupCalculator>& calculator() {
    static std::unique_ptr<PopupCalculator> kept = (detail::unwatch_objects(nullptr), nullptr);
    return kept;
}

struct KeyCell {
    const char* label;
    int column;
    int row;
    int value;
};
}  // namespace

// The argument counts only while no calculator exists; afterwards another target is ignored here
// and has to be given to Show.
PopupCalculator& popup_calculator(UI_WINDOW_OBJECT* target) {
    if (!calculator()) calculator() = std::make_unique<PopupCalculator>(target);
    return *calculator();
}

void popup_calculator_reset() { calculator().reset(); }

PopupCalculator::PopupCalculator(UI_WINDOW_OBJECT* target) : UIW_WINDOW(10, 10, 17, target ? 5 : 7) {
    // Registered so that Forget can clear target_ when the field goes; the destructor takes the
    // registration back.
    detail::watch_objects(this, &PopupCalculator::Forget);
    Add(std::make_unique<UIW_BORDER>());
    // Without a target the keypad starts at row 2, below the calculator's own field, and the
    // window's height grows from 5 to 7 to match.
    const int a = target ? 0 : 2;
    if (!target) target = Add(std::make_unique<UIW_STRING>(0, 0, 16, "", 16));
    target_ = target;
    static const KeyCell keys[] = {
        {"7", 0, 0, CALC_KEY}, {"8", 4, 0, CALC_KEY}, {"9", 8, 0, CALC_KEY},
        {"4", 0, 1, CALC_KEY}, {"5", 4, 1, CALC_KEY}, {"6", 8, 1, CALC_KEY},
        {"1", 0, 2, CALC_KEY}, {"2", 4, 2, CALC_KEY}, {"3", 8, 2, CALC_KEY}, {"<", 12, 2, CALC_BACK},
        {"0", 0, 3, CALC_KEY}, {".", 4, 3, CALC_KEY}, {"-", 8, 3, CALC_KEY}, {"/", 12, 3, CALC_KEY},
    };
    for (const KeyCell& k : keys) {
        USER_FUNCTION clear;
        if (k.value == CALC_BACK)
            clear = [](UI_WINDOW_OBJECT& button, const UI_EVENT&, int code) {
                // Put at the end of the queue, so the clear is handled after the events already
                // waiting there.
                if (code == L_DOUBLE_SELECT)
                    if (auto* events = event_manager()) events->Put(UI_EVENT(CALC_CLEAR, &button), Q_END);
                return code;
            };
        Add(std::make_unique<UIW_BUTTON>(k.column, a + k.row, 4, k.label, BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0,
                                         std::move(clear), k.value));
    }
    ok_ = Add(std::make_unique<UIW_BUTTON>(12, a, 4, "OK", BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0, USER_FUNCTION{}, CALC_OK));
    // Bounds are inclusive, so this makes the button two rows tall; column 12 has no key in the
    // first two keypad rows.
    ok_->region.bottom = ok_->region.top + 1;
}

PopupCalculator::~PopupCalculator() { detail::unwatch_objects(this); }

void PopupCalculator::Forget(void* self, UI_WINDOW_OBJECT* object) {
    auto* calc = static_cast<PopupCalculator*>(self);
    if (calc->target_ == object) calc->target_ = nullptr;
}

void PopupCalculator::Show(UI_WINDOW_OBJECT* field) {
    if (field) target_ = field;
    UI_WINDOW_MANAGER* windows = window_manager();
    if (!windows) return;
    if (windows->Holds(this)) {
        // A window already held is moved here; a newly added one is moved by its S_CREATE event.
        Attach();
        windows->Add(this);
    } else {
        windows->Add(this);
    }
}

// A 20-character text comes in as its first 15 characters. Append then stops at the limit without
// writing, so the field keeps its full text unless fresh_ is set.
void PopupCalculator::CopyTargetText() {
    const char* text = target_ ? GetFieldInfoText(target_) : nullptr;
    buffer_.assign(text ? text : "");
    if (buffer_.size() > kBufferSize) buffer_.resize(kBufferSize);
}

void PopupCalculator::SetTargetText() {
    if (target_) SetFieldInfoText(target_, buffer_.c_str());
}

void PopupCalculator::Attach() {
    if (!target_ || target_->parent == this) return;
    CopyTargetText();
    // Directly below the field, left edges aligned, the size kept.
    const UI_REGION at = ObjectScreenRegion(target_);
    const int width = region.Width(), height = region.Height();
    // With a field whose left is 5 and bottom is 3, a 17 by 5 calculator gets {5, 4, 21, 8}.
    region = {at.left, at.bottom + 1, at.left + width - 1, at.bottom + height};
    fresh_ = true;
    if (target_->Inherits(ID_STRING)) SelectAllText(target_, 0);
}

void PopupCalculator::Append(char c) {
    CopyTargetText();
    // After attaching to a field holding "12", the key 7 gives "7" and a following 5 gives "75".
    if (fresh_) {
        buffer_.clear();
        fresh_ = false;
    }
    if (buffer_.size() >= kBufferSize) return;
    buffer_ += c;
    SetTargetText();
}

int PopupCalculator::Event(const UI_EVENT& event) {
    switch (event.type) {
    case E_KEY:
        // The lower bound matters because strchr also finds the terminating null, so key 0 would
        // count as a match.
        if (event.key > 0 && event.key < 128 && std::strchr("0123456789./*-+ ", event.key)) {
            Append(static_cast<char>(event.key));
            SetCurrent(ok_);
        }
        return UIW_WINDOW::Event(event);
    case CALC_KEY:
        if (auto* button = static_cast<UI_WINDOW_OBJECT*>(event.data); button && !button->text.empty())
            Append(button->text[0]);
        SetCurrent(ok_);
        return event.type;
    case CALC_OK:
        if (target_) target_->Event(UI_EVENT(L_SELECT));
        return Event(UI_EVENT(CALC_CLOSE));
    case CALC_CLOSE:
        CloseWindow(this);
        return event.type;
    case CALC_CLEAR:
        buffer_.clear();
        SetTargetText();
        SetCurrent(ok_);
        return event.type;
    case CALC_EVALUATE: {
        double value = 0;
        const char* text = target_ ? GetFieldInfoText(target_) : nullptr;
        if (line_calc(text, &value)) {
            if (UI_DISPLAY* display = current_display()) display->Beep();
            return event.type;
        }
        // Large enough for the biggest double: "%f" writes 309 digits, a point, 6 decimals and
        // perhaps a sign.
        char out[400];
        std::snprintf(out, sizeof out, "%f", value);
        // "2.500000" becomes "2.5" and "100.000000" becomes "100". The point stops the loop before
        // it reaches zeros of the whole part.
        std::size_t n = std::strlen(out);
        while (n > 0 && out[n - 1] == '0') out[--n] = '\0';
        if (n > 0 && out[n - 1] == '.') out[--n] = '\0';
        if (target_) SetFieldInfoText(target_, out);
        return event.type;
    }
    case CALC_BACK:
        if (!buffer_.empty()) buffer_.pop_back();
        SetTargetText();
        // The next key has to continue the shortened text, not replace it.
        fresh_ = false;
        SetCurrent(ok_);
        return event.type;
    case S_CREATE:
        // Attach sets the region first, so that the base class creates the window in its final
        // place.
        Attach();
        return UIW_WINDOW::Event(event);
    default:
        return UIW_WINDOW::Event(event);
    }
}

namespace {
const bool state_registered =
    tvk::register_module_state("gui/toolkit/popcalc", popup_calculator_reset, tvk::ResetOrder::program);
}  // namespace
