/*
 * Implements text fields with a calculator and a choice list, and numeric fields that keep a value
 * in base units and show it divided by DisplayFactor. A value set by the program passes through
 * SetValue and ValueText to SetText; a typed one is read in Event on Enter or on leaving,
 * multiplied by the same factor and written back as formatted text. Unit, scale and diameter
 * changes leave the stored value alone and remake only decimals and text. The entry mode, marker
 * and no-value real are shared by all fields.
 */
#include "gui/toolkit/dtfields.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/kit/display.h"
#include "gui/kit/window_manager.h"
#include "helpers/linecalc.h"
#include "gui/toolkit/popcalc.h"
#include "gui/toolkit/znctools.h"
#include "foundation/modstate.h"

using namespace zkit;

namespace {

struct FieldSettings {
    int entryMode = ENTRY_NORMAL;
    std::string marker = "**";
    bool hasMarker = true;
    double noValue = 99999.0;
};
FieldSettings settings;

bool near_no_value(double v) { return std::fabs(v - settings.noValue) < 0.1; }

void beep() {
    if (UI_DISPLAY* display = current_display()) display->Beep();
}

}  // namespace

int field_entry_mode() { return settings.entryMode; }

const char* SetNoValueMarker(const char* text) {
    if (text) {
        settings.marker = text;
        settings.hasMarker = true;
    }
    return settings.hasMarker ? settings.marker.c_str() : nullptr;
}

double RememberNonZeroReal(double x) {
    // Zero only asks for the current real. Fields that already store the former one are not
    // updated, so set it before they are filled.
    if (x != 0.0) settings.noValue = x;
    return settings.noValue;
}

void reset_field_settings() { settings = FieldSettings{}; }

// --- string field ---------------------------------------------------------------------------------

DTUI_STRING::DTUI_STRING(int left, int top, int width, std::string value, int maxLength, unsigned stringFlags,
                         unsigned windowFlags, USER_FUNCTION function)
    : UIW_STRING(left, top, width, std::move(value), maxLength, stringFlags, windowFlags, std::move(function)) {
    // Every new field puts the shared mode back to normal, so ENTRY_MULTIPLE has to be set after
    // the last field is built.
    settings.entryMode = ENTRY_NORMAL;
}

DTUI_STRING::~DTUI_STRING() = default;

void DTUI_STRING::SetText(const char* value) {
    if (value) {
        if (text == value) return;
        // Outside the multiple edit the marker is refused as text: "**" leaves the old text
        // standing.
        if (settings.entryMode != ENTRY_MULTIPLE && settings.hasMarker && settings.marker == value) return;
    }
    DataSet(value);
}

const std::vector<std::string>* DTUI_STRING::SetChoices(const char* const* list) {
    choices_.clear();
    // A null list removes the choices, while an array holding just the closing null gives a list
    // with none in it. The texts are copied, so the caller's array may go afterwards.
    hasChoices_ = list != nullptr;
    popupList_.reset();  // built again from the new list on next use
    if (list)
        for (const char* const* p = list; *p; ++p) choices_.emplace_back(*p);
    return Choices();
}

const std::vector<std::string>* DTUI_STRING::SetChoicesText(const char* value) {
    if (!value) return Choices();
    std::vector<std::string> parts;
    const std::string all = value;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = all.find('|', start);
        // For "mm|inch" bar is 2, so "mm" is taken and start becomes 3; the next search finds no
        // bar and takes the rest. Empty parts are kept: "a||b" gives three choices.
        parts.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<const char*> list;
    for (const auto& p : parts) list.push_back(p.c_str());
    list.push_back(nullptr);
    return SetChoices(list.data());
}

void* DTUI_STRING::Information(int request, void* data, int objectId) {
    if (request == I_SET_ENTRY_MODE) {
        // Sent to one field, this changes the mode of all. No text is remade here, so a marker
        // appears or goes only when a field's text is next made.
        if (data) settings.entryMode = *static_cast<const int*>(data);
        return data;
    }
    return UIW_STRING::Information(request, data, objectId);
}

