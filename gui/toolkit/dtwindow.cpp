/*
 * Builds windows from the current resource file or from plain coordinates, and gives dialogs their
 * button texts, messages and results. DTUI_ResourceFile must have opened a file before a window is
 * constructed by name, because Load reads from that shared storage and marks the window with
 * WOS_READ_ERROR when there is none. Texts come from the string table through a chain of groups,
 * and messages go through the shared errorSystem pointer. A modal dialog turns button events into
 * a result inside DoModal, while DTUI_DIALOG handles them in Event and closes itself through the
 * event queue.
 */
#include "gui/toolkit/dtwindow.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "gui/kit/event_manager.h"
#include "gui/kit/help.h"
#include "gui/kit/message_window.h"
#include "gui/kit/storage.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"
#include "gui/toolkit/objtable.h"
#include "helpers/strtable.h"
#include "foundation/modstate.h"

using namespace zkit;

namespace {

// The current window resource file.
struct ResourceFile {
    std::unique_ptr<UI_STORAGE> storage;  // null until a path is set
    std::string path;
};

// A function-local static is made on first use, so the file is ready even for callers that run
// during static initialisation.
ResourceFile& resource_file() {
    static ResourceFile file;
    return file;
}

}  // namespace

ERROR_SYSTEM* DTUI_WINDOW::errorSystem = nullptr;

// The pointer returned belongs to the shared state and holds only until another path is set or the
// state is reset.
const char* DTUI_ResourceFile(const char* path, int flags) {
    ResourceFile& current = resource_file();
    // A file that could not be read is tried again.
    const bool readable = current.storage && !current.storage->storageError;
    // Null comes back only while no path has been set; after a failed read the answer is still
    // that file's path.
    if (!path || (readable && current.path == path)) return current.storage ? current.path.c_str() : nullptr;
    current.storage = std::make_unique<UI_STORAGE>(path);
    current.path = path;
    if (current.storage->storageError) {
        if (flags & DTW_EXIT_ON_LOAD_ERROR) {
            std::printf("Error - error finding file '%s'\n", path);
            std::printf("%s\n", current.storage->ErrorText().c_str());
            std::exit(1);
        }
        if (flags & DTW_WARN_ON_LOAD_ERROR) {
            std::printf("Warning - error finding file '%s'\n", path);
            std::printf("%s\n", current.storage->ErrorText().c_str());
        }
    }
    return current.path.c_str();
}

void DTUI_ResourceFile_reset() {
    resource_file() = ResourceFile{};
    reset_default_storage();
}

// flags is set before Load runs, which reads it to decide what to print and whether to exit.
DTUI_WINDOW::DTUI_WINDOW(const char* name, const char* group, int windowFlags) : flags(windowFlags), textGroup(group) {
    Load(name);
    DTUI_WINDOW::SetTextGroups();
    RemoveNumbered(NUMID_MAXIMIZE);
}

DTUI_WINDOW::DTUI_WINDOW(int left, int top, int width, int height, const char* group, int windowFlags)
    : UIW_WINDOW(left, top, width, height), flags(windowFlags), textGroup(group) {
    Add(std::make_unique<UIW_BORDER>());
    Add(std::make_unique<UIW_MINIMIZE_BUTTON>());
    Add(std::make_unique<UIW_SYSTEM_BUTTON>());
    Add(std::make_unique<UIW_TITLE>(""));
    DTUI_WINDOW::SetTextGroups();
}

// Runs after the window is loaded or built, so that centring works with its final size.
void DTUI_WINDOW::SetTextGroups() {
    genericGroup = "GENERIC";
    errorGroup = "ERROR SYSTEM";
    wnFlags |= WNF_SELECT_MULTIPLE;
    woAdvancedFlags |= WOAF_NO_DESTROY;
    if (flags & DTW_CENTER)
        if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Center(this);
}

int DTUI_WINDOW::Event(const UI_EVENT& event) {
    // The base handles the event first, so Created finds the creation already processed.
    const int result = UIW_WINDOW::Event(event);
    if (event.type == S_CREATE) Created();
    return result;
}

void DTUI_WINDOW::Close() {
    UI_EVENT_MANAGER* events = event_manager();
    if (!events) return;
    // S_CLOSE names no window, so the event carrying this one must come before it; Q_END keeps the
    // two in that order.
    events->Put(UI_EVENT(S_ADD_OBJECT, this), Q_END);
    events->Put(UI_EVENT(S_CLOSE), Q_END);
}

