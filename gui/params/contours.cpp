// The 3D contour, high-speed and flats groups: G_C3D_METHODS, G_C3D_HI_LO, G_C3D_HI_LO_OPTIONS,
// G_HSM_ROUGH_990, G_HSM_ISLAND_METHOD, G_FLATS_OPTIONS, G_FLATS_AREAS and G_FLATS_ALLOWANCES.
// None of them names a first field, so each is greyed on a sub-toolpath; none grades its changes,
// so each counts as a new computation.
#include <cmath>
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

// The mask of the SetStatus calls in this file. It covers the low eight status bits, so a state of
// 0 clears them together and a width field greyed by one load is freed by the next.
constexpr int kAllStatusBits = 255;

// Handlers of this family answer no first field.
using ContourFamilyHandler = PG_NO_FIRST_FIELD_HANDLER;

// --- G_C3D_METHODS, G_C3D_HI_LO, G_C3D_HI_LO_OPTIONS ----------------------------------------------

constexpr PG_FIELD_ROW kC3dMethods[] = {
    {.number = 350, .name = "C3D_B_STEEP_FLAT", .typeId = PGT_POPUP_BUTTON},
};

// From this slope on there is no split into steep and flat areas.
constexpr double kNoSplitSlope = 90.0;
// The high/low labels are 40-character entries.
constexpr std::size_t kHiLoLabelMax = 39;

// These codes are the values kept in c3d_hilo_option and also the indexes into labels_, so
// renumbering them changes what a stored record means.
constexpr int HL_LOW_HIGH = 1;
constexpr int HL_HIGH_LOW = 2;
// The button numbers do not follow the codes: code 1 has button 3 and code 2 has button 2. The
// code alone ties a button to the record's value.
constexpr CHOICE_SLOT kHiLoSlots[] = {
    {.code = HL_LOW_HIGH, .button = {.number = 3, .name = "C3D_B_LO_HI", .typeId = PGT_BUTTON}, .label = "C3D_LO_HI"},
    {.code = HL_HIGH_LOW, .button = {.number = 2, .name = "C3D_B_HI_LO", .typeId = PGT_BUTTON}, .label = "C3D_HI_LO"},
};
// The count is one more than the highest code, here 3 for codes 1 and 2, which leaves code 0
// without a slot. A further code needs a higher count here, and a larger labels_ and range test in
// the handler.
constexpr CHOICE_LIST_SPEC kHiLoChoices = {.count = 3,
                                           .field = &TOOLPATH_RECORD::c3d_hilo_option,
                                           .defaultCode = HL_HIGH_LOW,
                                           .markerLabel = false,
                                           .slots = kHiLoSlots};

// High to low or low to high, for a slope that splits the areas. The summary follows the stored
// order and is the tail of the options' summary.
class C3dHiLoHandler final : public CHOICE_GROUP_HANDLER {
public:
    // The row table is empty because the buttons come from kHiLoSlots and the group has no other
    // field.
    C3dHiLoHandler() : CHOICE_GROUP_HANDLER({}, kHiLoChoices) {}

protected:
    // Copies the labels once, indexed by code, so that Load can print the label of the stored code
    // even where Resolve picks another code for the buttons.
    void Init(PG& group) override {
        choices.Init(group);
        for (int code : {HL_LOW_HIGH, HL_HIGH_LOW})
            labels_[code] = BoundedText(group, choices.Label(code).c_str(), kHiLoLabelMax);
    }
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        if (choices.Skipped(record)) return nullptr;
        // The states are cleared before the slope test, so that buttons disabled for an earlier
        // record do not stay so for one with a smaller slope.
        choices.ClearStates();
        // The limit itself counts as no split: 90.0 disables both buttons, 89.9 leaves both
        // usable.
        if (record.c3d_hilo_angle.Value() >= kNoSplitSlope) {
            choices.Disable(HL_LOW_HIGH);
            choices.Disable(HL_HIGH_LOW);
        }
        choices.Show(choices.Resolve(record.c3d_hilo_option));
        // The buttons show the resolved code, the summary the stored one. The range test guards
        // the array: a stored 7 or -1 gives " / " with nothing after it, and so does 0, whose
        // label is never filled.
        const int stored = record.c3d_hilo_option;
        group.SetSummary(" / %s", stored >= 0 && stored < 3 ? labels_[stored] : std::string());
        return nullptr;
    }

