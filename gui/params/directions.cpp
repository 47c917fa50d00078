// The direction, order and start-point groups: G_MACHINING_DIRECTION, G_MACHINING_ORDER,
// G_MACHINING_ORDER_DETAILS, G_START_POINT, G_PERP_OR_PAR_DETAILS, G_SPIRAL_RADIAL,
// G_SPIRAL_RADIAL_DETAILS and G_CENTRE_PASS. None of them names a first field, so each is greyed
// on a sub-toolpath; none grades its changes, so each counts as a new computation.
#include <memory>
#include <string>

#include "gui/kit/fields.h"
#include "gui/params/choice.h"
#include "gui/params/choicelist.h"
#include "gui/params/pghandlers.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"

using namespace zkit;

namespace {

// Mask for the SetStatus calls that settle a widget's whole low byte of status at once, so a state
// left by the previous record does not linger. A call that must touch one bit alone passes that
// bit as the mask instead.
constexpr int kAllStatusBits = 255;

// Handlers of this family answer no first field.
using DirectionFamilyHandler = PG_NO_FIRST_FIELD_HANDLER;
using ChoiceGroupHandler = CHOICE_GROUP_HANDLER;

// --- G_MACHINING_DIRECTION ------------------------------------------------------------------------

enum { kAngle, kParallelX, kParallelY };
// The rows stand in the order of the enum above, because fields.At takes the enumerator as a
// position here. Move a row and its enumerator together, or the handler drives the wrong widget.
constexpr PG_FIELD_ROW kMachiningDirection[] = {
    {.number = 104, .name = "MDIR_ANGLE_FROM_X", .typeId = PGT_ANGLE2},
    {.number = 98, .name = "MDIR_B_PARALLEL_TO_X", .typeId = PGT_BUTTON},
    {.number = 100, .name = "MDIR_B_PARALLEL_TO_Y", .typeId = PGT_BUTTON},
};
// Codes kept in record.mdir. MD_X goes with every angle but 90, not just with 0: an angle of 30 is
// stored as mangle 30 with MD_X. A mask that sets no direction has 0 here.
constexpr int MD_X = 1;
constexpr int MD_Y = 2;

// An angle from X, or parallel to X or Y; 90 degrees is kept as parallel to Y with angle 0.
class MachiningDirectionHandler final : public DirectionFamilyHandler {
public:
    MachiningDirectionHandler() : DirectionFamilyHandler(kMachiningDirection) {}

protected:
    void Init(PG&) override {
        RefreshWidget(fields.At(kParallelX));
        RefreshWidget(fields.At(kParallelY));
    }

    // Turns the stored pair back into one angle. With mangle 0 and mdir MD_Y the field shows 90,
    // the Y button is selected and the summary is Y; with mangle 30 and MD_X neither button is
    // selected and the summary is the angle's text.
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        UI_WINDOW_OBJECT* angle = fields.At(kAngle);
        // The mask is the disabled bit alone, so the angle field's other status bits are not part
        // of this call.
        SetStatus(angle, record.type == 773 ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);
        // Runs before the mask test below, so the group is greyed for these types even when the
        // mask being applied leaves the direction alone.
        SetStatus(&group, TypeIn(record.type, {304, 305, 505, 601, 602}) ? ZSTATUS_DISABLED : 0, kAllStatusBits);
        // A mask whose angle or direction differs leaves the toolpath's, or applying it would
        // write the unset angle (or parallel to Y) into every toolpath.
        if (EDIT_MODE() == EDIT_MODE_APPLY_MASK && (IsUnsetReal(record.mangle.Value()) || record.mdir == 0))
            return nullptr;
        // The condition is the whole of "unset or MD_X". An unset angle therefore passes through
        // as it is whatever mdir says, and does not turn into 90.
        double a = IsUnsetReal(record.mangle.Value()) || record.mdir == MD_X ? record.mangle.Value() : 90.0;
        // The comparisons are exact, as in Store: 0 and 90 have exact double values, while 89.999
        // selects neither button and counts as a free angle.
        SetStatus(fields.At(kParallelX), a == 0.0 ? ZSTATUS_SELECTED : 0, kAllStatusBits);
        SetStatus(fields.At(kParallelY), a == 90.0 ? ZSTATUS_SELECTED : 0, kAllStatusBits);
        if (angle) angle->Information(I_SET_VALUE, &a);
        // Reads back the button states and the field text set just above, so it has to stay after
        // them.
        if (ButtonSelected(fields.At(kParallelX))) group.SetSummaryText("X");
        else if (ButtonSelected(fields.At(kParallelY))) group.SetSummaryText("Y");
        else group.SetSummaryText(angle ? angle->text : "");
        return nullptr;
    }

