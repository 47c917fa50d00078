/*
 * Runs the parameter groups of a toolpath window: user input and window requests become action
 * codes, and the group wraps fixed steps around its handler's answer to them. A field's user
 * function finds the enclosing group and sends it an event; Event turns that into Action, Action
 * calls Handle, and the root window is then told of the change. Requests from above enter through
 * Information, which either answers them itself or passes them to Action. Finish has to run once
 * the fields exist, because it picks the handler, hooks the fields and sends PGA_INIT. Debug
 * level, message capture, current project and temporary handler rows are shared by all groups
 * through one process-wide state.
 */
#include "gui/params/pg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "foundation/environ.h"
#include "foundation/modstate.h"
#include "gui/kit/loader.h"
#include "gui/params/inputerr.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/dtwindow.h"
#include "gui/toolkit/errsys.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/znctools.h"
#include "helpers/menutools.h"
#include "helpers/strtable.h"
#include "model/partgeom.h"
#include "model/project.h"

using namespace zkit;

namespace {

// The framework's process-wide state.
struct PgState {
    int debugLevel = -1;                  // -1: TVKMENU_PG_DEBUG not read yet
    // Borrowed from the living PgDebugCapture; while it is set, messages go there instead of to
    // the error system.
    std::vector<std::string>* capture = nullptr;
    ZPROJECT* project = nullptr;
    // Keyed by group string id and searched before the fixed handler table.
    std::map<std::string, PG_HANDLER_FACTORY> extraRows;
};
PgState state;

const struct {
    int id;
    const char* name;
} kTypeNames[] = {
    {PGT_ICON, "UIW_ICON"},
    {PGT_PROMPT, "UIW_PROMPT"},
    {PGT_GROUP, "UIW_GROUP"},
    {PGT_ZONE_FILE_BOX, "ZoneFileComboBox"},
    {PGT_POPUP_BUTTON, "DTUI_PG_POPUP_BUTTON"},
    {PGT_RADIUS2, "DTUI_NUMBER_UNITS2"},
    {PGT_DIST2, "DTUI_NUMBER_UNITS"},
    {PGT_NUMBER, "DTUI_NUMBER"},
    {PGT_ANGLE2, "DTUI_NUMBER_ALT"},
    {PGT_DIAMETER, "DTUI_NUMBER_DIAMETER"},
    {PGT_BUTTON, "DTUI_BUTTON"},
    {PGT_IMPORTED_CURVE, "DTUI_IMPORTED_CURVE"},
    {PGT_PG, "PG"},
    {PGT_INTEGER2, "DTUI_NUMBER_INT"},
    {PGT_STRING2, "DTUI_STRING"},
    {PGT_VIEW, "DTUI_VIEW"},
    {PGT_DEPTHS, "DTUI_DEPTHS"},
    {PGT_TEXT, "DTUI_TEXT"},
    {PGT_POINTS, "DTUI_POINTS"},
};

// Its null answers still have effects in Action: a null first field makes PGA_LOAD set the group's
// disabled status, and an ungraded PGA_CHANGED counts as CHANGE_LEVEL_COMPUTE.
class NullHandler final : public PG_HANDLER {
public:
    void* Handle(PG&, int, void*) override { return nullptr; }
};

// It leaves the group's level alone, which is why Action grades every change here as
// CHANGE_LEVEL_COMPUTE.
class DefaultHandler final : public PG_HANDLER {
public:
    void* Handle(PG&, int code, void* argument) override {
        if (code == PGA_CHANGED) {
            const auto* field = static_cast<const UI_WINDOW_OBJECT*>(argument);
            PgDebugLog("Error handler (%s)", field ? field->stringID.c_str() : "");
        }
        return nullptr;
    }
};

// Both ends count. Codes that Information answers itself also lie in this range, so their cases
// must come before this test.
bool in_action_range(int code) { return code >= PGA_FIRST && code <= PGA_LAST; }

// Keeps the group's record for the action and gives back the one of the action around it.
class RecordScope {
public:
    // The old record is saved before it is cleared, so an Action called from within another starts
    // with null and the outer one gets its record back on every return path.
    explicit RecordScope(PG& group) : group_(group), saved_(group.record) { group.record = nullptr; }
    ~RecordScope() { group_.record = saved_; }
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;

private:
    PG& group_;
    TOOLPATH_RECORD* saved_;
};

// A copy of the child list, taken before anything is called on the children: a handler may take
// fields out of the group while the caller is still walking, and following Next() live would then
// lose the way.
std::vector<UI_WINDOW_OBJECT*> direct_children(const UIW_WINDOW& window) {
    std::vector<UI_WINDOW_OBJECT*> list;
    for (auto* o = window.First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next())) list.push_back(o);
    return list;
}