private:
    std::string labels_[3];
};

// Positions in kC3dHiLoOptions, used with fields.At; the two lists must keep the same order.
enum { kSlope, kMinFlat, kMinSteep };
// No row names a record member, so the handler's own Load and Store move all three values.
constexpr PG_FIELD_ROW kC3dHiLoOptions[] = {
    {.number = 80, .name = "C3D_SLOPE", .typeId = PGT_ANGLE2},
    {.number = 82, .name = "C3D_MIN_FLAT", .typeId = PGT_DIST2},
    {.number = 84, .name = "C3D_MIN_STEEP", .typeId = PGT_DIST2},
};

// The slope between steep and flat, and the smallest width of each kind of area.
class C3dHiLoOptionsHandler final : public ContourFamilyHandler {
public:
    C3dHiLoOptionsHandler() : ContourFamilyHandler(kC3dHiLoOptions) {}

protected:
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        const double slope = record.c3d_hilo_angle.Value();
        // While a mask is applied, an unset slope ends the load here: the fields, their states and
        // the summary stay as they are.
        if (EDIT_MODE() == EDIT_MODE_APPLY_MASK && IsUnsetReal(slope)) return nullptr;
        // The field gets the slope without its sign, so a stored -30 appears as 30.
        double shown = std::fabs(slope);
        if (UI_WINDOW_OBJECT* field = fields.At(kSlope)) field->Information(I_SET_VALUE, &shown);
        // The widths only matter where the slope splits the areas, so they are greyed from 90
        // degrees on, by the same limit that disables the high/low buttons.
        const int state = slope >= kNoSplitSlope ? ZSTATUS_DISABLED : 0;
        SetStatus(fields.At(kMinFlat), state, kAllStatusBits);
        SetStatus(fields.At(kMinSteep), state, kAllStatusBits);
        // The flat width lives in value2 and the steep width in value1, against the order of the
        // fields. Store uses the same pairing, and changing one without the other would swap the
        // widths at each load and store.
        LoadValue(fields.At(kMinFlat), record.c3d_hilo_value2.Value());
        LoadValue(fields.At(kMinSteep), record.c3d_hilo_value1.Value());
        group.SetSummary("%4.2f", slope);
        // The summary is built in two steps: 45 first gives "45.00", then "45.00 / ". The old text
        // is copied into a string first, since the call replaces the summary it is reading from.
        group.SetSummary("%s / ", std::string(group.Summary()));
        return nullptr;
    }
    void Store(PG& group, TOOLPATH_RECORD& record) override {
        StoreValue(group, fields.At(kSlope), record.c3d_hilo_angle, TPF::OTHER);
        StoreValue(group, fields.At(kMinFlat), record.c3d_hilo_value2, TPF::OTHER);
        StoreValue(group, fields.At(kMinSteep), record.c3d_hilo_value1, TPF::OTHER);
    }
};

// --- G_HSM_ROUGH_990, G_HSM_ISLAND_METHOD ---------------------------------------------------------

enum { kSmoothRadius, kIslandOptions };
// The radius row names its record member and the handler has no Load or Store of its own, so
// moving the value is left to the table handler. The other row is a button that only opens a
// window.
constexpr PG_FIELD_ROW kHsmRough990[] = {
    {.number = 503, .name = "HSM2_SMOOTH_RADIUS", .typeId = PGT_RADIUS2, .real = &TOOLPATH_RECORD::hsm_rough_value,
     .check = PGC_ON_STORE},
    {.number = 504, .name = "HSM2_PB_ISLAND_OPTIONS", .typeId = PGT_POPUP_BUTTON},
};
// The smallest smoothing radius, in the record's own lengths.
constexpr double kSmallestSmoothRadius = 0.25;

