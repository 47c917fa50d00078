// The slope, milling-cycle and machining-method groups: G_HILO_SLOPE, G_SLOPE_LIMIT, G_OPZ_SLOPE,
// G_MILLING_CYCLE, G_LHF_MILLING_CYCLE, G_LHF_STOCK, G_LHF_STOCK_DETAILS, G_MACHINING_METHOD and
// G_C3D_MACHINING_METHOD. None of them names a first field, so each is greyed on a sub-toolpath;
// none grades its changes, so each counts as a new computation.
#include <memory>
#include <string>

#include "gui/kit/fields.h"
#include "gui/params/choice.h"
#include "gui/params/choicelist.h"
#include "gui/params/inputerr.h"
#include "gui/params/pghandlers.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"

using namespace zkit;

namespace {

// Mask given to SetStatus so that a Load writes a button's low eight status bits afresh.
constexpr int kAllStatusBits = 255;
// Label buffers hold 79 characters.
constexpr std::size_t kLabelMax = 79;

// While a mask is applied, its unset values must leave the toolpath's own choices alone; the Loads
// below ask this before they show one.
bool applying_mask() { return EDIT_MODE() == EDIT_MODE_APPLY_MASK; }

// Tolerates a missing object and turns a null text into an empty one. The const_cast is there
// because Information takes its data through a pointer that is not const.
void set_text(UI_WINDOW_OBJECT* object, const char* text) {
    if (object) object->Information(I_SET_TEXT, const_cast<char*>(text ? text : ""));
}

// Handlers of this family answer no first field.
using SlopeFamilyHandler = PG_NO_FIRST_FIELD_HANDLER;

// --- G_HILO_SLOPE, G_SLOPE_LIMIT, G_OPZ_SLOPE -----------------------------------------------------

constexpr PG_FIELD_ROW kHiloSlope[] = {
    {.number = 303, .name = "HILO_MAX_SLOPE", .typeId = PGT_ANGLE2, .real = &TOOLPATH_RECORD::maxslope,
     .limits = TPF::MAXSLOPE, .check = PGC_ON_STORE},
};

enum { kCutoffAngle, kCutoffPrompt };
// The angle is tied to slopelimit by its row; the prompt has no value, and Load gives it one of
// two texts.
constexpr PG_FIELD_ROW kSlopeLimit[] = {
    {.number = 304, .name = "SLIM_CUTOFF_ANGLE", .typeId = PGT_ANGLE2, .real = &TOOLPATH_RECORD::slopelimit,
     .limits = TPF::SLOPELIMIT, .check = PGC_ON_STORE},
    {.number = 265, .name = "SLIM_P_CUTOFF_ANGLE", .typeId = PGT_PROMPT},
};

// The slope limit, a smallest slope for 506 and 602 and a largest for the others.
class SlopeLimitHandler final : public SlopeFamilyHandler {
public:
    SlopeLimitHandler() : SlopeFamilyHandler(kSlopeLimit) {}

protected:
    // Looks up both prompts once, so that Load merely chooses between them. The angle starts at
    // 45, passed by address as I_SET_VALUE expects, hence the local variable.
    void Init(PG& group) override {
        double start = 45.0;
        if (UI_WINDOW_OBJECT* angle = fields.At(kCutoffAngle)) angle->Information(I_SET_VALUE, &start);
        minimum_ = BoundedText(group, group.Text("SLIM_P_MINIMUM_SLOPE"), kLabelMax);
        maximum_ = BoundedText(group, group.Text("SLIM_P_MAXIMUM_SLOPE"), kLabelMax);
    }
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        // Types 506 and 602 read the limit as a lower bound. The same member holds the number in
        // both cases, so a change of type changes the prompt and not the value.
        set_text(fields.At(kCutoffPrompt), TypeIn(record.type, {506, 602}) ? minimum_.c_str() : maximum_.c_str());
        return nullptr;
    }

private:
    // Kept as members so that the pointers Load hands on do not refer to a string that has already
    // gone.
    std::string minimum_, maximum_;
};

enum { kFlats, kOpzMaxSlope };
// The button has no .real: its state is derived from opz_slope_angle in Load and turned back into
// an angle in Store.
constexpr PG_FIELD_ROW kOpzSlope[] = {
    {.number = 500, .name = "OPZ_B_FLATS", .typeId = PGT_BUTTON},
    {.number = 497, .name = "OPZ_MAX_SLOPE", .typeId = PGT_ANGLE2, .real = &TOOLPATH_RECORD::slopelimit,
     .limits = TPF::SLOPELIMIT, .check = PGC_ON_STORE},
};

