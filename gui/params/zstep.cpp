// The Z-step groups: G_Z_STEP (the button whose popup is the Z-step window of the type),
// G_Z_STEP_DETAILS (no Z step, a fixed one typed or worked out, or variable steps by range) and
// G_CURVE_Z_MOVEMENT (how a curve toolpath moves in Z along its curve).
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

#include "gui/params/choice.h"
#include "gui/params/dataedit.h"
#include "gui/params/inputerr.h"
#include "gui/params/pgfields.h"
#include "gui/params/pghandlers.h"
#include "gui/params/tolerances.h"
#include "gui/params/tpwindow.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"

using namespace zkit;

namespace {

// --- G_Z_STEP -------------------------------------------------------------------------------------

constexpr PG_FIELD_ROW kZStep[] = {
    {.number = 270, .name = "ZSTEP_PB_ZSTEP", .typeId = PGT_POPUP_BUTTON},
};

// The slots of the two Z-step windows: most types, and the curve types.
enum : int { kStepsSlot = 1, kCurvesSlot = 2 };
// Indexed by slot, with index 0 standing for no window. The same strings are also the keys under
// which Init looks up the group titles.
constexpr const char* kSlotWindows[] = {"", "PWIN_Z_STEP", "PWIN_Z_STEP_CURVES"};
constexpr std::size_t kTitleMax = 79;

// Owns both Z-step windows for its whole life and lends the button the one that fits the
// toolpath's type. Swapping the loan instead of rebuilding a window keeps the pointer held by the
// button valid.
class ZStepHandler final : public PG_TABLE_HANDLER {
public:
    ZStepHandler() : PG_TABLE_HANDLER(kZStep) {}

protected:
    void Init(PG& group) override {
        for (int slot : {kStepsSlot, kCurvesSlot})
            windows_[slot] = std::make_unique<TpParametersWindow>(kSlotWindows[slot]);
        // The button is bound without a window first, and Give then lends it one. ShowTitle comes
        // last because it needs both the slot set by Give and the titles read in the loop above
        // it.
        group.BindPopupButton(fields.At(0), nullptr);
        Give(kStepsSlot);
        for (int slot : {kStepsSlot, kCurvesSlot})
            titles_[slot] = BoundedText(group, group.Text(kSlotWindows[slot]), kTitleMax);
        ShowTitle(group);
    }

    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        if (EDIT_MODE() == EDIT_MODE_APPLY_MASK) return nullptr;
        // Type 720, for example, takes the curve window in slot 2, while type 201 takes the steps
        // window in slot 1.
        const int slot = TypeIn(record.type, {710, 720, 730, 750, 770}) ? kCurvesSlot : kStepsSlot;
        // With the slot unchanged, the button already has the right window and the group the right
        // title.
        if (slot == slot_) return nullptr;
        Give(slot);
        // The record is loaded through the button after the swap, so that it arrives with the new
        // window in place.
        if (UI_WINDOW_OBJECT* button = fields.At(0)) button->Information(PGA_LOAD, &record);
        ShowTitle(group);
        return nullptr;
    }

private:
    // The group is titled for the window its button opens.
    void ShowTitle(PG& group) const {
        // A window without a title text leaves the group's present title alone.
        if (!titles_[slot_].empty()) SetObjectText(&group, titles_[slot_].c_str());
    }

    void Give(int slot) {
        slot_ = slot;
        if (UI_WINDOW_OBJECT* button = fields.At(0)) button->Information(PBR_SET_WINDOW, windows_[slot].get());
    }

    std::unique_ptr<TpParametersWindow> windows_[3];  // by slot; the button is lent the current one
    std::string titles_[3];
    // 0 until Init lends the first window; afterwards one of the two slots.
    int slot_ = 0;
};

// --- G_Z_STEP_DETAILS -----------------------------------------------------------------------------