// The smoothing radius: at most half the cutter's radius, and none or at least 0.25 mm.
class HsmRough990Handler final : public ContourFamilyHandler {
public:
    HsmRough990Handler() : ContourFamilyHandler(kHsmRough990) {}

protected:
    void Init(PG& group) override { group.BindPopupButton(fields.At(kIslandOptions), "PWIN_HSM_ISLAND_OPTIONS"); }
    // The two tests are independent and can both report. With a body value of 0.3 the upper limit
    // is 0.15, so a radius of 0.2 is too large and too small at once.
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        const double radius = record.hsm_rough_value.Value();
        // Exactly half is accepted: for a body value of 10, a radius of 5 passes and 5.1 is an
        // error.
        if (radius > record.cutter.body.Value() / 2)
            group.AddError(SEVERITY_ERROR, "SMTH_RAD_MUST_BE_LT_CRAD_DIV_2", fields.At(kSmoothRadius));
        // Zero means no smoothing and passes; 0.2 is an error and 0.25 passes.
        if (radius > 0 && radius < kSmallestSmoothRadius)
            group.AddError(SEVERITY_ERROR, "SMTH_RAD_MUST_BE_GE_025MM", fields.At(kSmoothRadius));
    }
};

// The three methods are the values kept in hsm_island_option; Load shows a value field for the
// spiral and the Z step, and none for the straight method.
constexpr int HIM_SPIRAL = 1;
constexpr int HIM_STRAIGHT = 2;
constexpr int HIM_DELTAZ = 3;
// A value of zstep.type, not an island method, although it equals HIM_STRAIGHT.
constexpr int DZT_FIXED = 2;
// The smallest spiral width around islands.
constexpr double kSmallestSpiralWidth = 2.0;

// Positions in kHsmIslandMethod: each value field has its prompt two places further on, and Load
// shows or hides the two together.
enum { kSpiralWidth, kDeltaZ, kSpiralWidthPrompt, kDeltaZPrompt };
constexpr PG_FIELD_ROW kHsmIslandMethod[] = {
    {.number = 120, .name = "HSMIO_SPIRAL_WIDTH", .typeId = PGT_DIST2},
    {.number = 123, .name = "HSMIO_DELTAZ", .typeId = PGT_DIST2},
    {.number = 119, .name = "HSMIO_P_SPIRAL_WIDTH", .typeId = PGT_PROMPT},
    {.number = 124, .name = "HSMIO_P_DELTAZ", .typeId = PGT_PROMPT},
};
// As with the high/low slots, the code decides and the button numbers follow no order: codes 1, 2
// and 3 have buttons 116, 125 and 118.
constexpr CHOICE_SLOT kIslandSlots[] = {
    {.code = HIM_SPIRAL, .button = {.number = 116, .name = "HSMIO_B_SPIRAL", .typeId = PGT_BUTTON},
     .label = "HIM_SPIRAL"},
    {.code = HIM_STRAIGHT, .button = {.number = 125, .name = "HSMIO_B_STRAIGHT", .typeId = PGT_BUTTON},
     .label = "HIM_STRAIGHT"},
    {.code = HIM_DELTAZ, .button = {.number = 118, .name = "HSMIO_B_LEVELS", .typeId = PGT_BUTTON},
     .label = "HIM_DELTAZ"},
};
constexpr CHOICE_LIST_SPEC kIslandChoices = {.count = 4,
                                             .field = &TOOLPATH_RECORD::hsm_island_option,
                                             .defaultCode = -1,
                                             .full = false,
                                             .refresh = false,
                                             .slots = kIslandSlots};