// The slopes of type 402: from the flats (smallest slope 0) or from 1 degree, up to the limit.
class OpzSlopeHandler final : public SlopeFamilyHandler {
public:
    OpzSlopeHandler() : SlopeFamilyHandler(kOpzSlope) {}

protected:
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        // Toolpaths of a change mask that differ in it keep their own until the button is pressed;
        // applied, such a mask leaves the toolpath's choice.
        const bool unset = IsUnsetReal(record.opz_slope_angle.Value());
        // Remembered just for the editing of several toolpaths; Store then leaves the angle unset
        // instead of reading an unselected button as 1 degree.
        unset_ = unset && EDIT_MODE() == MULTIPLE_EDIT;
        // The exact comparison with 0.0 works because Store writes that very constant. An angle of
        // 1 leaves the button unselected.
        if (!(applying_mask() && unset))
            SetStatus(fields.At(kFlats), record.opz_slope_angle.Value() == 0.0 ? ZSTATUS_SELECTED : 0, kAllStatusBits);
        return nullptr;
    }
    // Pressing the flats button is a decision, so Store may write from now on. Typing the largest
    // slope is not, and leaves unset_ as it is.
    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        if (field == fields.At(kFlats)) unset_ = false;
    }
    void Store(PG&, TOOLPATH_RECORD& record) override {
        if (unset_) return;
        // The smallest slope has two values: 0 with the button selected, 1 degree without.
        record.opz_slope_angle.SetDouble(ButtonSelected(fields.At(kFlats)) ? 0.0 : 1.0);
    }
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        // The limit must be strictly greater. With flats the smallest slope is 0, so 0 is refused
        // and 0.5 passes; without them it is 1, so 1 is refused and 1.5 passes. The negated form
        // also refuses a value that is not a number.
        if (!(record.slopelimit.Value() > record.opz_slope_angle.Value()))
            group.AddError(SEVERITY_ERROR, "MAX_SLOPE_LE_MIN_SLOPE", fields.At(kOpzMaxSlope));
    }

private:
    bool unset_ = false;  // a mask's differing smallest slope, not pressed since
};

// --- G_MILLING_CYCLE, G_LHF_MILLING_CYCLE ---------------------------------------------------------

constexpr int MP_LACE = 2;
constexpr int MP_BOX = 3;
constexpr int MP_SPIRAL = 4;
// Compared with stock_model.type; the milling-cycle and machining-method groups both restrict type
// 204 when it has this stock.
constexpr int SF_STOCK = 3;
constexpr int MD_X = 1;

constexpr CHOICE_SLOT kMillingCycleSlots[] = {
    {.code = MP_LACE, .button = {.number = 118, .name = "MCYCLE_B_LACE", .typeId = PGT_BUTTON}, .label = "MCYCLE_LACE"},
    {.code = MP_BOX, .button = {.number = 117, .name = "MCYCLE_B_BOX", .typeId = PGT_BUTTON}, .label = "MCYCLE_BOX"},
    {.code = MP_SPIRAL, .button = {.number = 122, .name = "MCYCLE_B_SPIRAL", .typeId = PGT_BUTTON},
     .label = "MCYCLE_SPIRAL"},
};
// Five codes, 0 to 4, of which 2, 3 and 4 have buttons; lace is the default, yet some types
// disable it, so the shown code must come from Resolve.
constexpr CHOICE_LIST_SPEC kMillingCycleChoices = {.count = 5,
                                                   .field = &TOOLPATH_RECORD::mpat,
                                                   .defaultCode = MP_LACE,
                                                   .fallback = true,
                                                   .slots = kMillingCycleSlots};