enum : int { DZT_NONE = 1, DZT_FIXED = 2, DZT_VARIABLE = 3 };
// These are indexes into the rows below and must keep their order. The first three must also
// follow the DZT codes, because Init finds a button at kNone + code - 1: DZT_FIXED is 2 and gives
// index 1, kFixed.
enum : std::size_t { kNone, kFixed, kVariable, kFixedValue, kAuto, kVariableEdit, kFixedPrompt, kVariablePrompt };
constexpr PG_FIELD_ROW kZStepDetails[] = {
    {.number = 105, .name = "ZSTEPD_B_NONE", .typeId = PGT_BUTTON},
    {.number = 106, .name = "ZSTEPD_B_FIXED", .typeId = PGT_BUTTON},
    {.number = 107, .name = "ZSTEPD_B_VARIABLE", .typeId = PGT_BUTTON},
    {.number = 115, .name = "ZSTEPD_FIXED_VALUE", .typeId = PGT_DIST2},
    {.number = 116, .name = "ZSTEPD_B_AUTO", .typeId = PGT_BUTTON},
    {.number = 113, .name = "ZSTEPD_B_VARIABLE_EDIT", .typeId = PGT_DEPTHS},
    {.number = 111, .name = "ZSTEPD_P_FIXED_VALUE", .typeId = PGT_PROMPT},
    {.number = 114, .name = "ZSTEPD_P_VARIABLE", .typeId = PGT_PROMPT},
};
constexpr std::size_t kStepLabelMax = 39;
// What a Z step that was 0 becomes when the user turns to it.
constexpr double kFirstZStep = 2.0;

// Keeps the radio choice, the fixed step, the automatic flag and the variable levels of one record
// in agreement. Load settles on a choice the type permits and shows its fields, Changed prepares
// the fields for a new choice, Store writes the part that belongs to the choice, and Validate
// judges the stored record.
class ZStepDetailsHandler final : public PG_TABLE_HANDLER {
public:
    ZStepDetailsHandler() : PG_TABLE_HANDLER(kZStepDetails) {}

    void* Handle(PG& group, int code, void* argument) override {
        const bool store = code == PGA_STORE || code == PGA_CODE_30025;
        // Cleared before the base runs, since the flag must reflect this store and not an earlier
        // one. Store itself returns nothing, so it leaves its finding in the member and the answer
        // is replaced here.
        if (store) storedAuto_ = false;
        void* result = PG_TABLE_HANDLER::Handle(group, code, argument);
        // A stored automatic Z step is told, as a loaded one that differs is.
        return store && storedAuto_ ? fields.At(kFixedValue) : result;
    }

protected:
    void Init(PG& group) override {
        for (int code : {DZT_NONE, DZT_FIXED, DZT_VARIABLE})
            buttons_[code] = fields.At(kNone + static_cast<std::size_t>(code) - 1);
        labels_[0] = SetNoValueMarker(nullptr);
        for (int code : {DZT_NONE, DZT_FIXED, DZT_VARIABLE})
            labels_[code] = buttons_[code] ? BoundedText(group, buttons_[code]->text.c_str(), kStepLabelMax) : "";
        // Binding makes the editor report to the group as a field change, which is how its OK
        // reaches Changed.
        if (DTUI_DEPTHS* levels = Levels()) levels->Bind(&group, PG_FIELD_CHANGED);
    }

    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        // A mask whose step type is 0 says nothing about the Z step, so the group keeps what it
        // shows.
        if (EDIT_MODE() == EDIT_MODE_APPLY_MASK && record.zstep.type == 0) return nullptr;
        const auto disabled = DisabledCodes(record);
        int code = NormalisedRadioCode(record.zstep.type, DZT_NONE, DZT_VARIABLE);
        // A fixed step of 0 is no step.
        if (record.zstep.step.Value() == 0 && code == DZT_FIXED) code = DZT_NONE;
        // This has to follow the zero-step rule. A record of type 201 with a fixed step of 0 has
        // just become DZT_NONE, which that type does not permit, so the code must still be checked
        // against the disabled choices.
        code = EnabledRadioCode(code, buttons_, disabled);
        ShowRadioCode(code, buttons_, disabled);

        const bool autoStep = record.autoflags & TP_AUTOZSTEP;
        const bool autoOff = TypeIn(record.type, {201, 204, 207, 209, 771, 772, 773});
        // Both bits are in the mask, so a state left by the previous toolpath is cleared as well
        // as set.
        SetStatus(fields.At(kAuto), (autoOff ? ZSTATUS_DISABLED : 0) | (autoStep ? ZSTATUS_SELECTED : 0),
                  ZSTATUS_DISABLED | ZSTATUS_SELECTED);

