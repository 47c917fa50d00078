// The parameter-group framework: every box of fields in a toolpath parameter window is a PG
// (stored as type 3512), driven through the action codes below. The group runs the fixed steps of
// each code itself and hands the code to its handler, which only moves values between its fields
// and the toolpath record, reacts to changes and checks limits.
//
// Adding a group family (one source file per family, beside the others in gui/params/):
//   1. gui/params/<family>.cpp: per group, a table of PG_FIELD_ROW (gui/params/pgfields.h), one row
//      per field it binds: number id, string id, the class the window must give it, the record
//      member it edits, its limits. A PG_TABLE_HANDLER over that table loads, stores and checks
//      the plain fields; derive from it only for the rules a table cannot say (fields enabled by
//      type, radio codes, partner fields), keeping their state in the handler object: one handler
//      object exists per group instance, so nothing is bound through statics.
//   2. A factory per group (std::unique_ptr<PG_HANDLER> NewXxxHandler()), declared in
//      gui/params/pghandlers.h under the family's heading and named in its row of the handler
//      table (gui/params/pgtable.cpp), in place of the null that makes the row answer with the
//      default handler; the row leaves the binding audit's list of rows served by the default
//      handler (kDefaultHandlerRows, gui/params/tests/bindaudit_test.cpp).
//   3. install/texts/<family>.zrc ("zrc 1") with the family's windows (popups "PWIN_..."), joined
//      to install/texts/zonedesk.dat by an include line; every bitmap gets a glyph.
//   4. The labels, messages and popup titles (key = the field's string id, the message key, the
//      window's name) in section WIN_TP_PARAMETERS of install/texts/menu97-2.en, in a block of
//      the family's own.
//   5. gui/params/tests/<family>_test.cpp: the groups driven in their shipped windows through the
//      kit harness (paramtest::ParamTest gives the texts, the classes and the resource file);
//      PgDebugCapture shows binding faults. Windows holding groups are TpParametersWindows
//      (gui/params/tpwindow.h); the program calls RegisterParameterClasses at start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/kit/loader.h"
#include "gui/kit/widgets.h"
#include "gui/toolkit/dtwindow.h"
#include "helpers/format.h"
#include "helpers/units.h"
#include "model/toolpath.h"

class ZPROJECT;
class STRING_TABLE;
class PG;
class INPUT_ERROR_LIST;

// Action codes. The argument of each is said after it; "record" is a TOOLPATH_RECORD*, "field"
// a UI_WINDOW_OBJECT*; answers are pointer-sized.
enum : int {
    PGA_LOAD = 30001,           // record: fields from the record; answers null, or a field when the
                                // group is to be stored again at once
    PGA_STORE = 30002,          // record: fields into the record
    PGA_CHANGED = 30003,        // field: the user changed it
    PGA_FIRST_FIELD = 30004,    // record: answers the field that takes the focus first, or null
    PGA_GROUP_CHANGED = 30005,  // field (a group or popup button), to a parameter window: store it
                                // and reload every group
    PGA_RESET = 30006,          // back to the start state before a new edit
    PGA_SUMMARY = 30007,        // std::string* or null: the summary is appended; answers const char*
    PGA_INIT = 30008,           // sent once after construction: label texts, popup buttons
    PGA_WINDOW_READY = 30009,   // sent by a parameter window to its children once it is built
    PGA_DESTROY = 30010,        // sent to the handler by the destructor
    PGA_VALIDATE = 30011,       // record: check it; answers the global error list
    PGA_GET_LEVEL = 30012,      // answers the highest change level (pg_int of the answer)
    PGA_SET_LEVEL = 30013,      // pg_arg(level): sets the change level; answers the argument
    PGA_VALUE_KIND = 30014,     // to a numeric field: answers an int* to its value kind
    PGA_SET_UNIT = 30015,       // const int*: numeric fields take it as their unit code
    PGA_SET_SCALE = 30017,      // const float*: numeric fields take it as their scale
    PGA_DISPLAY_FACTOR = 30018, // to a numeric field: answers a double* to its display factor
    PGA_CODE_30019 = 30019,     // (unnamed) passed to every child like 30015 and 30017; nobody answers
    PGA_GET_RECORD = 30020,     // to a parameter window: answers its working record
    PGA_ACTIVATED = 30021,      // field: activated (double click); the window is confirmed
    PGA_SET_EDIT_MODE = 30022,  // const int*: EDIT_MODE (as the toolkit's fields read it)
    PGA_CODE_30024 = 30024,     // (unnamed) takes the fixed steps of PGA_LOAD
    PGA_CODE_30025 = 30025,     // (unnamed) takes the fixed steps of PGA_STORE
    PGA_CODE_30026 = 30026,     // (unnamed) takes the fixed steps of PGA_LOAD
    PGA_FIRST = 30001,
    PGA_LAST = 30026,
};

