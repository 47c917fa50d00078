/*
 * Edits a toolpath record in a window whose groups change with the operation. OperationGroupList
 * turns the record into a key of group names, and Configure moves the named groups from the page
 * window into this one, stacked where the place holder was. Each group change is stored in the
 * working record; a new type also adjusts options and drops forced values, and Configure then runs
 * again. Edit, EditMultiple and ApplyMask set the edit mode before they load anything, and
 * StoreInto later chooses by that mode how to write the caller's record.
 */
#include "gui/params/wop.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/crenom.h"
#include "gui/kit/window_manager.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/znctools.h"
#include "helpers/menulog.h"
#include "model/project.h"
#include "model/zconfig.h"

using namespace zkit;

namespace {

// The real and text that the re-defaulting records take as unset.
constexpr float kUnsetReal = 99999.0f;
constexpr const char* kUnsetText = "**";

UI_WINDOW_OBJECT* child_named(UIW_WINDOW& window, const char* name) {
    for (UI_WINDOW_OBJECT* child : CollectChildren(&window))
        if (child && child->stringID == name) return child;
    return nullptr;
}

PG* group_named(UIW_WINDOW& window, const std::string& name) {
    // Name, searchID and cast must all fit; an object of the same name that is not a group is
    // passed over and the search goes on.
    for (UI_WINDOW_OBJECT* child : CollectChildren(&window))
        if (child && child->searchID == PGT_PG && child->stringID == name)
            if (auto* group = dynamic_cast<PG*>(child)) return group;
    return nullptr;
}

// The names of a key: separated by blanks and commas.
std::vector<std::string> names_of(const std::string& key) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < key.size()) {
        // For "G_REMACHINE, G_CUT_LINK " the names are cut at 0 to 10 and 13 to 22; the next
        // search starts at the last blank, finds nothing more and ends the loop.
        const std::size_t begin = key.find_first_not_of(" ,", at);
        if (begin == std::string::npos) break;
        const std::size_t end = key.find_first_of(" ,", begin);
        names.push_back(key.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        at = end == std::string::npos ? key.size() : end;
    }
    return names;
}

bool any_forced(const TOOLPATH_RECORD& record) {
    // An entry with index 0 counts as empty.
    return std::any_of(std::begin(record.forced_values), std::end(record.forced_values),
                       [](const TP_FORCED_VALUE& forced) { return forced.index != 0; });
}

void clear_forced(TOOLPATH_RECORD& record) {
    for (TP_FORCED_VALUE& forced : record.forced_values) forced = {};
}

}  // namespace

// --- the type table --------------------------------------------------------------------------------