// Lace, box or spiral as the type allows; type 402 calls its spiral a contour.
class MillingCycleHandler final : public CHOICE_GROUP_HANDLER {
public:
    MillingCycleHandler() : CHOICE_GROUP_HANDLER({}, kMillingCycleChoices) {}

protected:
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        const bool contour = record.type == 402;
        // Done before the Skipped test, so that the button carries the right name for the type
        // even when the rest of the load is left out.
        set_text(choices.Button(MP_SPIRAL), group.Text(contour ? "MCYCLE_B_CONTOUR" : "MCYCLE_B_SPIRAL"));
        if (choices.Skipped(record)) return nullptr;
        choices.ClearStates();
        // Type 204 with SF_STOCK, 205, 207 and 209 keep the spiral alone; 773 keeps lace alone;
        // another 204 and type 402 keep all three; the remaining types lose the spiral.
        if ((record.type == 204 && record.stock_model.type == SF_STOCK) || TypeIn(record.type, {205, 207, 209})) {
            choices.Disable(MP_LACE);
            choices.Disable(MP_BOX);
        } else if (record.type == 773) {
            choices.Disable(MP_BOX);
            choices.Disable(MP_SPIRAL);
        } else if (record.type != 204 && !contour) {
            choices.Disable(MP_SPIRAL);
        }
        // Resolved after the buttons are disabled, so that a recorded cycle the type does not
        // allow is not simply shown. The summary uses the same resolved code.
        const int shown = choices.Resolve(record.mpat);
        choices.Show(shown);
        group.SetSummaryText(contour && shown == MP_SPIRAL ? group.CopyText("MCYCLE_CONTOUR") : choices.Label(shown));
        return nullptr;
    }
    void Store(PG&, TOOLPATH_RECORD& record) override {
        // Has to come first, because the test below reads the cycle just stored in mpat.
        choices.Store(record);
        // A spiral roughing has no direction of its own.
        if (record.type == 204 && record.mpat == MP_SPIRAL) {
            // Resets the angle to 0 and the direction to MD_X, so that values left from an earlier
            // lace or box do not stay in the record.
            record.mangle.SetDouble(0.0);
            record.mdir = MD_X;
        }
    }
};

// Both sides or one side: codes without a button show as both sides.
constexpr CHOICE_SLOT kLhfMillingCycleSlots[] = {
    {.code = MP_LACE, .button = {.number = 5, .name = "MMTD_B_BOTH_SIDES", .typeId = PGT_BUTTON},
     .label = "MMTD_BOTH_SIDES"},
    {.code = MP_BOX, .button = {.number = 4, .name = "MMTD_B_ONE_SIDE", .typeId = PGT_BUTTON},
     .label = "MMTD_ONE_SIDE"},
};
// The list works on mpat, as the full milling-cycle list does, so it can meet codes such as
// MP_SPIRAL that have no button here.
constexpr CHOICE_LIST_SPEC kLhfMillingCycleChoices = {.count = 5,
                                                      .field = &TOOLPATH_RECORD::mpat,
                                                      .defaultCode = MP_LACE,
                                                      .full = false,
                                                      .fallback = true,
                                                      .markerLabel = false,
                                                      .slots = kLhfMillingCycleSlots};

// Reuses the lace and box codes under the names of two sides and one side. Storing is left to the
// base class; just the loading differs from the general cycle.
class LhfMillingCycleHandler final : public CHOICE_GROUP_HANDLER {
public:
    LhfMillingCycleHandler() : CHOICE_GROUP_HANDLER({}, kLhfMillingCycleChoices) {}

protected:
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        if (choices.Skipped(record)) return nullptr;
        // The fixed states, not the type: only the two sides' codes can be shown.
        choices.ClearStates();
        // Rules out the codes of the list that have no button, before Resolve is asked. A recorded
        // 4 then ends as MP_LACE, which is shown as both sides.
        for (int code : {0, 1, MP_SPIRAL}) choices.Disable(code);
        const int shown = choices.Resolve(record.mpat);
        choices.Show(shown);
        group.SetSummaryText(choices.Label(shown));
        return nullptr;
    }
};

// --- G_LHF_STOCK, G_LHF_STOCK_DETAILS -------------------------------------------------------------

constexpr PG_FIELD_ROW kLhfStock[] = {
    {.number = 339, .name = "LHF_PB_STOCK", .typeId = PGT_POPUP_BUTTON},
    {.number = 353, .name = "LHF_PB_MILLING_CYCLE", .typeId = PGT_POPUP_BUTTON},
};

// Holds two buttons that lead to further windows. It has no value of its own, hence neither Load
// nor Store.
class LhfStockHandler final : public SlopeFamilyHandler {
public:
    LhfStockHandler() : SlopeFamilyHandler(kLhfStock) {}

protected:
    void Init(PG& group) override {
        // The positions follow the rows of kLhfStock: 0 is the stock and 1 the milling cycle.
        // Reordering the rows would swap the windows.
        group.BindPopupButton(fields.At(0), "PWIN_LHF_STOCK");
        group.BindPopupButton(fields.At(1), "PWIN_LHF_MILLING_CYCLE");
    }
};