// Requests of a popup button (POPUP_BUTTON::Information) besides the action codes.
enum : int {
    PBR_SET_OWNER = 20005,    // the PG to notify
    PBR_SET_EVENT = 20007,    // pg_arg(code) of the event sent to it after OK
    PBR_CREATE_WINDOW = 20009,// const char*: the popup window is loaded from that resource
    PBR_SET_WINDOW = 20011,   // the popup window (a TpParametersWindow), kept by the button
};

// Change notices a field sends to its group (event data: the field).
enum : int {
    PG_FIELD_CHANGED = 20001,
    PG_FIELD_ACTIVATED = 20002,
};

// Change levels: the higher, the more the edit invalidates.
enum : int {
    CHANGE_LEVEL_NONE = 1,     // nothing changed (after construction and reset)
    CHANGE_LEVEL_TEXT = 2,     // only the descriptive texts
    CHANGE_LEVEL_OUTPUT = 3,   // the machine output, not the computed path (feedrates)
    CHANGE_LEVEL_COMPUTE = 4,  // the toolpath must be computed again: any other change
};

// Edit modes (EDIT_MODE), shared with the toolkit's numeric fields.
enum : int {
    EDIT_MODE_NORMAL = 1,      // one toolpath's record
    MULTIPLE_EDIT = 2,         // a change mask over several toolpaths; unset values show "**"
    EDIT_MODE_APPLY_MASK = 3,  // a mask loaded over a toolpath: unset values leave the fields
};

// Object type ids of the classes that handlers bind.
enum : int {
    PGT_ICON = 5,
    PGT_PROMPT = 11,
    PGT_GROUP = 23,
    PGT_ZONE_FILE_BOX = 3500,
    PGT_POPUP_BUTTON = 3501,
    PGT_RADIUS2 = 3502,
    PGT_DIST2 = 3503,
    PGT_NUMBER = 3504,
    PGT_ANGLE2 = 3505,
    PGT_DIAMETER = 3506,
    PGT_BUTTON = 3510,
    PGT_IMPORTED_CURVE = 3511,
    PGT_PG = 3512,
    PGT_INTEGER2 = 3513,
    PGT_STRING2 = 3514,
    PGT_VIEW = 3522,
    PGT_DEPTHS = 3526,
    PGT_TEXT = 3529,
    PGT_POINTS = 3535,
};
// The class name that binding messages give a type id; null for an id that is not bound.
const char* pg_type_name(int typeId);

// Integers carried as pointer-sized arguments and answers (levels).
inline void* pg_arg(int value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }
inline int pg_int(void* value) { return static_cast<int>(reinterpret_cast<std::intptr_t>(value)); }

// EDIT_MODE and CURRENT_PROJECT: process-wide, on purpose.
int EDIT_MODE();
void SetEditMode(int mode);
ZPROJECT* CURRENT_PROJECT();
void SetCurrentProject(ZPROJECT* project);

// --- debug output ---------------------------------------------------------------------------------

// TVKMENU_PG_DEBUG, read once as a decimal integer (absent: 0).
int pg_debug_level();
// Where the messages go when the level is above 0: by default the error system (error kind, OK
// button, empty title); `sink` instead when given.
void pg_debug_write(const std::string& message);
template <typename... Args>
void PgDebugLog(const char* format, const Args&... args) {
    if (pg_debug_level() > 0) pg_debug_write(toolkit::format_text(format ? format : "", args...));
}

