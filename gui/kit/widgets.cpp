/*
 * Builds the kit's plain widgets and gives the text, button and scroll bar their reactions to
 * events. The constructors fill in fields inherited from the base object: text, flags, the search
 * ID, and WOAF_NON_CURRENT for widgets that must not take the focus. A press on a button runs from
 * Event to Select, which changes the selected state, calls the user function and may queue a
 * message for the event manager. Text set from outside goes through DataSet, while typed keys edit
 * the string directly under the same length limit. Icons and images settle in their constructors
 * whether they count as loaded.
 */
#include "gui/kit/widgets.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "foundation/byteorder.h"
#include "foundation/cfile.h"
#include "gui/kit/event_manager.h"
#include "gui/kit/storage.h"

namespace zkit {

UIW_TITLE::UIW_TITLE(std::string title, unsigned flags) {
    text = std::move(title);
    woFlags = flags;
    woAdvancedFlags |= WOAF_NON_CURRENT;
    searchID = ID_TITLE;
}

namespace {
// The title-line buttons: a fixed number, never current.
void title_button(UI_WINDOW_OBJECT& button, int number, int typeId) {
    button.numberID = number;
    button.woAdvancedFlags |= WOAF_NON_CURRENT;
    button.searchID = typeId;
}
}  // namespace

UIW_SYSTEM_BUTTON::UIW_SYSTEM_BUTTON() { title_button(*this, NUMID_SYSTEM, ID_SYSTEM_BUTTON); }
UIW_MAXIMIZE_BUTTON::UIW_MAXIMIZE_BUTTON() { title_button(*this, NUMID_MAXIMIZE, ID_MAXIMIZE_BUTTON); }
UIW_MINIMIZE_BUTTON::UIW_MINIMIZE_BUTTON() { title_button(*this, NUMID_MINIMIZE, ID_MINIMIZE_BUTTON); }

// The window takes ownership of each part. The frame, system button and title are added in every
// case; only the two size buttons depend on the arguments.
void add_decorations(UIW_WINDOW& window, const std::string& title, bool minimize, bool maximize) {
    window.Add(std::make_unique<UIW_BORDER>());
    if (maximize) window.Add(std::make_unique<UIW_MAXIMIZE_BUTTON>());
    if (minimize) window.Add(std::make_unique<UIW_MINIMIZE_BUTTON>());
    window.Add(std::make_unique<UIW_SYSTEM_BUTTON>());
    window.Add(std::make_unique<UIW_TITLE>(title));
}

// The width is the label's full length, a hot-key '&' included: "&Tool name:" gets 11 columns. The
// base is initialised before the body moves the label away, so the size is still there to read.
UIW_PROMPT::UIW_PROMPT(int left, int top, std::string label, unsigned flags)
    : UI_WINDOW_OBJECT(left, top, static_cast<int>(label.size()), 1) {
    text = std::move(label);
    woFlags = flags;
    woAdvancedFlags |= WOAF_NON_CURRENT;
    searchID = ID_PROMPT;
}

UIW_TEXT::UIW_TEXT(int left, int top, int width, int height, std::string value, int maximum,
                   unsigned textFlags, unsigned flags)
    : UI_WINDOW_OBJECT(left, top, width, height), maxLength(std::max(0, maximum)), txFlags(textFlags) {
    woFlags = flags;
    if (flags & WOF_VIEW_ONLY) woAdvancedFlags |= WOAF_NON_CURRENT;
    searchID = ID_TEXT;
    // Needs maxLength, which is set in the initialiser list with a negative maximum turned into 0.
    // The initial value is cut by the same rule as later ones.
    DataSet(value.c_str());
}

void UIW_TEXT::DataSet(const char* value) {
    text = value ? value : "";
    if (static_cast<int>(text.size()) > maxLength) text.resize(maxLength);
}

// A final line end closes the last line and does not open another: "a\nb" and "a\nb\n" both give
// 2, "\n" gives 1, and empty text gives 0.
int UIW_TEXT::LineCount() const {
    if (text.empty()) return 0;
    int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    if (text.back() == '\n') --lines;
    return lines;
}

void* UIW_TEXT::Information(int request, void* data, int objectId) {
    if (request == I_SET_TEXT) {
        DataSet(static_cast<const char*>(data));
        // The pointer leads into the widget's own string, so it holds only until the text next
        // changes.
        return const_cast<char*>(text.c_str());
    }
    return UI_WINDOW_OBJECT::Information(request, data, objectId);
}

// There is no caret here: typing appends to the end and Backspace removes from the end.
int UIW_TEXT::Event(const UI_EVENT& event) {
    if (event.type != E_KEY || (woFlags & WOF_VIEW_ONLY)) return UI_WINDOW_OBJECT::Event(event);
    if (event.key == K_BACKSPACE) {
        if (!text.empty()) text.pop_back();
        // Enter stores two characters, so Backspace takes the '\r' along with the '\n': "ab\r\n"
        // becomes "ab" in one press.
        if (!text.empty() && text.back() == '\r') text.pop_back();
    } else if (event.key == K_ENTER) {
        // A line end goes in whole or not at all: with maxLength 10 and 9 characters present,
        // Enter adds nothing.
        if (static_cast<int>(text.size()) + 2 <= maxLength) text += "\r\n";
    } else if (event.key >= 32 && event.key < 256 && event.key != 127) {
        if (static_cast<int>(text.size()) < maxLength) text += static_cast<char>(event.key);
    } else {
        return event.type;
    }
    woStatus |= WOS_CHANGED;
    return event.type;
}

UIW_ICON::UIW_ICON(int left, int top, std::string iconName, unsigned iconFlags)
    : UI_WINDOW_OBJECT(left, top, 4, 2), name(std::move(iconName)), icFlags(iconFlags) {
    woAdvancedFlags |= WOAF_NON_CURRENT;
    searchID = ID_ICON;
    if (const UI_STORAGE* storage = default_storage()) {
        // Looked up once, here; changing the default storage later does not alter the result.
        loaded_ = storage->Icon(name) != nullptr;
        return;
    }
    // Without a storage, the four icons that every installation ships.
    static const char* const known[] = {"QUESTION", "EXCLAMATION", "ASTERISK", "HAND"};
    loaded_ = std::any_of(std::begin(known), std::end(known), [this](const char* k) { return name == k; });
}

UIW_IMAGE::UIW_IMAGE(int left, int top, int width, int height, std::string file, unsigned flags)
    : UI_WINDOW_OBJECT(left, top, width, height), path(std::move(file)) {
    woFlags = flags;
    woAdvancedFlags |= WOAF_NON_CURRENT;
    searchID = ID_IMAGE;
    // A .bmp file: "BM" at 0, width (int32) at 18, height (int32, negative: top row first) at 22,
    // little-endian. Only the header is read: the painter reads the pixels.
    auto file_handle = tvk::open_file(path.c_str(), "rb");
    // 26 bytes reach just past the height field (22 + 4). Every early return below leaves
    // imageWidth at 0, which is what Loaded() tests.
    unsigned char header[26];
    if (!file_handle || std::fread(header, 1, sizeof header, file_handle.get()) != sizeof header) return;
    if (header[0] != 'B' || header[1] != 'M') return;
    const bool swapped = std::endian::native != std::endian::little;
    const std::int32_t w = tvk::load_i32(header + 18, swapped);
    const std::int32_t h = tvk::load_i32(header + 22, swapped);
    // INT32_MIN has no positive counterpart in 32 bits, so it must be turned away before the
    // negation below.
    if (w <= 0 || h == 0 || h == INT32_MIN) return;
    imageWidth = w;
    imageHeight = h < 0 ? -h : h;
}

UIW_BUTTON::UIW_BUTTON(int left, int top, int width, std::string label, unsigned buttonFlags, unsigned flags,
                       USER_FUNCTION function, int buttonValue, std::string bitmap_)
    : UI_WINDOW_OBJECT(left, top, width, 1), btFlags(buttonFlags), value(buttonValue), bitmapName(std::move(bitmap_)) {
    text = std::move(label);
    woFlags = flags;
    userFunction = std::move(function);
    searchID = ID_BUTTON;
}

// Sizes are written through data as an int, and a null data is simply returned. The pixel array
// stays the button's own, so the pointer lasts only until the bitmap is replaced.
void* UIW_BUTTON::Information(int request, void* data, int objectId) {
    switch (request) {
    case I_GET_BITMAP_WIDTH:
        if (data) *static_cast<int*>(data) = bitmap.width;
        return data;
    case I_GET_BITMAP_HEIGHT:
        if (data) *static_cast<int*>(data) = bitmap.height;
        return data;
    case I_GET_BITMAP_ARRAY:
        return bitmap.pixels.empty() ? nullptr : bitmap.pixels.data();
    default:
        return UI_WINDOW_OBJECT::Information(request, data, objectId);
    }
}

// The state changes first, so the user function already sees the new one. The message is queued
// whatever that function returns, and its code becomes the result. The button must still exist
// after the call, since its flags and value are read then.
int UIW_BUTTON::Select() {
    if (btFlags & BTF_RADIO_BUTTON) {
        woStatus |= WOS_SELECTED;
        if (parent && parent->Inherits(ID_WINDOW)) {
            auto* window = static_cast<UIW_WINDOW*>(parent);
            // Only direct children of the same parent are cleared, so radio buttons in separate
            // groups do not affect each other.
            for (auto* o = window->First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next()))
                if (o != this && o->Inherits(ID_BUTTON) && (static_cast<UIW_BUTTON*>(o)->btFlags & BTF_RADIO_BUTTON))
                    o->woStatus &= ~WOS_SELECTED;
        }
    } else if (!(btFlags & BTF_NO_TOGGLE) || (btFlags & BTF_CHECK_BOX)) {
        // BTF_CHECK_BOX outweighs BTF_NO_TOGGLE: a button with both flags still toggles.
        woStatus ^= WOS_SELECTED;
    }
    const int code = UserFunction(UI_EVENT(L_SELECT, this), L_SELECT);
    if (btFlags & BTF_SEND_MESSAGE)
        if (auto* events = event_manager()) events->Put(UI_EVENT(value, this), Q_END);
    return code;
}