std::string OperationGroupList(const TOOLPATH_RECORD& record) {
    // The order of the names is the order on screen. Types 204, 305 and 308 also look at these
    // fields, so the groups can change while the type stays the same. Type 305 with stepvar 2 and
    // choice 3, for example, ends its list with G_ENTRY_POINTS, while choice 1 leaves that group
    // out.
    const int stock = record.stock_model.type;      // TP_STKTYPE
    const int stepvar = record.stepvar;             // TP_STEPVAR
    const int drive = record.drivedir;              // TP_DRIVEDIR
    const int choice = record.curve_or_points_option;  // driveChoice
    switch (record.type) {
    case 201: return "G_START_POINT ";
    case 204:
        if (stock == 1) return "G_ENTRY_POINTS G_MACHINING_ORDER G_EBC_MIN_POCKET ";
        if (stock == 3) return "G_ENTRY_POINTS G_MACHINING_ORDER G_EBC_MIN_POCKET G_CUT_LINK G_ROUGH_REMACHINE ";
        return "G_ENTRY_POINTS G_MACHINING_ORDER G_EBC_MIN_POCKET G_EBC_STOCK ";
    case 205: return "G_ENTRY_POINTS G_MACHINING_ORDER G_EBC_MIN_POCKET G_EBC_STOCK ";
    case 206: return "G_ENTRY_POINTS G_PECK_LENGTHS ";
    case 207: return "G_ENTRY_POINTS G_MACHINING_ORDER G_EBC_MIN_POCKET G_HSM_ROUGH_990 ";
    case 208: return "G_START_POINT G_ENTRY_POINTS G_LHF_STOCK G_EBC_JET ";
    case 209: return "G_MACHINING_ORDER G_EBC_STOCK G_FLATS_OPTIONS G_FLATS_ALLOWANCES ";
    case 301: return "G_START_POINT ";
    case 302: return "G_START_POINT G_POCKET_WIDTH_DEPTH G_LHF_STOCK ";
    case 303: return "G_HILO_SLOPE ";
    case 304: return "G_DRIVE_CURVE G_EDGE_DISTANCE ";
    case 305:
        if (stepvar == 1) return "G_INVERT_TOOLPATH G_DRIVE_CURVE ";
        if (stepvar != 2) return "";
        if (choice == 1) return "G_INVERT_TOOLPATH G_CENTRE_PASS G_CURVE_OR_ENTRY_PTS ";
        if (choice == 3) return "G_INVERT_TOOLPATH G_CENTRE_PASS G_CURVE_OR_ENTRY_PTS G_ENTRY_POINTS ";
        return "G_INVERT_TOOLPATH G_CENTRE_PASS G_CURVE_OR_ENTRY_PTS G_DRIVE_CURVE ";
    case 306: return "G_ENTRY_POINTS G_SPIRAL_RADIAL G_INVERT_TOOLPATH ";
    case 307: return "G_ENTRY_POINTS G_DRIVE_CURVE G_DRIVE_CURVE_2 G_BETWEEN_CURVES ";
    case 308:
        if (drive == 3) return "G_DRIVE_CURVE G_BETWEEN_CURVES ";
        return "G_ENTRY_POINTS G_DRIVE_CURVE G_BETWEEN_CURVES G_EDGE_DISTANCE ";
    case 401: return "G_SLOPE_LIMIT ";
    case 402: return "G_OPZ_SLOPE ";
    case 502:
    case 503: return "G_REMACHINE G_REM_OPTIONS ";
    case 504: return "G_REMACHINE G_REM_OPTIONS G_SLOPE_LIMIT ";
    case 505: return "G_REMACHINE G_CENTRE_PASS ";
    case 506: return "G_REMACHINE G_MACHINING_ORDER G_CUT_LINK G_SLOPE_LIMIT G_RPZ_OPTIMISE ";
    case 601: return "G_C3D_METHODS ";
    case 602: return "G_MACHINING_ORDER G_CUT_LINK G_SLOPE_LIMIT ";
    case 603: return "G_EDGE_DISTANCE ";
    case 710: return "G_CURVE_TO_MACHINE G_CURVE_MACH_OPTIONS G_CUT_LINK ";
    case 720: return "G_CURVE_TO_MACHINE G_ENTRY_POINTS ";
    case 730: return "G_CURVE_TO_MACHINE ";
    case 750: return "G_CURVE_TO_MACHINE G_CUT_LINK G_REMACHINE G_ENTRY_POINTS ";
    case 770: return "G_BORING G_ENTRY_POINTS ";
    case 771: return "G_BORE_START_FINISH G_BORE_CYCLE G_DRILL_START_Z ";
    case 772: return "G_BORE_START_FINISH G_TAPPING_DIRECTION G_TAPPING_METHOD ";
    case 773: return "G_BORE_ROUGH_ENTRY_PTS G_BORE_ROUGH_PHASE G_BORE_CYCLE ";
    case kWildcardCode: return "G_INCREMENTS ";
    default: return "";
    }
}