        void* result = nullptr;
        UI_WINDOW_OBJECT* fixedValue = fields.At(kFixedValue);
        if (code == DZT_FIXED) {
            double step = record.zstep.step.Value();
            if (autoStep) {
                // The worked-out step is rounded to float before it is compared. A double such as
                // 0.1 differs from its float form, so without the rounding a step held in float
                // precision could be reported as different when it is not.
                step = static_cast<float>(AutoZStepFromRadii(record));
                // The field is answered when the automatic step differs from the record's, which
                // tells the caller that the screen no longer matches what was loaded.
                if (step != record.zstep.step.Value()) result = fixedValue;
            }
            LoadValue(fixedValue, step);
        }
        if (code == DZT_VARIABLE)
            if (DTUI_DEPTHS* levels = Levels()) levels->SetDepths(&record.zstep.levels);
        // Kept for every choice, not just the variable one, so that Changed has a basis for
        // comparison when the user turns to variable steps later.
        loaded_.AssignByText(record.zstep.levels);

        ShowBound(group, code == DZT_FIXED, {fields.At(kFixedPrompt), fixedValue, fields.At(kAuto)});
        ShowBound(group, code == DZT_VARIABLE, {fields.At(kVariablePrompt), fields.At(kVariableEdit)});
        // Built last because it reads the text that LoadValue has just put into the field. The
        // number is added for a fixed step only.
        group.SetSummary("%s %s", labels_[code], code == DZT_FIXED && fixedValue ? fixedValue->text : std::string());
        return result;
    }

    // Writes the type and then just the data of that choice: a fixed step leaves the levels in the
    // record untouched, and variable steps leave the step value and the automatic flag.
    void Store(PG& group, TOOLPATH_RECORD& record) override {
        const int code = SelectedRadioCode(buttons_);
        record.zstep.type = code;
        if (code == DZT_NONE) {
            record.zstep.step.Clear();
        } else if (code == DZT_FIXED) {
            // The result is remembered for Handle, which then answers the value field. The field's
            // number is stored as well, whether or not the step is automatic.
            storedAuto_ = SetOrClearBit(ButtonSelected(fields.At(kAuto)), record.autoflags, TP_AUTOZSTEP);
            StoreValue(group, fields.At(kFixedValue), record.zstep.step, TPF::ZSTEP_STEP);
        } else if (code == DZT_VARIABLE) {
            if (DTUI_DEPTHS* levels = Levels()) levels->GetDepths(record.zstep.levels);
        }
    }

    void Changed(PG& group, UI_WINDOW_OBJECT* field) override {
        if (!field) return;
        UI_WINDOW_OBJECT* fixedValue = fields.At(kFixedValue);
        if (field == buttons_[DZT_VARIABLE]) {
            DTUI_DEPTHS* levels = Levels();
            if (!levels) return;
            group.Event(UI_EVENT(S_ADD_OBJECT, levels));
            TEXT_VALUE_LIST current;
            levels->GetDepths(current);
            // Variable steps without a range open the editor at once; its OK is a change of its own.
            if (current.Count() == 0) levels->Event(UI_EVENT(DEW_EVENT_EDIT, levels));
        } else if (field == buttons_[DZT_FIXED] && fixedValue) {
            SetStatus(fixedValue, 0, ZSTATUS_DISABLED);
            // A fixed step cannot stay at 0, since the next Load would turn it back into no step;
            // 2.0 is put in instead. Any other number already in the field is kept.
            if (FieldValue(fixedValue) == 0) LoadValue(fixedValue, kFirstZStep);
            group.Event(UI_EVENT(S_ADD_OBJECT, fixedValue));
            // With the whole text selected, the first key typed replaces the proposed value.
            SelectAllText(fixedValue);
        } else if (field == fixedValue) {
            // The same rule holds for typing: entering 0 brings the field back to 2.0.
            if (FieldValue(fixedValue) == 0) LoadValue(fixedValue, kFirstZStep);
            // Typing a step ends the automatic one.
            SetStatus(fields.At(kAuto), 0, ZSTATUS_SELECTED);
        } else if (field == fields.At(kVariableEdit)) {
            TEXT_VALUE_LIST edited;
            if (DTUI_DEPTHS* levels = Levels()) levels->GetDepths(edited);
            // An edit that changed nothing is no change.
            if (edited.Write() == loaded_.Write()) group.RaiseLevel(CHANGE_LEVEL_NONE);
        }
    }

    // Apart from the fields named in the messages, this reads the record, so the group must have
    // been stored first.
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        const int code = record.zstep.type;
        // No step and a fixed step of 0 are judged alike, because neither moves the tool down in
        // stages.
        const bool noStep = record.zstep.step.Value() == 0;
        UI_WINDOW_OBJECT* fixedValue = fields.At(kFixedValue);
        if (code == DZT_NONE || code == DZT_FIXED) {
            // These are the types for which DisabledCodes rules out no step. The test is still
            // needed, as a fixed step of 0 would bring the same result: type 201 with 0 is an
            // error.
            if (TypeIn(record.type, {201, 204, 207, 506, 602}) && noStep)
                group.AddError(SEVERITY_ERROR, "ZSTEP_NON_ZERO", fixedValue);
            // Type 205 may go without a step as long as its stock thickness is not above 0.
            if (record.type == 205 && record.stock_model.thickness.Value() > 0 && noStep)
                group.AddError(SEVERITY_ERROR, "UPL_ZSTEP_NON_ZERO", fixedValue);
            // Option 2 is exempt because it is the one for which DisabledCodes leaves type 771 no
            // choice but DZT_NONE.
            if (record.type == 771 && noStep && record.zstep_details_option != 2)
                group.AddError(SEVERITY_ERROR, "ZSTEP_NON_ZERO", fixedValue);
        } else if (code == DZT_VARIABLE && record.zstep.levels.Count() == 0) {
            group.AddError(SEVERITY_ERROR, "ZSTEP_NO_LEVELS", buttons_[DZT_VARIABLE]);
        }
    }

