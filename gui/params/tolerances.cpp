// The tolerance groups: G_TOLERANCES (tolerance, stock allowance and stepover, typed or worked
// out from the cutter), G_TOLERANCE_EXTRA (the maximum cut length of its popup) and G_INCREMENTS
// (the stock increment a change mask adds), with the automatic stepover and Z step.
#include "gui/params/tolerances.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "foundation/environ.h"
#include "gui/params/choice.h"
#include "gui/params/inputerr.h"
#include "gui/params/pgfields.h"
#include "gui/params/pghandlers.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"
#include "helpers/menutools.h"
#include "model/partgeom.h"
#include "model/project.h"

using namespace zkit;

namespace {

// The scallop formula of a radius and the tolerance, in single precision; the unset real when
// either is unset, `flat` when the tolerance leaves no chord.
double scallop_step(float radius, float tolerance, double flat) {
    if (IsUnsetReal(radius) || IsUnsetReal(tolerance)) return RememberNonZeroReal(0);
    // This is the square of half the chord that the tolerance cuts from a circle of this radius.
    // Radius 5 and tolerance 0.02 give 25 - 24.8004 = 0.1996, so the step is 1.176 * 0.4468, about
    // 0.525.
    const float x = radius * radius - (radius - tolerance) * (radius - tolerance);
    // A tolerance of 0 makes x 0, and a negative one makes it negative. The negated test also
    // catches a value that is not a number, so the square root below gets a positive one.
    if (!(x > 0)) return flat;
    return 1.176f * std::sqrt(x);
}

}  // namespace

// The listed types take their step from the radii alone and ignore the tolerance. A type in none
// of the lists, a newly added one included, falls to the scallop formula at the end.
double AutoStepover(const TOOLPATH_RECORD& record) {
    const float body = record.cutter.body.Float();
    const float corner = record.cutter.corner.Float();
    const int type = record.type;
    // Type 204 is also in the list of the next branch, so this narrower case must be tested first.
    const bool stockModel = type == 204 && record.stock_model.type == 3;
    double step = 0;
    if (stockModel) {
        // Equal radii leave no flat, so the body radius is used. Otherwise the step is the radius
        // of the flat: body 10 and corner 2 give 8.
        step = body == corner ? body : body - corner;
    } else if (TypeIn(type, {201, 204, 205, 208})) {
        // Unequal radii give the width of the flat, held to 1.5 times the body radius. Body 10
        // with corner 2 gives min(16, 15) = 15, and with corner 4 min(12, 15) = 12.
        step = body == corner ? body / 2.0 : MinReal(2.0 * (body - corner), 1.5 * body);
    } else if (TypeIn(type, {207, 209})) {
        // Half the body radius is the floor: body 10 with corner 2 gives max(5, 6.4) = 6.4, equal
        // radii give 5. Validate takes this result as the upper limit for type 207.
        step = MaxReal(body / 2.0, 0.8f * (body - corner));
    } else if (TypeIn(type, {710, 720, 730, 750, 770, 771, 772})) {
        step = body;
    } else if (type == 773) {
        step = 1.4 * body;
    } else {
        step = scallop_step(corner == 0 ? body : corner, record.tol.Float(), 1.0);
    }
    // These three types come through the scallop branch above. A step of 0.08 is raised to 0.15,
    // one of 1.7 is cut to 1.0, and 0.525 passes unchanged.
    if (TypeIn(type, {506, 601, 602})) step = MinReal(MaxReal(step, 0.15), 1.0);
    return step;
}

double AutoZStepFromRadii(const TOOLPATH_RECORD& record) {
    // The corner radius plays no part. A real step is positive, so -1.0 cannot be mistaken for
    // one.
    return scallop_step(record.cutter.body.Float(), record.tol.Float(), -1.0);
}