int AdjustOptionsForType(TOOLPATH_RECORD& record, int previousType) {
    // The record must already hold the new type, with the old one passed in. The answer is 1 only
    // when a value was really altered, which tells the caller that the groups need another load.
    const int type = record.type;
    auto in = [](int t, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), t) != set.end(); };
    const std::initializer_list<int> zStepped = {201, 204, 602, 506};  // set A
    const std::initializer_list<int> sloped = {401, 402, 504, 506};    // set B
    int changed = 0;
    // Leaving set A puts the step type back to 1; a move inside the set, such as 201 to 204, keeps
    // it.
    if (in(previousType, zStepped) && !in(type, zStepped) && record.zstep.type != 1) {
        record.zstep.type = 1;
        changed = 1;
    }
    // Only entry from outside set B sets 45 degrees, so going from 401 to 402 keeps the angle.
    // Going from 506 to 401 resets the step type above but not the angle.
    if (in(type, sloped) && !in(previousType, sloped) && record.slopelimit.Float() != 45.0f) {
        record.slopelimit = UNIT_VALUE(45.0f);
        changed = 1;
    }
    // Type 602 is not in set B, so this rule and the one above never both apply to one change.
    if (type == 602 && previousType != 602 && record.slopelimit.Float() != 30.0f) {
        record.slopelimit = UNIT_VALUE(30.0f);
        changed = 1;
    }
    return changed;
}

const char* ConfigRecordText(const ZCONFIG& config) { return config.ZoneDir(); }

int QueryChangeLevel(UI_WINDOW_OBJECT* window) {
    const int level = window ? pg_int(window->Information(PGA_GET_LEVEL, nullptr)) : CHANGE_LEVEL_NONE;
    // An answer below CHANGE_LEVEL_NONE is raised to it, so callers can compare levels without a
    // special case.
    return std::max(level, static_cast<int>(CHANGE_LEVEL_NONE));
}

// --- the window ------------------------------------------------------------------------------------

WOP::WOP() : TpParametersWindow("GENERAL") {
    woAdvancedFlags |= WOAF_NO_DESTROY | WOAF_MODAL;
    table_ = std::make_unique<ToolParameterTableWindow>();
    // Tells the table whom to notify and with which event; WOP_TABLE_TAKEN then comes back to
    // Event, which takes the table's values into the working record.
    UI_EVENT owner(WOP_TABLE_TAKEN, this);
    table_->Information(TPT_SET_OWNER, &owner);
    page_ = std::make_unique<TpParametersWindow>("SPECIFIQUE");
    // Noted while all of them are still on the page. Later this list is what tells a movable group
    // from one of GENERAL's own, whichever window it sits in.
    for (UI_WINDOW_OBJECT* child : CollectChildren(page_.get()))
        if (auto* group = child && child->searchID == PGT_PG ? dynamic_cast<PG*>(child) : nullptr)
            pageGroups_.push_back(group);
    UI_WINDOW_OBJECT* holder = child_named(*this, "PLACE_HOLDER");
    if (!holder) {
        const char* message = "Error initialising GENERAL window.";
        // Printed and flushed before the report, because the report may not return.
        std::printf("%s\n", message);
        std::fflush(stdout);
        // A critical report ends the program itself once shown.
        if (ERROR_SYSTEM* errors = DTUI_WINDOW::errorSystem) errors->Report(ERS_CRITICAL, ZMB_OK, "", "%s", message);
        std::exit(1);
    }
    // The region must be copied first: Subtract hands back ownership, and as nobody keeps it the
    // place holder is destroyed on the next line.
    holder_ = holder->region;
    Subtract(holder);
    // May be null when the resource has no such child; StatusText and ShowStatus allow for that.
    status_ = child_named(*this, "WOP_P_STATUS");
}

WOP::~WOP() {
    // The satellites go before the window: neither stays on a window manager.
    table_.reset();
    errors_.reset();
}

const std::string& WOP::StatusText() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return status_ ? status_->text : none;
}

void WOP::ShowStatus(const char* text) {
    if (!status_) return;
    SetObjectText(status_, text ? text : "");
    RefreshWidget(status_);
}

bool WOP::IsPageGroup(const PG* group) const {
    return std::find(pageGroups_.begin(), pageGroups_.end(), group) != pageGroups_.end();
}