bool is_popup_button(const UI_WINDOW_OBJECT* object) { return object && object->searchID == PGT_POPUP_BUTTON; }

}  // namespace

const char* pg_type_name(int typeId) {
    for (const auto& t : kTypeNames)
        if (t.id == typeId) return t.name;
    return nullptr;
}

int EDIT_MODE() { return field_entry_mode(); }
void SetEditMode(int mode) { set_field_entry_mode(mode); }
ZPROJECT* CURRENT_PROJECT() { return state.project; }
void SetCurrentProject(ZPROJECT* project) { state.project = project; }

// --- debug output ---------------------------------------------------------------------------------

int pg_debug_level() {
    // A capture turns messages on without reading the environment, so the variable is still read
    // later if nobody has asked before.
    if (state.capture) return 1;
    if (state.debugLevel < 0) {
        const char* value = Wgetenv("TVKMENU_PG_DEBUG");
        // Text without leading digits gives 0, and "2x" gives 2. A negative number keeps messages
        // off, but is read again at the next call because it looks like the unread state.
        state.debugLevel = value ? static_cast<int>(std::strtol(value, nullptr, 10)) : 0;
    }
    return state.debugLevel;
}

void pg_debug_write(const std::string& message) {
    if (state.capture) {
        state.capture->push_back(message);
        return;
    }
    if (ERROR_SYSTEM* errors = DTUI_WINDOW::errorSystem) errors->Report(ERS_ERROR, ZMB_OK, "", "%s", message);
    else std::printf("ErrorSystem: %s\n", message.c_str());
}

// The state keeps the address of this object's own vector, which is one reason the class cannot be
// copied.
PgDebugCapture::PgDebugCapture() { state.capture = &lines_; }
PgDebugCapture::~PgDebugCapture() {
    // The pointer is cleared only if it is still this object's, so a capture set up later is not
    // cut off.
    if (state.capture == &lines_) state.capture = nullptr;
}