private:
    // Null when the field is absent or of another class, so each caller tests the result before
    // using it.
    DTUI_DEPTHS* Levels() const { return dynamic_cast<DTUI_DEPTHS*>(fields.At(kVariableEdit)); }

    // The choices a type cannot take (by code).
    static std::array<bool, 4> DisabledCodes(const TOOLPATH_RECORD& record) {
        // Starts with every choice permitted and lets the rules below switch some off. Index 0
        // stands for no choice and is never set, which lets the array be indexed by code directly.
        std::array<bool, 4> off{};
        const int type = record.type;
        if (TypeIn(type, {201, 204, 207, 506, 602})) off[DZT_NONE] = true;
        if (TypeIn(type, {205, 209, 710, 720, 730, 750, 770})) off[DZT_VARIABLE] = true;
        // With both stepped choices off, these types are left with DZT_NONE alone. Type 305 joins
        // them only while stepvar is 1.
        if (TypeIn(type, {303, 304}) || (type == 305 && record.stepvar == 1)) off[DZT_VARIABLE] = off[DZT_FIXED] = true;
        if (type == 771 || type == 773) {
            // The option decides between the two remaining choices: 2 leaves just no step, while
            // 1, 3 and 4 leave just the fixed one.
            const int cycle = record.zstep_details_option;
            off[DZT_NONE] = cycle != 2;
            off[DZT_FIXED] = !TypeIn(cycle, {1, 3, 4});
            off[DZT_VARIABLE] = true;
        }
        if (type == 772) {
            // Method 1 permits only no step, while method 2 permits no step and a fixed one.
            const int method = record.tapping_method_option;
            off[DZT_NONE] = method != 1 && method != 2;
            off[DZT_FIXED] = method != 2;
            off[DZT_VARIABLE] = true;
        }
        return off;
    }

    UI_WINDOW_OBJECT* buttons_[4] = {};  // by code, index 0 empty
    std::string labels_[4];              // the no-value marker, then the texts of the buttons
    TEXT_VALUE_LIST loaded_;             // the variable steps as last loaded
    bool storedAuto_ = false;            // the last store took the automatic Z step
};

// --- G_CURVE_Z_MOVEMENT ---------------------------------------------------------------------------

