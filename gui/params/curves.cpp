// The curve and entry-point groups: G_DRIVE_CURVE, G_DRIVE_CURVE_2, G_BETWEEN_CURVES,
// G_CURVE_TO_MACHINE, G_ENTRY_POINTS, G_ENTRY_POINTS_EDIT, G_CURVE_OR_ENTRY_PTS and
// G_CURVE_MACH_OPTIONS. None of them names a first field, so each is greyed on a sub-toolpath.
#include "gui/params/curves.h"

#include <algorithm>
#include <string>

#include "gui/params/dataedit.h"
#include "gui/params/inputerr.h"
#include "gui/params/links.h"
#include "gui/params/pgfields.h"
#include "gui/params/pghandlers.h"
#include "gui/params/zonefile.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"
#include "helpers/format.h"
#include "helpers/strtable.h"

using namespace zkit;

namespace {

// The longest text of the points button.
constexpr std::size_t kPointsTextMax = 79;
// The unset value of an option in a change mask.
constexpr int kMaskUnsetOption = 99;

bool applying_mask() { return EDIT_MODE() == EDIT_MODE_APPLY_MASK; }

// Handlers of this family answer no first field.
class CurveFamilyHandler : public PG_TABLE_HANDLER {
public:
    using PG_TABLE_HANDLER::PG_TABLE_HANDLER;

protected:
    void* FirstField(PG&) override { return nullptr; }
};

// --- imported curves ------------------------------------------------------------------------------

enum { kCurveBox, kCurveRemove, kCurveReread };
constexpr PG_FIELD_ROW kDriveCurve[] = {
    {.number = 370, .name = "DRIVE_C_CURVE_NAME", .typeId = PGT_IMPORTED_CURVE},
    {.number = 280, .name = "DRIVE_B_REMOVE", .typeId = PGT_BUTTON},
    {.number = 418, .name = "DRIVE_B_REREAD", .typeId = PGT_BUTTON},
};
constexpr PG_FIELD_ROW kDriveCurve2[] = {
    {.number = 395, .name = "DRIVE2_C_CURVE_NAME", .typeId = PGT_IMPORTED_CURVE},
    {.number = 394, .name = "DRIVE2_B_REMOVE", .typeId = PGT_BUTTON},
    {.number = 417, .name = "DRIVE2_B_REREAD", .typeId = PGT_BUTTON},
};
constexpr PG_FIELD_ROW kCurveToMachine[] = {
    {.number = 372, .name = "CRV_C_CURVE_NAME", .typeId = PGT_IMPORTED_CURVE},
    {.number = 354, .name = "CRV_B_REMOVE", .typeId = PGT_BUTTON},
    {.number = 419, .name = "CRV_B_REREAD", .typeId = PGT_BUTTON},
};

// A curve of the work zone's data directory chosen in a box, with a button that chooses none and
// one that reads the directory again, kept in a name of the record.
class ImportedCurveHandler : public CurveFamilyHandler {
public:
    ImportedCurveHandler(std::span<const PG_FIELD_ROW> rows, TP_TEXT_HOLDER TOOLPATH_RECORD::*name,
                         const char* missingKey)
        : CurveFamilyHandler(rows), name_(name), missingKey_(missingKey) {}

protected:
    ZoneFileComboBox* Box() const { return dynamic_cast<ZoneFileComboBox*>(fields.At(kCurveBox)); }

    void Init(PG& group) override {
        if (ZoneFileComboBox* box = Box()) box->SetNotify(&group, PG_FIELD_CHANGED);
    }

    void Reset(PG&) override { Reread(false); }

    void* Load(PG&, TOOLPATH_RECORD& record) override {
        const std::string& name = (record.*name_).Text();
        ZoneFileComboBox* box = Box();
        if (box) box->SelectName(name.c_str());
        SetStatus(fields.At(kCurveRemove), record.type == 307 || record.type == 308 ? ZSTATUS_DISABLED : 0,
                  kAllFieldStatus);
        if (name.empty() && box) box->SetDirectory(ProjectDataDir());
        return nullptr;
    }