namespace {

// --- G_TOLERANCES ---------------------------------------------------------------------------------

enum : std::size_t { kTolerance, kStock, kStepover, kGap, kStepAuto, kStepPrompt, kGapPrompt, kAdvanced };
// The enum above indexes these rows through fields.At, so a row added or moved here needs the same
// change there. The gap and the automatic button name no record member and are filled in by Load.
constexpr PG_FIELD_ROW kTolerances[] = {
    {.number = 278, .name = "TOLS_TOLERANCE", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::tol, .limits = TPF::TOL,
     .check = PGC_ON_STORE},
    {.number = 277, .name = "TOLS_STOCK_ALLOWANCE", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::stock,
     .check = PGC_ON_STORE},
    {.number = 279, .name = "TOLS_STEPOVER", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::step,
     .limits = TPF::STEP, .check = PGC_ON_STORE},
    {.number = 292, .name = "TOLS_GAP", .typeId = PGT_DIST2},
    {.number = 252, .name = "TOLS_B_STEP_AUTO", .typeId = PGT_BUTTON},
    {.number = 253, .name = "TOLS_P_STEPOVER", .typeId = PGT_PROMPT},
    {.number = 291, .name = "TOLS_P_GAP", .typeId = PGT_PROMPT},
    {.number = 254, .name = "TOLS_PB_ADVANCED", .typeId = PGT_POPUP_BUTTON},
};

// The tolerance the point-to-point and hole types are computed with, whatever is typed.
constexpr double kFixedTolerance = 0.02;
// No surface file: the smallest surface stock starts above any real one.
constexpr double kNoSurfaceStock = 9999.0;

// The value kind a numeric field gives, as the limit check asks it.
int value_kind(UI_WINDOW_OBJECT* field) {
    const auto* kind = field ? static_cast<const int*>(field->Information(PGA_VALUE_KIND, nullptr)) : nullptr;
    return kind && *kind == 2 ? 2 : 1;
}

// The stock the cutter really leaves on the part: the smallest stock of the surface files, then
// the gap. Curve and hole types do not touch the surfaces.
double effective_surface_stock(const TOOLPATH_RECORD& record) {
    // The large value lifts the sums in Validate far above their limits, so the body and corner
    // radius checks do not stop these types.
    if (TypeIn(record.type, {710, 720, 730, 750, 770})) return kNoSurfaceStock;
    double smallest = kNoSurfaceStock;
    const ZPROJECT* project = CURRENT_PROJECT();
    if (const ZPARTGM* part = project ? project->PartGeometry() : nullptr)
        for (const auto& file : part->files.Files())
            if (file->type == PGFT_SURFACE) smallest = MinReal(smallest, file->stock.Value());
    // The marker still standing means that no surface file was found, which counts as no stock.
    // Surface stocks of 0.5 and 0.2 with a gap of 0.1 give 0.2 + 0.1 = 0.3.
    if (smallest > kNoSurfaceStock - 1.0) smallest = 0;
    return smallest + ProjectGap();
}

// The smallest body radius plus stock that the user may set: TVK_MENU_MIN_RAD_PLUS_STOCK_MM when
// it reads as a positive number of millimetres, else the warning threshold.
double least_radius_plus_stock(double warning) {
    // The negative start stands for no reading, so an absent variable, text that is no number, 0
    // and a negative number all end at the warning threshold.
    double least = -99.0;
    if (const char* given = Wgetenv("TVK_MENU_MIN_RAD_PLUS_STOCK_MM")) {
        float read = 0;
        if (std::sscanf(given, "%f", &read) == 1) least = read;
    }
    // The reading is divided by the unit factor here, while the caller has already divided the
    // warning threshold. With a factor of 25.4, a reading of 0.127 becomes 0.005.
    return least > 0 ? least / UnitFactor() : warning;
}

// Load decides by type which fields are open and what they show, Store keeps the state of the
// automatic button, and Validate judges the record against the cutter and the surface stock. The
// class holds no data of its own.
class TolerancesHandler final : public PG_TABLE_HANDLER {
public:
    TolerancesHandler() : PG_TABLE_HANDLER(kTolerances) {}