int DTUI_WINDOW::Load(const char* name) {
    stringID = name ? name : "";
    ResourceFile& current = resource_file();
    if (!current.storage || current.storage->storageError) {
        woStatus |= WOS_READ_ERROR;
        // With both flags set the exit wins. With neither, nothing is printed and the load below
        // is still tried, with a storage that is null or in error.
        if (flags & (DTW_EXIT_ON_LOAD_ERROR | DTW_WARN_ON_LOAD_ERROR))
            std::printf("Error loading: %s from: %s\n", stringID.c_str(), current.path.c_str());
        if (flags & DTW_EXIT_ON_LOAD_ERROR) std::exit(1);
        if (flags & DTW_WARN_ON_LOAD_ERROR) return 0;
    }
    // The default storage is a second object over the same path, made only when there is none yet.
    // A later change of resource file therefore leaves it alone, and help topics are still looked
    // up in the first.
    if (current.storage && !current.storage->storageError && !default_storage())
        set_default_storage(std::make_unique<UI_STORAGE>(current.path));
    std::string error;
    // The load stands first in the condition so that it runs whatever the flags are; they decide
    // only about the message.
    if (!load_stored_window(*this, current.storage.get(), stringID, ZObjectTable(), &ZUserTable(), &error) &&
        (flags & (DTW_EXIT_ON_LOAD_ERROR | DTW_WARN_ON_LOAD_ERROR)) && current.storage && !current.storage->storageError) {
        // A readable file without the window, or with a window that cannot be built: say why.
        std::printf("Error loading: %s from: %s\n%s\n", stringID.c_str(), current.path.c_str(), error.c_str());
    }
    return (woStatus & WOS_READ_ERROR) ? 0 : 1;
}

const char* DTUI_WINDOW::GroupText(const char* group, const char* key) {
    const STRING_TABLE& strings = string_table();
    // An empty text counts as missing in the first two groups, so the search goes on to the next.
    if (group)
        if (const char* text = strings.Text(group, key, 0); text && *text) return text;
    if (const char* text = strings.Text("GENERIC", key, 0); text && *text) return text;
    return strings.Text("ERROR SYSTEM", key, 1);
}

int DTUI_WINDOW::Show(int level, int buttons, const char* title, const std::string& message) {
    // The finished message goes in as an argument of "%s", so a percent sign in it, as in "50%
    // done", is not read as a format.
    if (errorSystem) return errorSystem->Report(level, buttons, title, "%s", message);
    std::printf("ErrorSystem: %s\n", message.c_str());
    return -1;
}

void DTUI_WINDOW::ShowHelp() {
    if (UI_HELP_SYSTEM* help = help_system()) help->DisplayHelp(this, helpContext);
}

void DTUI_WINDOW::RemoveNumbered(int number) {
    UI_WINDOW_OBJECT* object = Get(number);
    // The object is taken out of its direct parent, which need not be this window.
    if (object && object->parent && object->parent->Inherits(ID_WINDOW))
        static_cast<UIW_WINDOW*>(object->parent)->Subtract(object);
}

void DTUI_WINDOW::SetDialogButtons() {
    static const struct {
        const char* name;
        int value;
    } buttons[] = {{"BTN_OK", DTUI_OK_EVENT}, {"BTN_CANCEL", DTUI_CANCEL_EVENT}, {"BTN_HELP", DTUI_HELP_EVENT}};
    // Buttons the window lacks are skipped. State 0 is none of those ZSetState knows, so each
    // button keeps the state it was loaded with.
    for (const auto& b : buttons)
        if (UI_WINDOW_OBJECT* object = Get(std::string(b.name))) SetObjectMessage(object, Text(b.name), b.value, 0);
}

UI_WINDOW_OBJECT* DTUI_WINDOW::SetObjectState(UI_WINDOW_OBJECT* object, const char* text, int state) {
    if (!object) return nullptr;
    if (text) object->Information(I_SET_TEXT, const_cast<char*>(text));
    ZSetState(object, state);
    return object;
}

UI_WINDOW_OBJECT* DTUI_WINDOW::SetObjectMessage(UI_WINDOW_OBJECT* object, const char* text, int value, int state) {
    // No null check is needed here: both helpers accept a null object.
    ZSetMessage(object, value, 1);
    return SetObjectState(object, text, state);
}

DTUI_MODAL_DIALOG::DTUI_MODAL_DIALOG(const char* name, const char* group, int windowFlags)
    : DTUI_WINDOW(name, group, windowFlags) {
    MakeModal();
}

DTUI_MODAL_DIALOG::DTUI_MODAL_DIALOG(int left, int top, int width, int height, const char* group, int windowFlags)
    : DTUI_WINDOW(left, top, width, height, group, windowFlags) {
    MakeModal();
}