void WOP::BroadcastEditMode(int mode) {
    // The global mode is set before the groups hear of it, so one that asks EDIT_MODE() while
    // answering sees the new value. The pointer passed on is good only during the broadcast.
    SetEditMode(mode);
    Broadcast(PGA_SET_EDIT_MODE, &mode);
}

void WOP::ForcedValuesCleared() {
    // Nothing is shown when there was nothing to clear.
    if (!any_forced(working)) return;
    clear_forced(working);
    ShowStatus(Text("FORCED_VALUES_CLEARED"));
}

void WOP::RedefaultAndStore(TOOLPATH_RECORD& record, int unit) {
    // The forced values are the window's: taken before the re-default clears them.
    const auto kept = std::to_array(working.forced_values);
    // Remembered because the type field is itself among the values a group may store, and forced
    // values are kept only if the type comes through unchanged.
    const int type = record.type;
    // Every field goes back to its default first, so what belongs to groups not on show does not
    // linger from an earlier type; the groups on show then write their values over the defaults.
    record.SetDefaults(type, nullptr, unit, kUnsetReal, kUnsetText);
    Broadcast(PGA_STORE, &record);
    if (record.type == type) std::copy(std::begin(kept), std::end(kept), record.forced_values);
    else if (&record == &working) ShowStatus(Text("FORCED_VALUES_CLEARED"));
}

void WOP::Edit(const TOOLPATH_RECORD* record, ZPROJECT* project, int number) {
    BroadcastEditMode(EDIT_MODE_NORMAL);
    if (project) {
        project_ = project;
        SetCurrentProject(project);
    }
    if (record) working.CopyFrom(*record);
    else working.SetDefaults(0, nullptr, 1, kUnsetReal, kUnsetText);
    ShowStatus("");
    extra_.clear();
    // Comes before the load, so that the groups this type needs are already in the window and
    // receive the record.
    Configure(working);
    // A new toolpath starts with the part's window.
    if (working.type == 0 && EDIT_MODE() != MULTIPLE_EDIT) CopyProjectWindow(working.frame_set);
    // Each group is in one of the two windows, so both broadcasts are needed to reach them all.
    Broadcast(PGA_RESET, nullptr);
    page_->Broadcast(PGA_RESET, nullptr);
    // The working record is the caller's with the part's window of a new toolpath.
    Information(PGA_LOAD, &working);
    // The record: the defaults of its type and what the groups on show hold.
    RedefaultAndStore(working, set_default_unit(0));
    // Kept for the table as well as the title. A number below 1 leaves the part after the dash
    // empty.
    number_ = number;
    SetObjectText(this, toolkit::format_text("%s - %s", Text(stringID.c_str()), number >= 1 ? tool_number_text(number) : "")
                            .c_str());
}

void WOP::EditMultiple(const TOOLPATH_RECORD& mask, ZPROJECT* project, const char* extraGroups) {
    BroadcastEditMode(MULTIPLE_EDIT);
    SetObjectText(this, Text("MULTIPLE_EDIT"));
    if (project) {
        project_ = project;
        SetCurrentProject(project);
    }
    // No re-default follows, unlike in Edit: it would put type defaults in place of what the mask
    // leaves unset.
    working.CopyFrom(mask);
    ShowStatus("");
    // These names go in front of the type's own in the key, so their groups are shown first.
    extra_ = extraGroups ? extraGroups : "";
    if (extra_.size() > kKeyMax) extra_.resize(kKeyMax);
    Configure(working);
    Broadcast(PGA_RESET, nullptr);
    page_->Broadcast(PGA_RESET, nullptr);
    Information(PGA_LOAD, &working);
}