int DTUI_STRING::Logical(const UI_EVENT& event) {
    if (event.type == E_KEY) {
        if (event.key == K_ENTER) return L_SELECT;
        if (event.key == K_F2) return L_CALCULATOR;
        if (event.key == K_F4) return L_CHOICE_LIST;
        return event.type;
    }
    if (event.type == E_MOUSE) {
        const int raw = event.rawCode;
        const bool leftReleased = (raw & M_LEFT_CHANGE) && !(raw & M_LEFT);
        if (leftReleased && (raw & S_SHIFT)) return L_CALCULATOR;
        if (leftReleased && (raw & S_CTRL)) return L_CHOICE_LIST;
    }
    return event.type;
}

void DTUI_STRING::OpenCalculator() {
    if ((woFlags & (WOF_NON_SELECTABLE | WOF_VIEW_ONLY)) || (woAdvancedFlags & WOAF_NON_CURRENT)) return;
    popup_calculator().Show(this);
}

void DTUI_STRING::OpenChoiceList() {
    if (!hasChoices_) return;
    if (!popupList_) popupList_ = std::make_unique<PopupList>(this, choices_);
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Add(popupList_.get());
}

int DTUI_STRING::Event(const UI_EVENT& event) {
    const int logical = Logical(event);
    if (event.type == E_MOUSE) {
        const int raw = event.rawCode;
        const bool rightPressed = (raw & M_RIGHT_CHANGE) && (raw & M_RIGHT);
        const bool rightReleased = (raw & M_RIGHT_CHANGE) && !(raw & M_RIGHT);
        const bool leftPressed = (raw & M_LEFT_CHANGE) && (raw & M_LEFT);
        // Each right press starts afresh: it is a chord if left is already down, or becomes one if
        // left goes down before the release. Releasing right then opens the calculator for a chord
        // and the choice list otherwise.
        if (rightPressed) chord_ = raw & M_LEFT;
        else if (leftPressed && (raw & M_RIGHT)) chord_ = true;
        else if (rightReleased) {
            if (chord_) OpenCalculator();
            else OpenChoiceList();
            chord_ = false;
        }
    }
    if (logical == L_CALCULATOR) OpenCalculator();
    else if (logical == L_CHOICE_LIST) OpenChoiceList();
    return UIW_STRING::Event(event);
}

// --- numeric fields -------------------------------------------------------------------------------

DTUI_NUMBER::DTUI_NUMBER(int left, int top, int width, const double* value, unsigned short format,
                         unsigned windowFlags, USER_FUNCTION function)
    : DTUI_STRING(left, top, width, "", 64, 0, windowFlags, std::move(function)), format_(format) {
    numeric = 1;
    SetValue(value);
    StartInDisplayUnit();
}

void DTUI_NUMBER::StartInDisplayUnit() {
    SetPrecision(0.001);
    // Fields inside a window get no -10 of their own: the text is made in its decimals here.
    ShowValue();
}

DTUI_NUMBER_INT::DTUI_NUMBER_INT(int left, int top, int width, const double* value, unsigned short format,
                                 unsigned windowFlags, USER_FUNCTION function)
    : DTUI_NUMBER(left, top, width, value, format, windowFlags, std::move(function)) {
    // This replaces the decimals from the base constructor and drops the precision, so a later
    // ApplyPrecisionAgain keeps 0 decimals.
    SetDecimals(0);
    ShowValue();
}

DTUI_NUMBER_UNITS::DTUI_NUMBER_UNITS(int left, int top, int width, const double* value, unsigned short format,
                                     unsigned windowFlags, USER_FUNCTION function)
    : DTUI_NUMBER(left, top, width, value, format, windowFlags, std::move(function)) {
    // The base worked in factor 1: the decimals and the text again in the unit in force.
    units_.UnitsChanged(1);
    StartInDisplayUnit();
}

DTUI_NUMBER_DIAMETER::DTUI_NUMBER_DIAMETER(int left, int top, int width, const double* value, unsigned short format,
                                           unsigned windowFlags, USER_FUNCTION function)
    : DTUI_NUMBER_UNITS(left, top, width, value, format, windowFlags, std::move(function)) {
    diameter_.ModeChanged(1);
    // Only in this body does DisplayFactor include the diameter mode, so the work of the unit
    // constructor is repeated.
    StartInDisplayUnit();
}

