/*
 * Builds two kinds of modal message box and turns the button events that end them into results.
 * Both measure the message in pixels, then one shared routine converts the sizes to cells and adds
 * the text and the button row. A button, Help excepted, sends a code counted up from
 * kFirstMessageResult, which the box's loop watches for. The box of standard buttons is laid out
 * in its constructor, the general one only at its initialise event, so its buttons have to be
 * added before it is shown.
 */
#include "gui/toolkit/msgbox.h"

#include <algorithm>
#include <vector>

#include "gui/kit/display.h"
#include "gui/kit/message_window.h"
#include "gui/kit/storage.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"
#include "helpers/strfns.h"
#include "helpers/strtable.h"

using namespace zkit;

namespace {

struct ButtonRow {
    int bit;            // internal bit; 0 ends the table
    const char* key;    // text key in "GENERIC"
    const char* label;  // built-in label
};

// In stored order.
constexpr ButtonRow kButtons[] = {
    {MSB_OK, "BTN_OK", "Ok"},          {MSB_CANCEL, "BTN_CANCEL", "Cancel"}, {MSB_IGNORE, "BTN_IGNORE", "Ignore"},
    {MSB_ABORT, "BTN_ABORT", "Abort"}, {MSB_RETRY, "BTN_RETRY", "Retry"},    {MSB_HELP, "BTN_HELP", "Help"},
    {MSB_YES, "BTN_YES", "Yes"},       {MSB_NO, "BTN_NO", "No"},             {0, nullptr, ""},
};

// Public bit -> internal bit.
constexpr std::pair<int, int> kPublicToInternal[] = {
    {ZMB_OK, MSB_OK},         {ZMB_CANCEL, MSB_CANCEL}, {ZMB_HELP, MSB_HELP},   {ZMB_YES, MSB_YES},
    {ZMB_NO, MSB_NO},         {ZMB_IGNORE, MSB_IGNORE}, {ZMB_ABORT, MSB_ABORT}, {ZMB_RETRY, MSB_RETRY},
};

// Searched from the top, and the first bit found wins: ZMB_QUESTION | ZMB_HAND shows QUESTION.
constexpr std::pair<int, const char*> kIcons[] = {
    {ZMB_QUESTION, "QUESTION"}, {ZMB_EXCLAMATION, "EXCLAMATION"}, {ZMB_ASTERISK, "ASTERISK"}, {ZMB_HAND, "HAND"}};

// Button flags of a box button: no toggle, auto size, send message; the default one also 0x800.
constexpr unsigned kBoxButtonFlags = BTF_NO_TOGGLE | BTF_AUTO_SIZE | BTF_SEND_MESSAGE;

// The argument must have exactly one bit set, because the search ends only on an exact match. The
// bit's position is the offset: MSB_CANCEL (64) is bit 6 and gives -2999 + 6 = -2993.
int event_of(int internalBit) {
    if (internalBit == MSB_HELP) return L_HELP;
    int index = 0;
    while ((1 << index) != internalBit) ++index;
    return kFirstMessageResult + index;
}

// The text-mode fallback lets a box be measured while there is no current display.
const UI_DISPLAY& display() {
    static const UI_NULL_DISPLAY fallback(UI_NULL_DISPLAY::Mode::Text);
    const UI_DISPLAY* d = current_display();
    return d ? *d : fallback;
}

// Rounds up, so a partly filled cell counts whole: 17 pixels in cells of 8 give 24 / 8 = 3.
int cells(int pixels, int cell) { return (pixels + cell - 1) / cell; }

// Lines split at "\n", "\r" or "\r\n".
std::vector<std::string> split_lines(const std::string& text) {
    // Starting with one empty line makes an empty text count as one line; a line end at the very
    // end adds an empty last line.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // Skips the second half of a pair, otherwise "a\r\nb" would count as three lines.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

struct BoxButton {
    std::string label;
    // The event the button sends, not the value the caller of the box gets back.
    int code;
    bool isDefault;
};

// What both boxes share: sizes from the text and the buttons, the text object and the row of
// buttons. The window height is the text height plus `extraHeight`, the buttons sit on the row
// text height plus `rowOffset`.
void lay_out_box(UIW_WINDOW& box, const std::string& message, int textWidthPx, int textHeightPx, bool icon,
                 int extraHeight, int rowOffset, const std::vector<BoxButton>& buttons) {
    const UI_DISPLAY& d = display();
    // A cell size of 0 would make the divisions below fail.
    const int cw = std::max(1, d.cellWidth);
    const int ch = std::max(1, d.cellHeight);
    const int textWidth = 2 + cells(textWidthPx, cw);
    const int textHeight = cells(textHeightPx, ch);
    // All buttons share the width of the widest label, with ten cells as the minimum.
    int widest = 10 * cw;
    for (const BoxButton& b : buttons) widest = std::max(widest, d.TextWidth(b.label, 0));
    const int buttonWidth = 2 + cells(widest, cw);
    const int count = static_cast<int>(buttons.size());
    // The wider of text and button row decides. With 8-pixel cells, a 200-pixel text without an
    // icon needs 27 - 6 + 10 = 31 cells, and two short buttons need 14 * 2 + 5 = 33, so the box is
    // 33 wide.
    const int width = std::max(textWidth - (icon ? 0 : 6) + 10, (buttonWidth + 2) * count + 5);
    const int height = textHeight + extraHeight;
    // The edges are inclusive, hence the - 1. The size has to be set before the window manager
    // centres the box.
    box.region = {0, 0, width - 1, height - 1};
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Center(&box);

    // The text object is placed in pixels (WOF_PIXEL), the buttons below in cells. An icon moves
    // the text from cell 2 to cell 8.
    const int left = (icon ? 8 : 2) * cw;
    auto* shown = box.Add(std::make_unique<UIW_TEXT>(left, ch, textWidth * cw, textHeight * ch + ch / 2, message,
                                                     static_cast<int>(message.size()), 0, WOF_VIEW_ONLY | WOF_PIXEL));
    shown->woAdvancedFlags |= WOAF_NON_CURRENT;

    // Centres the row: with width 33 and two buttons of 12, the first starts at (33 - 28) / 2 + 1
    // = 3 and the next at 17.
    int column = (width - (buttonWidth + 2) * count) / 2 + 1;
    for (const BoxButton& b : buttons) {
        const unsigned flags = kBoxButtonFlags | (b.isDefault ? unsigned{BTF_DEFAULT_BUTTON} : 0u);
        auto* button = box.Add(std::make_unique<UIW_BUTTON>(column, textHeight + rowOffset, buttonWidth, b.label, flags, 0,
                                                            USER_FUNCTION{}, b.code));
        if (b.isDefault) box.SetCurrent(button);
        column += buttonWidth + 2;
    }
}

// Ends a box's loop on the codes -2999 to -2000.
std::optional<int> message_result(const UI_EVENT& event) {
    // An event addressed to a particular object is not a result. The help event lies outside the
    // range, so pressing Help does not end the loop.
    if (!event.target && event.type >= kFirstMessageResult && event.type <= kLastMessageResult) return event.type;
    return std::nullopt;
}

}  // namespace

const char* button_label(int internalBit) {
    for (const ButtonRow* row = kButtons; row->bit; ++row) {
        if (row->bit != internalBit) continue;
        if (string_table().flags & STF_LOADED) return string_table().Text("GENERIC", row->key, 1);
        return row->label;
    }
    return "";
}

MESSAGE_BOX::MESSAGE_BOX(Formatted message, const char* title, const char* icon, int buttons, int defaultButton) {
    woAdvancedFlags = 0x8150;
    const UI_DISPLAY& d = display();
    Add(std::make_unique<UIW_BORDER>());
    if (title) {
        Add(std::make_unique<UIW_SYSTEM_BUTTON>());
        Add(std::make_unique<UIW_TITLE>(title));
    }
    const bool withIcon = icon && !d.isText;
    if (withIcon) Add(std::make_unique<UIW_ICON>(2, 1, icon))->woFlags |= WOF_NON_SELECTABLE;

    const auto lines = split_lines(message.text);
    const int lineHeight = d.cellHeight - d.preSpace - d.postSpace - (d.isText ? 0 : 6);
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, d.TextWidth(line, 0));
    std::vector<BoxButton> row;
    // Buttons appear in the order of their bits, from OK to HELP, not in the order of kButtons. A
    // defaultButton of 0 matches no bit and leaves the box without a default.
    for (int bit = 1; bit <= MSB_HELP; bit <<= 1)
        if (buttons & bit) row.push_back({button_label(bit), event_of(bit), bit == defaultButton});
    const int extra = d.isText ? 5 + (title ? 1 : 0) : 5 - (title ? 0 : 1);
    lay_out_box(*this, message.text, widest, lineHeight * static_cast<int>(lines.size()), withIcon, extra,
                d.isText ? 3 : 2, row);
}

