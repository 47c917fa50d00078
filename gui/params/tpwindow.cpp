/*
 * Runs modal parameter dialogs and the buttons that open them. Requests come in through
 * Information, which either works on the window's own record or hands the code to the direct
 * children; a popup button forwards its range of codes to the window it holds. A load fills the
 * children from the caller's record, while their stores go into the working record. Pressing the
 * button loads the root window's record into the popup, runs it modally, and then either tells the
 * owner group or reloads the record. The state for Cancel is taken at S_CREATE, so Restore relies
 * on that event having come first.
 */
#include "gui/params/tpwindow.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gui/kit/loader.h"
#include "gui/params/stored.h"
#include "gui/params/winhelp.h"
#include "helpers/menulog.h"

using namespace zkit;

namespace {

// The pointers are gathered before any child is called, so a child that adds or moves objects
// while it answers does not upset the walk along Next().
std::vector<UI_WINDOW_OBJECT*> direct_children(const UIW_WINDOW& window) {
    std::vector<UI_WINDOW_OBJECT*> list;
    for (auto* o = window.First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next())) list.push_back(o);
    return list;
}

// The codes a parameter window only passes on to its groups.
bool passed_on(int code) {
    // Information asks this only in its default branch, so a code that has a case of its own there
    // never gets this far.
    switch (code) {
    case PGA_STORE: case PGA_CHANGED: case PGA_FIRST_FIELD: case PGA_RESET: case PGA_INIT:
    case PGA_WINDOW_READY: case PGA_DESTROY: case PGA_VALIDATE: case PGA_SET_LEVEL: case PGA_VALUE_KIND:
    case PGA_SET_UNIT: case 30016: case PGA_SET_SCALE: case PGA_DISPLAY_FACTOR: case PGA_CODE_30019:
    case PGA_ACTIVATED: case PGA_SET_EDIT_MODE: case 30023: case PGA_CODE_30024: case PGA_CODE_30025:
    case PGA_CODE_30026:
        return true;
    default:
        return false;
    }
}

// The text of the window's title line, else its own.
const std::string& resource_title(const UIW_WINDOW& window) {
    // The result refers to the child's or window's own string: it changes with that text and lasts
    // only as long as the object does.
    for (auto* o = window.First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next()))
        if (o->Inherits(ID_TITLE)) return o->text;
    return window.text;
}

}  // namespace

// --- TpParametersWindow ---------------------------------------------------------------------------

TpParametersWindow::TpParametersWindow(const char* name)
    : DTUI_MODAL_DIALOG(name, "WIN_TP_PARAMETERS", DTW_EXIT_ON_LOAD_ERROR | DTW_CENTER) {
    RemoveNumbered(NUMID_MAXIMIZE);
    RemoveNumbered(NUMID_SYSTEM);
    // During construction this runs TpParametersWindow's own Broadcast, even if a derived class
    // overrides it.
    Broadcast(PGA_WINDOW_READY, nullptr);
    const std::string& title = resource_title(*this);
    // A title that is empty or starts with '!' stays as the resource gave it; any other is
    // replaced by the text looked up under the window's name.
    if (!title.empty() && title[0] != '!') SetObjectText(this, Text(stringID.c_str()));
    summary.clear();
}

// The answers are dropped. Code that needs them, such as HighestLevel and the load below, loops
// over the children itself.
void TpParametersWindow::Broadcast(int request, void* argument) {
    for (UI_WINDOW_OBJECT* child : direct_children(*this)) child->Information(request, argument);
}

void TpParametersWindow::SendEventToChildren(const UI_EVENT& event) {
    for (UI_WINDOW_OBJECT* child : direct_children(*this)) child->Event(event);
}

int TpParametersWindow::HighestLevel() {
    // Starting here makes CHANGE_LEVEL_NONE the answer for a window without children and the floor
    // for every other.
    int highest = CHANGE_LEVEL_NONE;
    for (UI_WINDOW_OBJECT* child : direct_children(*this))
        highest = std::max(highest, pg_int(child->Information(PGA_GET_LEVEL, nullptr)));
    return highest;
}