double DTUI_NUMBER::GetValue() const {
    // Both forms are tested because the no-value real may have been typed in display units: at
    // factor 25.4, 99999 is stored as 2539974.6. Returning the exact real lets callers compare for
    // equality.
    if (near_no_value(value_) || near_no_value(value_ / DisplayFactor())) return settings.noValue;
    return value_;
}

void DTUI_NUMBER::SetValue(double value) { SetValue(&value); }

void DTUI_NUMBER::SetValue(const double* value) {
    const double v = value ? *value : 0.0;
    // The no-value real is taken over only in the multiple edit.
    if (v != value_ && (v != settings.noValue || settings.entryMode == ENTRY_MULTIPLE)) value_ = v;
    SetText(ValueText().c_str());
}

void DTUI_NUMBER::UnitsUpdated() { SetValue(&value_); }

void DTUI_NUMBER::ApplyPrecisionAgain() {
    if (precision_ >= 0) SetPrecision(precision_);
}

void DTUI_NUMBER::SetDecimals(int decimals) {
    // A negative precision marks the decimals as fixed. They are stored plus one, so 0 decimals
    // give byte 1 and byte 0 means none were chosen.
    precision_ = -1;
    format_ = static_cast<unsigned short>((format_ & 0xFF) | (((decimals + 1) & 0xFF) << NMF_DECIMALS_SHIFT));
}

void DTUI_NUMBER::SetPrecision(double precision) {
    precision_ = precision;
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%10f", precision / DisplayFactor());
    const char* point = std::strchr(buffer, '.');
    // A precision that prints without a decimal point (not finite) leaves the decimals.
    if (!point) return;
    int decimals = 1;
    const char* p = point + 1;
    // Counts up to the first non-zero decimal. Precision 0.001 at factor 1 prints 0.001000 and
    // gives 3 decimals; at factor 25.4 it prints 0.000039 and gives 5, so the step stays visible
    // in the larger unit.
    while (*p == '0') {
        ++p;
        ++decimals;
    }
    format_ = static_cast<unsigned short>((format_ & 0xFF) | (((decimals + 1) & 0xFF) << NMF_DECIMALS_SHIFT));
}

std::string DTUI_NUMBER::ValueText() const {
    const double factor = DisplayFactor();
    if (settings.entryMode == ENTRY_MULTIPLE && settings.hasMarker &&
        (near_no_value(value_) || near_no_value(value_ / factor)))
        return settings.marker;
    char buffer[400];
    const int decimalsByte = (format_ >> NMF_DECIMALS_SHIFT) & 0xFF;
    // The exponent flag wins over the decimals. With byte 4, value 12.7 and factor 25.4 the text
    // is 0.500; with byte 0, %g picks the digits.
    if (format_ & NMF_EXPONENT) std::snprintf(buffer, sizeof buffer, "%e", value_ / factor);
    else if (decimalsByte) std::snprintf(buffer, sizeof buffer, "%.*f", decimalsByte - 1, value_ / factor);
    else std::snprintf(buffer, sizeof buffer, "%g", value_ / factor);
    return buffer;
}

void* DTUI_NUMBER::Information(int request, void* data, int objectId) {
    const bool formatWord = objectId == 0 || objectId == 9;
    switch (request) {
    case I_GET_FLAGS:
        if (!formatWord) break;
        if (data) *static_cast<unsigned*>(data) = format_;
        return data;
    case I_SET_FLAGS:
        if (!formatWord) break;
        // Bits are only added, so a new decimals byte would mix with the old one unless that is
        // cleared first. Flag changes do not remake the text.
        if (data) format_ = static_cast<unsigned short>(format_ | *static_cast<const unsigned*>(data));
        return data;
    case I_CLEAR_FLAGS:
        if (!formatWord) break;
        if (data) format_ = static_cast<unsigned short>(format_ & ~*static_cast<const unsigned*>(data));
        return data;
    case I_GET_VALUE:
        if (data) *static_cast<double*>(data) = GetValue();
        return data;
    case I_SET_VALUE:
        SetValue(static_cast<const double*>(data));
        return data;
    default:
        break;
    }
    return DTUI_STRING::Information(request, data, objectId);
}