int MESSAGE_BOX::Run() { return modal_loop(*this, message_result); }

int ZMsgBox(const char* title, const char* text, int bits) {
    const char* icon = nullptr;
    if (default_storage())
        for (const auto& [bit, name] : kIcons)
            if (bits & bit) {
                icon = name;
                break;
            }
    int internal = 0;
    for (const auto& [pub, in] : kPublicToInternal)
        if (bits & pub) internal |= in;
    // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
    MESSAGE_BOX box(title, icon, internal, 0, "%s", text ? text : "");
    for (int number : {static_cast<int>(NUMID_MAXIMIZE), static_cast<int>(NUMID_MINIMIZE), static_cast<int>(NUMID_SYSTEM)})
        if (UI_WINDOW_OBJECT* object = box.Get(number)) box.Subtract(object);
    const int code = box.Run();
    // Maps the code back to the public bit: ZMB_YES (8) became MSB_YES (2), whose event -2998
    // returns 8.
    for (const auto& [pub, in] : kPublicToInternal)
        if (in != MSB_HELP && code == event_of(in)) return pub;
    return 0;
}

int ZObjectMsgBox(UI_WINDOW_OBJECT*, const char* title, const char* text, int bits) { return ZMsgBox(title, text, bits); }

int MSGBOX_ERROR_SYSTEM::Display(int flags, int buttons, const char* title, const char* text) {
    if (!windowManager) return ERROR_SYSTEM::Display(flags, buttons, title, text);
    int icon = 0;
    // When several flags are set, warning comes before error and error before critical.
    if (flags & ERS_WARNING) icon = ZMB_ASTERISK;
    else if (flags & ERS_ERROR) icon = ZMB_EXCLAMATION;
    else if (flags & ERS_CRITICAL) icon = ZMB_HAND;
    return ZObjectMsgBox(nullptr, title, text, buttons | icon);
}