void WOP::ApplyMask(const TOOLPATH_RECORD& mask) {
    BroadcastEditMode(EDIT_MODE_APPLY_MASK);
    // The working record must already be loaded, since the mask is laid over it. The type is noted
    // because a mask can change it.
    const int type = working.type;
    // Values unset in the mask leave the fields as the edit loaded them.
    Broadcast(PGA_LOAD, const_cast<TOOLPATH_RECORD*>(&mask));
    Broadcast(PGA_STORE, &working);
    // The automatic values are worked out again from the new values.
    if (working.autoflags != 0) {
        // In normal mode the load takes the fields from the merged record. The mode stays normal
        // afterwards, while with autoflags 0 it stays EDIT_MODE_APPLY_MASK, and StoreInto follows
        // whichever is left.
        BroadcastEditMode(EDIT_MODE_NORMAL);
        Broadcast(PGA_LOAD, &working);
        Broadcast(PGA_STORE, &working);
    }
    if (working.type != type) ForcedValuesCleared();
}

void WOP::StoreInto(TOOLPATH_RECORD& record) {
    // Only a normal edit rebuilds the record from defaults. In the other modes the groups write
    // over it, and fields no group stores keep the caller's values.
    if (EDIT_MODE() == EDIT_MODE_NORMAL) {
        RedefaultAndStore(record, 1);
        return;
    }
    const int type = record.type;
    Broadcast(PGA_STORE, &record);
    // Forced values belong to the type they were entered for, so a new type drops them.
    if (record.type != type) clear_forced(record);
}

int WOP::Validate(int interactive) {
    // A multiple edit counts as valid without any check.
    if (EDIT_MODE() == MULTIPLE_EDIT) return 1;
    // The list is shared, so it is emptied before the check to drop old entries and again after it
    // so none are left for the next user.
    ClearErrors();
    // The store comes first, so the groups validate what is in the fields now and not what was
    // last loaded.
    Broadcast(PGA_STORE, &working);
    Broadcast(PGA_VALIDATE, &working);
    const int result = ShowErrors(&input_error_list(), interactive);
    ClearErrors();
    return result;
}

int WOP::ShowErrors(const INPUT_ERROR_LIST* list, int interactive) {
    return ShowParameterErrors(errors_, list, interactive);
}

int WOP::DoModal() {
    // Both satellite windows may still be up when the dialog ends, and they are taken off the
    // window manager here. The error window exists only once it has been needed.
    const int result = DTUI_MODAL_DIALOG::DoModal();
    if (UI_WINDOW_MANAGER* windows = window_manager()) {
        windows->Subtract(table_.get());
        if (errors_) windows->Subtract(errors_.get());
    }
    return result;
}

void WOP::FillTable() {
    table_->FillFromRecord(working, project_ ? ConfigRecordText(project_->Config()) : "", number_, Unit());
}

void* WOP::Information(int request, void* data, int objectId) {
    switch (request) {
    case WOP_GET_PROJECT:
        return project_;
    case PGA_GROUP_CHANGED: {
        // Read before the base class stores the changed group, which is the step that may alter
        // the type.
        const int type = working.type;
        void* answer = TpParametersWindow::Information(request, data, objectId);
        if (working.type != type) {
            // The base class has already reloaded the groups, so a second load is needed only when
            // the adjustment altered the record.
            if (AdjustOptionsForType(working, type)) Broadcast(PGA_LOAD, &working);
            ForcedValuesCleared();
        }
        // Run after every change, not only a new type, because the key also depends on fields such
        // as stock type and stepvar.
        Configure(working);
        if (table_->OnScreen()) FillTable();
        return answer;
    }
    default:
        return TpParametersWindow::Information(request, data, objectId);
    }
}

int WOP::Event(const UI_EVENT& event) {
    if (event.type == E_KEY && event.key == 't' && (event.shiftState & S_CTRL)) {
        // Filled before it is added, so the table opened with Ctrl+T comes up with the current
        // values.
        FillTable();
        if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Add(table_.get());
        return event.type;
    }
    if (event.type == WOP_TABLE_TAKEN) {
        table_->TakeValues(working);
        return event.type;
    }
    return TpParametersWindow::Event(event);
}