// Around the islands: a spiral of a width, straight, or by levels of a Z step.
class HsmIslandMethodHandler final : public CHOICE_GROUP_HANDLER {
public:
    // Besides the choice buttons this group has rows of its own, the two values and their prompts,
    // which fields.At reaches.
    HsmIslandMethodHandler() : CHOICE_GROUP_HANDLER(kHsmIslandMethod, kIslandChoices) {}

protected:
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        // A negative result ends the load before the values, the visible fields or the summary are
        // touched.
        if (choices.Load(group, record) < 0) return nullptr;
        const int method = record.hsm_island_option;
        LoadValue(fields.At(kDeltaZ), record.hsm_island_value2.Value());
        LoadValue(fields.At(kSpiralWidth), record.hsm_island_value1.Value());
        // With the straight method both calls get false, so neither value nor prompt is shown.
        group.ShowFields(method == HIM_SPIRAL, fields.At(kSpiralWidth), fields.At(kSpiralWidthPrompt));
        group.ShowFields(method == HIM_DELTAZ, fields.At(kDeltaZ), fields.At(kDeltaZPrompt));
        // The field whose text joins the summary. The text is read after LoadValue has filled the
        // fields, so moving this above those calls would print the former record's value.
        const UI_WINDOW_OBJECT* value = method == HIM_SPIRAL ? fields.At(kSpiralWidth)
                                        : method == HIM_DELTAZ ? fields.At(kDeltaZ)
                                                               : nullptr;
        if (value) group.SetSummary("%s - %s", choices.Label(method), value->text);
        else group.SetSummaryText(choices.Label(method));
        return nullptr;
    }
    void Store(PG& group, TOOLPATH_RECORD& record) override {
        // Both values are stored whatever the method, so the value of a hidden field is handled
        // too. The two carry different change flags: HSM_ISLAND2 for the Z step, OTHER for the
        // spiral width.
        choices.Store(record);
        StoreValue(group, fields.At(kDeltaZ), record.hsm_island_value2, TPF::HSM_ISLAND2);
        StoreValue(group, fields.At(kSpiralWidth), record.hsm_island_value1, TPF::OTHER);
    }
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        // The width is tested for the spiral only, since the other methods do not use it. With a
        // body value of 5, widths from 2 to 10 pass, both ends included.
        if (record.hsm_island_option == HIM_SPIRAL) {
            const double width = record.hsm_island_value1.Value();
            if (width < kSmallestSpiralWidth)
                group.AddError(SEVERITY_ERROR, "SPIRAL_WIDTH_MUST_BE_GE_2MM", fields.At(kSpiralWidth));
            if (width > 2 * record.cutter.body.Value())
                group.AddError(SEVERITY_ERROR, "SPIRAL_WIDTH_MUST_BE_LE_DIAM", fields.At(kSpiralWidth));
        }
        // The island step is compared only with a fixed Z step. For a fixed step of 1.0, an island
        // step of 1.0 passes and 1.2 is an error.
        if (record.hsm_island_option == HIM_DELTAZ && record.zstep.type == DZT_FIXED &&
            record.hsm_island_value2.Value() > record.zstep.step.Value())
            group.AddError(SEVERITY_ERROR, "HSM_DELTAZ_MUST_BE_LE_DELTAZ", fields.At(kDeltaZ));
    }
};

// --- G_FLATS_OPTIONS, G_FLATS_AREAS, G_FLATS_ALLOWANCES -------------------------------------------

constexpr PG_FIELD_ROW kFlatsOptions[] = {
    {.number = 482, .name = "FLATS_PB_AREAS", .typeId = PGT_POPUP_BUTTON},
};

// Here too the button numbers run against the codes: code 1 has button 116, code 2 button 115.
constexpr CHOICE_SLOT kFlatsAreaSlots[] = {
    {.code = 1, .button = {.number = 116, .name = "FLATSA_B_WALLS", .typeId = PGT_BUTTON}, .label = "FCA_WALLS"},
    {.code = 2, .button = {.number = 115, .name = "FLATSA_B_FLATS", .typeId = PGT_BUTTON}, .label = "FCA_FLATS"},
};
constexpr CHOICE_LIST_SPEC kFlatsAreaChoices = {.count = 3,
                                                .field = &TOOLPATH_RECORD::flats_areas_option,
                                                .defaultCode = -1,
                                                .full = false,
                                                .refresh = false,
                                                .slots = kFlatsAreaSlots};