// Counts lines, not occurrences: a message holding the text twice adds 1.
int PgDebugCapture::Count(std::string_view part) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [part](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

// The temporary handler rows go too, and the debug level returns to -1, so the environment
// variable is read afresh. A ScopedPgHandler still alive then erases a key that is no longer
// there, which does nothing.
void reset_pg_state() {
    std::vector<std::string>* capture = state.capture;
    state = PgState{};
    // A capture alive across a reset keeps collecting.
    state.capture = capture;
    ClearErrors();
}

// --- handlers -------------------------------------------------------------------------------------

std::unique_ptr<PG_HANDLER> NewNullHandler() { return std::make_unique<NullHandler>(); }
std::unique_ptr<PG_HANDLER> NewDefaultHandler() { return std::make_unique<DefaultHandler>(); }

ScopedPgHandler::ScopedPgHandler(std::string groupName, PG_HANDLER_FACTORY factory) : name_(std::move(groupName)) {
    // Uses name_, since groupName has been moved from. Keep one object per group name at a time: a
    // second one replaces the row, and the first to end erases it.
    state.extraRows[name_] = factory;
}
ScopedPgHandler::~ScopedPgHandler() { state.extraRows.erase(name_); }

// --- the group ------------------------------------------------------------------------------------

PG::PG(int left, int top, int width, int height, std::string title, unsigned flags)
    : UIW_GROUP(left, top, width, height, std::move(title), flags), strings(&string_table()) {
    // enclosing_group and InstallUserFunctions recognise a group by this id.
    searchID = PGT_PG;
}

PG::~PG() {
    // A group that was not finished has sent no PGA_INIT, so its handler gets no PGA_DESTROY
    // either. Inside a destructor the virtual call resolves to PG::Action, even for a derived
    // group.
    if (finished_ && handler) Action(PGA_DESTROY, nullptr);
}

std::unique_ptr<UI_WINDOW_OBJECT> PG::New(const char* name, const UI_STORAGE* file, const StoredObject* stored,
                                          const UI_ITEM* objects, const UI_USER_TABLE* users) {
    // The plain group serves to decode the stored data; its place, title and flags are carried
    // over and it is dropped on return. Finish is left to StoredChildrenLoaded, because the fields
    // are not there yet.
    auto base = stored::NewGroup(name, file, stored, objects, users);
    return std::make_unique<PG>(base->region.left, base->region.top, base->region.Width(), base->region.Height(),
                                base->text, base->woFlags);
}

void PG::Finish() {
    if (finished_) return;
    // Set before the work, so a call that comes back here during PGA_INIT returns at once.
    finished_ = true;
    strings = &string_table();
    section = "WIN_TP_PARAMETERS";
    FindHandler();
    userFunction = UserFunctionStub;
    InstallUserFunctions(*this, true);
    // Level and summary are set before PGA_INIT, so whatever the handler does to them in its
    // answer stays.
    level = CHANGE_LEVEL_NONE;
    summary.clear();
    Action(PGA_INIT, nullptr);
}

// Temporary rows win over the table. A name that is unknown, or whose table row has a null
// factory, gets the default handler and a debug message.
void PG::FindHandler() {
    const auto extra = state.extraRows.find(stringID);
    if (extra != state.extraRows.end() && extra->second) {
        handler = extra->second();
        return;
    }
    for (const PG_HANDLER_ROW* row = PG_HANDLER_TABLE(); row->groupName; ++row) {
        if (stringID != row->groupName) continue;
        if (row->factory) {
            handler = row->factory();
            return;
        }
        // The first row with the name decides; a later row of the same name is not looked at.
        break;
    }
    PgDebugLog("No handler for %s [%s]", stringID, text);
    handler = NewDefaultHandler();
}

// Gives the stub to objects that have no user function yet, so one set earlier is kept. The top
// flag lets the walk enter the group itself, whose type id is PGT_PG and not ID_GROUP.
void PG::InstallUserFunctions(UI_WINDOW_OBJECT& object, bool top) {
    // A button with a value sends its own event (popup buttons, OK and Cancel).
    const bool sendsOwn = object.Inherits(ID_BUTTON) && static_cast<UIW_BUTTON&>(object).value != 0;
    if (!object.userFunction && !sendsOwn) object.userFunction = UserFunctionStub;
    // Kit groups are walked; a nested PG has walked its own fields already.
    if (!(top || object.searchID == ID_GROUP) || !object.Inherits(ID_WINDOW)) return;
    for (UI_WINDOW_OBJECT* child : direct_children(static_cast<UIW_WINDOW&>(object)))
        InstallUserFunctions(*child, false);
}

void PG::RaiseLevel(int newLevel) {
    if (newLevel > level) level = newLevel;
}

void* PG::Handle(int code, void* argument) { return handler ? handler->Handle(*this, code, argument) : nullptr; }

// Every code passes through here. The record is set for the codes that carry one; during
// PGA_CHANGED it stays null, so LimitCheck does nothing if called from there. PGA_LOAD calls
// Action again for PGA_FIRST_FIELD, which has its own record scope.
void* PG::Action(int code, void* argument) {
    RecordScope scope(*this);
    if (!handler) {
        PgDebugLog("*** No handler function *** [%s] Action=%d", stringID, code);
        return nullptr;
    }
    auto* asRecord = static_cast<TOOLPATH_RECORD*>(argument);
    switch (code) {
    case PGA_LOAD:
    case PGA_CODE_30024:
    case PGA_CODE_30026: {
        record = asRecord;
        // Null means the group offers no field for the focus. Its disabled bit is then set for a
        // sub-toolpath and cleared for other records; a group that names a field keeps its status.
        if (!Action(PGA_FIRST_FIELD, argument))
            SetStatus(this, asRecord && asRecord->IsSubToolpath() ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);
        record = asRecord;
        void* result = Handle(code, argument);
        // On loading, the handler goes before the popup buttons; on storing, the buttons go first,
        // so where both write the same record member the handler's value stands.
        Broadcast(code, argument, PGT_POPUP_BUTTON);
        return result;
    }
    case PGA_STORE:
    case PGA_CODE_30025:
        record = asRecord;
        Broadcast(code, argument, PGT_POPUP_BUTTON);
        return Handle(code, argument);
    case PGA_CHANGED: {
        auto* field = static_cast<UI_WINDOW_OBJECT*>(argument);
        // Only a direct child is handled here; a field inside a kit group has another parent.
        if (field && field->parent == this) SetFieldStatusInGroup(field, this, 0);
        int before = level;
        // Zero is below every real level and shows whether the handler graded this change. With
        // level 3 before, a handler grading 2 ends at 3; with level 1 before and no grading,
        // before becomes 4 and so does the level.
        level = 0;
        void* result = Handle(code, argument);
        // A change the handler does not grade needs a new computation.
        if (level == 0) before = CHANGE_LEVEL_COMPUTE;
        RaiseLevel(before);
        return result;
    }
    case PGA_FIRST_FIELD: {
        record = asRecord;
        void* result = Handle(code, argument);
        // The buttons' answers are dropped; the focus field is the handler's choice.
        Broadcast(code, argument, PGT_POPUP_BUTTON);
        return result;
    }
    case PGA_RESET:
        level = CHANGE_LEVEL_NONE;
        // The error list is global, so resetting one group also drops the errors of the others.
        ClearErrors();
        Broadcast(code, argument, 0);
        return Handle(code, argument);
    case PGA_INIT:
        // Labels come first, so a handler can replace them in its own PGA_INIT.
        LoadTexts(this);
        return Handle(code, argument);
    case PGA_VALIDATE:
        record = asRecord;
        Broadcast(code, argument, PGT_POPUP_BUTTON);
        Handle(code, argument);
        // The handler's answer is dropped: it reports through AddError and its relatives. The list
        // is not emptied here, so groups checked one after another add to it until a PGA_RESET.
        return &input_error_list();
    case PGA_ACTIVATED:
        PostToWindow(root_window(this), DTUI_OK_EVENT);
        return Handle(code, argument);
    case PGA_SET_EDIT_MODE:
        // A null argument leaves the mode as it is, yet the children and the handler are still
        // told.
        if (argument) SetEditMode(*static_cast<const int*>(argument));
        Broadcast(code, argument, 0);
        return Handle(code, argument);
    default:
        return Handle(code, argument);
    }
}

// Reports the highest level without changing the group's own. Nested groups answer with their own
// maximum: level 2 here with children at 1 and 4 gives 4. A child that answers null counts as 0.
void* PG::GetLevelOfChildren() {
    int highest = level;
    for (UI_WINDOW_OBJECT* child : direct_children(*this)) {
        const int childLevel = pg_int(child->Information(PGA_GET_LEVEL, nullptr));
        if (childLevel > highest) {
            highest = childLevel;
            PgDebugLog("PG %s : [%s] level %d", text, child->text, childLevel);
        }
    }
    return pg_arg(highest);
}

// Summary, level, unit and scale requests are answered here and do not reach the handler. The
// other codes from PGA_FIRST to PGA_LAST go to Action, and the rest to the toolkit's group.
void* PG::Information(int request, void* data, int objectId) {
    switch (request) {
    case PGA_SUMMARY:
        if (data) *static_cast<std::string*>(data) += summary;
        // Points into the group's own string, so it holds only until the summary changes.
        return const_cast<char*>(summary.c_str());
    case PGA_GET_LEVEL:
        return GetLevelOfChildren();
    case PGA_SET_LEVEL:
        level = pg_int(data);
        return data;
    case PGA_SET_UNIT:
    case PGA_SET_SCALE:
    case PGA_CODE_30019:
        Broadcast(request, data, 0);
        return data;
    default:
        if (in_action_range(request)) return Action(request, data);
        return UIW_GROUP::Information(request, data, objectId);
    }
}

int PG::Event(const UI_EVENT& event) {
    auto* field = static_cast<UI_WINDOW_OBJECT*>(event.data);
    switch (event.type) {
    case PG_FIELD_CHANGED: {
        UI_WINDOW_OBJECT* root = root_window(this);
        // A popup button reports its own window's edit, so this group's handler is not asked and
        // the root is told of the button itself.
        if (is_popup_button(field)) {
            root->Information(PGA_GROUP_CHANGED, field);
        } else {
            // The handler runs first, so dependent fields and the change level are settled before
            // the root hears of it. A group without a parent is its own root, and the second
            // notice then ends at its handler.
            Action(PGA_CHANGED, field);
            root->Information(PGA_GROUP_CHANGED, this);
        }
        return event.type;
    }
    case PG_FIELD_ACTIVATED:
        // Activating a popup button is swallowed here, so it does not confirm the window.
        if (!is_popup_button(field)) Action(PGA_ACTIVATED, field);
        return event.type;
    default:
        return UIW_GROUP::Event(event);
    }
}

UI_WINDOW_OBJECT* PG::Get(int number, int report) {
    UI_WINDOW_OBJECT* found = UIW_GROUP::Get(number);
    // Never a question on a console: a missing field is a resource error, told and survived.
    if (!found && report) PgDebugLog("%s->Get(%d)=NULL!!", stringID, number);
    return found;
}

UI_WINDOW_OBJECT* PG::GetByName(const char* name, int report) {
    UI_WINDOW_OBJECT* found = name ? UIW_GROUP::Get(std::string(name)) : nullptr;
    if (!found && report) PgDebugLog("%s->Get(%s)=NULL!!", stringID, name ? name : "");
    return found;
}

void PG::Broadcast(int request, void* argument, int typeId) {
    for (UI_WINDOW_OBJECT* child : direct_children(*this))
        if (typeId == 0 || child->searchID == typeId) child->Information(request, argument);
}

// Ties a popup button to this group so that its notice arrives as PG_FIELD_CHANGED and takes the
// popup branch of Event. A null or wrong object is logged and left unbound; without a window name
// the button is bound but no window is requested.
void PG::BindPopupButton(UI_WINDOW_OBJECT* button, const char* windowName) {
    if (!button) {
        PgDebugLog("%s : Null PG_POPUP_BUTTON button for window %s", stringID, windowName ? windowName : "");
        return;
    }
    if (!is_popup_button(button)) {
        PgDebugLog("%s : Button %s (%s) is not a PG_POPUP_BUTTON!", stringID, button->stringID, button->text);
        return;
    }
    if (windowName) button->Information(PBR_CREATE_WINDOW, const_cast<char*>(windowName));
    button->Information(PBR_SET_OWNER, this);
    button->Information(PBR_SET_EVENT, pg_arg(PG_FIELD_CHANGED));
}

void PG::BindPopupButtonByNumber(int number, const char* windowName) { BindPopupButton(Get(number, 1), windowName); }

// Works from the children upwards and, unlike InstallUserFunctions, also enters nested groups.
// Each object's string id is the key in this group's section.
void PG::LoadTexts(UI_WINDOW_OBJECT* object) {
    if (!object) return;
    // The text of a string or a combo box is data, not a label.
    if (object->Inherits(ID_STRING) || object->Inherits(ID_COMBO_BOX)) return;
    if (object->Inherits(ID_WINDOW))
        for (UI_WINDOW_OBJECT* child : direct_children(static_cast<UIW_WINDOW&>(*object))) LoadTexts(child);
    if (object->searchID == ID_GROUP || object == this) object->font = 1;
    const std::string& current = object->text;
    // Empty text stays empty. "!" and "!x" are kept as they are, while "!!" and plain text such as
    // "Depth" are looked up.
    if (current.empty() || (current[0] == '!' && (current.size() < 2 || current[1] != '!'))) return;
    const char* found = LookupText(section, object->stringID.c_str());
    if (!found) {
        PgDebugLog("%20s Missing text : %s.%s (type %s)", stringID, section, object->stringID, object->ClassName());
        return;
    }
    // A table entry of "!!" means the resource's own text is right.
    if (std::strcmp(found, "!!") != 0) object->Information(I_SET_TEXT, const_cast<char*>(found));
}

const char* PG::LookupText(const char* sectionName, const char* key) {
    if (!strings || !(strings->flags & STF_LOADED)) {
        // Without a loaded table the answer is a visible substitute, not null, so callers show it
        // as if it were found. The buffer is shared, and the next such call overwrites it.
        static std::string noTable;
        noTable = toolkit::format_text("st=NULL,%s|%s", sectionName ? sectionName : "", key ? key : "");
        return noTable.c_str();
    }
    const char* found = strings->Text(sectionName, key, 0);
    // An empty entry counts as missing.
    return found && *found ? found : nullptr;
}

const char* PG::Text(const char* key) {
    if (const char* found = LookupText(section, key)) return found;
    PgDebugLog("Null text %s.%s", section, key ? key : "");
    // The caller's own pointer may come back, so the result lives no longer than the key does.
    return key ? key : "";
}

void PG::SetSummaryText(std::string value) {
    if (value.size() > kSummaryMax) value.resize(kSummaryMax);
    summary = std::move(value);
}

void PG::AddError(int severity, const char* message, UI_WINDOW_OBJECT* field, int keyFlag) {
    // With keyFlag a missing key shows as its own name, because Text falls back to it.
    const char* shown = keyFlag ? Text(message) : message;
    input_error_list().Append(std::make_unique<INPUT_ERROR>(severity, shown, field));
}

void PG::AddLimitError(int severity, UI_WINDOW_OBJECT* field, int comparison, double value, double factor) {
    input_error_list().Append(std::make_unique<INPUT_ERROR>(severity, field, comparison, value, factor));
}

void PG::AddCompareError(int severity, UI_WINDOW_OBJECT* field, int comparison, UI_WINDOW_OBJECT* other,
                         double factor) {
    input_error_list().Append(std::make_unique<INPUT_ERROR>(severity, field, comparison, other, factor));
}

namespace {
// The value kind a numeric field gives: 2 when it says so, else 1.
int value_kind(UI_WINDOW_OBJECT* field) {
    const auto* kind = static_cast<const int*>(field->Information(PGA_VALUE_KIND, nullptr));
    return kind && *kind == 2 ? 2 : 1;
}

// An absent, zero or negative factor becomes 1, so LimitCheck can divide by the result.
double display_factor(UI_WINDOW_OBJECT* field) {
    const auto* factor = static_cast<const double*>(field->Information(PGA_DISPLAY_FACTOR, nullptr));
    return factor && *factor > 0 ? *factor : 1.0;
}
}  // namespace

// Needs the record of a running action; otherwise it returns without checking. Limits are compared
// in the field's raw value and divided by the display factor just for the message.
void PG::LimitCheck(UI_WINDOW_OBJECT* field, TPF limits) {
    if (!field || !record) return;
    double v = 0;
    field->Information(I_GET_VALUE, &v);
    int kind = value_kind(field);
    double minimum = record->MinValue(limits, kind, UnitFactor());
    // Values of kind 2 get a small allowance below a nonzero minimum: with a minimum of 5, 4.99995
    // passes and 4.9998 does not. A minimum of exactly 0 stays strict.
    if (minimum != 0 && kind != 1) minimum -= 0.0001;
    // Written as a negation so that a value that is not a number fails too; the maximum test below
    // lets it through, so it is reported once.
    if (!(v >= minimum)) AddLimitError(SEVERITY_ERROR, field, ComparisonCode("<"), minimum / display_factor(field), 0);
    kind = value_kind(field);
    const float maximum = static_cast<float>(record->MaxValue(limits, kind, UnitFactor()));
    if (v > maximum) AddLimitError(SEVERITY_ERROR, field, ComparisonCode(">"), maximum / display_factor(field), 0);
}

void PG::ShowWidgets(int show, UI_WINDOW_OBJECT* const* fields) { AddSubtractObjects(this, show, fields); }

int PG::IsDisabled(const UI_WINDOW_OBJECT* object) { return object && (object->woFlags & WOF_NON_SELECTABLE) ? 1 : 0; }

namespace {
// A bitmap button "X_BB_Y" stands beside the radio button "X_B_Y": selecting it selects that one.
void refresh_partner(UI_WINDOW_OBJECT& object) {
    if (!object.Inherits(ID_BUTTON) || !object.Information(I_GET_BITMAP_ARRAY, nullptr)) return;
    // At most the first 79 characters take part in the search for the partner.
    std::string name = object.stringID.substr(0, 79);
    const std::size_t at = name.find("_BB_");
    if (at == std::string::npos || !object.parent || !object.parent->Inherits(ID_WINDOW)) return;
    // Drops the second B of the marker: in "TP_BB_LEFT" it is found at 2, so the character at 4
    // goes and "TP_B_LEFT" remains.
    name.erase(at + 2, 1);
    UI_WINDOW_OBJECT* partner = static_cast<UIW_WINDOW*>(object.parent)->Get(name);
    if (partner && !PG::IsDisabled(partner)) SetFieldStatusInGroup(partner);
}
}  // namespace

// Turns a toolkit code into a group event. Selection counts as a change at once, leaving a field
// only with WOS_CHANGED set; other codes go back untouched. With a group found, the result is that
// of its Event, not the code passed in.
int PG::UserFunctionStub(UI_WINDOW_OBJECT& object, const UI_EVENT&, int code) {
    if (code != L_SELECT && code != L_DOUBLE_SELECT && code != S_LEAVE_FIELD) return code;
    // Leaving a field tells only of a change.
    if (code == S_LEAVE_FIELD && !(object.woStatus & WOS_CHANGED)) return code;
    if (code != L_DOUBLE_SELECT) {
        SetFieldStatusInGroup(&object);
        refresh_partner(object);
    }
    // Cleared before the group is told, so leaving the field afterwards does not report the same
    // change again.
    object.woStatus &= ~WOS_CHANGED;
    PG* group = enclosing_group(&object);
    if (!group) {
        std::printf("PG::UserFunctionStub(%s) - no parent group\n", object.stringID.c_str());
        return code;
    }
    return group->Event(UI_EVENT(code == L_DOUBLE_SELECT ? PG_FIELD_ACTIVATED : PG_FIELD_CHANGED, &object));
}

PG* enclosing_group(UI_WINDOW_OBJECT* object) {
    // The walk starts at the object itself, so a PG passed in is its own answer. The type id is a
    // quick filter; the cast confirms the class.
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (o->searchID == PGT_PG)
            if (auto* group = dynamic_cast<PG*>(o)) return group;
    return nullptr;
}

UI_WINDOW_OBJECT* root_window(UI_WINDOW_OBJECT* object) {
    UI_WINDOW_OBJECT* top = object;
    while (top && top->parent) top = top->parent;
    return top;
}

// --- helpers of the handlers ----------------------------------------------------------------------

void ShowWarning(const char* message) {
    std::string shown = message ? message : "";
    // The text gets one character shorter at each replacement, and the search goes on just behind
    // the new line break, so two breaks in a row are both found.
    for (std::size_t at = shown.find("\\n"); at != std::string::npos; at = shown.find("\\n", at + 1))
        shown.replace(at, 2, "\n");
    const char* title = string_table().Text("ERROR SYSTEM", "ERT_WARNING", 1);
    if (ERROR_SYSTEM* errors = DTUI_WINDOW::errorSystem) errors->Report(ERS_WARNING, ZMB_OK, title, "%s", shown);
    else std::printf("ErrorSystem: %s\n", shown.c_str());
}

void HideWidget(UI_WINDOW_OBJECT* field) {
    // The parent is asked to take the field out; the field is not deleted here.
    if (field && field->parent) field->parent->Event(UI_EVENT(S_SUBTRACT_OBJECT, field));
}

int HideUnlessSwitch(const char* switchName, UI_WINDOW_OBJECT* field) {
    if (env_switch_on(switchName)) return 0;
    HideWidget(field);
    return 1;
}

// Returns the condition as given, not the new word. With word 5 and bits 4, a condition of 0
// leaves 1 in the word.
int SetOrClearBit(int condition, int& word, int bits) {
    if (condition) word |= bits;
    else word &= ~bits;
    return condition;
}

bool EndsWithBackslash(const char* path) {
    if (!path || !*path) return false;
    const char last = path[std::strlen(path) - 1];
    return last == '\\' || last == '/';
}

const char* ProjectDataDir() {
    ZPROJECT* project = CURRENT_PROJECT();
    return project ? project->Details().Directory() : nullptr;
}

double ProjectGap() {
    ZPROJECT* project = CURRENT_PROJECT();
    return project && project->PartGeometry() ? project->PartGeometry()->gap.Value() : 0.0;
}

// With part geometry the pointer leads into the project's own data, otherwise to a shared static
// array that is filled again at each such call.
const float* ProjectMachineMatrix() {
    static float identity[16];
    ZPROJECT* project = CURRENT_PROJECT();
    if (project && project->PartGeometry()) return project->PartGeometry()->matrix;
    // Indexes 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix.
    for (int i = 0; i < 16; ++i) identity[i] = i % 5 == 0 ? 1.0f : 0.0f;
    return identity;
}

bool ProjectOwnsGeometry() {
    ZPROJECT* project = CURRENT_PROJECT();
    return !project || project->Mode() == ZPROJECT_SERIES;
}

bool ProjectGeometryCnZero() {
    ZPROJECT* project = CURRENT_PROJECT();
    return !project || !project->PartGeometry() || project->PartGeometry()->zone_integer == 0;
}

int CopyProjectWindow(POINT2& box) {
    ZPROJECT* project = CURRENT_PROJECT();
    const ZPARTGM* part = project ? project->PartGeometry() : nullptr;
    if (!part) return 1;
    const POINT2& envelope = part->box;
    // One nonzero bound is enough to make it an envelope. The test comes before the first write,
    // so the box is untouched whenever 1 is returned.
    if (envelope.xmin == 0 && envelope.xmax == 0 && envelope.ymin == 0 && envelope.ymax == 0 && envelope.z1 == 0 &&
        envelope.z2 == 0)
        return 1;
    box.xmin = envelope.xmin;
    box.xmax = envelope.xmax;
    box.ymin = envelope.ymin;
    box.ymax = envelope.ymax;
    box.z1 = envelope.z1;
    box.z2 = envelope.z2;
    return 0;
}

double UnitFactor() {
    ZPROJECT* project = CURRENT_PROJECT();
    const double scale = project ? project->Config().PartScale() : 1.0;
    // A scale of 0 or below would spoil the limits computed with it, so it counts as 1.
    return scale > 0 ? scale : 1.0;
}

int ComparisonCode(const char* textOfCode) {
    static const struct {
        const char* text;
        int code;
    } codes[] = {{"<", CMP_LT}, {"<=", CMP_LE}, {"==", CMP_EQ}, {">=", CMP_GE}, {">", CMP_GT}};
    for (const auto& c : codes)
        if (textOfCode && std::strcmp(textOfCode, c.text) == 0) return c.code;
    return CMP_INVALID;
}

void SelectRadio(UI_WINDOW_OBJECT* const* fields, int index, int count, int stateBits) {
    constexpr int kAllBits = ZSTATUS_DISABLED | ZSTATUS_SELECTED | ZSTATUS_CLEARED;
    // A null entry is skipped but keeps its place in the count, so index still means the position
    // in the array.
    for (int i = 0; fields && i < count; ++i)
        if (fields[i]) SetStatus(fields[i], i == index ? stateBits : 0, kAllBits);
}

void RefreshWidget(UI_WINDOW_OBJECT* field) {
    if (field && field->OnScreen()) field->Event(UI_EVENT(S_REDISPLAY));
}

void RefreshWidgets(UI_WINDOW_OBJECT* const* fields, int count) {
    for (int i = 0; fields && i < count; ++i) RefreshWidget(fields[i]);
}

bool IsNoValueText(const char* textOfField) {
    const char* marker = SetNoValueMarker(nullptr);
    // The whole text must match; a marker with a blank beside it counts as a value.
    return textOfField && marker && std::strcmp(textOfField, marker) == 0;
}

// An exact comparison: a computed value merely close to the unset one counts as set.
bool IsUnsetReal(double value) { return value == RememberNonZeroReal(0); }

namespace {
// Exists for its initialiser, which registers the reset when the program's static objects are set
// up; the value itself is not read here.
const bool state_registered = tvk::register_module_state("gui/params/pg", reset_pg_state, tvk::ResetOrder::program);
}  // namespace