    // The angle field alone decides what is stored. The buttons need no reading, since Changed has
    // already written their 0 or 90 into that field. Typing 90 thus gives the same record as
    // pressing the Y button.
    void Store(PG& group, TOOLPATH_RECORD& record) override {
        UI_WINDOW_OBJECT* angle = fields.At(kAngle);
        // An empty angle in a mask being applied leaves both mangle and mdir of the toolpath as
        // they were.
        if (!angle || (EDIT_MODE() == EDIT_MODE_APPLY_MASK && IsNoValueText(angle->text.c_str()))) return;
        double value = 0;
        angle->Information(I_GET_VALUE, &value);
        record.mangle.SetDouble(value);
        // The check comes while mangle still holds the angle as entered; the branch below may
        // replace 90 by 0.
        group.LimitCheck(angle, TPF::OTHER);
        if (record.mangle.Value() != 90.0) {
            record.mdir = MD_X;
        } else {
            record.mangle.SetDouble(0.0);
            record.mdir = MD_Y;
        }
    }

    // A button press is passed on as an angle, which Store picks up. Typing an angle returns early
    // here; the buttons that match it are selected by Load.
    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        double value = 0;
        if (field == fields.At(kParallelX)) value = 0.0;
        else if (field == fields.At(kParallelY)) value = 90.0;
        else return;
        if (UI_WINDOW_OBJECT* angle = fields.At(kAngle)) angle->Information(I_SET_VALUE, &value);
    }
};

// --- G_MACHINING_ORDER and G_MACHINING_ORDER_DETAILS ---------------------------------------------

constexpr PG_FIELD_ROW kMachiningOrder[] = {
    {.number = 338, .name = "MORDER_PB_ORDER", .typeId = PGT_POPUP_BUTTON},
};

// Values of record.morder. Zero is no order at all and is what Load tests for before it looks up a
// button.
constexpr int MO_BYZONE = 1;
constexpr int MO_BYLEVEL = 2;
constexpr CHOICE_SLOT kOrderSlots[] = {
    {.code = MO_BYZONE, .button = {.number = 115, .name = "MORDER_B_BY_ZONE", .typeId = PGT_BUTTON}},
    {.code = MO_BYLEVEL, .button = {.number = 116, .name = "MORDER_B_BY_LEVEL", .typeId = PGT_BUTTON}},
};
// Code 0 is kept for no choice, so count is one above the highest code: 3 for the codes 1 and 2.
// The slots carry no labels, because Load takes the summary from the button's own text.
constexpr CHOICE_LIST_SPEC kOrderChoices = {
    .count = 3, .field = &TOOLPATH_RECORD::morder, .defaultCode = MO_BYZONE, .slots = kOrderSlots};

// By zone or by level; 207 and 209 machine by zone only.
class MachiningOrderDetailsHandler final : public ChoiceGroupHandler {
public:
    MachiningOrderDetailsHandler() : ChoiceGroupHandler({}, kOrderChoices) {}

protected:
    // Shows the order without writing to the record: a 207 toolpath that holds MO_BYLEVEL is
    // displayed by zone, and its morder stays 2 during loading.
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        if (choices.Skipped(record)) return nullptr;
        // Has to precede Disable, so that the greying for 207 and 209 is put on cleared buttons
        // and is not wiped again.
        choices.ClearStates();
        int shown = 0;
        if (record.type == 207 || record.type == 209) {
            choices.Disable(MO_BYLEVEL);
            shown = choices.Resolve(MO_BYZONE);
        } else {
            shown = choices.Resolve(record.morder);
        }
        choices.Show(shown);
        if (shown == 0) {
            // With no order to show, the summary is the no-value marker, or empty text if there is
            // no marker.
            const char* marker = SetNoValueMarker(nullptr);
            group.SetSummaryText(marker ? marker : "");
        } else {
            const UI_WINDOW_OBJECT* button = choices.Button(shown);
            group.SetSummaryText(button ? button->text : "?");
        }
        return nullptr;
    }
};

// --- G_START_POINT --------------------------------------------------------------------------------