    void Store(PG& group, TOOLPATH_RECORD& record) override {
        ZoneFileComboBox* box = Box();
        if (!box) return;
        const char* chosen = box->SelectedName();
        // A directory is no curve.
        const std::string name = chosen && !EndsWithBackslash(chosen) ? chosen : "";
        // The record keeps its name when the chosen one cannot be held: a name with a wildcard
        // would be taken as a pattern by the file tests, a longer one would be cut.
        if (!IsNoValueText(name.c_str()) && name.find_first_of("*?") != std::string::npos) {
            group.AddError(SEVERITY_ERROR, "CURVE_NAME_WILDCARD", box);
            return;
        }
        if ((record.*name_).Set(name) != 0) group.AddError(SEVERITY_ERROR, "CURVE_NAME_TOO_LONG", box);
    }

    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        if (field == fields.At(kCurveRemove)) {
            if (ZoneFileComboBox* box = Box()) box->SelectName("");
        } else if (field == fields.At(kCurveReread)) {
            Reread(true);
        }
    }

    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        ZoneFileComboBox* box = Box();
        if (!box || PG::IsDisabled(box) || !(record.*name_).Text().empty()) return;
        if (Required(record)) group.AddError(SEVERITY_ERROR, missingKey_, box);
    }

    // Whether the toolpath needs its curve: every type but 305.
    virtual bool Required(const TOOLPATH_RECORD& record) const { return record.type != 305; }

    // The box lists the project's data directory again; with `keep`, the curve chosen stays
    // chosen when it is still there.
    void Reread(bool keep) {
        ZoneFileComboBox* box = Box();
        if (!box) return;
        const char* chosen = keep ? box->SelectedName() : nullptr;
        const std::string kept = chosen ? chosen : "";
        const std::string before = box->Directory();
        box->SetDirectory(ProjectDataDir());
        if (box->Directory() == before) box->Event(UI_EVENT(ZFB_REFILL));
        if (!kept.empty()) box->SelectName(kept.c_str());
    }

    TP_TEXT_HOLDER TOOLPATH_RECORD::*name_;
    const char* missingKey_;
};

class DriveCurveHandler final : public ImportedCurveHandler {
public:
    DriveCurveHandler() : ImportedCurveHandler(kDriveCurve, &TOOLPATH_RECORD::drive_curve, "DRIVE_CURVE_NOT_GIVEN") {}
};

class DriveCurve2Handler final : public ImportedCurveHandler {
public:
    DriveCurve2Handler()
        : ImportedCurveHandler(kDriveCurve2, &TOOLPATH_RECORD::drive_curve2, "DRIVE2_CURVE_NOT_GIVEN") {}
};

// The curve that a curve toolpath machines: its remove button is never greyed, and the curve is
// required only of a work zone whose part geometry has no CN value.
class CurveToMachineHandler final : public ImportedCurveHandler {
public:
    CurveToMachineHandler()
        : ImportedCurveHandler(kCurveToMachine, &TOOLPATH_RECORD::drive_curve, "CURVE_NOT_GIVEN") {}

protected:
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        const std::string& name = record.drive_curve.Text();
        if (applying_mask() && IsNoValueText(name.c_str())) return nullptr;
        ZoneFileComboBox* box = Box();
        if (box) box->SelectName(name.c_str());
        if (name.empty() && box) box->SetDirectory(ProjectDataDir());
        return nullptr;
    }

    bool Required(const TOOLPATH_RECORD&) const override { return ProjectGeometryCnZero() && !ProjectOwnsGeometry(); }
};

// --- G_BETWEEN_CURVES -----------------------------------------------------------------------------

constexpr PG_FIELD_ROW kBetweenCurves[] = {
    {.number = 399, .name = "PERPAR_PB_DETAILS", .typeId = PGT_POPUP_BUTTON},
};

class BetweenCurvesHandler final : public CurveFamilyHandler {
public:
    BetweenCurvesHandler() : CurveFamilyHandler(kBetweenCurves) {}

protected:
    void Init(PG& group) override { group.BindPopupButton(fields.At(0), "PWIN_PERP_OR_PAR"); }
};

// --- G_ENTRY_POINTS -------------------------------------------------------------------------------

constexpr PG_FIELD_ROW kEntryPoints[] = {
    {.number = 170, .name = "ENTRYPTS_B_EDIT", .typeId = PGT_POINTS},
};

class EntryPointsHandler final : public CurveFamilyHandler {
public:
    EntryPointsHandler() : CurveFamilyHandler(kEntryPoints) {}

protected:
    DTUI_POINTS* Points() const { return dynamic_cast<DTUI_POINTS*>(fields.At(0)); }

    void Init(PG& group) override {
        if (DTUI_POINTS* points = Points()) points->Bind(&group, PG_FIELD_CHANGED);
    }

