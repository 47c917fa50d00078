// The link groups: G_DISTANCES, G_LEADINS_LEADOUTS, G_RAMP_CONSTRAINTS, G_APPROACH, G_RETRACT and
// G_CUT_LINK. None of them names a first field, so each is greyed on a sub-toolpath.
#include "gui/params/links.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "gui/params/inputerr.h"
#include "gui/params/pgfields.h"
#include "gui/params/pghandlers.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"

using namespace zkit;

// The pocket width less stock and cutter body on both sides. A pocket of 30 with stock 1 and body
// 10 gives 30 - 22 = 8; a pocket of 20 would give -2 and is answered as 0.
double AutoRampWidth(const TOOLPATH_RECORD& record) {
    const double width = record.minpktw.Value() - 2.0 * (record.stock.Value() + record.cutter.body.Value());
    return width < 0 ? 0.0 : width;
}

// Both arrays are indexed by radio code and need last + 1 entries, slot 0 included. The stored
// code is normalised first and then matched against the disabled flags, so the returned code,
// which is also the one shown, can differ from the record's.
int ChooseRadio(UI_WINDOW_OBJECT* const* buttons, const bool* disabled, int last, int code, int fallback) {
    const std::span<UI_WINDOW_OBJECT* const> row{buttons, static_cast<std::size_t>(last) + 1};
    const std::span<const bool> off{disabled, static_cast<std::size_t>(last) + 1};
    const int chosen = EnabledRadioCode(NormalisedRadioCode(code, fallback, last), row, off);
    ShowRadioCode(chosen, row, off);
    return chosen;
}

namespace {

// The types that approach in 3D and retract vertically whatever the record says.
bool forced_link_type(int type) {
    // Both ApproachHandler and RetractHandler ask this, so adding a type here changes the two
    // groups together.
    return (type >= 201 && type <= 209) || TypeIn(type, {710, 720, 730, 750, 760}) || (type >= 770 && type <= 773);
}

// The label of a code: index 0 (the no-value marker) for a code outside the labels.
template <std::size_t N>
const std::string& label_of(const std::string (&labels)[N], int code) {
    // Guards the array against codes read from a record: with four labels, -1 and 4 both give the
    // marker.
    return code >= 0 && code < static_cast<int>(N) ? labels[code] : labels[0];
}

// Handlers of this family answer no first field.
class LinkHandler : public PG_TABLE_HANDLER {
public:
    using PG_TABLE_HANDLER::PG_TABLE_HANDLER;

protected:
    void* FirstField(PG&) override { return nullptr; }
    // The argument is a position in the handler's table, so each enum must keep the order of its
    // rows. Moving a row without its enumerator makes the handler work on the wrong widget.
    UI_WINDOW_OBJECT* Field(std::size_t row) const { return fields.At(row); }
};

// --- G_DISTANCES ----------------------------------------------------------------------------------

enum { kDistApproach, kDistRetract, kDistPbLeadins, kDistPbApproach, kDistPbRetract };
// The two distances name a record member and their limits, and the handler adds no Load or Store
// of its own for them. The popup rows carry no value and are bound to their windows in Init.
constexpr PG_FIELD_ROW kDistances[] = {
    {.number = 281, .name = "DISTANCE_APPROACH", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::approach,
     .limits = TPF::APPROACH, .check = PGC_ON_STORE},
    {.number = 282, .name = "DISTANCE_RETRACT", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::retract,
     .limits = TPF::RETRACT, .check = PGC_ON_STORE},
    {.number = 262, .name = "DISTANCE_PB_LEADINS", .typeId = PGT_POPUP_BUTTON},
    {.number = 293, .name = "DISTANCE_PB_APPROACH", .typeId = PGT_POPUP_BUTTON},
    {.number = 294, .name = "DISTANCE_PB_RETRACT", .typeId = PGT_POPUP_BUTTON},
};

// Offers popup buttons in place of the two distance fields, yet still validates those distances,
// since hiding a field does not remove it from the group.
class DistancesHandler final : public LinkHandler {
public:
    DistancesHandler() : LinkHandler(kDistances) {}

protected:
    void Init(PG& group) override {
        group.BindPopupButton(Field(kDistPbLeadins), "PWIN_LEADINS");
        group.BindPopupButton(Field(kDistPbApproach), "PWIN_APPROACH");
        group.BindPopupButton(Field(kDistPbRetract), "PWIN_RETRACT");
        // The user opens the approach and retract windows where the two distances would stand.
        TakePlaceOf(Field(kDistPbApproach), Field(kDistApproach));
        TakePlaceOf(Field(kDistPbRetract), Field(kDistRetract));
    }

