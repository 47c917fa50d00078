/*
 * Runs a path chooser on behalf of a requestor. Run hands the request to the chooser and shows it;
 * the accepted path comes back through Event, where it is classified by PathKind, judged by the
 * table for the request's mode, and then either reported as an error or passed on to the
 * requestor. Shortcut buttons feed paths into the chooser by way of the event queue. The path
 * history, the message texts' state and the fallback error system are shared by all DSO_OBJECTs,
 * and the history is dropped once no chooser is left.
 */
#include "gui/toolkit/dso.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "foundation/catalogues.h"
#include "foundation/environ.h"
#include "foundation/modstate.h"
#include "gui/kit/event_manager.h"
#include "gui/kit/fields.h"
#include "gui/kit/window_manager.h"
#include "gui/toolkit/dropdown.h"
#include "gui/toolkit/dtwindow.h"
#include "helpers/menutools.h"
#include "gui/toolkit/msgbox.h"

using namespace zkit;

// These are read when AddShortcuts builds the buttons, so a list must be set before Run. A null
// list still gives a button, but one without entries.
const char* DSO_OBJECT::startupList = nullptr;
const char* DSO_OBJECT::surfaceList = nullptr;
const char* DSO_OBJECT::blockList = nullptr;
const char* DSO_OBJECT::gammeList = nullptr;