void* TpParametersWindow::Information(int request, void* data, int objectId) {
    switch (request) {
    case PGA_LOAD: {
        auto* record = static_cast<TOOLPATH_RECORD*>(data);
        // The test skips copying the record onto itself, as when PGA_GROUP_CHANGED reloads the
        // working record. With null data the working record is kept, but the children still get
        // the request.
        if (record && record != &working) working.CopyFrom(*record);
        // A group whose shown value differs from the record (an automatic value) is stored at once.
        for (UI_WINDOW_OBJECT* child : direct_children(*this))
            if (child->Information(PGA_LOAD, data)) child->Information(PGA_STORE, &working);
        return data;
    }
    case PGA_GROUP_CHANGED: {
        auto* changed = static_cast<UI_WINDOW_OBJECT*>(data);
        // The changed group is stored before everything is reloaded, otherwise the reload would
        // overwrite its new value with the old one. A null group only causes the reload.
        if (changed) changed->Information(PGA_STORE, &working);
        return Information(PGA_LOAD, &working);
    }
    case PGA_SUMMARY:
        summary.clear();
        Broadcast(PGA_SUMMARY, &summary);
        // Cut only after all children have added their part, so the limit holds for the whole
        // text. The pointer returned below is into the member and goes stale when the summary is
        // next rebuilt.
        if (summary.size() > kSummaryMax) summary.resize(kSummaryMax);
        return const_cast<char*>(summary.c_str());
    case PGA_GET_LEVEL:
        return pg_arg(HighestLevel());
    case PGA_GET_RECORD:
        return &working;
    default:
        if (passed_on(request)) {
            Broadcast(request, data);
            return data;
        }
        return DTUI_MODAL_DIALOG::Information(request, data, objectId);
    }
}

int TpParametersWindow::Event(const UI_EVENT& event) {
    // Taken before the base class handles the event, so nothing it does on creation gets into the
    // saved state.
    if (event.type == S_CREATE) {
        savedLevel = HighestLevel();
        saved.CopyFrom(working);
        savedSummary = summary;
    }
    const int result = DTUI_MODAL_DIALOG::Event(event);
    // The kit lays a window out as it goes on the screen.
    if (event.type == S_INITIALISE) LayoutButtons();
    return result;
}

int TpParametersWindow::Restore() {
    // The level goes back before the record, so the groups load the saved values with the saved
    // level already in force. Stores caused by that load go into the working record and leave the
    // saved one untouched.
    Broadcast(PGA_SET_LEVEL, pg_arg(savedLevel));
    Information(PGA_LOAD, &saved);
    summary = savedSummary;
    return 1;
}

void TpParametersWindow::LayoutButtons() {
    const int width = region.Width();
    // A width of 216 with the default share gives 0.5 * 200 = 100: OK runs from 1 to 98 and Cancel
    // from 102 to 199.
    const int split = static_cast<int>(ButtonSplit() * (width - 16));
    if (split == 0) return;
    if (UI_WINDOW_OBJECT* ok = FindChildByClass(this, "DTUI_BTNOK")) {
        ok->region.left = 1;
        ok->region.right = split - 2;
    }
    if (UI_WINDOW_OBJECT* cancel = FindChildByClass(this, "DTUI_BTNCANCEL")) {
        cancel->region.left = split + 2;
        cancel->region.right = width - 17;
    }
}

UI_WINDOW_OBJECT* TpParametersWindow::FindChildByClass(UIW_WINDOW* window, const char* className) {
    if (!window || !className) return nullptr;
    for (UI_WINDOW_OBJECT* child : direct_children(*window))
        if (child->Inherits(ID_BUTTON) && std::strcmp(child->ClassName(), className) == 0) return child;
    return nullptr;
}

// --- POPUP_BUTTON ---------------------------------------------------------------------------------

POPUP_BUTTON::POPUP_BUTTON(int left, int top, int width, const char* label, const char* bitmap, unsigned buttonFlags,
                           unsigned flags)
    : DTUI_BUTTON(left, top, width, bitmap, bitmap, label, -2, -2, buttonFlags, flags, nullptr) {
    // The pressed code is the button's value, and with BTF_SEND_MESSAGE set a press arrives in
    // Event under that code.
    value = POPUP_BUTTON_PRESSED;
    btFlags |= BTF_SEND_MESSAGE;
    Event(UI_EVENT(S_REDISPLAY));
}

POPUP_BUTTON::~POPUP_BUTTON() = default;