    // Type 201 compares the approach with the Z step and skips the retract check; the other types
    // need a retract no smaller than the approach. Retract 3 with approach 5 is an error, while 5
    // with 5 passes.
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        UI_WINDOW_OBJECT* approach = Field(kDistApproach);
        if (record.type == 201) {
            // Equality counts too: an approach of 2 with a step of 2 gives the warning.
            if (record.approach.Float() <= ZStepOf(record))
                group.AddError(SEVERITY_WARNING, "APPROACH_LE_ZSTEP", approach);
        } else if (FieldValue(Field(kDistRetract)) < FieldValue(approach)) {
            group.AddCompareError(SEVERITY_ERROR, Field(kDistRetract), ComparisonCode("<"), approach, 0);
        }
        // Stands apart from the chain above, so a 209 toolpath can report this error in addition
        // to the retract comparison.
        if (record.type == 209 && record.approach.Float() < record.stock_model.thickness.Float())
            group.AddError(SEVERITY_ERROR, "APPROACH_LT_SURFACE_STOCK", approach);
    }

private:
    static void TakePlaceOf(UI_WINDOW_OBJECT* button, UI_WINDOW_OBJECT* field) {
        // With either widget missing nothing moves, and the distance field stays visible rather
        // than vanishing without a replacement.
        if (!button || !field) return;
        button->region = field->region;
        button->woFlags &= ~unsigned{WOF_JUSTIFY_CENTER};
        HideWidget(field);
    }

    // The depth of one Z step: the fixed step, the largest of the variable ones, else 0.
    static float ZStepOf(const TOOLPATH_RECORD& record) {
        if (record.zstep.type == 2) return record.zstep.step.Float();
        if (record.zstep.type != 3) return 0.0f;
        // Variable levels with steps 1, 4 and 2.5 give 4; an empty level table gives 0.
        float largest = 0.0f;
        for (int i = 0; i < record.zstep.levels.Count(); ++i)
            largest = std::max(largest, record.zstep.levels[i].step.Float());
        return largest;
    }
};

// --- G_LEADINS_LEADOUTS ---------------------------------------------------------------------------

enum {
    kLiVertical,
    kLiSlope,
    kLiRadial,
    kLiRadius,
    kLiSlopeValue,
    kLiSlope2,
    kLiRadialStepover,
    kLiRadialStepoverPicture,
    kLiPbRampExtra,
    kLiPRadius,
    kLiPSlope,
    kLiPSlope2,
    kLiPSlope2Help,
};
// No row names a record member, because the meaning of angle and radius depends on the chosen
// lead-in. Load and Store move these values by hand.
constexpr PG_FIELD_ROW kLeadins[] = {
    {.number = 105, .name = "LEADINOUT_B_VERTICAL", .typeId = PGT_BUTTON},
    {.number = 106, .name = "LEADINOUT_B_SLOPE", .typeId = PGT_BUTTON},
    {.number = 107, .name = "LEADINOUT_B_RADIAL", .typeId = PGT_BUTTON},
    {.number = 120, .name = "LEADINOUT_RADIUS", .typeId = PGT_RADIUS2},
    {.number = 119, .name = "LEADINOUT_SLOPE", .typeId = PGT_ANGLE2},
    {.number = 125, .name = "LEADINOUT_SLOPE_2", .typeId = PGT_ANGLE2},
    {.number = 118, .name = "LEADINOUT_B_RADIAL_STEPOVER", .typeId = PGT_BUTTON},
    {.number = 117, .name = "LEADINOUT_BB_RADIAL_STEPOVER", .typeId = PGT_BUTTON},
    {.number = 123, .name = "LEADINOUT_PB_RAMP_EXTRA", .typeId = PGT_POPUP_BUTTON},
    {.number = 116, .name = "LEADINOUT_P_RADIUS", .typeId = PGT_PROMPT},
    {.number = 115, .name = "LEADINOUT_P_SLOPE", .typeId = PGT_PROMPT},
    {.number = 124, .name = "LEADINOUT_P_SLOPE_2", .typeId = PGT_PROMPT},
    {.number = 126, .name = "LEADINOUT_P_SLOPE_2_HELP", .typeId = PGT_PROMPT},
};