// --- the groups on show ----------------------------------------------------------------------------

std::vector<PG*> WOP::GroupsByName(const std::string& key) {
    std::vector<PG*> groups;
    for (const std::string& name : names_of(key)) {
        // This window is searched first because a group on show has been moved out of the page.
        PG* group = group_named(*this, name);
        if (!group) group = group_named(*page_, name);
        // An unknown name ends the list: groups found before it are returned, and names after it
        // are not looked up.
        if (!group) {
            PgDebugLog("Cannot find DPG(%s)", name);
            break;
        }
        // A name given twice counts once, at its first place. With extra "G_CUT_LINK" and type 602
        // the order is G_CUT_LINK, G_MACHINING_ORDER, G_SLOPE_LIMIT.
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
    }
    return groups;
}

void WOP::Configure(TOOLPATH_RECORD& record) {
    std::string key = extra_.empty() ? std::string() : extra_ + " ";
    key += OperationGroupList(record);
    if (key.size() > kKeyMax) key.resize(kKeyMax);
    // An unchanged key means the same groups in the same order, so ordinary edits leave the layout
    // alone.
    if (key == lastKey_) return;
    // Set before any group is called, so a nested call with the same key returns at once.
    lastKey_ = key;
    const std::vector<PG*> groups = GroupsByName(key);
    // A copy, because RemoveGroup erases from shown_ during the loop. Groups that stay are taken
    // out too, so that AddGroup can stack them all again from the top.
    const std::vector<PG*> before = shown_;
    for (PG* group : before) RemoveGroup(group);
    configured_ = groups;
    for (PG* group : groups) {
        // GENERAL's own groups are on show where GENERAL puts them.
        if (!IsPageGroup(group)) continue;
        AddGroup(group);
        // A group that was already on show has its values and only needed its new position.
        if (std::find(before.begin(), before.end(), group) != before.end()) continue;
        // A group new on show gives the record its values at once.
        if (group->Information(PGA_LOAD, &record)) {
            menu_debugf("Configure - re-exporting(%s)\n", group->text);
            group->Information(PGA_STORE, &record);
        }
    }
    Broadcast(PGA_FIRST_FIELD, &record);
    if (OnScreen()) Event(UI_EVENT(S_REDISPLAY));
}

void WOP::AddGroup(PG* group) {
    // A group that is null, already on show or beyond kShownMax is left where it is.
    if (!group || std::find(shown_.begin(), shown_.end(), group) != shown_.end() || shown_.size() >= kShownMax) return;
    // Ownership passes from the page to this window. Null means the page did not hold the group,
    // and nothing is changed.
    std::unique_ptr<UI_WINDOW_OBJECT> owned = page_->Subtract(group);
    if (!owned) return;
    const int width = group->region.Width();
    const int height = group->region.Height();
    int left = holder_.left;
    int top = holder_.top;
    if (!shown_.empty()) {
        const UI_REGION& previous = shown_.back()->region;
        left = previous.left;
        // With the holder at left 10, top 50, a first group 300 wide and 40 high gets {10, 50,
        // 309, 89}, and the next one starts at 50 + 40 = 90.
        top = previous.top + previous.Height();
    }
    group->region = {left, top, left + width - 1, top + height - 1};
    // Before the buttons, so that the keyboard meets the groups in the order they are shown.
    Insert(std::move(owned), FindChildByClass(this, "DTUI_BTNOK"));
    shown_.push_back(group);
    RefreshWidget(group);
}

void WOP::RemoveGroup(PG* group) {
    const auto at = std::find(shown_.begin(), shown_.end(), group);
    if (at == shown_.end()) return;
    // The page takes ownership again, so the pointers in pageGroups_ stay valid. Groups below are
    // not moved up; Configure closes the gap by taking out and stacking all of them.
    if (std::unique_ptr<UI_WINDOW_OBJECT> owned = Subtract(group)) page_->Add(std::move(owned));
    shown_.erase(at);
}