// Only position, text, bitmap and flags are taken over. Owner, window and event code start empty,
// so Bind and a window request must follow.
POPUP_BUTTON::POPUP_BUTTON(const UIW_BUTTON& stored)
    : POPUP_BUTTON(stored.region.left, stored.region.top, stored.region.Width(), stored.text.c_str(),
                   stored.bitmapName.c_str(), stored.btFlags, stored.woFlags) {}

const UI_NEW_FUNCTION POPUP_BUTTON::New = new_from_stored_button<POPUP_BUTTON>;

void POPUP_BUTTON::Bind(PG* owner, int eventCode) {
    Information(PBR_SET_OWNER, owner);
    Information(PBR_SET_EVENT, pg_arg(eventCode));
}

void POPUP_BUTTON::SetWindow(TpParametersWindow* window, bool own) {
    // Ownership is taken at once, so a new window that failed to read its resource is deleted on
    // the early return, after its name has been logged.
    std::unique_ptr<TpParametersWindow> made(own ? window : nullptr);
    if (!window) {
        menu_debugf("POPUP_BUTTON %s : Passed NULL window object\n", stringID);
        return;
    }
    // A window that failed to load also drops the one held before, whereas a null window leaves
    // the earlier one in place.
    if (window->woStatus & WOS_READ_ERROR) {
        menu_debugf("POPUP_BUTTON %s : Error reading window '%s'\n", stringID, window->stringID);
        window_ = nullptr;
        owned_.reset();
        return;
    }
    // The assignment to owned_ below destroys a window the button made earlier, so window_ must
    // not be left pointing at it.
    window_ = window;
    // Given back the window it made, the button keeps it as its own.
    if (own || window != owned_.get()) owned_ = std::move(made);
}

void POPUP_BUTTON::ShowSummary() {
    if (!window_) return;
    const auto* shown = static_cast<const char*>(window_->Information(PGA_SUMMARY, nullptr));
    // An empty summary leaves the present label, and an unchanged one is not set again.
    if (shown && *shown && text != shown) DataSet(shown);
}

void* POPUP_BUTTON::Information(int request, void* data, int objectId) {
    switch (request) {
    case PBR_SET_OWNER:
        owner_ = static_cast<PG*>(data);
        return data;
    case PBR_SET_EVENT:
        eventCode_ = pg_int(data);
        return data;
    case PBR_CREATE_WINDOW:
        if (data) SetWindow(new TpParametersWindow(static_cast<const char*>(data)), true);
        return window_;
    case PBR_SET_WINDOW:
        SetWindow(static_cast<TpParametersWindow*>(data), false);
        return window_;
    default:
        break;
    }
    // Codes within the PGA range go to the popup window and not to the base button; without a
    // window the answer is null.
    if (request < PGA_FIRST || request > PGA_LAST) return DTUI_BUTTON::Information(request, data, objectId);
    if (!window_) {
        menu_debugf("Information %d - no window for %s\n", request, stringID);
        return nullptr;
    }
    const bool disabled = woFlags & WOF_NON_SELECTABLE;
    // A disabled button neither stores nor validates its window's groups.
    void* answer = nullptr;
    if (!(disabled && (request == PGA_STORE || request == PGA_VALIDATE))) answer = window_->Information(request, data);
    // These requests can change what the window holds, so the button's text is brought up to date
    // after the window has handled them.
    if (request == PGA_LOAD || request == PGA_CODE_30024 || request == PGA_CODE_30026) {
        if (disabled) DataSet(window_->Text("NOT_APPLICABLE"));
        else ShowSummary();
    }
    return answer;
}

int POPUP_BUTTON::Event(const UI_EVENT& event) {
    if (event.type != POPUP_BUTTON_PRESSED) return DTUI_BUTTON::Event(event);
    if (!window_) return event.type;
    UI_WINDOW_OBJECT* root = root_window(this);
    // A root window that answers null leaves the popup with the values it already has, and there
    // is then no reload after Cancel either.
    auto* record = root ? static_cast<TOOLPATH_RECORD*>(root->Information(PGA_GET_RECORD, nullptr)) : nullptr;
    if (record) window_->Information(PGA_LOAD, record);
    if (window_->DoModal() == 1) {
        // The button stores nothing itself on OK. It sends the owner its event with this button
        // attached, and the owner's result becomes the result of the press.
        if (owner_) return owner_->Event(UI_EVENT(eventCode_, this));
        return event.type;
    }
    // Whatever was typed is thrown away.
    if (record) window_->Information(PGA_LOAD, record);
    return event.type;
}