// Load picks a lead-in the toolpath type permits, fills the matching fields and shows just those;
// Store writes back according to the selected button. The two must agree on which fields are in
// use, which is why secondSlope_ is carried from one to the other.
class LeadinsLeadoutsHandler final : public LinkHandler {
public:
    LeadinsLeadoutsHandler() : LinkHandler(kLeadins) {}

protected:
    void Init(PG& group) override {
        // The array is indexed by the LIT_ codes, with slot 0 kept for the marker that label_of
        // falls back on.
        labels_[0] = SetNoValueMarker(nullptr);
        labels_[LIT_VERTICAL] = group.CopyText("LEADIN_VERTICAL");
        labels_[LIT_SLOPE] = group.CopyText("LEADIN_SLOPE");
        labels_[LIT_RADIAL] = group.CopyText("LEADIN_RADIAL");
        group.BindPopupButton(Field(kLiPbRampExtra), "PWIN_RAMP_CONSTRAINTS");
    }

    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        // An unset lead-in in the mask leaves the widgets as they are, since choosing a radio
        // would show a value that the mask does not hold.
        if (EDIT_MODE() == EDIT_MODE_APPLY_MASK && record.leadin.type == 0) return nullptr;
        const int type = record.type;
        // Types 771 to 773 lose the slope choice unless zstep_details_option is 1. Their radial
        // choice is disabled in either case by the list below.
        const bool boring = TypeIn(type, {771, 772, 773}) && record.zstep_details_option != 1;
        bool disabled[4] = {false};
        // Together the three flags decide what remains: 207 can use only a slope, 201 only a
        // vertical lead-in, and 720 a vertical or radial one. When adding a type, leave at least
        // one entry false so that ChooseRadio has a button to settle on.
        disabled[LIT_VERTICAL] = type == 207;
        disabled[LIT_SLOPE] = TypeIn(type, {201, 208, 301, 302, 303, 304, 305, 306, 307, 308, 401, 402, 502, 505,
                                            601, 603, 710, 720, 750}) ||
                              boring;
        disabled[LIT_RADIAL] =
            TypeIn(type, {201, 204, 205, 207, 208, 209, 302, 710, 730, 770, 771, 772, 773});
        // Stays disabled unless the radial branch below enables it, so vertical and slope lead-ins
        // need no case of their own.
        int stepover = ZSTATUS_DISABLED;
        std::string shown;
        const int c = ChooseRadio(Radios(), disabled, LIT_RADIAL, record.leadin.type, LIT_VERTICAL);
        UI_WINDOW_OBJECT* slope = Field(kLiSlopeValue);
        if (c == LIT_SLOPE) {
            // No slope (0, or the 90 of a vertical lead-in) offers 2 degrees; an unset one stays unset.
            const double ramp = record.leadin.angle.Value();
            // An angle of 0 or 90 shows as 2, while 15 shows as 15. The unset test is needed
            // because an unset value can also be 90 or more and would otherwise be replaced by 2.
            // The record itself changes only in Store.
            LoadValue(slope, ramp == 0 || (ramp >= 90 && !IsUnsetReal(ramp)) ? 2.0 : ramp);
            LoadValue(Field(kLiSlope2), ramp);
            shown = slope ? slope->text : "";
        } else if (c == LIT_RADIAL) {
            LoadValue(Field(kLiRadius), record.leadin.radius.Value());
            // The angle goes into both slope fields even though a radial lead-in shows the second
            // one just for 602 and 506; the visibility calls below settle what the user sees.
            LoadValue(slope, record.leadin.angle.Value());
            LoadValue(Field(kLiSlope2), record.leadin.angle.Value());
            shown = Field(kLiRadius) ? Field(kLiRadius)->text : "";
            // For 303, 601, 720 and 750 the check stays greyed. For the other types steptype 2
            // ticks it and other values leave it enabled but clear.
            if (!TypeIn(type, {303, 601, 720, 750})) stepover = record.steptype == 2 ? ZSTATUS_SELECTED : 0;
        }
        // A field in two of these lists ends as the later one says.
        group.ShowFields(c == LIT_SLOPE, Field(kLiPSlope), slope);
        // The extra ramp window is offered for a slope on type 204 with mpat 4 and hidden in the
        // other cases.
        group.ShowFields(c == LIT_SLOPE && type == 204 && record.mpat == 4, Field(kLiPbRampExtra));
        group.ShowFields(c == LIT_RADIAL, Field(kLiPRadius), Field(kLiRadius), Field(kLiRadialStepoverPicture));
        // Must follow the call above, because the picture is in both. For a radial 601 the first
        // call shows the picture and this one hides it again, as its check is disabled.
        group.ShowFields(c == LIT_RADIAL && stepover != ZSTATUS_DISABLED, Field(kLiRadialStepoverPicture),
                         Field(kLiRadialStepover));
        // Set after the visibility calls so that the tick and the greying worked out above are the
        // final state of the check.
        SetStatus(Field(kLiRadialStepover), stepover, kAllFieldStatus);
        secondSlope_ = c == LIT_RADIAL && (type == 602 || type == 506);
        group.ShowFields(secondSlope_, Field(kLiPSlope2), Field(kLiSlope2), Field(kLiPSlope2Help));
        // The value is the text already formatted in the field, so the summary matches what the
        // user sees. A vertical lead-in has no value and shows its label alone.
        group.SetSummary("%s  %s", label_of(labels_, c), shown);
        return nullptr;
    }

    void Store(PG& group, TOOLPATH_RECORD& record) override {
        // Written whatever the lead-in, so a clear check stores 1 for vertical and slope toolpaths
        // too.
        record.steptype = ButtonSelected(Field(kLiRadialStepover)) ? 2 : 1;
        // The result 0 means that no button is selected. It is stored as an unset type and none of
        // the branches below then touches the angle or radius.
        int c = HighestSelected(Radios(), LIT_RADIAL);
        // A choice whose button is greyed is stored as a vertical lead-in.
        if (c != 0 && PG::IsDisabled(Radios()[c])) c = LIT_VERTICAL;
        record.leadin.type = c;
        if (c == LIT_VERTICAL) {
            // A vertical lead-in is kept as an angle of 90 with radius 0. Load recognises that 90
            // as no slope and offers 2 degrees if the user later picks a slope.
            record.leadin.angle = UNIT_VALUE(90.0f);
            record.leadin.radius = UNIT_VALUE(0.0f);
        } else if (c == LIT_SLOPE) {
            // The radius is left alone here, so the record keeps its earlier one.
            StoreValue(group, Field(kLiSlopeValue), record.leadin.angle, TPF::LEADIN_ANGLE);
        } else if (c == LIT_RADIAL) {
            StoreValue(group, Field(kLiRadius), record.leadin.radius, TPF::LEADIN_RADIUS);
            // The angle is written just when the second slope was on show. For other radial types
            // the field is hidden, and the recorded angle stays as it was.
            if (secondSlope_) StoreValue(group, Field(kLiSlope2), record.leadin.angle, TPF::LEADIN_ANGLE);
        }
    }

    // Picking a radio brings its value field forward for immediate typing, so the user need not
    // wait for a reload to see it.
    void Changed(PG& group, UI_WINDOW_OBJECT* field) override {
        if (field == Field(kLiRadial)) {
            Bring(group, Field(kLiRadius));
        } else if (field == Field(kLiSlope)) {
            UI_WINDOW_OBJECT* slope = Field(kLiSlopeValue);
            const double ramp = FieldValue(slope);
            // A slope must lie strictly between 0 and 90: 45 is kept, while 0 and 90 become 2. The
            // value is corrected before the text is selected, so typing replaces the corrected
            // one.
            if (ramp <= 0 || ramp >= 90) LoadValue(slope, 2.0);
            Bring(group, slope);
        } else if (field == Field(kLiRadialStepoverPicture)) {
            // The picture beside the radial stepover check ticks it; the toolkit's radio rule
            // that the framework applies to such partners leaves a check alone.
            UI_WINDOW_OBJECT* check = Field(kLiRadialStepover);
            if (!PG::IsDisabled(check)) SetStatus(check, ZSTATUS_SELECTED, ZSTATUS_SELECTED);
        }
    }