enum { kTrimmed, kNotTrimmed };
// No row names a member, so Load and Store below translate between the pair of buttons and
// stktrim.
constexpr PG_FIELD_ROW kLhfStockDetails[] = {
    {.number = 115, .name = "LHFSTK_B_TRIMMED", .typeId = PGT_BUTTON},
    {.number = 116, .name = "LHFSTK_B_NOT_TRIMMED", .typeId = PGT_BUTTON},
};
// The unset trimming of a change mask.
constexpr int kTrimUnset = 99;

// Whether the stock is trimmed; type 208 always trims.
class LhfStockDetailsHandler final : public SlopeFamilyHandler {
public:
    LhfStockDetailsHandler() : SlopeFamilyHandler(kLhfStockDetails) {}

protected:
    // Fetches the two summary texts once and keeps them bounded, for Load to choose from.
    void Init(PG& group) override {
        trimmed_ = BoundedText(group, group.Text("LHFSTK_TRIMMED"), kLabelMax);
        untrimmed_ = BoundedText(group, group.Text("LHFSTK_UNTRIMMED"), kLabelMax);
    }
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        // The unset value has three outcomes: an applied mask leaves the fields alone, the editing
        // of several toolpaths shows neither button, and in other modes it goes on below and, not
        // being 0, counts as trimmed.
        if (record.stktrim == kTrimUnset) {
            if (applying_mask()) return nullptr;
            // Toolpaths of a change mask that differ in it: neither is chosen until one is pressed,
            // so that the mask does not trim every toolpath.
            if (EDIT_MODE() == MULTIPLE_EDIT) {
                SetStatus(fields.At(kTrimmed), 0, kAllStatusBits);
                SetStatus(fields.At(kNotTrimmed), 0, kAllStatusBits);
                // The summary shows the marker for a missing value, or an empty text if there is
                // no marker.
                const char* marker = SetNoValueMarker(nullptr);
                group.SetSummaryText(marker ? marker : "");
                return nullptr;
            }
        }
        // Just a 0 outside type 208 means untrimmed. A 208 with a recorded 0 is still shown as
        // trimmed.
        const bool untrimmed = record.type != 208 && record.stktrim == 0;
        SetStatus(fields.At(kTrimmed), untrimmed ? 0 : ZSTATUS_SELECTED, kAllStatusBits);
        // For type 208 the second button is disabled as well as unselected, so the user cannot
        // choose what the type does not allow.
        const int other = untrimmed ? ZSTATUS_SELECTED : record.type == 208 ? ZSTATUS_DISABLED : 0;
        SetStatus(fields.At(kNotTrimmed), other, kAllStatusBits);
        group.SetSummaryText(untrimmed ? untrimmed_ : trimmed_);
        return nullptr;
    }
    void Store(PG&, TOOLPATH_RECORD& record) override {
        const bool trimmed = ButtonSelected(fields.At(kTrimmed));
        // Neither button selected means undecided outside the normal mode, so stktrim keeps its
        // value, for instance 99. In the normal mode the same state goes on and stores 0.
        if (!trimmed && !ButtonSelected(fields.At(kNotTrimmed)) && EDIT_MODE() != EDIT_MODE_NORMAL) return;
        record.stktrim = trimmed ? 1 : 0;
    }

private:
    std::string trimmed_, untrimmed_;
};

// --- G_MACHINING_METHOD, G_C3D_MACHINING_METHOD ---------------------------------------------------

constexpr int CS_CLIMB = 1;
constexpr int CS_CONVENTIONAL = 2;
constexpr int CS_MIXED = 3;
// Compared with zstep_details_option; with it types 771 and 772 lose the mixed method.
constexpr int BCY_CIRCULAR = 1;