    void* Handle(PG& group, int code, void* argument) override {
        void* result = PG_TABLE_HANDLER::Handle(group, code, argument);
        // A stored automatic stepover is told, as a loaded one that differs is.
        if ((code == PGA_STORE || code == PGA_CODE_30025) && group.record && ButtonSelected(fields.At(kStepAuto)))
            return fields.At(kStepover);
        return result;
    }

protected:
    void Init(PG& group) override {
        group.BindPopupButton(fields.At(kAdvanced), "PWIN_TOLERANCE_EXTRA");
        if (UI_WINDOW_OBJECT* gap = fields.At(kGap)) gap->woFlags |= WOF_VIEW_ONLY;
    }

    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        UI_WINDOW_OBJECT* stepover = fields.At(kStepover);
        UI_WINDOW_OBJECT* stepAuto = fields.At(kStepAuto);
        const double gap = ProjectGap();
        ShowBound(group, gap != 0, {fields.At(kGapPrompt), fields.At(kGap)});
        LoadValue(fields.At(kGap), gap);

        const auto [autoState, stepoverOff] = StepoverStates(record);
        SetStatus(stepover, stepoverOff ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);
        // This has to come before the step is worked out: the code below asks the button, not the
        // record's flag, whether the stepover is automatic.
        SetStatus(stepAuto, autoState, ZSTATUS_DISABLED | ZSTATUS_SELECTED);

        UI_WINDOW_OBJECT* tolerance = fields.At(kTolerance);
        const bool fixedTolerance = TypeIn(record.type, {730, 770, 771, 772, 773});
        if (fixedTolerance) LoadValue(tolerance, kFixedTolerance);
        SetStatus(tolerance, fixedTolerance ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);

        UI_WINDOW_OBJECT* stock = fields.At(kStock);
        const bool noStock = TypeIn(record.type, {209, 771, 772});
        if (noStock) LoadValue(stock, 0.0);
        SetStatus(stock, noStock ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);
        // A mask raises the stock of every toolpath it is applied to by one amount.
        const bool applyMask = EDIT_MODE() == EDIT_MODE_APPLY_MASK;
        // The sum goes to the field alone: 0.3 shown and an increment of 0.2 give 0.5. An unset
        // increment leaves the stock as it is.
        if (applyMask && !IsUnsetReal(record.increment_value.Value()))
            LoadValue(stock, FieldValue(stock) + record.increment_value.Value());

        void* result = nullptr;
        double step = record.step.Value();
        if (ButtonSelected(stepAuto) && !applyMask) {
            // Rounding to single precision lets the result compare equal to a step kept as a
            // float. Left in double, a product such as 1.4 * body could differ from it and be
            // reported as a change.
            step = static_cast<float>(AutoStepover(record));
            if (step != record.step.Value()) result = stepover;
        } else if (!ButtonSelected(stepAuto) && stepoverOff) {
            // With the stepover closed and no automatic value, the lowest value the limits allow
            // is shown. Types 710, 720 and 750 end here.
            step = record.MinValue(TPF::STEP, value_kind(stepover), UnitFactor());
        }
        LoadValue(stepover, step);
        return result;
    }

    void Store(PG&, TOOLPATH_RECORD& record) override {
        SetOrClearBit(ButtonSelected(fields.At(kStepAuto)), record.autoflags, TP_AUTOSTEPOVER);
    }

    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        // Typing a stepover ends the automatic one.
        if (field && field == fields.At(kStepover))
            SetStatus(fields.At(kStepAuto), 0, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
    }

    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        const double body = record.cutter.body.Value();
        const double corner = record.cutter.corner.Value();
        const double step = record.step.Value();
        const double stock = record.stock.Value();
        UI_WINDOW_OBJECT* stepover = fields.At(kStepover);
        UI_WINDOW_OBJECT* stockField = fields.At(kStock);

        // Here too small a step is what gets the warning. With a body radius of 5, phase 3 warns
        // below 10 and the other phases below 5. Type 773 with another entry source goes on to the
        // diameter check.
        if (record.type == 773 && record.entry_source_option == 2) {
            if (record.bore_phase_option == 3) {
                if (step < 2 * body) group.AddError(SEVERITY_WARNING, "STEPOVER_LT_DIAMETER", stepover);
            } else if (step < body) {
                group.AddError(SEVERITY_WARNING, "STEPOVER_LT_RADIUS", stepover);
            }
        } else if (record.type == 207) {
            if (step > AutoStepover(record)) group.AddError(SEVERITY_ERROR, "STEPOVER_GT_AUTO", stepover);
        } else if (step > 2 * body) {
            group.AddError(SEVERITY_WARNING, "STEPOVER_GT_DIAMETER", stepover);
        }