private:
    // Refills the array on each call so the pointers match the current fields. Slot 0 stays null,
    // which is why Store tests for 0 before it looks at a button. The returned pointer refers to
    // this handler's own member.
    UI_WINDOW_OBJECT* const* Radios() {
        radios_[LIT_VERTICAL] = Field(kLiVertical);
        radios_[LIT_SLOPE] = Field(kLiSlope);
        radios_[LIT_RADIAL] = Field(kLiRadial);
        return radios_;
    }

    // The field is put on show, made current, enabled, and its text selected for typing over.
    static void Bring(PG& group, UI_WINDOW_OBJECT* field) {
        if (!field) return;
        group.ShowFields(1, field);
        SelectAllText(field, 1);
    }

    UI_WINDOW_OBJECT* radios_[4] = {nullptr};
    std::string labels_[4];
    bool secondSlope_ = false;  // set at each load (a radial lead-in of 602 or 506), read at store
};

// --- G_RAMP_CONSTRAINTS ---------------------------------------------------------------------------

enum { kRampWidth, kRampAuto };
constexpr PG_FIELD_ROW kRamp[] = {
    {.number = 119, .name = "RAMP_MIN_RAMP_WIDTH", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::minrampw,
     .limits = TPF::MINRAMPW, .check = PGC_ON_STORE},
    {.number = 121, .name = "RAMP_B_AUTO_RAMP_WIDTH", .typeId = PGT_BUTTON},
};

