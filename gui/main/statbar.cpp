/*
 * Lays out a one-line status bar at fixed columns, keeps it current through setters, and supplies
 * a big-number field that is set in single precision. Parts that come and go pass through Place,
 * which adds or subtracts the widget while the bar's member pointers stay valid. For stored
 * windows, two factories let the kit build its plain widget and then make the class of this
 * program from its size, flags and value. The object table uses them only once
 * register_main_window_classes has run, so that call belongs before such windows are loaded.
 */
#include "gui/main/statbar.h"

#include "gui/main/pgdialog.h"
#include "gui/main/ppwindows.h"
#include "gui/main/worklist.h"

#include <cstdlib>

#include "gui/kit/loader.h"
#include "gui/main/wzitemlist.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/dtwindow.h"
#include "gui/toolkit/objtable.h"

using namespace zkit;

namespace {

// Places on the bar's one line (columns) and widths.
constexpr int kStatusColumn = 12, kStatusWidth = 10, kStatusLength = 10;
// The status text covers columns 12 to 21, so the button starts right behind it. A changed width
// or column has to be checked against its neighbour in this way.
constexpr int kStopColumn = 22, kStopWidth = 3;
constexpr int kUnitsPromptColumn = 27;
constexpr int kUnitsColumn = 35, kUnitsWidth = 8, kUnitsLength = 20;
constexpr int kScalePromptColumn = 45;
constexpr int kScaleColumn = 53, kScaleWidth = 8;
constexpr int kMessageColumn = 63;

// The view-only state of ZSetState.
constexpr int kViewOnly = 3;

}  // namespace

// Every widget is added first, because the setters at the end use the pointers and Place can only
// take off what is on the bar. The stop button carries event 0 until SetStopEvent gives it one.
DTUI_TVKSTATBAR::DTUI_TVKSTATBAR(int height, unsigned flags) : UIW_STATUS_BAR(height, flags) {
    prompt = Add(std::make_unique<UIW_PROMPT>(0, 0, ""));
    statusText = Add(std::make_unique<UIW_STRING>(kStatusColumn, 0, kStatusWidth, "", kStatusLength));
    ZSetState(statusText, kViewOnly);
    stopButton = Add(std::make_unique<UIW_BUTTON>(kStopColumn, 0, kStopWidth, "", BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0,
                                                  USER_FUNCTION{}, 0, "bmpStop"));
    unitsPrompt = Add(std::make_unique<UIW_PROMPT>(kUnitsPromptColumn, 0, Text("PMT_UNITS")));
    unitsText = Add(std::make_unique<UIW_STRING>(kUnitsColumn, 0, kUnitsWidth, "", kUnitsLength));
    ZSetState(unitsText, kViewOnly);
    scalePrompt = Add(std::make_unique<UIW_PROMPT>(kScalePromptColumn, 0, Text("PMT_SCALE")));
    scaleField = Add(std::make_unique<DTUI_NUMBER>(kScaleColumn, 0, kScaleWidth));
    ZSetState(scaleField, kViewOnly);
    message = Add(std::make_unique<UIW_PROMPT>(kMessageColumn, 0, ""));
    // No run at first: the stop button waits off the bar.
    Place(stopButton, false);
    SetUnits(0);
    // A scale of 1 takes the scale prompt and field off again, so a new bar starts without them.
    SetScale(1.0f);
}

const char* DTUI_TVKSTATBAR::Text(const char* key) { return DTUI_WINDOW::GroupText(kStatusBarGroup, key); }

void DTUI_TVKSTATBAR::Place(UI_WINDOW_OBJECT* object, bool shown) {
    // Nothing happens when the object is already where it should be, so repeated calls neither add
    // it twice nor redraw the bar.
    if (shown == Shows(object)) return;
    Event(UI_EVENT(shown ? S_ADD_OBJECT : S_SUBTRACT_OBJECT, object));
    if (OnScreen()) Event(UI_EVENT(S_REDISPLAY));
}

void DTUI_TVKSTATBAR::SetPrompt(const char* text) { prompt->Information(I_SET_TEXT, const_cast<char*>(text ? text : "")); }