int UIW_BUTTON::Event(const UI_EVENT& event) {
    // Comes before the switch so that a greyed button ignores even a direct L_SELECT.
    if (woFlags & WOF_NON_SELECTABLE) return event.type;
    switch (event.type) {
    case E_MOUSE:
        if (Clicked(event)) return Select();
        return event.type;
    case E_KEY:
        if (event.key == K_ENTER) return Select();
        return event.type;
    case L_SELECT:
        return Select();
    case L_DOUBLE_SELECT:
        // Calls the user function alone: no state change and no posted message.
        return UserFunction(event, L_DOUBLE_SELECT);
    default:
        return UI_WINDOW_OBJECT::Event(event);
    }
}

UIW_GROUP::UIW_GROUP(int left, int top, int width, int height, std::string title, unsigned flags)
    : UIW_WINDOW(left, top, width, height) {
    text = std::move(title);
    woFlags = flags;
    searchID = ID_GROUP;
    font = 1;
}

UIW_SCROLL_BAR::UIW_SCROLL_BAR(int left, int top, int width, int height, unsigned scrollFlags)
    : UI_WINDOW_OBJECT(left, top, width, height), sbFlags(scrollFlags) {
    woAdvancedFlags |= WOAF_NON_CURRENT;
    searchID = ID_SCROLL_BAR;
}