namespace {

constexpr const char* kTextGroup = "DIRECTORY_SERVICE";
constexpr const char* kTextFile = "tvkdso";
// A blank separates too, so a path in these lists can't contain one.
constexpr const char* kListSeparators = ";, ";

// Title keys of the modes 1 to 6.
constexpr const char* kModeKeys[] = {"FILE_OLD", "FILE_NEW", "FILE_ANY", "DIRECTORY_OLD", "DIRECTORY_NEW", "DIRECTORY_ANY"};

// What a mode makes of a path of each kind: the error key, or null (accepted); `blank` refuses
// a path that holds white space with the mode's invalid key.
struct Verdict {
    const char* key;
    bool blank;
};
// Columns: missing, file, directory, denied or anything else.
constexpr Verdict kChecks[6][4] = {
    {{"ERROR_FILE_NOT_FOUND", false}, {nullptr, false}, {"ERROR_FILE_IS_DIRECTORY", false}, {"ERROR_FILE_NOT_FOUND", false}},
    {{nullptr, true}, {"ERROR_FILE_AREADY_EXISTS", false}, {"ERROR_FILE_IS_DIRECTORY", false}, {"ERROR_FILE_AREADY_EXISTS", false}},
    {{nullptr, true}, {nullptr, true}, {"ERROR_FILE_IS_DIRECTORY", false}, {"ERROR_FILE_INVALID", false}},
    {{"ERROR_DIRECTORY_NOT_FOUND", false}, {"ERROR_DIRECTORY_IS_FILE", false}, {nullptr, false}, {"ERROR_DIRECTORY_IS_NOT_DIRECTORY", false}},
    {{nullptr, true}, {"ERROR_DIRECTORY_IS_FILE", false}, {"ERROR_DIRECTORY_AREADY_EXISTS", false}, {"ERROR_DIRECTORY_INVALID", false}},
    {{nullptr, true}, {"ERROR_DIRECTORY_IS_FILE", false}, {nullptr, true}, {"ERROR_DIRECTORY_INVALID", false}},
};

// Mode 0 is no directory mode, in keeping with its meaning of DSO_FILE_ANY.
bool directory_mode(int mode) { return mode >= DSO_DIRECTORY_OLD && mode <= DSO_DIRECTORY_ANY; }

const char* invalid_key(int mode) { return directory_mode(mode) ? "ERROR_DIRECTORY_INVALID" : "ERROR_FILE_INVALID"; }

// Whether the chooser's texts are there, decided once.
enum class TextState { NotLooked, Unavailable, Available };
// A failed search is remembered as well, so the message file is not tried again until a reset.
TextState text_state = TextState::NotLooked;
// Bit 0x8000 marks a section that was not found.
unsigned short text_section = 0;

// Directories with their final slash, as directory_part cuts them.
std::vector<std::string> previous_paths;       // newest first, at most 4
std::unique_ptr<ERROR_SYSTEM> own_errors;       // used when the kit has none
// Counts the living DSO_OBJECTs, whether or not they have reported an error; the last one to go
// frees own_errors.
int own_error_users = 0;
std::string label_buffer;                       // the answer of dso_workzone_label

// Puts the shared state back to its initial values. The user count goes to 0 even while objects
// live, which their destructor allows for.
void reset_dso_state() {
    text_state = TextState::NotLooked;
    text_section = 0;
    previous_paths.clear();
    own_errors.reset();
    own_error_users = 0;
    label_buffer.clear();
    DSO_OBJECT::startupList = DSO_OBJECT::surfaceList = DSO_OBJECT::blockList = DSO_OBJECT::gammeList = nullptr;
}

// The variable exists so that the registration runs during static initialization.
const bool state_registered = tvk::register_module_state("gui/toolkit/dso", reset_dso_state, tvk::ResetOrder::program);

// "/work/a/part.x" gives "/work/a/", a path ending in a slash comes back whole, and a bare name
// gives an empty text.
std::string directory_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void dso_reset() { reset_dso_state(); }

void ChooserRequest::Reset() { *this = ChooserRequest{}; }

DSO_OBJECT::DSO_OBJECT(const ChooserRequest* given) {
    // Must come before this object's own chooser is made, or the count would include it.
    if (DIRECTORY_SERVICE::Count() == 0) previous_paths.clear();
    ++own_error_users;
    chooser = std::make_unique<DIRECTORY_SERVICE>();
    // Defined at all, whatever the value: "off" too.
    if (Wgetenv("ENHANCEDSO")) chooser->labelCallback = dso_workzone_label;
    if (Wgetenv("BLOCKDSO")) chooser->navigationAllowed = 0;
    // Makes this object the receiver of the chooser's events; the request's own requestor is told
    // later, from Event.
    chooser->Information(DSO_SET_REQUESTOR, this);
    SetRequest(given);
    const std::pair<int, const char*> texts[] = {
        {DSO_TEXT_DIRECTORIES, "DIRECTORIES"}, {DSO_TEXT_FILES, "FILES"},   {DSO_TEXT_DRIVES, "DRIVES"},
        {DSO_TEXT_SHOW_FILES, "EXPAND"},       {DSO_TEXT_FILTER, "FILTER"}, {DSO_TEXT_SELECTION, "SELECTION"},
        {DSO_TEXT_OK, "OK"},                   {DSO_TEXT_CANCEL, "CANCEL"},
    };
    for (const auto& [request, key] : texts) chooser->Information(request, const_cast<char*>(Text(key)));
}

// The chooser is destroyed by hand because the count below has to be read without it.
DSO_OBJECT::~DSO_OBJECT() {
    // The shortcut row holds the buttons and goes with the chooser.
    chooser.reset();
    if (DIRECTORY_SERVICE::Count() == 0) previous_paths.clear();
    // After a reset the count may already be 0 and falls to -1 here; it is set back to 0 so that
    // later objects count correctly.
    if (--own_error_users <= 0) {
        own_error_users = 0;
        own_errors.reset();
    }
}

void DSO_OBJECT::SetRequest(const ChooserRequest* given) {
    if (given) {
        request = *given;
    } else {
        // Reset leaves E_NONE as the event code, and the next line replaces it with 0.
        request.Reset();
        request.event = 0;
    }
}

void DSO_OBJECT::SetFilter(const char* text) { request.filter = text ? text : ""; }

// Applies the request to the chooser and shows it. The return value is 0 in any case and says
// nothing about the outcome, which arrives through Event.
int DSO_OBJECT::Run(const ChooserRequest* given) {
    if (given) SetRequest(given);
    if (request.mode == 0) request.mode = DSO_FILE_ANY;
    // A mode out of range is limited for the table lookups, for example 9 to 6, but stays as given
    // in the request; Event therefore limits it again.
    const int mode = std::clamp(request.mode, 1, 6);
    int kind = directory_mode(mode) ? DSO_CHOOSE_DIRECTORY : DSO_CHOOSE_FILE;
    chooser->Information(DSO_SET_KIND, &kind);
    chooser->Information(DSO_TEXT_TITLE, const_cast<char*>(Text(kModeKeys[mode - 1])));
    // An empty path is not passed on, which leaves the chooser's start path alone, whereas the
    // filter below is set even when empty.
    if (!request.path.empty()) chooser->Information(DSO_SET_START_PATH, const_cast<char*>(request.path.c_str()));
    chooser->Information(DSO_SET_FILTER_LIST, const_cast<char*>(request.filter.c_str()));
    chooser->Information(DSO_SET_REQUESTOR, this);
    AddShortcuts();
    // Callbacks are replaced just where the request brings one, so those from the setters or the
    // constructor stay in force otherwise.
    if (request.labelCallback) chooser->labelCallback = request.labelCallback;
    if (request.enterCallback) chooser->enterCallback = request.enterCallback;
    if (request.infoCallback) chooser->infoCallback = request.infoCallback;
    chooser->Information(DSO_SHOW, nullptr);
    return 0;
}

int DSO_OBJECT::PathKind(const char* path) {
    std::string p = path ? path : "";
    // With a slash at the end, stat fails for a regular file; without it, "part.x/" is recognized
    // as a file. The root "/" is kept.
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat status {};
    // Failures other than a denied access count as missing, including a null or empty path. Links
    // are followed, so a link is classed as what it points to.
    if (::stat(p.c_str(), &status) != 0) return errno == EACCES ? DSO_PATH_DENIED : DSO_PATH_MISSING;
    if (S_ISDIR(status.st_mode)) return DSO_PATH_DIRECTORY;
    if (S_ISREG(status.st_mode)) return DSO_PATH_FILE;
    return DSO_PATH_OTHER;
}

// Looks for the section once and, if it is not loaded, loads the message file and searches a
// second time. The result is kept for later calls. A null key gives an empty text.
const char* DSO_OBJECT::Text(const char* key, int fallback) {
    if (!key) return "";
    if (text_state == TextState::NotLooked) {
        text_section = text_find_section(kTextGroup);
        if (text_section & 0x8000) {
            load_message_file((std::string(kTextFile) + ".$TVKLANG").c_str(), "?TXT");
            text_section = text_find_section(kTextGroup);
        }
        text_state = (text_section & 0x8000) ? TextState::Unavailable : TextState::Available;
    }
    // Without the section the key is returned even if fallback is 0; fallback matters when the
    // section exists but the key has no text.
    if (text_state != TextState::Available) return key;
    const char* text = get_text_by_key(text_section, key);
    if (text && *text) return text;
    return fallback ? key : "";
}

void DSO_OBJECT::ReportError(const std::string& path, const char* key) {
    ERROR_SYSTEM* errors = DTUI_WINDOW::errorSystem;
    // The program's error system comes first. The fallback is made at the first error that needs
    // it and then shared between objects.
    if (!errors) {
        if (!own_errors) own_errors = std::make_unique<MSGBOX_ERROR_SYSTEM>(nullptr, window_manager());
        errors = own_errors.get();
    }
    // The typed path is an argument, never part of the format.
    errors->Report(ERS_ERROR, ZMB_OK, Text("ERROR_TITLE"), "'%s' - %s", path, Text(key));
}

// Checks a path sent by the chooser, or passes on a shortcut button's choice. A refused path
// returns -1 and leaves the chooser open; an accepted one returns whatever the requestor's Event
// returns.
int DSO_OBJECT::Event(const UI_EVENT& event) {
    if (event.type == -DSO_CHOOSE_FILE || event.type == -DSO_CHOOSE_DIRECTORY) {
        if (event.text.empty()) return 0;
        // Stored before the check, so the request holds a refused path as well.
        request.path = event.text;
        const int mode = std::clamp(request.mode == 0 ? DSO_FILE_ANY : request.mode, 1, 6);
        const int kind = PathKind(request.path.c_str());
        // Directory paths end in a slash from here on, which RememberPath needs to keep the last
        // name. The slash counts towards the length limit below.
        if (directory_mode(mode) && (request.path.empty() || request.path.back() != '/')) request.path += '/';
        const char* error = nullptr;
        if (request.path.size() > kDsoPathLimit) {
            // Longer than the chooser holds: refused, never cut.
            error = invalid_key(mode);
        } else {
            // The path kinds are not numbered like the table's columns: missing, file and
            // directory become 0, 1 and 2, while denied and other share 3. In DSO_FILE_NEW a
            // missing "/work/my part" meets column 0, which has no error key but refuses blanks,
            // so it ends as ERROR_FILE_INVALID.
            const int column = kind == DSO_PATH_MISSING ? 0 : kind == DSO_PATH_FILE ? 1 : kind == DSO_PATH_DIRECTORY ? 2 : 3;
            const Verdict& verdict = kChecks[mode - 1][column];
            error = verdict.key;
            if (!error && verdict.blank &&
                request.path.find_first_of(" \t\r\n\v\f") != std::string::npos)
                error = invalid_key(mode);
        }
        if (error) {
            // Shows the path as it was entered, without the added slash.
            ReportError(event.text, error);
            return -1;
        }
        // With no requestor the call ends here, before the close, the history and the answer.
        if (!request.requestor) return 0;
        // The chooser is closed and the path remembered before the requestor runs, so its handler
        // meets a finished request.
        chooser->Event(UI_EVENT(DSO_CLOSE));
        RememberPath(request.path.c_str());
        UI_EVENT answer(request.event);
        answer.text = request.path;
        return request.requestor->Event(answer);
    }
    if (event.type == kDsoShortcutChosen) {
        // Relies on ZDROPDOWN_BUTTON::Open putting the button itself into the event.
        ShortcutChosen(static_cast<ZDROPDOWN_BUTTON*>(event.data));
        return 0;
    }
    return 0;
}

void DSO_OBJECT::AddShortcuts() {
    if (request.shortcuts & DSO_SHORTCUT_KEEP) return;
    // Null clears all slots, so the new buttons fill them from the left in table order.
    RemoveShortcut(nullptr);
    const struct {
        int bit;
        const char* key;
        // Holds the address of the static pointer, so the list's present value is used; null marks
        // the history button.
        const char* const* list;
    } buttons[] = {
        {DSO_SHORTCUT_STARTUP, "BTN_STARTUP", &startupList},
        {DSO_SHORTCUT_PREVIOUS, "BTN_PREVIOUS", nullptr},
        {DSO_SHORTCUT_SURFACE, "BTN_SURFACE", &surfaceList},
        {DSO_SHORTCUT_BLOCK, "BTN_BLOCK", &blockList},
        {DSO_SHORTCUT_GAMME, "BTN_GAMME", &gammeList},
    };
    for (const auto& b : buttons) {
        if (!(request.shortcuts & b.bit)) continue;
        if (b.list) AddShortcutList(Text(b.key), *b.list);
        else AddShortcutPrevious(Text(b.key), previous_paths);
    }
}

// Makes a button in the first free slot and returns null when all five are taken. A slot fixes the
// position, so a button added after a removal appears in the gap.
ZDROPDOWN_BUTTON* DSO_OBJECT::AddShortcut(const char* label) {
    const auto free = std::find(shortcutButtons.begin(), shortcutButtons.end(), nullptr);
    if (free == shortcutButtons.end()) return nullptr;
    const int slot = static_cast<int>(free - shortcutButtons.begin());
    ZDROPDOWN_DESCRIPTION description;
    // Buttons are 11 wide and start 13 apart, which leaves 2 between them: slot 2 starts at 26.
    description.left = 13 * slot;
    description.top = 0;
    description.width = 11;
    description.text = label ? label : "";
    description.buttonFlags = 0x201;
    description.objectFlags = 1;
    description.event = kDsoShortcutChosen;
    description.target = this;
    description.emptyChoice = Text("NULL_CHOICE");
    auto button = std::make_unique<ZDROPDOWN_BUTTON>(description);
    *free = button.get();
    // The chooser's shortcut row takes the button over.
    chooser->Information(DSO_ADD_SHORTCUT, button.release());
    return *free;
}

ZDROPDOWN_BUTTON* DSO_OBJECT::AddShortcutList(const char* label, const char* list) {
    ZDROPDOWN_BUTTON* button = AddShortcut(label);
    if (button) button->Fill(list, kListSeparators);
    return button;
}

ZDROPDOWN_BUTTON* DSO_OBJECT::AddShortcutPrevious(const char* label, const std::vector<std::string>& paths) {
    ZDROPDOWN_BUTTON* button = AddShortcut(label);
    if (!button) return nullptr;
    // Set whole: a directory name may hold any of the list separators.
    ZDROPDOWN_CONTENTS contents = button->List().Contents();
    // The rest of the copied contents, the empty choice and the sizing flag, stays as AddShortcut
    // set it.
    contents.choices = paths;
    button->List().SetContents(contents);
    return button;
}

void DSO_OBJECT::RemoveShortcut(ZDROPDOWN_BUTTON* button) {
    for (ZDROPDOWN_BUTTON*& slot : shortcutButtons) {
        // A null button matches each occupied slot; otherwise just the slot holding that button is
        // cleared.
        if (!slot || (button && slot != button)) continue;
        chooser->Information(DSO_REMOVE_SHORTCUT, slot);
        // The pointer must not be used after the chooser has removed the button.
        slot = nullptr;
    }
}

void DSO_OBJECT::RememberPath(const char* path) {
    const std::string directory = directory_part(path ? path : "");
    // A directory already in the history keeps its place and does not move to the front.
    if (std::find(previous_paths.begin(), previous_paths.end(), directory) != previous_paths.end()) return;
    previous_paths.insert(previous_paths.begin(), directory);
    // A fifth directory pushes out the last, which is the oldest.
    if (previous_paths.size() > static_cast<std::size_t>(kPreviousPaths)) previous_paths.resize(kPreviousPaths);
}

const std::vector<std::string>& DSO_OBJECT::PreviousPaths() { return previous_paths; }

// These three act on the chooser at once; a later Run replaces them if its request brings a
// callback of its own.
void DSO_OBJECT::SetLabelCallback(DSO_LABEL_CALLBACK function) { chooser->labelCallback = std::move(function); }
void DSO_OBJECT::SetEnterCallback(DSO_ACCEPT_CALLBACK function) { chooser->enterCallback = std::move(function); }
void DSO_OBJECT::SetInfoCallback(DSO_ACCEPT_CALLBACK function) { chooser->infoCallback = std::move(function); }

void DSO_OBJECT::Select(const char* path) {
    UI_EVENT event(DSO_APPLY_TEXT);
    event.text = path ? path : "";
    // Delivered directly, so the chooser has handled it when this returns; ShortcutChosen queues
    // the same event instead.
    chooser->Event(event);
}

void DSO_OBJECT::ShortcutChosen(ZDROPDOWN_BUTTON* button) {
    if (!button) return;
    const char* choice = button->CurrentChoice();
    UI_EVENT_MANAGER* events = event_manager();
    // The empty choice and a button without entries end here and leave the chooser as it is.
    if (!choice || !events) return;
    UI_EVENT go(DSO_APPLY_TEXT);
    go.text = choice;
    go.target = chooser.get();
    // Queued because this runs inside the button's Open: the chooser gets the events later, the
    // text first and then the confirmation.
    events->Put(go, Q_END);
    // Two or more entries mean that the list was really shown. In a directory mode such a choice
    // is confirmed right away; in a file mode it is just applied, as a file may still have to be
    // picked.
    if (button->ChoiceCount() >= 2 && directory_mode(request.mode)) {
        UI_EVENT accept(DSO_ACCEPT);
        accept.text = choice;
        accept.target = chooser.get();
        events->Put(accept, Q_END);
    }
}

// Builds the label from the directory's name and up to two lines of its workzone.txt. For
// "/jobs/wing/" with the lines "Series" and "Left side" it gives "wing [Left side...]"; a
// "Workzone" file gets round brackets, and a first line of another kind is shown itself in braces.
const char* dso_workzone_label(const char* path) {
    label_buffer.clear();
    if (!path) return label_buffer.c_str();
    std::string directory = path;
    std::string base = directory;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A path without a slash stays whole, because rfind then gives npos and npos + 1 is 0.
    if (base != "/") base = base.substr(base.rfind('/') + 1);
    // The description fills what the name leaves of 43 characters; a long name leaves nothing.
    const std::size_t room = base.size() < 43 ? 43 - base.size() : 0;
    std::ifstream file(path_join3(directory, "workzone.txt"));
    // A directory without a readable workzone.txt is labelled with its plain name.
    if (!file) return (label_buffer = base).c_str();
    const auto line = [&] {
        std::string text;
        std::getline(file, text);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        return text.substr(0, std::min(text.size(), room));
    };
    const std::string kindWord = line();
    // Each call of line reads on in the file, so this one takes the second line.
    if (kindWord == "Series") label_buffer = base + " [" + line() + "...]";
    else if (kindWord == "Workzone") label_buffer = base + " (" + line() + "...)";
    else label_buffer = base + " {" + kindWord + "...}";
    return label_buffer.c_str();
}