constexpr CHOICE_SLOT kStartPointSlots[] = {
    {.code = 1, .button = {.number = 343, .name = "STARTPOINT_B_2", .typeId = PGT_BUTTON}, .label = "STARTPOINT_TOP_LEFT"},
    {.code = 2, .button = {.number = 344, .name = "STARTPOINT_B_3", .typeId = PGT_BUTTON}, .label = "STARTPOINT_TOP_RIGHT"},
    {.code = 3, .button = {.number = 346, .name = "STARTPOINT_B_1", .typeId = PGT_BUTTON},
     .label = "STARTPOINT_BOTTOM_LEFT"},
    {.code = 4, .button = {.number = 345, .name = "STARTPOINT_B_4", .typeId = PGT_BUTTON},
     .label = "STARTPOINT_BOTTOM_RIGHT"},
};
// Bottom left, code 3, is the default. What startpt stores is the slot's code, which does not
// follow the digit in the widget's name: STARTPOINT_B_1 is code 3 and STARTPOINT_B_2 is code 1.
constexpr CHOICE_LIST_SPEC kStartPointChoices = {.count = 5,
                                                 .field = &TOOLPATH_RECORD::startpt,
                                                 .defaultCode = 3,
                                                 .full = false,
                                                 .markerLabel = false,
                                                 .slots = kStartPointSlots};

// The corner where machining starts. The summary names the corner the record holds, and with no
// corner chosen the record keeps its own.
class StartPointHandler final : public ChoiceGroupHandler {
public:
    StartPointHandler() : ChoiceGroupHandler({}, kStartPointChoices) {}

protected:
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        // A negative result means the list did not load this record, and the summary then stays as
        // it was.
        if (choices.Load(group, record) >= 0) group.SetSummaryText(choices.Label(record.startpt));
        return nullptr;
    }
    void Store(PG&, TOOLPATH_RECORD& record) override {
        // Code 0 belongs to no corner, so it is not written over the record's value.
        if (const int code = choices.SelectedCode(1)) record.startpt = code;
    }
};

// --- G_PERP_OR_PAR_DETAILS ------------------------------------------------------------------------

constexpr int DD_PARALLEL = 2;
constexpr int DD_ON = 3;
// Spiral and radial share the field drivedir with the perpendicular, parallel and on-curve codes.
// The numbers must stay distinct across both groups, or one group would read the other's choice as
// its own.
constexpr int DD_SPIRAL = 4;
constexpr int DD_RADIAL = 5;

// An extra button outside the choice slots; Load shows and hides it together with the DD_ON
// choice.
constexpr PG_FIELD_ROW kPerpOrPar[] = {
    {.number = 120, .name = "PERPAR_BB_ON", .typeId = PGT_BUTTON},
};
constexpr CHOICE_SLOT kPerpOrParSlots[] = {
    {.code = 1, .button = {.number = 115, .name = "PERPAR_B_PERPENDICULAR", .typeId = PGT_BUTTON},
     .label = "PERPAR_PERPENDICULAR"},
    {.code = DD_PARALLEL, .button = {.number = 116, .name = "PERPAR_B_PARALLEL", .typeId = PGT_BUTTON},
     .label = "PERPAR_PARALLEL"},
    {.code = DD_ON, .button = {.number = 119, .name = "PERPAR_B_ON", .typeId = PGT_BUTTON}, .label = "PERPAR_ON"},
};
// count is 6 although the slots end at 3, since drivedir may also hold the codes 4 and 5 of the
// spiral and radial group.
constexpr CHOICE_LIST_SPEC kPerpOrParChoices = {.count = 6,
                                                .field = &TOOLPATH_RECORD::drivedir,
                                                .defaultCode = DD_PARALLEL,
                                                .fallback = true,
                                                .slots = kPerpOrParSlots};

// Perpendicular to the curves, parallel, or on the curve (the last for 308 alone).
class PerpOrParDetailsHandler final : public ChoiceGroupHandler {
public:
    PerpOrParDetailsHandler() : ChoiceGroupHandler(kPerpOrPar, kPerpOrParChoices) {}

protected:
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        if (choices.Skipped(record)) return nullptr;
        choices.ClearStates();
        const bool on = record.type == 308;
        group.ShowFields(on ? 1 : 0, choices.Button(DD_ON), fields.At(0));
        int stored = record.drivedir;
        // Works on a local copy. Where the on-curve button is hidden, a stored 3 is shown as
        // parallel, so no hidden button ends up as the choice; the record is not altered here.
        if (!on && stored == DD_ON) stored = DD_PARALLEL;
        const int shown = choices.Resolve(stored);
        choices.Show(shown);
        group.SetSummaryText(choices.Label(shown));
        return nullptr;
    }
};