    void* Load(PG&, TOOLPATH_RECORD& record) override {
        if (applying_mask() && EntryPointCount(record) == -1) return nullptr;
        if (DTUI_POINTS* points = Points()) {
            points->SetPoints(&record.entry_points);
            EntryPointsButtonText(points, record);
        }
        loaded_.CopyFrom(record.entry_points);
        unset_ = EntryPointCount(record) == -1;
        return nullptr;
    }

    void Store(PG&, TOOLPATH_RECORD& record) override {
        DTUI_POINTS* points = Points();
        // Points unset in a mask stay unset until they are edited.
        if (!points || unset_) return;
        points->GetPoints(record.entry_points);
        record.entry_point_count_mark = 0;
    }

    void Changed(PG& group, UI_WINDOW_OBJECT* field) override {
        DTUI_POINTS* points = Points();
        if (!points || field != points) return;
        // An edit confirmed without a change leaves the level as it was.
        if (EntryPointsUnchanged(*points, loaded_)) group.RaiseLevel(CHANGE_LEVEL_NONE);
        else unset_ = false;
    }

    void Validate(PG& group, TOOLPATH_RECORD& record) override { ValidateEntryPoints(group, Points(), record); }

private:
    LINE_VALUE_LIST loaded_;  // the record's points as last loaded
    bool unset_ = false;      // the button holds a mask's unset points, not edited since
};

// --- G_ENTRY_POINTS_EDIT --------------------------------------------------------------------------

enum { kEditLoad, kEditSave, kEditClear, kEditText };
constexpr PG_FIELD_ROW kEntryPointsEdit[] = {
    {.number = 115, .name = "ENTPT_B_LOAD", .typeId = PGT_BUTTON},
    {.number = 116, .name = "ENTPT_B_SAVE", .typeId = PGT_BUTTON},
    {.number = 117, .name = "ENTPT_B_CLEAR", .typeId = PGT_BUTTON},
    {.number = 118, .name = "ENTPT_TEXT", .typeId = PGT_TEXT},
};

// Shows the points as text; the text is never stored back.
class EntryPointsEditHandler final : public CurveFamilyHandler {
public:
    EntryPointsEditHandler() : CurveFamilyHandler(kEntryPointsEdit) {}

protected:
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        UI_WINDOW_OBJECT* field = fields.At(kEditText);
        if (!field) return nullptr;
        const std::string text = record.entry_points.Write();
        // Every point is shown, however many there are.
        if (auto* editor = dynamic_cast<UIW_TEXT*>(field))
            editor->maxLength = std::max(editor->maxLength, static_cast<int>(text.size()));
        SetFieldText(field, text.c_str());
        return nullptr;
    }
};

// --- G_CURVE_OR_ENTRY_PTS -------------------------------------------------------------------------

enum { kChoiceNothing, kChoiceCurve, kChoicePoints };
constexpr PG_FIELD_ROW kCurveOrPoints[] = {
    {.number = 423, .name = "CRVPTS_B_NOTHING", .typeId = PGT_BUTTON},
    {.number = 421, .name = "CRVPTS_B_CURVE", .typeId = PGT_BUTTON},
    {.number = 422, .name = "CRVPTS_B_ENTRY_PTS", .typeId = PGT_BUTTON},
};

class CurveOrEntryPtsHandler final : public CurveFamilyHandler {
public:
    CurveOrEntryPtsHandler() : CurveFamilyHandler(kCurveOrPoints) {}

protected:
    void Init(PG&) override {
        radios_[FPCDRV_NONE] = fields.At(kChoiceNothing);
        radios_[FPCDRV_CURVE] = fields.At(kChoiceCurve);
        radios_[FPCDRV_POINTS] = fields.At(kChoicePoints);
    }

    void* Load(PG&, TOOLPATH_RECORD& record) override {
        const int choice = record.curve_or_points_option;
        if (choice == 0 && applying_mask()) return nullptr;
        for (int i = FPCDRV_NONE; i <= FPCDRV_POINTS; ++i)
            SetStatus(radios_[i], i == choice ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED);
        return nullptr;
    }

    void Store(PG&, TOOLPATH_RECORD& record) override {
        const int choice = HighestSelected(radios_, FPCDRV_POINTS);
        record.curve_or_points_option = choice;
        // What the choice does not drive by is dropped; no choice (unset in a mask) drops
        // nothing, or the mask would clear every toolpath's curve and points.
        if (choice == 0) return;
        if (choice != FPCDRV_POINTS) record.entry_points.Clear();
        if (choice != FPCDRV_CURVE) record.drive_curve.Set("");
    }

private:
    UI_WINDOW_OBJECT* radios_[4] = {nullptr};
};