// Keeps an automatic ramp width in step with the values it is derived from. The flag in autoflags
// says whether the width is computed, and typing a width switches it off.
class RampConstraintsHandler final : public LinkHandler {
public:
    RampConstraintsHandler() : LinkHandler(kRamp) {}

    void* Handle(PG& group, int code, void* argument) override {
        // The base class goes first so that Store has already set or cleared the flag tested
        // below; reading it earlier would use the state from before the edit.
        void* answer = LinkHandler::Handle(group, code, argument);
        // A stored automatic width names its field, as a load that differs does.
        if ((code == PGA_STORE || code == PGA_CODE_30025) && group.record && (group.record->autoflags & TP_AUTORAMPW))
            return Field(kRampWidth);
        return answer;
    }

protected:
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        UI_WINDOW_OBJECT* width = Field(kRampWidth);
        if (!(record.autoflags & TP_AUTORAMPW)) {
            // Clears the greying as well as the tick, leaving the button free to be chosen.
            SetStatus(Field(kRampAuto), 0, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
            return nullptr;
        }
        SetStatus(Field(kRampAuto), ZSTATUS_SELECTED, ZSTATUS_SELECTED);
        // Narrowed to float because the recorded width is read as a float. Comparing the double
        // directly could report a difference that is mere rounding.
        const float automatic = static_cast<float>(AutoRampWidth(record));
        double shown = automatic;
        if (width) width->Information(I_SET_VALUE, &shown);
        // The record is not updated here. Naming the field reports that the width on show no
        // longer equals the recorded one, for example after the stock or cutter changed.
        return automatic != record.minrampw.Float() ? width : nullptr;
    }

