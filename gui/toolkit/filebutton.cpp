/*
 * Implements buttons that hold a path. A press queues FILEBUTTON_OPEN; handling it copies the path
 * into the request and runs the chooser callback, and the FILEBUTTON_ANSWERED event that follows
 * goes through ChooserAnswered to ApplyPath, which stores the path and renews the face, and then
 * to Notify. The directory button keeps this route but has its own rules for completing, checking
 * and showing a path.
 */
#include "gui/toolkit/filebutton.h"

#include <cstring>

#include "gui/kit/display.h"
#include "gui/kit/event_manager.h"
#include "helpers/filefns.h"
#include "helpers/strtable.h"

using namespace zkit;

namespace {

const char* types_text(const char* key, const char* builtIn) {
    if (string_table().flags & STF_LOADED) return string_table().Text("ZDTYPES", key, 1);
    return builtIn;
}

bool ends_with_separator(const std::string& text) {
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

}  // namespace

ZBITMAP_BUTTON::ZBITMAP_BUTTON(int left, int top, int width, const char* label, unsigned buttonFlags, unsigned flags,
                               USER_FUNCTION function, int buttonValue, const char* bitmap)
    : UIW_BUTTON(left, top, width, label ? label : "", buttonFlags, flags, std::move(function), buttonValue,
                 bitmap ? bitmap : "") {
    // A table text over kEmptyTextMax gives way to the built-in one, so emptyText keeps the limit
    // that SetEmptyText enforces.
    std::string empty = types_text("NOFILE", "(none)");
    if (empty.size() > kEmptyTextMax) empty = "(none)";
    emptyText = empty;
    ShowFace(emptyText);
    value = FILEBUTTON_OPEN;
    requestFilter = "*.*";
}

// The chooser is not run from here: its event goes to the end of the queue, so the kit's handling
// of the press finishes first. Without an event manager nothing opens.
int ZBITMAP_BUTTON::Select() {
    const int code = UIW_BUTTON::Select();
    UI_EVENT open(FILEBUTTON_OPEN, this);
    open.target = this;
    if (UI_EVENT_MANAGER* events = event_manager()) events->Put(open, Q_END);
    return code;
}

int ZBITMAP_BUTTON::Event(const UI_EVENT& e) {
    if (e.type == FILEBUTTON_OPEN) {
        OpenChooser();
        return e.type;
    }
    // An event without text is read through its data pointer as a C string; a null there reaches
    // ApplyPath, which takes it as an empty path.
    if (e.type == FILEBUTTON_ANSWERED)
        return ChooserAnswered(!e.text.empty() ? e.text.c_str() : static_cast<const char*>(e.data));
    return UIW_BUTTON::Event(e);
}

void* ZBITMAP_BUTTON::Information(int request, void* data, int objectId) {
    if (request == I_GET_TEXT) {
        // A non-null data must point to a std::string, which receives a copy. The returned pointer
        // leads into path itself and is good only until path changes.
        if (data) *static_cast<std::string*>(data) = path;
        return const_cast<char*>(path.c_str());
    }
    if (request == I_SET_TEXT) {
        ApplyPath(static_cast<const char*>(data));
        return data;
    }
    return UIW_BUTTON::Information(request, data, objectId);
}

// One value drives two things: whether Acceptable insists on an existing file, and which mode the
// chooser is asked for.
void ZBITMAP_BUTTON::SetLongValue(long v) {
    mustExist = static_cast<int>(v);
    requestMode = v ? FILE_OLD : FILE_ANY;
}

int ZBITMAP_BUTTON::SetEmptyText(const char* t) {
    if (!t || std::strlen(t) > kEmptyTextMax) return 0;
    emptyText = t;
    return 1;
}

int ZBITMAP_BUTTON::SetFilter(const char* t) {
    if (!t || std::strlen(t) > kFilterMax) return 0;
    requestFilter = t;
    return 1;
}

// Only stores the path: unlike ApplyPath, it neither redraws the face nor drops a path without a
// name part.
int ZBITMAP_BUTTON::SetPath(const char* t) {
    if (t && std::strlen(t) > kButtonPathMax) return 0;
    path = t ? t : "";
    return 1;
}

void ZBITMAP_BUTTON::OpenChooser() {
    // The whole path goes to the chooser: it is never cut to a shorter request field.
    requestPath = path;
    if (chooser) chooser(*this);
}

// The new path is applied before the notice, so the owner can already read it from the button. An
// answer of -1 is a veto and puts the former path back.
int ZBITMAP_BUTTON::ChooserAnswered(const char* answer) {
    const std::string kept = path;
    ApplyPath(answer);
    const int result = Notify();
    if (result == -1) ApplyPath(kept.c_str());
    return result;
}

// Returns the receiver's own answer, which ChooserAnswered checks for -1; 0 when no notice is set
// or there is nobody to tell.
int ZBITMAP_BUTTON::Notify() {
    if (event == -2) return 0;
    UI_WINDOW_OBJECT* to = target ? target : parent;
    if (!to) return 0;
    return to->Event(UI_EVENT(event, this));
}

// 0 means nothing changed: the path was the same or too long. 1 means path and face were renewed.
int ZBITMAP_BUTTON::ApplyPath(const char* t) {
    const std::string given = t ? t : "";
    if (given == path) return 0;
    if (given.size() > kButtonPathMax) return 0;
    path = given;
    // If part 3 comes back null or empty, the whole path is dropped and the button shows its empty
    // text.
    const char* name = path_part(path.c_str(), 3);
    if (!name || !*name) {
        path.clear();
        ShowFace(emptyText);
    } else {
        ShowFace(fullPath ? path : std::string(name));
    }
    return 1;
}

int ZBITMAP_BUTTON::Acceptable(const char* t) const {
    const std::string text = t ? t : "";
    if (text.empty()) return 1;
    const char* name = path_part(text.c_str(), 3);
    const bool hasName = name && *name;
    const char* base = path_part(text.c_str(), 4);
    if (hasName && text.find('*') != std::string::npos) return 0;
    if (!base || !*base) return 0;
    if (mustExist && file_missing_or_dir(text.c_str())) return 0;
    return 1;
}

void ZBITMAP_BUTTON::ShowFace(const std::string& face) {
    text = face;
    FitText();
}

// Region widths are in cells, so a graphic display compares pixels with width times cellWidth: at
// width 10 and cellWidth 8, a text over 80 pixels is wide. On a text display, or with none,
// characters are compared with cells.
void ZBITMAP_BUTTON::FitText() {
    const UI_DISPLAY* d = current_display();
    const bool wide = d && !d->isText ? d->TextWidth(text, font) > region.Width() * d->cellWidth
                                      : static_cast<int>(text.size()) > region.Width();
    const unsigned before = woFlags;
    // Too wide: justified right, so that the end of the path shows.
    if (wide) woFlags = (woFlags | WOF_JUSTIFY_RIGHT) & ~unsigned{WOF_JUSTIFY_CENTER};
    else woFlags &= ~(WOF_JUSTIFY_RIGHT | WOF_JUSTIFY_CENTER);
    // The kit hears of the flags only when the justification really changed, and a redraw is asked
    // for only on screen.
    if (woFlags != before) {
        Information(I_CHANGED_FLAGS, nullptr);
        if (OnScreen()) Event(UI_EVENT(S_REDISPLAY));
    }
}

ZDIR_BUTTON::ZDIR_BUTTON(int left, int top, int width, const char* label, unsigned buttonFlags, unsigned flags,
                         USER_FUNCTION function, int buttonValue, const char* bitmap)
    : ZBITMAP_BUTTON(left, top, width, label, buttonFlags, flags, std::move(function), buttonValue, bitmap) {
    // The base constructor has already set the file button's mode and wording; both are replaced
    // here.
    requestMode = DIRECTORY_ANY;
    std::string empty = types_text("NODIR", "(none)");
    if (empty.size() > kEmptyTextMax) empty = "(none)";
    emptyText = empty;
    ShowFace(emptyText);
}

void ZDIR_BUTTON::OpenChooser() {
    // Set again at each opening, because SetLongValue overwrites the mode with a file mode.
    requestMode = DIRECTORY_ANY;
    ZBITMAP_BUTTON::OpenChooser();
}

int ZDIR_BUTTON::ApplyPath(const char* t) {
    std::string given = t ? t : "";
    // An empty path stays empty: with a separator it would name the root directory.
    if (!given.empty() && !ends_with_separator(given)) given += '/';
    // Compared after the separator is added, so "docs" is no change when the path is already
    // "docs/". The length limit below counts the added separator too.
    if (given == path) return 0;
    if (given.size() > kButtonPathMax || !Acceptable(given.c_str())) return 0;
    path = given;
    if (path.empty()) {
        ShowFace(emptyText);
    } else if (fullPath) {
        ShowFace(path);
    } else {
        // The last directory: the component before the last separator.
        const std::string inner = path.substr(0, path.size() - 1);
        const std::size_t cut = inner.find_last_of("/\\");
        ShowFace(cut == std::string::npos ? inner : inner.substr(cut + 1));
    }
    // The owner is told from here, and its answer is the result, not a plain 1 as in the file
    // button.
    return Notify();
}

int ZDIR_BUTTON::Acceptable(const char* t) const {
    const std::string text = t ? t : "";
    if (text.empty()) return 1;
    if (text.find('*') != std::string::npos) return 0;
    // Trailing separators go before the file test, but one character always stays, so "/" still
    // names the root. A directory that does not exist yet passes that test.
    std::string bare = text;
    while (bare.size() > 1 && ends_with_separator(bare)) bare.pop_back();
    if (!file_missing_or_dir(bare.c_str())) return 0;  // an existing file is not a directory
    const char* extension = path_part(text.c_str(), 5);
    return extension && *extension ? 0 : 1;
}