// --- G_SPIRAL_RADIAL and G_SPIRAL_RADIAL_DETAILS --------------------------------------------------

constexpr PG_FIELD_ROW kSpiralRadial[] = {
    {.number = 406, .name = "SPIRAD_PB_DETAILS", .typeId = PGT_POPUP_BUTTON},
};
constexpr CHOICE_SLOT kSpiralRadialSlots[] = {
    {.code = DD_SPIRAL, .button = {.number = 116, .name = "SPIRAD_B_SPIRAL", .typeId = PGT_BUTTON},
     .label = "SPIRAD_SPIRAL"},
    {.code = DD_RADIAL, .button = {.number = 117, .name = "SPIRAD_B_RADIAL", .typeId = PGT_BUTTON},
     .label = "SPIRAD_RADIAL"},
};
// The same field and the same count as the perpendicular or parallel list, but with slots for 4
// and 5 alone and spiral as the default.
constexpr CHOICE_LIST_SPEC kSpiralRadialChoices = {.count = 6,
                                                   .field = &TOOLPATH_RECORD::drivedir,
                                                   .defaultCode = DD_SPIRAL,
                                                   .fallback = true,
                                                   .slots = kSpiralRadialSlots};

// --- G_CENTRE_PASS --------------------------------------------------------------------------------

constexpr PG_FIELD_ROW kCentrePass[] = {
    {.number = 408, .name = "CNTPSS_B_CENTRE_PASS", .typeId = PGT_BUTTON},
};

// One switch over centre_pass_option: a nonzero value loads as selected, and storing brings it
// down to 0 or 1.
class CentrePassHandler final : public DirectionFamilyHandler {
public:
    CentrePassHandler() : DirectionFamilyHandler(kCentrePass) {}

protected:
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        // While a mask is applied, the button keeps its state and does not take the record's.
        if (EDIT_MODE() != EDIT_MODE_APPLY_MASK)
            SetStatus(fields.At(0), record.centre_pass_option != 0 ? ZSTATUS_SELECTED : 0, kAllStatusBits);
        return nullptr;
    }
    void Store(PG&, TOOLPATH_RECORD& record) override { record.centre_pass_option = ButtonSelected(fields.At(0)) ? 1 : 0; }
};

}  // namespace

// The handler classes are local to this source, so these functions are how the rest of the program
// obtains them, each call giving the caller a new object to own.
std::unique_ptr<PG_HANDLER> NewPerpOrParDetailsHandler() { return std::make_unique<PerpOrParDetailsHandler>(); }
std::unique_ptr<PG_HANDLER> NewMachiningDirectionHandler() { return std::make_unique<MachiningDirectionHandler>(); }
std::unique_ptr<PG_HANDLER> NewMachiningOrderHandler() {
    // The group is just a button that opens the named window, so the shared popup handler is
    // enough; the choice itself is made by the details handler.
    return std::make_unique<PG_POPUP_GROUP_HANDLER>(kMachiningOrder, "PWIN_MACHINE_ORDER");
}
std::unique_ptr<PG_HANDLER> NewMachiningOrderDetailsHandler() { return std::make_unique<MachiningOrderDetailsHandler>(); }
std::unique_ptr<PG_HANDLER> NewStartPointHandler() { return std::make_unique<StartPointHandler>(); }
std::unique_ptr<PG_HANDLER> NewSpiralRadialHandler() {
    return std::make_unique<PG_POPUP_GROUP_HANDLER>(kSpiralRadial, "PWIN_SPIRAL_RADIAL");
}
std::unique_ptr<PG_HANDLER> NewSpiralRadialDetailsHandler() {
    // The list and its spec do all the work, so no class is derived. The empty span is spelled out
    // because make_unique cannot deduce a type from bare braces.
    return std::make_unique<ChoiceGroupHandler>(std::span<const PG_FIELD_ROW>{}, kSpiralRadialChoices);
}
std::unique_ptr<PG_HANDLER> NewCentrePassHandler() { return std::make_unique<CentrePassHandler>(); }