// --- G_CURVE_MACH_OPTIONS -------------------------------------------------------------------------

constexpr PG_FIELD_ROW kCurveMachOptions[] = {
    {.number = 494, .name = "CRVOPT_B_PROJECT_CURVE", .typeId = PGT_BUTTON},
};

// The curve may be projected only onto a part geometry without a CN value.
class CurveMachOptionsHandler final : public CurveFamilyHandler {
public:
    CurveMachOptionsHandler() : CurveFamilyHandler(kCurveMachOptions) {}

protected:
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        if (applying_mask() && record.curve_mach_option == kMaskUnsetOption) return nullptr;
        // A check has no unset state: the mask's unset option stays unset until it is pressed,
        // or the mask would set it on every toolpath.
        unset_ = EDIT_MODE() == MULTIPLE_EDIT && record.curve_mach_option == kMaskUnsetOption;
        if (ProjectGeometryCnZero())
            SetStatus(fields.At(0), record.curve_mach_option != 0 ? ZSTATUS_SELECTED : 0,
                      ZSTATUS_DISABLED | ZSTATUS_SELECTED);
        else
            SetStatus(fields.At(0), ZSTATUS_DISABLED, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
        return nullptr;
    }

    void Store(PG&, TOOLPATH_RECORD& record) override {
        if (unset_) return;
        record.curve_mach_option = ButtonSelected(fields.At(0)) ? 1 : 0;
    }

    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        if (field == fields.At(0)) unset_ = false;
    }

private:
    bool unset_ = false;  // a mask's unset option, not pressed since
};

}  // namespace

int EntryPointCount(const TOOLPATH_RECORD& record) {
    return record.entry_point_count_mark == -1 ? -1 : record.entry_points.Count();
}

void EntryPointsButtonText(UI_WINDOW_OBJECT* button, const TOOLPATH_RECORD& record) {
    if (!button) return;
    const int count = EntryPointCount(record);
    std::string text;
    if (count == 0) {
        text = string_table().Text("WIN_TP_PARAMETERS", "ENTRYPTS_NONE", 1);
    } else if (count == -1) {
        const char* marker = SetNoValueMarker(nullptr);
        text = marker ? marker : "";
    } else {
        text = toolkit::format_text("%s - %d", string_table().Text("WIN_TP_PARAMETERS", "ENTRYPTS_NUMBER", 1), count);
    }
    if (text.size() > kPointsTextMax) text.resize(kPointsTextMax);
    SetFieldText(button, text.c_str());
}

bool EntryPointsUnchanged(const DTUI_POINTS& button, const LINE_VALUE_LIST& loaded) {
    LINE_VALUE_LIST now;
    button.GetPoints(now);
    return now.Write() == loaded.Write();
}

void ValidateEntryPoints(PG& group, UI_WINDOW_OBJECT* button, const TOOLPATH_RECORD& record) {
    const int count = EntryPointCount(record);
    if (!ProjectOwnsGeometry() && TypeIn(record.type, {306, 720, 750, 770, 771, 772}) && count == 0)
        group.AddError(SEVERITY_ERROR, "ENTRYPTS_NOT_SPECIFIED", button);
    else if (record.type == 306 && count >= 2)
        group.AddError(SEVERITY_ERROR, "ENTRYPTS_ONLY_ONE_NEEDED", button);
}

std::unique_ptr<PG_HANDLER> NewDriveCurveHandler() { return std::make_unique<DriveCurveHandler>(); }
std::unique_ptr<PG_HANDLER> NewDriveCurve2Handler() { return std::make_unique<DriveCurve2Handler>(); }
std::unique_ptr<PG_HANDLER> NewBetweenCurvesHandler() { return std::make_unique<BetweenCurvesHandler>(); }
std::unique_ptr<PG_HANDLER> NewEntryPointsHandler() { return std::make_unique<EntryPointsHandler>(); }
std::unique_ptr<PG_HANDLER> NewEntryPointsEditHandler() { return std::make_unique<EntryPointsEditHandler>(); }
std::unique_ptr<PG_HANDLER> NewCurveToMachineHandler() { return std::make_unique<CurveToMachineHandler>(); }
std::unique_ptr<PG_HANDLER> NewCurveOrEntryPtsHandler() { return std::make_unique<CurveOrEntryPtsHandler>(); }
std::unique_ptr<PG_HANDLER> NewCurveMachOptionsHandler() { return std::make_unique<CurveMachOptionsHandler>(); }