        const double surface = effective_surface_stock(record);
        const double warning = 0.2 / UnitFactor();
        const double least = least_radius_plus_stock(warning);
        // The allowance may be negative, so the sum can fall below the body radius: body 1, stock
        // -0.9 and surface 0 give 0.1, under the threshold of 0.2 at a unit factor of 1.
        const double radiusPlusStock = body + stock + surface;
        if (radiusPlusStock < least) {
            const int severity =
                env_switch_on("TVK_MENU_ALLOW_NEG_EFFECTIVE_STOCK") ? SEVERITY_WARNING : SEVERITY_ERROR;
            const std::string text = toolkit::format_text("%s %s", group.Text("BODY_RADIUS_PLUS_STOCK_TOO_SMALL"),
                                                          FieldTextOf(stockField, least));
            group.AddError(severity, text.c_str(), stockField, 0);
        } else if (radiusPlusStock < warning) {
            // This is reached when the environment variable sets a least value below the warning
            // threshold. Without the variable the two are equal and the branch above takes the
            // sum.
            group.AddError(SEVERITY_WARNING, "BODY_RADIUS_PLUS_STOCK_SMALL", stockField);
        }
        // Corner 1, stock -1.5 and surface 0.2 give -0.3 and are refused, while a sum of exactly 0
        // passes.
        if (record.cutter.Shape() != 2 && corner + stock + surface < 0)
            group.AddError(SEVERITY_ERROR, "CORNER_RADIUS_PLUS_STOCK_TOO_SMALL", stockField);

        if ((record.type == 201 || record.type == 204) && FieldValue(stockField) < FieldValue(fields.At(kTolerance)))
            group.AddCompareError(SEVERITY_WARNING, fields.At(kTolerance), ComparisonCode(">"), stockField, 0);
        if (record.type == 204 && record.stock_model.type == 2 && stock > record.stock_model.thickness.Value())
            group.AddError(SEVERITY_ERROR, "STK_ALL_GT_SURF_STK", stockField);
        if (record.type == 771 && record.zstep_details_option == 1 && step < body / 10)
            group.AddError(SEVERITY_ERROR, "STEPOVER_LT_RAY_10", stepover);
    }

private:
    // The status of the automatic button and whether the stepover is off, by type: some types
    // always work the stepover out, some take none.
    static std::pair<int, bool> StepoverStates(const TOOLPATH_RECORD& record) {
        int state = (record.autoflags & TP_AUTOSTEPOVER) ? ZSTATUS_SELECTED : 0;
        bool off = false;
        constexpr int kOffAndAuto = ZSTATUS_DISABLED | ZSTATUS_SELECTED;
        switch (record.type) {
        case 308:
            if (record.drivedir == 3) {
                state = kOffAndAuto;
                off = true;
            }
            break;
        case 204: off = record.stock_model.type == 2; break;
        case 506:
            if (record.machining_option == 1) {
                state = ZSTATUS_DISABLED;
                off = true;
            }
            break;
        case 601:
        case 602:
            state = kOffAndAuto;
            off = true;
            break;
        case 710:
        case 720:
        case 750:
            state = ZSTATUS_DISABLED;
            off = true;
            break;
        case 771:
        case 772:
            if (record.zstep_details_option != 1) {
                state = ZSTATUS_DISABLED;
                off = true;
            }
            break;
        case 773:
            // Phase 3 takes away the automatic choice but leaves the stepover open for typing.
            // Entry source 1, tested next, closes both.
            if (record.bore_phase_option == 3) state = ZSTATUS_DISABLED;
            if (record.entry_source_option == 1) {
                state = ZSTATUS_DISABLED;
                off = true;
            }
            break;
        default: break;
        }
        // Type 204 depends on this, since its case sets just the off flag. The other cases that
        // set it have already disabled the button.
        if (off) state |= ZSTATUS_DISABLED;
        return {state, off};
    }
};

