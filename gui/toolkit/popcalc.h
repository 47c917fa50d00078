// The popup calculator: an on-screen keypad that edits the text of a string or numeric field and
// hands it back to the field, which evaluates it with the line calculator.
#pragma once

#include <string>

#include "gui/kit/object.h"

namespace zkit {
class UIW_BUTTON;
}

// Events of the keypad.
enum : int {
    CALC_KEY = 20001,     // a character button: append its first character
    CALC_OK = 20002,      // select the target field, then close
    CALC_CLOSE = 20003,
    CALC_CLEAR = 20004,   // empty the text ("<" double-selected)
    CALC_EVALUATE = 20005,// replace the target's text by its value
    CALC_BACK = 20006,    // remove the last character ("<")
};

class PopupCalculator : public zkit::UIW_WINDOW {
public:
    // At (10, 10), 17 cells wide and 5 high with a border; without a target field 2 rows taller,
    // with its own 16-character string field in row 0 as the target.
    explicit PopupCalculator(zkit::UI_WINDOW_OBJECT* target = nullptr);
    ~PopupCalculator() override;

    // Works for the field from now on and shows the calculator (re-attached when already shown).
    void Show(zkit::UI_WINDOW_OBJECT* field);
    int Event(const zkit::UI_EVENT& event) override;

    zkit::UI_WINDOW_OBJECT* Target() const { return target_; }
    const std::string& Buffer() const { return buffer_; }
    bool Fresh() const { return fresh_; }
    zkit::UIW_BUTTON* OkButton() const { return ok_; }

    // The edit buffer holds at most this many characters.
    static constexpr std::size_t kBufferSize = 15;

private:
    static void Forget(void* self, zkit::UI_WINDOW_OBJECT* object);
    void Attach();
    void Append(char c);
    void SetTargetText();
    void CopyTargetText();

    zkit::UI_WINDOW_OBJECT* target_ = nullptr;  // the field worked for, not owned
    std::string buffer_;                        // the edited text, at most kBufferSize characters
    bool fresh_ = false;                        // the next key replaces the text
    zkit::UIW_BUTTON* ok_ = nullptr;            // a child
};

// The process's one calculator, made on first use (for that target) and kept.
PopupCalculator& popup_calculator(zkit::UI_WINDOW_OBJECT* target = nullptr);
// Deletes it (tests).
void popup_calculator_reset();