constexpr CHOICE_SLOT kMachiningMethodSlots[] = {
    {.code = CS_CLIMB, .button = {.number = 6, .name = "MMTD_B_CLIMB", .typeId = PGT_BUTTON}, .label = "MMTD_CLIMB"},
    {.code = CS_CONVENTIONAL, .button = {.number = 7, .name = "MMTD_B_CONVENTIONAL", .typeId = PGT_BUTTON},
     .label = "MMTD_CONVENTIONAL"},
    {.code = CS_MIXED, .button = {.number = 8, .name = "MMTD_B_MIXED", .typeId = PGT_BUTTON}, .label = "MMTD_MIXED"},
};
// Same codes and labels as the table above with other buttons, so both groups store the same
// values in cside.
constexpr CHOICE_SLOT kC3dMachiningMethodSlots[] = {
    {.code = CS_CLIMB, .button = {.number = 95, .name = "C3DMMTD_B_CLIMB", .typeId = PGT_BUTTON},
     .label = "MMTD_CLIMB"},
    {.code = CS_CONVENTIONAL, .button = {.number = 96, .name = "C3DMMTD_B_CONVENTIONAL", .typeId = PGT_BUTTON},
     .label = "MMTD_CONVENTIONAL"},
    {.code = CS_MIXED, .button = {.number = 97, .name = "C3DMMTD_B_MIXED", .typeId = PGT_BUTTON},
     .label = "MMTD_MIXED"},
};
// Builds the list's description for either table. The span refers to the slots without owning
// them, so they must outlive it, as the constants above do.
constexpr CHOICE_LIST_SPEC method_choices(std::span<const CHOICE_SLOT> slots) {
    return {.count = 4, .field = &TOOLPATH_RECORD::cside, .defaultCode = CS_CLIMB, .fallback = true, .slots = slots};
}

// Climb, conventional or mixed as the type allows: the one rule of both method groups, each with
// its own buttons.
class MachiningMethodHandler final : public CHOICE_GROUP_HANDLER {
public:
    // The table of buttons is the one difference between the two groups; the rules in Load work on
    // codes and need not know which table was given.
    explicit MachiningMethodHandler(std::span<const CHOICE_SLOT> slots)
        : CHOICE_GROUP_HANDLER({}, method_choices(slots)) {}

protected:
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        if (choices.Skipped(record)) return nullptr;
        choices.ClearStates();
        // Type 207 keeps climb alone; 204 with SF_STOCK keeps climb and mixed; 720, 730, 750 and
        // 770 keep climb and conventional, as do 771 and 772 when circular. Other cases keep all
        // three.
        if (record.type == 207) {
            choices.Disable(CS_CONVENTIONAL);
            choices.Disable(CS_MIXED);
        } else if (record.type == 204 && record.stock_model.type == SF_STOCK) {
            choices.Disable(CS_CONVENTIONAL);
        } else if (TypeIn(record.type, {720, 730, 750, 770}) ||
                   (TypeIn(record.type, {771, 772}) && record.zstep_details_option == BCY_CIRCULAR)) {
            choices.Disable(CS_MIXED);
        }
        // Asked after the disabling, so that a recorded method the type rules out, such as mixed
        // for 720, is resolved before it is shown and named in the summary.
        const int shown = choices.Resolve(record.cside);
        choices.Show(shown);
        group.SetSummaryText(choices.Label(shown));
        return nullptr;
    }
};

}  // namespace

// Shares its class with NewC3dMachiningMethodHandler, so a change to the rules in that class
// reaches both groups.
std::unique_ptr<PG_HANDLER> NewMachiningMethodHandler() {
    return std::make_unique<MachiningMethodHandler>(kMachiningMethodSlots);
}
std::unique_ptr<PG_HANDLER> NewMillingCycleHandler() { return std::make_unique<MillingCycleHandler>(); }
std::unique_ptr<PG_HANDLER> NewLhfMillingCycleHandler() { return std::make_unique<LhfMillingCycleHandler>(); }
std::unique_ptr<PG_HANDLER> NewLhfStockHandler() { return std::make_unique<LhfStockHandler>(); }
std::unique_ptr<PG_HANDLER> NewLhfStockDetailsHandler() { return std::make_unique<LhfStockDetailsHandler>(); }
// One bound row is all this group needs, so it uses the family handler directly.
std::unique_ptr<PG_HANDLER> NewHiloSlopeHandler() { return std::make_unique<SlopeFamilyHandler>(kHiloSlope); }
std::unique_ptr<PG_HANDLER> NewSlopeLimitHandler() { return std::make_unique<SlopeLimitHandler>(); }
std::unique_ptr<PG_HANDLER> NewOpzSlopeHandler() { return std::make_unique<OpzSlopeHandler>(); }
std::unique_ptr<PG_HANDLER> NewC3dMachiningMethodHandler() {
    return std::make_unique<MachiningMethodHandler>(kC3dMachiningMethodSlots);
}