    void Store(PG&, TOOLPATH_RECORD& record) override {
        SetOrClearBit(ButtonSelected(Field(kRampAuto)), record.autoflags, TP_AUTORAMPW);
    }

    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        // A typed width ends the automatic one.
        if (field == Field(kRampWidth)) SetStatus(Field(kRampAuto), 0, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
    }
};

// --- G_APPROACH and G_RETRACT ---------------------------------------------------------------------

enum { kModeFirst, kModeSecond, kModeDistance, kModeSafetyRadius };
// ModeHandler addresses the first three rows by position, so this table and kRetract must both
// begin with the two mode buttons and the distance.
constexpr PG_FIELD_ROW kApproach[] = {
    {.number = 105, .name = "APPROACH_B_2D", .typeId = PGT_BUTTON},
    {.number = 106, .name = "APPROACH_B_3D", .typeId = PGT_BUTTON},
    {.number = 119, .name = "APPROACH_DISTANCE", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::approach,
     .limits = TPF::APPROACH, .check = PGC_ON_STORE},
};
// The fourth row exists here but not in kApproach, so kModeSafetyRadius may be used by
// RetractHandler alone.
constexpr PG_FIELD_ROW kRetract[] = {
    {.number = 105, .name = "RETRACT_B_VERTICAL", .typeId = PGT_BUTTON},
    {.number = 106, .name = "RETRACT_B_DIRECT", .typeId = PGT_BUTTON},
    {.number = 128, .name = "RETRACT_RETRACT_DISTANCE", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::retract,
     .limits = TPF::RETRACT, .check = PGC_ON_STORE},
    {.number = 119, .name = "RETRACT_SAFETY_RADIUS", .typeId = PGT_RADIUS2, .real = &TOOLPATH_RECORD::par105_value,
     .limits = TPF::PAR105, .check = PGC_ON_STORE},
};

// A choice of two modes (indexed 1 and 2) and a distance, with a summary of both.
class ModeHandler : public LinkHandler {
public:
    // The two keys are kept as pointers and read later in Init, so they must outlive the handler,
    // as string literals do.
    ModeHandler(std::span<const PG_FIELD_ROW> rows, int TOOLPATH_RECORD::*mode, const char* first, const char* second)
        : LinkHandler(rows), mode_(mode), keys_{first, second} {}

protected:
    void Init(PG& group) override {
        labels_[0] = SetNoValueMarker(nullptr);
        labels_[1] = group.CopyText(keys_[0]);
        labels_[2] = group.CopyText(keys_[1]);
    }

    // The buttons show the mode unless it is unset in the mask; the summary the mode and distance.
    void ShowMode(PG& group, int mode) {
        // Each button is set by itself, so a mode of 0 outside the mask clears both.
        if (!(mode == 0 && EDIT_MODE() == EDIT_MODE_APPLY_MASK))
            for (int i = 1; i <= 2; ++i) SetStatus(Buttons()[i], i == mode ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED);
        UI_WINDOW_OBJECT* distance = Field(kModeDistance);
        group.SetSummary("%s %s", label_of(labels_, mode), distance ? distance->text : std::string());
    }

    // What is on show is what gets stored. A mode that Load forced replaces the recorded one here,
    // so a type 204 toolpath recorded as 2D is stored as 3D.
    void Store(PG&, TOOLPATH_RECORD& record) override { record.*mode_ = HighestSelected(Buttons(), 2); }

    // Indexed by mode, so slot 0 stays null and the loops start at 1.
    UI_WINDOW_OBJECT* const* Buttons() {
        buttons_[1] = Field(kModeFirst);
        buttons_[2] = Field(kModeSecond);
        return buttons_;
    }

private:
    int TOOLPATH_RECORD::*mode_;
    const char* keys_[2];
    UI_WINDOW_OBJECT* buttons_[3] = {nullptr};
    std::string labels_[3];
};