void DTUI_TVKSTATBAR::SetText(const char* text) { statusText->DataSet(text ? text : ""); }

void DTUI_TVKSTATBAR::SetStopEvent(int event) { ZSetMessage(stopButton, event, 1); }

void DTUI_TVKSTATBAR::ShowStop(int show) { Place(stopButton, show != 0); }

void DTUI_TVKSTATBAR::SetUnits(int unit) {
    // The number is kept as given, so Unit() returns it even where several values show the same
    // text. The prompt before the text stays on the bar when the unit is 0.
    unit_ = unit;
    unitsText->DataSet(unit == 0 ? "" : unit == 2 ? Text("UNITS_INCH") : Text("UNITS_MM"));
}

void DTUI_TVKSTATBAR::SetScale(float scale) {
    scale_ = scale;
    // The comparison is exact, so 0.999 is shown. At 1 the field leaves the bar with its old
    // number still in it, which is why the value is set again whenever it is shown.
    const bool shown = scale != 1.0f;
    Place(scalePrompt, shown);
    Place(scaleField, shown);
    if (shown) scaleField->SetValue(static_cast<double>(scale));
}

void DTUI_TVKSTATBAR::SetMessage(const char* text) {
    message->Information(I_SET_TEXT, const_cast<char*>(text ? text : ""));
    // The text changes without going through Place, so the redraw is asked for here.
    if (OnScreen()) Event(UI_EVENT(S_REDISPLAY));
}

DTUI_BIGNUM::DTUI_BIGNUM(int left, int top, int width, float value, const char*, int decimals, unsigned flags,
                         USER_FUNCTION function)
    : UIW_BIGNUM(left, top, width, UI_BIGNUM(), decimals, flags, std::move(function)) {
    SetValue(value);
}

void DTUI_BIGNUM::SetValue(float value) {
    // Both sides are compared as doubles. 0.1f widens to about 0.1000000015, so a field holding
    // 0.1 counts as different and is set, while 2.5 is the same in both and leaves the field
    // untouched.
    if (GetValue() != static_cast<double>(value)) DataSet(UI_BIGNUM(static_cast<double>(value)));
}

double DTUI_BIGNUM::GetValue() {
    double value = 0.0;
    DataGet()->Export(&value);
    return value;
}

namespace {

std::unique_ptr<UI_WINDOW_OBJECT> NewTvkStatBar(const char* name, const UI_STORAGE* file, const StoredObject* stored,
                                                const UI_ITEM* objects, const UI_USER_TABLE* users) {
    auto base = stored::NewStatusBar(name, file, stored, objects, users);
    // Only the height and the flags are taken over, and a stored height below 1 becomes 1. The
    // plain bar is destroyed on return.
    return std::make_unique<DTUI_TVKSTATBAR>(std::max(1, base->region.Height()), base->woFlags);
}

std::unique_ptr<UI_WINDOW_OBJECT> NewDtuiBigNum(const char* name, const UI_STORAGE* file, const StoredObject* stored,
                                                const UI_ITEM* objects, const UI_USER_TABLE* users) {
    auto base = stored::NewBigNum(name, file, stored, objects, users);
    // The cast relies on NewBigNum making a UIW_BIGNUM. The number is read out as a double and
    // narrowed to float for the new field, which also takes the place, width, decimals and flags.
    auto& kit = static_cast<UIW_BIGNUM&>(*base);
    double value = 0.0;
    kit.DataGet()->Export(&value);
    return std::make_unique<DTUI_BIGNUM>(kit.region.left, kit.region.top, kit.region.Width(), static_cast<float>(value),
                                         "", kit.decimals, kit.woFlags);
}

}  // namespace

void register_main_window_classes() {
    // These numbers must match the class numbers in the stored windows, since the table picks the
    // factory by them.
    ZRegisterObjectClass(3516, NewDtuiBigNum);
    ZRegisterObjectClass(3517, NewTvkStatBar);
    register_item_list_class();
    register_worklist_class();
    register_pg_file_view_class();
    register_post_processing_classes();
}
