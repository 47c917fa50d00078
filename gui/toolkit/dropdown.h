// Drop-down buttons: a button that, when pressed, opens a small modal list of text choices just
// below itself; once a choice is made its target is told, and asks for the current choice.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/kit/message_window.h"
#include "gui/kit/widgets.h"

namespace zkit {
class UIW_VT_LIST;
}

// The value of a drop-down button: pressing it posts this, which opens the list.
inline constexpr int kDropDownOpenEvent = 10000;
// The value of the list's entries: choosing one ends the list's loop.
inline constexpr int kDropDownChosen = -2999;

struct ZDROPDOWN_DESCRIPTION {
    int left = 0;
    int top = 0;
    int width = 20;
    std::string text;
    unsigned short buttonFlags = 0x221;   // no toggle, auto size, send message
    unsigned short objectFlags = 1;
    int event = zkit::E_NONE;             // told to the target after a choice; E_NONE: nobody
    zkit::UI_WINDOW_OBJECT* target = nullptr;  // null: the event goes to the queue
    std::string bitmapName;               // empty: none
    std::vector<std::string> choices;     // taken up to the first empty text
    std::optional<std::string> emptyChoice;  // the entry that stands for "no choice"
};

// Flags of ZDROPDOWN_CONTENTS.
enum : unsigned short {
    ZDD_SIZE_FROM_TEXTS = 1,  // size the list from its texts, in pixels
};

struct ZDROPDOWN_CONTENTS {
    std::vector<std::string> choices;
    std::optional<std::string> emptyChoice;
    int width = 0;                // characters, without ZDD_SIZE_FROM_TEXTS
    int rows = 0;
    unsigned short flags = 0;
};

class ZDROPDOWN_WINDOW : public zkit::ZAF_MESSAGE_WINDOW {
public:
    explicit ZDROPDOWN_WINDOW(const ZDROPDOWN_CONTENTS& contents);
    ~ZDROPDOWN_WINDOW() override;
    // Fills the list (one button per choice, the empty-choice entry first) and sizes the window.
    void SetContents(const ZDROPDOWN_CONTENTS& contents);

    const ZDROPDOWN_CONTENTS& Contents() const { return contents_; }
    zkit::UIW_VT_LIST& List() { return *list_; }
    const zkit::UIW_VT_LIST& List() const { return *list_; }
    bool HasScrollBar() const { return !scrollBarKept_; }
    // Rows shown.
    int Rows() const { return rows_; }

private:
    ZDROPDOWN_CONTENTS contents_;
    zkit::UIW_VT_LIST* list_;                          // a child
    zkit::UIW_SCROLL_BAR* scrollBar_;                  // a child while needed
    std::unique_ptr<zkit::UIW_SCROLL_BAR> scrollBarKept_;  // held here while not needed
    int rows_ = 0;
};

class ZDROPDOWN_BUTTON : public zkit::UIW_BUTTON {
public:
    explicit ZDROPDOWN_BUTTON(const ZDROPDOWN_DESCRIPTION& description);
    ~ZDROPDOWN_BUTTON() override;
    const char* ClassName() const override { return "UIW_BUTTON"; }

    // New text, flags, event and target, and the list's choices.
    void SetDescription(const ZDROPDOWN_DESCRIPTION& description);
    // kDropDownOpenEvent opens the list; everything else is the button's.
    int Event(const zkit::UI_EVENT& event) override;
    // With more than one entry, shows the list below the button until a choice is made or it is
    // closed; then the event (unless E_NONE) goes to the target, or to the queue without one.
    void Open();
    // The chosen text; null for the empty-choice entry or without entries.
    const char* CurrentChoice() const;
    // Entries, the empty-choice entry included.
    int ChoiceCount() const;
    // Splits a copy of the text at any of the separator characters (empty parts skipped, at most
    // 100 taken) into the list's choices; a null text changes nothing.
    void Fill(const char* text, const char* separators);

    ZDROPDOWN_WINDOW& List() { return *list_; }

    zkit::UI_WINDOW_OBJECT* target;   // not owned, may be null
    int event;                        // E_NONE: none

private:
    std::unique_ptr<ZDROPDOWN_WINDOW> list_;
};