ZGP_MESSAGE_BOX::ZGP_MESSAGE_BOX(std::string message, const char* title, const char* icon, int) {
    woAdvancedFlags = 0x8150;
    Add(std::make_unique<UIW_BORDER>());
    if (title) Add(std::make_unique<UIW_TITLE>(title));
    if (icon) {
        Add(std::make_unique<UIW_ICON>(2, 1, icon))->woFlags |= WOF_NON_SELECTABLE;
        hasIcon = 1;
    }
    // Every line end becomes CR LF; the text grows as it needs.
    text = str_replace_all(message, "\n", "\r\n");
}

int ZGP_MESSAGE_BOX::AddButton(const char* label, int value, int isDefault) {
    if (buttonCount >= kMaxButtons) return 0;
    std::string kept = label ? label : "";
    if (kept.size() > kMaxButtonText) kept.resize(kMaxButtonText);
    buttons[buttonCount] = {std::move(kept), value};
    // The last button added as default wins; while there is none, the index stays -1 and matches
    // no button.
    if (isDefault) defaultButton = buttonCount;
    ++buttonCount;
    return 1;
}

int ZGP_MESSAGE_BOX::Event(const UI_EVENT& event) {
    // The layout runs before the base class handles the event, so the text and buttons are already
    // in the window by then.
    if (event.type == S_INITIALISE && !laidOut) Layout();
    return UIW_WINDOW::Event(event);
}

void ZGP_MESSAGE_BOX::Layout() {
    // Set so that a second initialise event does not add the text and buttons again.
    laidOut = 1;
    // Converts a backslash followed by the letter n, as typed in a text, into a real line end
    // before the lines are measured.
    text = str_replace_all(text, "\\n", "\r\n");
    const UI_DISPLAY& d = display();
    int widest = 0;
    int height = 0;
    for (const std::string& line : split_lines(text)) {
        widest = std::max(widest, d.TextWidth(line, 0));
        height += d.TextHeight(line, 0);
    }
    std::vector<BoxButton> row;
    // The code carries the button's index, not its value, so buttons may share a value; DoModal
    // looks the value up.
    for (int i = 0; i < buttonCount; ++i) row.push_back({buttons[i].text, kFirstMessageResult + i, i == defaultButton});
    lay_out_box(*this, text, widest, height, hasIcon != 0, 5, 2, row);
}

int ZGP_MESSAGE_BOX::DoModal() {
    return modal_loop(*this, [this](const UI_EVENT& event) -> std::optional<int> {
        const int index = event.type - kFirstMessageResult;
        if (event.target || index < 0 || index >= buttonCount) return std::nullopt;
        // A button of value 0 leaves the box open.
        if (buttons[index].value != 0) return buttons[index].value;
        return std::nullopt;
    });
}