class ApproachHandler final : public ModeHandler {
public:
    ApproachHandler() : ModeHandler(kApproach, &TOOLPATH_RECORD::approach_option, "ADS_2D", "ADS_3D") {}

protected:
    // The forced mode is held in a local, so loading alone does not alter the record. The first
    // button is reset before ShowMode runs, because that reset covers the selected state too and
    // would wipe out the selection if it came later.
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        int mode = record.approach_option;
        const bool forced = forced_link_type(record.type);
        if (forced) mode = ADS_3D;
        if (!(mode == 0 && EDIT_MODE() == EDIT_MODE_APPLY_MASK))
            SetStatus(Field(kModeFirst), forced ? ZSTATUS_DISABLED : 0, kAllFieldStatus);
        ShowMode(group, mode);
        return nullptr;
    }
};

class RetractHandler final : public ModeHandler {
public:
    RetractHandler() : ModeHandler(kRetract, &TOOLPATH_RECORD::retract_option, "RS_VERTICAL", "RS_DIRECT") {}

protected:
    // Mirrors ApproachHandler::Load, but here the forced mode is the first button, so the second
    // one is greyed.
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        const int type = record.type;
        int mode = record.retract_option;
        const bool forced = forced_link_type(type);
        if (forced) mode = RS_VERTICAL;
        // The high-speed roughing (207) retracts vertically but keeps its safety radius.
        const bool noSafetyRadius = forced && type != 207;
        // A mode unset in the mask leaves the toolpath's choice selected.
        const bool keepChoice = mode == 0 && EDIT_MODE() == EDIT_MODE_APPLY_MASK;
        // With the narrow mask just the greying changes and the selection survives; the full mask
        // clears the selection, which ShowMode then sets again.
        SetStatus(Field(kModeSecond), forced ? ZSTATUS_DISABLED : 0, keepChoice ? ZSTATUS_DISABLED : kAllFieldStatus);
        // Type 204 is forced and greys the radius, 207 is forced but keeps it, and a type such as
        // 502 is not forced and keeps it as well.
        SetStatus(Field(kModeSafetyRadius), noSafetyRadius ? ZSTATUS_DISABLED : 0, kAllFieldStatus);
        ShowMode(group, mode);
        return nullptr;
    }
};

// --- G_CUT_LINK -----------------------------------------------------------------------------------

constexpr PG_FIELD_ROW kCutLink[] = {
    {.number = 298, .name = "CLINK_DISTANCE", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::link,
     .limits = TPF::LINK, .check = PGC_ON_STORE},
};

class CutLinkHandler final : public LinkHandler {
public:
    CutLinkHandler() : LinkHandler(kCutLink) {}

protected:
    // Sets the state of the whole group on each load, in both directions: type 204 is greyed
    // unless its stock model type is 3, and the other types are enabled again, so no greying is
    // left over from an earlier toolpath.
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        // Contour roughing links its cuts only over the stock model; this decides over the
        // sub-toolpath rule.
        SetStatus(&group, record.type == 204 && record.stock_model.type != 3 ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);
        return nullptr;
    }
};

}  // namespace

// The handler classes are local to this source, so these functions are how other code obtains
// them. Each call makes a new handler that the caller owns; widget arrays, labels and secondSlope_
// are therefore not shared between groups.
std::unique_ptr<PG_HANDLER> NewDistancesHandler() { return std::make_unique<DistancesHandler>(); }
std::unique_ptr<PG_HANDLER> NewLeadinsLeadoutsHandler() { return std::make_unique<LeadinsLeadoutsHandler>(); }
std::unique_ptr<PG_HANDLER> NewRampConstraintsHandler() { return std::make_unique<RampConstraintsHandler>(); }
std::unique_ptr<PG_HANDLER> NewApproachHandler() { return std::make_unique<ApproachHandler>(); }
std::unique_ptr<PG_HANDLER> NewRetractHandler() { return std::make_unique<RetractHandler>(); }
std::unique_ptr<PG_HANDLER> NewCutLinkHandler() { return std::make_unique<CutLinkHandler>(); }