enum : int { ZM_BLOCKGLOBAL = 1, ZM_BLOCKLOCAL = 2, ZM_FOLLOW = 3, ZM_APPROACH = 4, ZM_LEAVE = 5 };
// Indexes into the rows below, in the same order. The five buttons must also follow the ZM codes,
// since Init computes their place: ZM_LEAVE is 5 and gives index 4, kLeaveButton.
enum : std::size_t {
    kConstantButton, kLocalButton, kOnCurveButton, kApproachButton, kLeaveButton,
    kConstantZ, kTotalDepth, kCurveZStep, kConstantPrompt, kTotalDepthPrompt, kZStepPrompt,
};
constexpr PG_FIELD_ROW kCurveZMovement[] = {
    {.number = 119, .name = "CZM_B_CONSTANT_Z", .typeId = PGT_BUTTON},
    {.number = 150, .name = "CZM_B_LOCAL_Z", .typeId = PGT_BUTTON},
    {.number = 120, .name = "CZM_B_ON_CURVE", .typeId = PGT_BUTTON},
    {.number = 125, .name = "CZM_B_APPROACH_CURVE", .typeId = PGT_BUTTON},
    {.number = 126, .name = "CZM_B_LEAVE_CURVE", .typeId = PGT_BUTTON},
    {.number = 144, .name = "CZM_CONSTANT_Z", .typeId = PGT_DIST2},
    {.number = 145, .name = "CZM_TOTAL_DEPTH", .typeId = PGT_DIST2},
    {.number = 146, .name = "CZM_Z_STEP", .typeId = PGT_DIST2},
    {.number = 117, .name = "CZM_P_CONSTANT_Z", .typeId = PGT_PROMPT},
    {.number = 127, .name = "CZM_P_TOTAL_DEPTH", .typeId = PGT_PROMPT},
    {.number = 132, .name = "CZM_P_Z_STEP", .typeId = PGT_PROMPT},
};
// Indexed by movement code, with index 0 empty, so the order must match the ZM codes.
constexpr const char* kMovementKeys[] = {"", "CZM_CONSTANT", "CZM_LOCAL", "CZM_FOLLOW", "CZM_APPROACH", "CZM_LEAVE"};
constexpr std::size_t kMovementLabelMax = 79;
// The depth an approach or leave that had none starts with.
constexpr double kFirstTotalDepth = 5.0;

// The total depth a hole type gets when it has none: 20 mm, or an inch.
double default_total_depth(int unit) {
    if (unit == 1) return 20.0;
    if (unit == 2) return 25.4;
    return 1e20;
}

// One radio choice governs three parts of the record: zblock, the Z step and the total depth. The
// depth's sign carries the direction, negative for an approach and positive for a leave, while the
// user sees only its size. Load drops the sign and Store puts it back, so code that reads the
// record must expect both signs.
class CurveZMovementHandler final : public PG_TABLE_HANDLER {
public:
    CurveZMovementHandler() : PG_TABLE_HANDLER(kCurveZMovement) {}

protected:
    void Init(PG& group) override {
        for (int code = ZM_BLOCKGLOBAL; code <= ZM_LEAVE; ++code) {
            buttons_[code] = fields.At(kConstantButton + static_cast<std::size_t>(code) - 1);
            labels_[code] = BoundedText(group, group.Text(kMovementKeys[code]), kMovementLabelMax);
        }
    }

    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        // A mask without a movement leaves the group as it stands.
        if (EDIT_MODE() == EDIT_MODE_APPLY_MASK && record.zblock == 0) return nullptr;
        std::array<bool, 6> disabled{};
        disabled[ZM_BLOCKLOCAL] = record.type != 750;
        if (TypeIn(record.type, {770, 771, 772})) {
            // The loop stops before ZM_LEAVE, which is thus the one movement these hole types can
            // take.
            for (int code = ZM_BLOCKGLOBAL; code < ZM_LEAVE; ++code) disabled[static_cast<std::size_t>(code)] = true;
            // The negated test catches zero and negative depths alike. The default goes into the
            // record itself, not just the field, so it is there even if the user changes nothing.
            if (!(record.totaldepth.Value() > 0)) record.totaldepth = UNIT_VALUE(default_total_depth(group.Unit()));
        }
        // Boring always leaves the curve.
        int code = record.type == 770 ? ZM_LEAVE : record.zblock;
        code = EnabledRadioCode(NormalisedRadioCode(code, ZM_LEAVE, ZM_LEAVE), buttons_, disabled);
        ShowRadioCode(code, buttons_, disabled);

