/*
 * Edits text in a field and turns it into a value: UIW_STRING keeps text, caret, selection and
 * scroll, and the numeric and time fields add a value that their Accept reads from the text. Keys
 * change the text alone; Enter, L_SELECT or leaving the field runs Accept, and the user function
 * is called after it. These Accept methods write the value back as text even when the typed text
 * was refused. That goes through UIW_STRING::DataSet, which clears WOS_CHANGED, while edits set
 * it.
 */
#include "gui/kit/fields.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zkit {

int truncate_to_int(double value) {
    if (std::isnan(value)) return 0;
    // The limits are tested before the cast, because converting a double outside the int range is
    // undefined. So 2.9 gives 2, -2.9 gives -2 and 1e12 gives INT_MAX.
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

float narrow_to_float(double value) {
    // NaN has no order and cannot go through clamp. An infinity can, and comes out as FLT_MAX with
    // its sign.
    if (std::isnan(value)) return static_cast<float>(value);
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

namespace {
// The whole text (blanks around it aside) as a number; false when it is not one.
bool parse_number(const std::string& text, double& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod skips blanks in front and the loop below skips spaces behind, so " 12 " is a number
    // while "12x" and an empty text are not. It also reads "inf" and "nan", which callers have to
    // expect; `out` is written on success alone.
    const double v = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ') ++end;
    if (*end) return false;
    out = v;
    return true;
}

std::string format_number(double v, int decimals) {
    char buffer[64];
    // "%g" keeps six significant digits: 3.14159265 is shown as 3.14159.
    if (decimals < 0) std::snprintf(buffer, sizeof buffer, "%g", v);
    else std::snprintf(buffer, sizeof buffer, "%.*f", std::min(decimals, 20), v);
    return buffer;
}
}  // namespace

UIW_STRING::UIW_STRING(int left, int top, int width, std::string value, int maximum, unsigned stringFlags,
                       unsigned flags, USER_FUNCTION function)
    : UI_WINDOW_OBJECT(left, top, width, 1), maxLength(std::max(0, maximum)), stFlags(stringFlags) {
    woFlags = flags;
    userFunction = std::move(function);
    searchID = ID_STRING;
    // DataSet cuts at maxLength, so that member has to be set before this call.
    DataSet(value.c_str());
}

void UIW_STRING::DataSet(const char* value) {
    text = value ? value : "";
    if (static_cast<int>(text.size()) > maxLength) text.resize(maxLength);
    caret = static_cast<int>(text.size());
    selectionStart = selectionEnd = caret;
    // Text set by the program is not an edit, so the changed mark goes.
    woStatus &= ~WOS_CHANGED;
    ScrollToCaret();
}

void UIW_STRING::SetEditText(std::string value) {
    if (static_cast<int>(value.size()) > maxLength) value.resize(maxLength);
    // The comparison comes after the cut: a value that is cut down to the present text is not
    // marked as changed. A mark set earlier stays.
    if (value != text) woStatus |= WOS_CHANGED;
    text = std::move(value);
    caret = static_cast<int>(text.size());
    selectionStart = selectionEnd = caret;
    ScrollToCaret();
}

void UIW_STRING::SelectAll() {
    selectionStart = 0;
    selectionEnd = caret = static_cast<int>(text.size());
    ScrollToCaret();
}

void UIW_STRING::ScrollToCaret() {
    // Keeps the caret among the shown cells, counting a field without width as one cell. With
    // width 10 and scroll 0, caret 10 gives scroll 1, which puts the caret in the last cell; caret
    // 3 with scroll 5 gives scroll 3.
    const int shown = std::max(1, region.Width());
    if (caret < scroll) scroll = caret;
    else if (caret >= scroll + shown) scroll = caret - shown + 1;
}

void UIW_STRING::EraseSelection() {
    if (selectionStart == selectionEnd) return;
    // The two ends may stand in either order, so they are sorted before the length is taken.
    const int from = std::min(selectionStart, selectionEnd);
    const int to = std::max(selectionStart, selectionEnd);
    text.erase(from, to - from);
    caret = selectionStart = selectionEnd = from;
    woStatus |= WOS_CHANGED;
}

void UIW_STRING::Insert(char c) {
    // The selection goes first and makes room: in a full field with all text selected, a typed
    // character replaces the text instead of being refused.
    EraseSelection();
    // The field holds maxLength characters: a key past it is refused, never written beyond.
    if (static_cast<int>(text.size()) >= maxLength) return;
    text.insert(text.begin() + caret, c);
    selectionStart = selectionEnd = ++caret;
    woStatus |= WOS_CHANGED;
}

void* UIW_STRING::Information(int request, void* data, int objectId) {
    if (request == I_SET_TEXT) {
        SetEditText(data ? static_cast<const char*>(data) : "");
        // The pointer leads into the field's own text and holds until the text next changes;
        // callers must not write through it.
        return const_cast<char*>(text.c_str());
    }
    return UI_WINDOW_OBJECT::Information(request, data, objectId);
}

int UIW_STRING::Event(const UI_EVENT& event) {
    switch (event.type) {
    case E_MOUSE:
        Clicked(event);
        return event.type;
    case L_SELECT:
        Accept();
        return UserFunction(event, L_SELECT);
    case S_LOST_FOCUS:
    case S_LEAVE_FIELD:
        Accept();
        return UserFunction(event, S_LEAVE_FIELD);
    case E_KEY:
        break;
    default:
        return UI_WINDOW_OBJECT::Event(event);
    }
    // Enter is handled before the view-only test, so a view-only field can still be accepted.
    if (event.key == K_ENTER) {
        Accept();
        return UserFunction(event, L_SELECT);
    }
    // This stops the caret keys as well as the editing keys.
    if (woFlags & (WOF_VIEW_ONLY | WOF_NON_SELECTABLE)) return event.type;
    const int size = static_cast<int>(text.size());
    switch (event.key) {
    case K_BACKSPACE:
        if (selectionStart != selectionEnd) EraseSelection();
        else if (caret > 0) {
            // The caret steps back first and then names the character to erase.
            text.erase(--caret, 1);
            selectionStart = selectionEnd = caret;
            woStatus |= WOS_CHANGED;
        }
        break;
    case K_DELETE:
        if (selectionStart != selectionEnd) EraseSelection();
        else if (caret < size) {
            text.erase(caret, 1);
            woStatus |= WOS_CHANGED;
        }
        break;
    // Left and Right drop a selection and move one place from the caret, not to the selection's
    // edge.
    case K_LEFT: caret = std::max(0, caret - 1); selectionStart = selectionEnd = caret; break;
    case K_RIGHT: caret = std::min(size, caret + 1); selectionStart = selectionEnd = caret; break;
    case K_HOME: caret = selectionStart = selectionEnd = 0; break;
    case K_END: caret = selectionStart = selectionEnd = size; break;
    default:
        // Codes 32 to 255 except 127 are inserted as characters; another key returns without
        // touching caret or scroll.
        if (event.key >= 32 && event.key < 256 && event.key != 127) Insert(static_cast<char>(event.key));
        else return event.type;
    }
    ScrollToCaret();
    return event.type;
}

UIW_REAL::UIW_REAL(int left, int top, int width, float v, int places, unsigned flags, USER_FUNCTION function)
    : UIW_STRING(left, top, width, "", 64, 0, flags, std::move(function)), decimals(places), value_(v) {
    searchID = ID_REAL;
    DataSet(v);
}

void UIW_REAL::DataSet(float v) {
    value_ = v;
    UIW_STRING::DataSet(format_number(v, decimals).c_str());
}

void UIW_REAL::Accept() {
    double v;
    // A number beyond the float range is refused like any other bad text.
    if (parse_number(text, v) && std::isfinite(v) && std::fabs(v) <= FLT_MAX) value_ = static_cast<float>(v);
    // Runs for good and bad text alike. With 2 decimals, "2.5" gives the value 2.5 and the text
    // "2.50"; "abc" or "1e39" brings back the text of the old value.
    UIW_STRING::DataSet(format_number(value_, decimals).c_str());
}

void* UIW_REAL::Information(int request, void* data, int objectId) {
    if (request == I_GET_VALUE && data) *static_cast<double*>(data) = value_;
    else if (request == I_SET_VALUE && data) DataSet(narrow_to_float(*static_cast<const double*>(data)));
    else return UIW_STRING::Information(request, data, objectId);
    return data;
}

UIW_INTEGER::UIW_INTEGER(int left, int top, int width, int v, unsigned flags, USER_FUNCTION function)
    : UIW_STRING(left, top, width, "", 16, 0, flags, std::move(function)), value_(v) {
    // 16 characters are enough for any 32-bit int, whose longest text, "-2147483648", has 11.
    searchID = ID_INTEGER;
    DataSet(v);
}

void UIW_INTEGER::DataSet(int v) {
    value_ = v;
    UIW_STRING::DataSet(std::to_string(v).c_str());
}

void UIW_INTEGER::Accept() {
    double v;
    // "12.9" is taken as 12 and "1e12" as INT_MAX; text that is no number leaves the value.
    if (parse_number(text, v)) value_ = truncate_to_int(v);
    UIW_STRING::DataSet(std::to_string(value_).c_str());
}

void* UIW_INTEGER::Information(int request, void* data, int objectId) {
    if (request == I_GET_VALUE && data) *static_cast<double*>(data) = value_;
    else if (request == I_SET_VALUE && data) DataSet(truncate_to_int(*static_cast<const double*>(data)));
    else return UIW_STRING::Information(request, data, objectId);
    return data;
}

UIW_BIGNUM::UIW_BIGNUM(int left, int top, int width, UI_BIGNUM v, int places, unsigned flags, USER_FUNCTION function)
    : UIW_STRING(left, top, width, "", 64, 0, flags, std::move(function)), decimals(places) {
    searchID = ID_BIGNUM;
    DataSet(v);
}

void UIW_BIGNUM::DataSet(const UI_BIGNUM& v) {
    number_ = v;
    double d;
    number_.Export(&d);
    // Rounding touches the text alone; number_ keeps the full double.
    UIW_STRING::DataSet(format_number(d, decimals).c_str());
}

void UIW_BIGNUM::Accept() {
    double v;
    // Text that reads as a number replaces number_, including a change made through DataGet's
    // pointer that DataSet has not shown yet.
    if (parse_number(text, v)) number_.Import(v);
    DataSet(UI_BIGNUM(number_));
}

void* UIW_BIGNUM::Information(int request, void* data, int objectId) {
    if (request == I_GET_VALUE && data) number_.Export(static_cast<double*>(data));
    else if (request == I_SET_VALUE && data) DataSet(UI_BIGNUM(*static_cast<const double*>(data)));
    else return UIW_STRING::Information(request, data, objectId);
    return data;
}

UIW_TIME::UIW_TIME(int left, int top, int width, UI_TIME v, unsigned flags, USER_FUNCTION function)
    : UIW_STRING(left, top, width, "", 8, 0, flags, std::move(function)) {
    searchID = ID_TIME;
    DataSet(v);
}

void UIW_TIME::DataSet(const UI_TIME& v) {
    value_ = v;
    char buffer[16];
    // The remainder keeps each part to two digits and the text to the field's 8 characters. An
    // hour of 123 is shown as 23, while value_ keeps 123.
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", v.hour % 100, v.minute % 100, v.second % 100);
    UIW_STRING::DataSet(buffer);
}

void UIW_TIME::Accept() {
    UI_TIME t;
    char rest = 0;
    // `rest` catches a character after the seconds: "12:30:15x" gives n = 4 and is refused. "7:05"
    // gives n = 2 and becomes 07:05:00, while "24:00" fails the range test and the old value is
    // shown again.
    const int n = std::sscanf(text.c_str(), "%d:%d:%d%c", &t.hour, &t.minute, &t.second, &rest);
    const bool valid = (n == 2 || n == 3) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
                       t.second >= 0 && t.second < 60;
    if (n == 2) t.second = 0;
    DataSet(valid ? t : value_);
}

}  // namespace zkit