// Called at the end of both constructors, when the base has already loaded or built the window and
// its buttons can be found.
void DTUI_MODAL_DIALOG::MakeModal() {
    woAdvancedFlags |= 0x40 | WOAF_MODAL;
    DTUI_MODAL_DIALOG::SetButtons();
    RemoveNumbered(NUMID_SYSTEM);
}

int DTUI_MODAL_DIALOG::HelpPressed() {
    ShowHelp();
    return 0;
}

int DTUI_MODAL_DIALOG::DoModal() {
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Center(this);
    // A value ends the loop and becomes the result; nothing lets it go on. A handler that answers
    // 0 thus keeps the dialog open, so 4 comes back only when an override of HelpPressed answers
    // non-zero.
    return modal_loop(*this, [this](const UI_EVENT& event) -> std::optional<int> {
        // Events addressed to a particular object are not button messages for the dialog.
        if (event.target) return std::nullopt;
        switch (event.type) {
        case DTUI_OK_EVENT: if (OkPressed()) return 1; break;
        case DTUI_CANCEL_EVENT: if (CancelPressed()) return 2; break;
        case DTUI_HELP_EVENT: if (HelpPressed()) return 4; break;
        case DTUI_FOURTH_EVENT: return 8;
        default: break;
        }
        return std::nullopt;
    });
}

DTUI_DIALOG::DTUI_DIALOG(const char* name, const char* group, int windowFlags) : DTUI_WINDOW(name, group, windowFlags) {
    woAdvancedFlags |= 0x40 | WOAF_MODAL;
    SetDialogButtons();
    RemoveNumbered(NUMID_SYSTEM);
}

// The handlers' answers are not used: the dialog closes because OkPressed and CancelPressed call
// Close. An override that must keep it open leaves that call out.
int DTUI_DIALOG::Event(const UI_EVENT& event) {
    switch (event.type) {
    case DTUI_OK_EVENT: OkPressed(); return event.type;
    case DTUI_CANCEL_EVENT: CancelPressed(); return event.type;
    case DTUI_HELP_EVENT: HelpPressed(); return event.type;
    default: return DTUI_WINDOW::Event(event);
    }
}

int DTUI_DIALOG::OkPressed() {
    // Close only queues events, so the window is still there when this returns.
    Close();
    return 1;
}

int DTUI_DIALOG::CancelPressed() {
    Close();
    return 1;
}

int DTUI_DIALOG::HelpPressed() {
    ShowHelp();
    return 0;
}

int ZSetMessage(UI_WINDOW_OBJECT* object, int value, int send) {
    if (!object) return 0;
    if (auto* button = dynamic_cast<UIW_BUTTON*>(object)) {
        button->value = value;
        if (send) button->btFlags |= BTF_SEND_MESSAGE;
        else button->btFlags &= ~BTF_SEND_MESSAGE;
    }
    // An object that is not a button gets no value, but is still notified and answers 1.
    object->Information(I_CHANGED_FLAGS, nullptr);
    return 1;
}

// States 2 and 3 only add their flags, and only state 1 clears them. Going from 3 to 2 without
// passing through 1 leaves the object view only as well.
void ZSetState(UI_WINDOW_OBJECT* object, int state) {
    if (!object) return;
    switch (state) {
    case 1:
        object->woFlags &= ~(WOF_NON_SELECTABLE | WOF_VIEW_ONLY);
        object->woAdvancedFlags &= ~WOAF_NON_CURRENT;
        break;
    case 2: object->woFlags |= WOF_NON_SELECTABLE; break;
    case 3:
        object->woFlags |= WOF_VIEW_ONLY;
        object->woAdvancedFlags |= WOAF_NON_CURRENT;
        break;
    // Returning here also skips the notification and the redisplay, which lets callers pass 0 for
    // "leave the state".
    default: return;
    }
    object->Information(I_CHANGED_FLAGS, nullptr);
    if (object->OnScreen()) object->Event(UI_EVENT(S_REDISPLAY));
}

int ZAddObject(UI_WINDOW_MANAGER* windowManager, UIW_WINDOW* window) {
    if (!windowManager || !window || (window->woStatus & WOS_READ_ERROR)) return 0;
    // Centred before it is added, so it does not first appear elsewhere.
    windowManager->Center(window);
    windowManager->Add(window);
    return 1;
}

namespace {
// The resource file, the default storage and the error system the windows report through.
void reset_dtwindow() {
    DTUI_ResourceFile_reset();
    DTUI_WINDOW::errorSystem = nullptr;
}

// The constant exists for its initialiser, which registers the reset at start-up.
const bool state_registered =
    tvk::register_module_state("gui/toolkit/dtwindow", reset_dtwindow, tvk::ResetOrder::program);
}  // namespace