int DTUI_NUMBER::Event(const UI_EVENT& event) {
    const int logical = Logical(event);
    const bool leaving = logical == S_LEAVE_FIELD || logical == S_LOST_FOCUS;
    // Fields that are not being edited keep their value as it stands.
    const bool editable = !(woFlags & (WOF_VIEW_ONLY | WOF_NON_SELECTABLE));
    if ((logical == L_SELECT || leaving) && editable) {
        const double old = value_;
        const std::string edited = text;
        const std::size_t first = edited.find_first_not_of(" \t");
        // The marker is compared, like the empty text, without the leading blanks and tabs.
        if (settings.entryMode == ENTRY_MULTIPLE &&
            (first == std::string::npos || (settings.hasMarker && edited.compare(first, std::string::npos,
                                                                                  settings.marker) == 0))) {
            value_ = settings.noValue;
        } else {
            double typed = 0;
            // A non-zero result means the text could not be read: the base never sees the event,
            // and both value_ and the typed text stay as they are.
            if (line_calc(edited.c_str(), &typed)) {
                beep();
                return -1;
            }
            // What was typed is in display units.
            value_ = typed * DisplayFactor();
        }
        // value_ is already new here, so code run by the base reads it through GetValue; on -1 the
        // old value and its text return.
        const int result = DTUI_STRING::Event(event);
        if (result == -1) value_ = old;
        else woStatus &= ~WOS_CHANGED;
        SetText(ValueText().c_str());
        return result;
    }
    if (event.type == S_CREATE) text = ValueText();
    return DTUI_STRING::Event(event);
}

// --- unit-scaled fields ---------------------------------------------------------------------------

double DTUI_NUMBER_UNITS::DisplayFactor() const {
    // Must not be zero, since ValueText and SetPrecision divide by it.
    return unit_factor(units_.Unit()) * static_cast<double>(units_.Scale());
}

void DTUI_NUMBER_UNITS::SetValue(const double* value) {
    if (units_.UnitsChanged(1)) ApplyPrecisionAgain();
    DTUI_NUMBER::SetValue(value);
}

void* DTUI_NUMBER_UNITS::Information(int request, void* data, int objectId) {
    if (request != I_SET_UNIT && request != I_SET_SCALE) return DTUI_NUMBER::Information(request, data, objectId);
    if (!data) return data;
    const double before = DisplayFactor();
    if (request == I_SET_UNIT) units_.SetUnit(*static_cast<const int*>(data));
    else units_.SetScale(*static_cast<const float*>(data));
    FollowFactor(before);
    return data;
}

void DTUI_NUMBER_UNITS::FollowFactor(double before) {
    // value_ stays as it is: 50.8 going from factor 1 to 25.4 at precision 0.001 is shown as
    // 2.00000. Text typed but not yet entered is overwritten.
    if (DisplayFactor() == before) return;
    ApplyPrecisionAgain();
    ShowValue();
}

double DTUI_NUMBER_DIAMETER::DisplayFactor() const {
    const double factor = DTUI_NUMBER_UNITS::DisplayFactor();
    // Halving the factor doubles what is shown and halves what is typed: at factor 1 a stored 10
    // shows as 20, and typing 20 stores 10.
    return diameter_.Mode() == 2 ? factor / 2 : factor;
}

int DTUI_NUMBER_DIAMETER::SetDiameterMode(int mode) {
    const double before = DisplayFactor();
    const int set = diameter_.SetMode(mode);
    FollowFactor(before);
    return set;
}

void DTUI_NUMBER_DIAMETER::SetValue(const double* value) {
    if (diameter_.ModeChanged(1)) ApplyPrecisionAgain();
    DTUI_NUMBER_UNITS::SetValue(value);
}

namespace {
// Registered during static initialization, so that a reset can bring back the normal mode, the
// "**" marker and 99999.
const bool state_registered =
    tvk::register_module_state("gui/toolkit/dtfields", reset_field_settings, tvk::ResetOrder::program);
}  // namespace