// Walls or flats; the summary names the stored choice also when a mask leaves the buttons.
class FlatsAreasHandler final : public CHOICE_GROUP_HANDLER {
public:
    FlatsAreasHandler() : CHOICE_GROUP_HANDLER({}, kFlatsAreaChoices) {}

protected:
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        // The result is not tested, unlike in the island method's Load, because the summary is
        // wanted in either case.
        choices.Load(group, record);
        group.SetSummaryText(choices.Label(record.flats_areas_option));
        return nullptr;
    }
};

enum { kFlatStock, kLateralStock };
// The flat allowance is kept in flats_allowance2 and the lateral one in flats_allowance1; the
// positions in the enum above follow the rows, not the member numbers.
constexpr PG_FIELD_ROW kFlatsAllowances[] = {
    {.number = 486, .name = "FLATALLOW_FLAT", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::flats_allowance2,
     .check = PGC_ON_STORE},
    {.number = 485, .name = "FLATALLOW_LATERAL", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::flats_allowance1,
     .check = PGC_ON_STORE},
};

// The lateral allowance may be negative down to what the cutter's shape allows.
class FlatsAllowancesHandler final : public ContourFamilyHandler {
public:
    FlatsAllowancesHandler() : ContourFamilyHandler(kFlatsAllowances) {}

protected:
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        // With a body value of 10 and a corner of 2 the flank is 8: a lateral allowance of -8 sums
        // to 0 and passes, -9 is an error.
        const float flank = static_cast<float>(record.cutter.body.Value() - record.cutter.corner.Value());
        if (!(record.flats_allowance1.Value() + flank < 0)) return;
        const char* key = "LAT_STK_INTERNAL_ERROR";
        // The shape only selects the message, as the test is the same for all shapes. A shape
        // other than 1, 2 or 3 keeps the internal error key.
        switch (record.cutter.Shape()) {
        case 1: key = "LAT_STK_PLUS_BRAD_LT_ZERO"; break;
        case 2: key = "LAT_STK_LT_ZERO"; break;
        case 3: key = "LAT_STK_PLUS_BRAD_MINUS_CRAD_LT_ZERO"; break;
        default: break;
        }
        group.AddError(SEVERITY_ERROR, key, fields.At(kLateralStock));
    }
};

}  // namespace

// This group needs no class of its own: the shared popup handler takes the row table and the name
// of the window that its button opens.
std::unique_ptr<PG_HANDLER> NewC3dMethodsHandler() {
    return std::make_unique<PG_POPUP_GROUP_HANDLER>(kC3dMethods, "PWIN_C3D_MACHINE_METHOD");
}
// Each call makes a new handler that the caller owns, so the labels copied by Init are not shared
// between groups.
std::unique_ptr<PG_HANDLER> NewC3dHiLoHandler() { return std::make_unique<C3dHiLoHandler>(); }
std::unique_ptr<PG_HANDLER> NewC3dHiLoOptionsHandler() { return std::make_unique<C3dHiLoOptionsHandler>(); }
std::unique_ptr<PG_HANDLER> NewHsmIslandMethodHandler() { return std::make_unique<HsmIslandMethodHandler>(); }
std::unique_ptr<PG_HANDLER> NewHsmRough990Handler() { return std::make_unique<HsmRough990Handler>(); }
std::unique_ptr<PG_HANDLER> NewFlatsOptionsHandler() {
    return std::make_unique<PG_POPUP_GROUP_HANDLER>(kFlatsOptions, "PWIN_FLATS_AREAS");
}
std::unique_ptr<PG_HANDLER> NewFlatsAreasHandler() { return std::make_unique<FlatsAreasHandler>(); }
std::unique_ptr<PG_HANDLER> NewFlatsAllowancesHandler() { return std::make_unique<FlatsAllowancesHandler>(); }