// --- G_TOLERANCE_EXTRA ----------------------------------------------------------------------------

enum : std::size_t { kMaxCut, kMaxCutOn };
constexpr PG_FIELD_ROW kToleranceExtra[] = {
    {.number = 14, .name = "TOLSX_MAX_CUT_LENGTH", .typeId = PGT_DIST2},
    {.number = 4, .name = "TOLSX_B_MAX_CUT_LENGTH", .typeId = PGT_BUTTON},
};

// The length a check of the button shows the first time.
constexpr double kFirstMaxCut = 2.0;

class ToleranceExtraHandler final : public PG_TABLE_HANDLER {
public:
    ToleranceExtraHandler() : PG_TABLE_HANDLER(kToleranceExtra) {}

protected:
    void Reset(PG&) override { remembered_ = 0; }

    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        UI_WINDOW_OBJECT* length = fields.At(kMaxCut);
        UI_WINDOW_OBJECT* on = fields.At(kMaxCutOn);
        // These types cut without a maximum length.
        const bool none = TypeIn(record.type, {204, 205, 209, 304, 305, 506, 601, 602, 603, 710, 720, 730, 750, 770,
                                               771, 772, 773});
        // Load changes the record here, so that a length set under another type is dropped before
        // it is shown.
        if (none) record.maxcut.Clear();
        LoadValue(length, record.maxcut.Value());
        const double maxcut = record.maxcut.Value();
        if (maxcut > 0 || IsUnsetReal(maxcut)) {
            SetStatus(on, ZSTATUS_SELECTED, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
            SetStatus(length, 0, ZSTATUS_DISABLED);
        } else {
            SetStatus(length, ZSTATUS_DISABLED, ZSTATUS_DISABLED);
            SetStatus(on, none ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
        }
        ShowBound(group, maxcut > 0, {length});
        return nullptr;
    }

    void Store(PG& group, TOOLPATH_RECORD& record) override {
        if (ButtonSelected(fields.At(kMaxCutOn))) StoreValue(group, fields.At(kMaxCut), record.maxcut, TPF::MAXCUT);
        else record.maxcut.Clear();
    }

    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        UI_WINDOW_OBJECT* length = fields.At(kMaxCut);
        if (!field || field != fields.At(kMaxCutOn) || !length) return;
        // The length typed before comes back when the button is checked again.
        double shown = 0;
        if (ButtonSelected(field)) {
            // Since 0 stands for nothing remembered, a length of 0 in the field when the button
            // was unchecked also comes back as 2.0.
            if (remembered_ == 0) remembered_ = kFirstMaxCut;
            SetStatus(length, 0, ZSTATUS_DISABLED);
            shown = remembered_;
        } else {
            // The field must be read before the 0 in shown overwrites it below. Unchecking at 5
            // shows 0, and checking again brings back 5.
            remembered_ = FieldValue(length);
        }
        length->Information(I_SET_VALUE, &shown);
    }

private:
    double remembered_ = 0;  // the maximum cut length while the button is off
};

// --- G_INCREMENTS ---------------------------------------------------------------------------------

constexpr PG_FIELD_ROW kIncrements[] = {
    {.number = 378, .name = "INC_STOCK", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::increment_value,
     .check = PGC_ON_STORE},
};

}  // namespace

std::unique_ptr<PG_HANDLER> NewTolerancesHandler() { return std::make_unique<TolerancesHandler>(); }
std::unique_ptr<PG_HANDLER> NewToleranceExtraHandler() { return std::make_unique<ToleranceExtraHandler>(); }
// One field tied to a record member needs no code of its own. TolerancesHandler::Load adds this
// increment to the stock it shows while a mask is applied.
std::unique_ptr<PG_HANDLER> NewIncrementsHandler() { return std::make_unique<PG_TABLE_HANDLER>(kIncrements); }