// Collects the debug messages for its lifetime, as if TVKMENU_PG_DEBUG were 1 (tests, binding
// audits). One at a time.
class PgDebugCapture {
public:
    PgDebugCapture();
    ~PgDebugCapture();
    PgDebugCapture(const PgDebugCapture&) = delete;
    PgDebugCapture& operator=(const PgDebugCapture&) = delete;
    const std::vector<std::string>& Lines() const { return lines_; }
    // The number of messages holding the text.
    int Count(std::string_view part) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

// Forgets the level, the capture, the edit mode, the project and the error list (tests).
void reset_pg_state();

// --- handlers -------------------------------------------------------------------------------------

// The behaviour of one group instance. The group runs the fixed steps of a code around Handle.
class PG_HANDLER {
public:
    virtual ~PG_HANDLER() = default;
    virtual void* Handle(PG& group, int code, void* argument) = 0;
};

using PG_HANDLER_FACTORY = std::unique_ptr<PG_HANDLER> (*)();

// A row of the handler table: a group string id and the factory of its handler (null: not built
// yet, the group answers through the default handler).
struct PG_HANDLER_ROW {
    const char* groupName;
    PG_HANDLER_FACTORY factory;
};
// The 87 rows in their order, then an end row of nulls.
const PG_HANDLER_ROW* PG_HANDLER_TABLE();
inline constexpr int kPgHandlerRows = 87;

// Does nothing; every code answers 0 (rows 7 and 8: their fields are the machining zone's).
std::unique_ptr<PG_HANDLER> NewNullHandler();
// Groups without a built row: shows the resource texts and values, loads and stores nothing; a
// change logs "Error handler (%s)" and counts as level 4.
std::unique_ptr<PG_HANDLER> NewDefaultHandler();

// For its lifetime, groups of that string id take this factory before the table is asked (test
// groups).
class ScopedPgHandler {
public:
    ScopedPgHandler(std::string groupName, PG_HANDLER_FACTORY factory);
    ~ScopedPgHandler();
    ScopedPgHandler(const ScopedPgHandler&) = delete;
    ScopedPgHandler& operator=(const ScopedPgHandler&) = delete;

private:
    std::string name_;
};

// --- the group ------------------------------------------------------------------------------------

class PG : public zkit::UIW_GROUP,
           public UNITS_SCALED,
           public DIAMETER_INFO,
           public UNITS_OBSERVER,
           public ZSTORED_FINISH {
public:
    static constexpr std::size_t kSummaryMax = 79;

    PG(int left, int top, int width, int height, std::string title, unsigned flags = 0);
    // PGA_DESTROY to the handler first.
    ~PG() override;
    // The object-table function of type 3512.
    static std::unique_ptr<zkit::UI_WINDOW_OBJECT> New(const char* name, const zkit::UI_STORAGE* file,
                                                       const zkit::StoredObject* stored, const zkit::UI_ITEM* objects,
                                                       const zkit::UI_USER_TABLE* users);

    const char* ClassName() const override { return "UIW_GROUP"; }
    void* Information(int request, void* data, int objectId = 0) override;
    int Event(const zkit::UI_EVENT& event) override;
    // The construction steps that need the fields: the handler found, the user function put on
    // the fields, level 1, PGA_INIT. Once; the loader's tree walk calls it.
    void StoredChildrenLoaded() override { Finish(); }
    void Finish();

    // The fixed steps of the code around Handle.
    virtual void* Action(int code, void* argument);
    void* Handle(int code, void* argument);

    int GetLevel() const { return level; }
    void SetLevel(int newLevel) { level = newLevel; }
    // Only upwards.
    void RaiseLevel(int newLevel);

    // The object with that number or string id within the group; with `report` a missing one is
    // logged ("%s->Get(%d)=NULL!!") and null returned.
    zkit::UI_WINDOW_OBJECT* Get(int number, int report = 1);
    zkit::UI_WINDOW_OBJECT* GetByName(const char* name, int report = 1);
    // Information(request, argument) to every direct child, or to those of the type id (not 0).
    void Broadcast(int request, void* argument, int typeId = 0);
    void BindPopupButton(zkit::UI_WINDOW_OBJECT* button, const char* windowName);
    void BindPopupButtonByNumber(int number, const char* windowName);

    // Label texts from the group's section ("!" texts kept, "!!" leaves the resource text).
    void LoadTexts(zkit::UI_WINDOW_OBJECT* object);
    // The key's text in the group's section; a missing one is logged and gives the key.
    const char* Text(const char* key);
    // The string-table text, null when missing.
    const char* LookupText(const char* sectionName, const char* key);
    std::string CopyText(const char* key) { return Text(key); }

    // The summary formatted (checked), at most 79 characters; null format: the summary as it is.
    template <typename... Args>
    const char* SetSummary(const char* format, const Args&... args) {
        if (format) SetSummaryText(toolkit::format_text(format, args...));
        return summary.c_str();
    }
    void SetSummaryText(std::string text);
    const std::string& Summary() const { return summary; }

    // Errors into the global list; with keyFlag the text is a key of the group's section.
    void AddError(int severity, const char* text, zkit::UI_WINDOW_OBJECT* field, int keyFlag = 1);
    void AddLimitError(int severity, zkit::UI_WINDOW_OBJECT* field, int comparison, double value, double factor);
    void AddCompareError(int severity, zkit::UI_WINDOW_OBJECT* field, int comparison, zkit::UI_WINDOW_OBJECT* other,
                         double factor);
    // The standard limit check of a numeric field against the limits of a record value; the
    // current record gives the limits.
    void LimitCheck(zkit::UI_WINDOW_OBJECT* field, TPF limits);

    // Adds (show 1) or takes out (0) each field of a null-terminated list.
    void ShowWidgets(int show, zkit::UI_WINDOW_OBJECT* const* fields);
    template <typename... Fields>
    void ShowFields(int show, Fields*... fields) {
        zkit::UI_WINDOW_OBJECT* const list[] = {fields..., nullptr};
        ShowWidgets(show, list);
    }
    static int IsDisabled(const zkit::UI_WINDOW_OBJECT* object);
    // The user function of the fields: changes and activations become notices to the group.
    static int UserFunctionStub(zkit::UI_WINDOW_OBJECT& object, const zkit::UI_EVENT& event, int code);

    PG_HANDLER* HandlerObject() const { return handler.get(); }
    bool Finished() const { return finished_; }

    TOOLPATH_RECORD* record = nullptr;  // record of the running action, null between actions
    int level = CHANGE_LEVEL_NONE;      // change level
    STRING_TABLE* strings;              // the application's string table
    const char* section = "WIN_TP_PARAMETERS";
    std::unique_ptr<PG_HANDLER> handler;

private:
    void FindHandler();
    void InstallUserFunctions(zkit::UI_WINDOW_OBJECT& object, bool top);
    void* GetLevelOfChildren();

    std::string summary;
    bool finished_ = false;
};

// The nearest PG holding the object, starting with the object itself; null when none.
PG* enclosing_group(zkit::UI_WINDOW_OBJECT* object);
// The top of the object's parent chain.
zkit::UI_WINDOW_OBJECT* root_window(zkit::UI_WINDOW_OBJECT* object);

// --- helpers of the handlers ----------------------------------------------------------------------

// A warning box through the error system; "\n" written as two characters breaks the line.
void ShowWarning(const char* text);
// Takes the field out of its parent (hidden); nothing for a null field or one without parent.
void HideWidget(zkit::UI_WINDOW_OBJECT* field);
// 0 when the environment switch is on; else the field is hidden and 1 returned.
int HideUnlessSwitch(const char* switchName, zkit::UI_WINDOW_OBJECT* field);
int SetOrClearBit(int condition, int& word, int bits);
inline double MaxReal(double a, double b) { return a > b ? a : b; }
inline double MinReal(double a, double b) { return a < b ? a : b; }
// Not empty and ending with a separator.
bool EndsWithBackslash(const char* path);
// Of CURRENT_PROJECT: the details' directory (null without project); the part geometry's gap (0
// without); its machine matrix (identity without); true without project or with a series;
// true without project or geometry, or when its CN value is 0; the zone's scale (1 when not above 0).
const char* ProjectDataDir();
double ProjectGap();
const float* ProjectMachineMatrix();
bool ProjectOwnsGeometry();
bool ProjectGeometryCnZero();
double UnitFactor();
// The envelope of CURRENT_PROJECT's part geometry (its three ranges) into the box: 0; 1, the box
// untouched, without project, part geometry or envelope (all ranges 0).
int CopyProjectWindow(POINT2& box);
// "<" 1, "<=" 2, "==" 3, ">=" 4, ">" 5, anything else 7.
int ComparisonCode(const char* text);
// The field at index gets the state, the others 0, every status bit applied.
void SelectRadio(zkit::UI_WINDOW_OBJECT* const* fields, int index, int count, int state);
void RefreshWidget(zkit::UI_WINDOW_OBJECT* field);
void RefreshWidgets(zkit::UI_WINDOW_OBJECT* const* fields, int count);
// The numeric fields' no-value marker ("**") and unset real (99999.0).
bool IsNoValueText(const char* text);
bool IsUnsetReal(double value);

// The classes of the parameter windows given to the object table (the program does it at start;
// the parameter windows again before they load, since tests reset the table).
void RegisterParameterClasses();