        const bool depth = code == ZM_APPROACH || code == ZM_LEAVE;
        if (code == ZM_BLOCKGLOBAL) LoadValue(fields.At(kConstantZ), record.dzblock.Value());
        if (depth) {
            LoadValue(fields.At(kCurveZStep), record.zstep.step.Value());
            // An approach is stored with a negative depth, so a record value of -12 is shown as
            // 12.
            LoadValue(fields.At(kTotalDepth), std::fabs(record.totaldepth.Value()));
        }
        ShowBound(group, code == ZM_BLOCKGLOBAL, {fields.At(kConstantPrompt), fields.At(kConstantZ)});
        ShowBound(group, depth, {fields.At(kTotalDepthPrompt), fields.At(kZStepPrompt), fields.At(kTotalDepth),
                                 fields.At(kCurveZStep)});
        UI_WINDOW_OBJECT* constantZ = fields.At(kConstantZ);
        group.SetSummary("%s %s", labels_[code],
                         code == ZM_BLOCKGLOBAL && constantZ ? constantZ->text : std::string());
        return nullptr;
    }

    void Store(PG& group, TOOLPATH_RECORD& record) override {
        const int code = SelectedRadioCode(buttons_);
        record.zblock = code;
        if (code == ZM_BLOCKGLOBAL) {
            // A constant Z has no steps, so the step type is reset here; the step value itself
            // stays in the record. A local movement matches none of these branches and changes
            // zblock alone.
            record.zstep.type = DZT_NONE;
            StoreValue(group, fields.At(kConstantZ), record.dzblock, TPF::OTHER);
        } else if (code == ZM_FOLLOW) {
            record.zstep.type = DZT_NONE;
            // Following the curve takes its depth from the curve, so a depth left by an earlier
            // approach or leave is dropped.
            record.totaldepth.Clear();
        } else if (code == ZM_APPROACH || code == ZM_LEAVE) {
            StoreValue(group, fields.At(kTotalDepth), record.totaldepth, TPF::OTHER);
            record.zstep.type = DZT_FIXED;
            StoreValue(group, fields.At(kCurveZStep), record.zstep.step, TPF::ZSTEP_STEP);
            // An approach goes down to the depth, a leave comes up from it.
            const double magnitude = std::fabs(record.totaldepth.Value());
            // The size is taken first, so a sign typed by the user has no effect: 12 and -12 both
            // become -12 for an approach and 12 for a leave.
            record.totaldepth = UNIT_VALUE(code == ZM_LEAVE ? magnitude : -magnitude);
        }
    }

    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        UI_WINDOW_OBJECT* total = fields.At(kTotalDepth);
        // A depth of 0 would fail the check in Validate as soon as there is a step above 0, so a
        // start value is put in. A depth already entered is kept.
        if (field && (field == buttons_[ZM_APPROACH] || field == buttons_[ZM_LEAVE]) && total && FieldValue(total) == 0)
            LoadValue(total, kFirstTotalDepth);
    }

    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        const int code = SelectedRadioCode(buttons_);
        // The constant Z is compared with z1 only while z_stop is not 1, and a value below it is a
        // warning, not an error.
        if (code == ZM_BLOCKGLOBAL && record.frame_set.z_stop != 1 &&
            record.dzblock.Value() < record.frame_set.z1)
            group.AddError(SEVERITY_WARNING, "CZM_ZBLOCK_LT_ZMIN", fields.At(kConstantZ));
        if (code == ZM_APPROACH || code == ZM_LEAVE) {
            if (record.zstep.step.Value() == 0) group.AddError(SEVERITY_ERROR, "CZM_NO_STEP", fields.At(kCurveZStep));
            // The fields are compared and not the record, whose depth is negative for an approach:
            // a step of 2 would exceed -12 every time. A step equal to the depth passes, so 5 in 5
            // is accepted.
            if (FieldValue(fields.At(kCurveZStep)) > FieldValue(fields.At(kTotalDepth)))
                group.AddCompareError(SEVERITY_ERROR, fields.At(kTotalDepth), ComparisonCode("<"),
                                      fields.At(kCurveZStep), 0);
        }
    }

private:
    UI_WINDOW_OBJECT* buttons_[6] = {};  // by code, index 0 empty
    std::string labels_[6];              // index 0 empty, then the texts of the movements
};

}  // namespace

// Each call makes a new handler, and it must stay with one group, because it keeps pointers to
// that group's fields and the state of its last load.
std::unique_ptr<PG_HANDLER> NewZStepHandler() { return std::make_unique<ZStepHandler>(); }
std::unique_ptr<PG_HANDLER> NewZStepDetailsHandler() { return std::make_unique<ZStepDetailsHandler>(); }
std::unique_ptr<PG_HANDLER> NewCurveZMovementHandler() { return std::make_unique<CurveZMovementHandler>(); }