void UIW_SCROLL_BAR::Set(int low, int high, int position, int shown) {
    minimum = low;
    // Keeps the range valid for std::clamp, which requires low <= high: Set(5, 2, 9, 1) gives
    // minimum, maximum and current all 5.
    maximum = std::max(low, high);
    current = std::clamp(position, minimum, maximum);
    showing = shown;
}

int UIW_SCROLL_BAR::Event(const UI_EVENT& event) {
    if (event.type != E_KEY) return UI_WINDOW_OBJECT::Event(event);
    const bool vertical = sbFlags & SBF_VERTICAL;
    // Steps stop at the ends: at 9 in a range of 0 to 10 with delta 3, Down gives 10. Without
    // SBF_VERTICAL the bar answers Left and Right instead.
    if (event.key == (vertical ? K_UP : K_LEFT)) current = std::max(minimum, current - delta);
    else if (event.key == (vertical ? K_DOWN : K_RIGHT)) current = std::min(maximum, current + delta);
    return event.type;
}

UIW_STATUS_BAR::UIW_STATUS_BAR(int height, unsigned flags) : UIW_WINDOW(0, 0, 0, height) {
    woFlags = flags;
    searchID = ID_STATUS_BAR;
    woAdvancedFlags |= WOAF_NON_CURRENT;
}

UIW_TOOL_BAR::UIW_TOOL_BAR(int left, int top, int width, int height, unsigned flags)
    : UIW_WINDOW(left, top, width, height) {
    woFlags = flags;
    searchID = ID_TOOL_BAR;
}

}  // namespace zkit
