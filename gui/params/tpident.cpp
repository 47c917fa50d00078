// The toolpath identity and type groups: the comment and the type button (G_TOOLPATH_DETAILS), the
// type chosen among the type buttons of the popup window PWIN_TOOLPATH_TYPE (G_TOOLPATH_TYPE),
// whether the toolpath feeds the stock model and the rest material (G_TOOLPATH_MORE, read-only),
// the option windows that apply to the type (G_MACHINING_PARAMETERS, G_ADVANCED), the planar
// remachining variants (G_COMPOSITE_TOOLPATH), the inverted path (G_INVERT_TOOLPATH) and the stock
// of a Z-level roughing (G_STOCK_MODEL).
//
// A type button stands for a type code, or for a variant that rides on another value: Z-level
// roughing 204 from a block, a casting or the remaining stock (TP_STKTYPE 1, 2, 3), constant-Z
// finishing 305 with a 2D or 3D step (TP_STEPVAR 1, 2); planar remachining 502 keeps its variants
// 503 and 504. A type that no button stands for is kept as it is, except in a change mask, where
// it is the unset type 2000.
#include <cstdio>
#include <cstdlib>

#include "gui/params/inputerr.h"
#include "gui/params/pgfields.h"
#include "gui/params/pghandlers.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"
#include "helpers/menutools.h"
#include "helpers/strtable.h"
#include "model/toolpath.h"

using namespace zkit;

namespace {

constexpr int kAllStates = ZSTATUS_DISABLED | ZSTATUS_SELECTED;

bool selected(const UI_WINDOW_OBJECT* button) { return button && (button->woStatus & WOS_SELECTED); }

// Selectable, and selected or not.
void check(UI_WINDOW_OBJECT* button, bool on) { SetStatus(button, on ? ZSTATUS_SELECTED : 0, kAllStates); }

// --- G_TOOLPATH_DETAILS ---------------------------------------------------------------------------

constexpr PG_FIELD_ROW kToolpathDetails[] = {
    {.number = 82, .name = "TOOLPATH_COMMENT", .typeId = PGT_STRING2, .text = &TOOLPATH_RECORD::comment,
     .textMax = kTpTextMax, .changeLevel = CHANGE_LEVEL_TEXT},
    {.number = 283, .name = "TOOLPATH_PB_TYPE", .typeId = PGT_POPUP_BUTTON, .changeLevel = CHANGE_LEVEL_COMPUTE},
};

class ToolpathDetailsHandler final : public PG_TABLE_HANDLER {
public:
    ToolpathDetailsHandler() : PG_TABLE_HANDLER(kToolpathDetails) {}

private:
    UI_WINDOW_OBJECT* TypeButton() const { return fields.At(1); }

    void Init(PG& group) override { group.BindPopupButton(TypeButton(), "PWIN_TOOLPATH_TYPE"); }
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        // What other parts of the system set: a mask applied to the toolpath never changes it.
        if (EDIT_MODE() != EDIT_MODE_APPLY_MASK) {
            usedInRestMaterial_ = record.more_option2;
            usedInStockModel_ = record.more_option1;
            subToolpath_ = record.IsSubToolpath();
            parValue75_ = record.details_value;
        }
        const bool fixed = EDIT_MODE() == MULTIPLE_EDIT || record.IsSubToolpath();
        SetStatus(TypeButton(), fixed ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);
        return TypeButton();
    }
    void* FirstField(PG&) override { return TypeButton(); }
    void Store(PG&, TOOLPATH_RECORD& record) override {
        record.more_option2 = usedInRestMaterial_;
        record.more_option1 = usedInStockModel_;
        record.SetSubToolpath(subToolpath_);
        record.details_value = parValue75_;
    }
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        if (record.type == 0) group.AddError(SEVERITY_ERROR, "TOOLPATH_TYPE_NOT_SPECIFIED", TypeButton());
    }

    int usedInRestMaterial_ = 0;
    int usedInStockModel_ = 0;
    int subToolpath_ = 0;
    UNIT_VALUE parValue75_;
};

// --- G_TOOLPATH_TYPE ------------------------------------------------------------------------------

// The type groups (TPG_ROUGH 1 ... TPG_CURVES 6) and the 32 type buttons, in the order the search
// of a loaded type takes them (the last button of a code wins).
constexpr int kTypeGroups = 6;
constexpr int kTypeButtons = 32;
constexpr int kCurvesGroup = 5;  // row of G_TPT_CURVES

constexpr PG_FIELD_ROW kToolpathType[] = {
    {.number = 133, .name = "G_TPT_ROUGH", .typeId = PGT_GROUP},
    {.number = 137, .name = "G_TPT_FINISH", .typeId = PGT_GROUP},
    {.number = 145, .name = "G_TPT_OPTI", .typeId = PGT_GROUP},
    {.number = 148, .name = "G_TPT_REMACHINE", .typeId = PGT_GROUP},
    {.number = 152, .name = "G_TPT_CONTOURING", .typeId = PGT_GROUP},
    {.number = 154, .name = "G_TPT_CURVES", .typeId = PGT_GROUP},
    {.number = 134, .name = "TPTROUGH_PARALLEL", .typeId = PGT_BUTTON},
    {.number = 135, .name = "TPTROUGH_CONTOUR_BLOCK", .typeId = PGT_BUTTON},
    {.number = 160, .name = "TPTROUGH_CONTOUR_CASTING", .typeId = PGT_BUTTON},
    {.number = 136, .name = "TPTROUGH_REMACHINE", .typeId = PGT_BUTTON},
    {.number = 162, .name = "TPTROUGH_PLUNGE", .typeId = PGT_BUTTON},
    {.number = 163, .name = "TPTROUGH_FLAT_SURFACES", .typeId = PGT_BUTTON},
    {.number = 172, .name = "TPTROUGH_HSM", .typeId = PGT_BUTTON},
    {.number = 173, .name = "TPTROUGH_JET", .typeId = PGT_BUTTON},
    {.number = 138, .name = "TPTFINISH_PLANAR", .typeId = PGT_BUTTON},
    {.number = 141, .name = "TPTFINISH_Z_LEVEL", .typeId = PGT_BUTTON},
    {.number = 139, .name = "TPTFINISH_LO_HI", .typeId = PGT_BUTTON},
    {.number = 140, .name = "TPTFINISH_HI_LO", .typeId = PGT_BUTTON},
    {.number = 142, .name = "TPTFINISH_DRIVE_3D", .typeId = PGT_BUTTON},
    {.number = 144, .name = "TPTFINISH_DRIVE_2D", .typeId = PGT_BUTTON},
    {.number = 143, .name = "TPTFINISH_EDGE", .typeId = PGT_BUTTON},
    {.number = 165, .name = "TPTFINISH_SPIRAL", .typeId = PGT_BUTTON},
    {.number = 166, .name = "TPTFINISH_BETWEEN_CURVES", .typeId = PGT_BUTTON},
    {.number = 167, .name = "TPTFINISH_FPP", .typeId = PGT_BUTTON},
    {.number = 146, .name = "TPTOPTI_PLANAR", .typeId = PGT_BUTTON},
    {.number = 147, .name = "TPTOPTI_Z_LEVEL", .typeId = PGT_BUTTON},
    {.number = 149, .name = "TPTREM_PLANAR", .typeId = PGT_BUTTON},
    {.number = 150, .name = "TPTREM_CONTOUR", .typeId = PGT_BUTTON},
    {.number = 151, .name = "TPTREM_Z_LEVEL", .typeId = PGT_BUTTON},
    {.number = 153, .name = "TPTCONT_PENCIL", .typeId = PGT_BUTTON},
    {.number = 164, .name = "TPTCONT_DRIVE", .typeId = PGT_BUTTON},
    {.number = 155, .name = "TPTCURVE_ENGRAVING", .typeId = PGT_BUTTON},
    {.number = 156, .name = "TPTCURVE_TANGENT", .typeId = PGT_BUTTON},
    {.number = 157, .name = "TPTCURVE_POCKETING", .typeId = PGT_BUTTON},
    {.number = 158, .name = "TPTCURVE_BORING", .typeId = PGT_BUTTON},
    {.number = 159, .name = "TPTCURVE_REMACHINE", .typeId = PGT_BUTTON},
    {.number = 170, .name = "TPTCURVE_TAPPING", .typeId = PGT_BUTTON},
    {.number = 171, .name = "TPTCURVE_BORE_ROUGH", .typeId = PGT_BUTTON},
};
static_assert(std::size(kToolpathType) == kTypeGroups + kTypeButtons);

// Per button, in the order above: its text's key in section TOOLPATH and its code (0: a variant).
constexpr struct {
    const char* key;
    int code;
} kTypeCodes[kTypeButtons] = {
    {"EBP", 201},       {"EBC_BLOCK", 0}, {"EBC_CASTING", 0}, {"EBC_REMACHINE", 0}, {"EPL", 206},
    {"UPL", 205},       {"EBCUGV", 207},  {"EBCJET", 208},    {"FIN", 301},         {"FIZ", 602},
    {"FIM", 302},       {"FID", 303},     {"FPC_3D", 0},      {"FPC_2D", 0},        {"FAS", 304},
    {"FSP", 306},       {"FEC", 307},     {"FPP", 308},       {"OPT", 401},         {"OPZ", 402},
    {"REP", 502},       {"RPC", 505},     {"RPZ", 506},       {"C3D", 601},         {"CDV", 603},
    {"CSCB", 710},      {"CTCB", 720},    {"CVPC", 730},      {"CPER2", 771},       {"CREP", 750},
    {"CTAP", 772},      {"CEBC", 773},
};

// Buttons by their index among the 32.
enum : int {
    BT_BLOCK = 1, BT_CASTING = 2, BT_REMACHINE = 3, BT_PLUNGE = 4, BT_FLATS = 5, BT_JET = 7,
    BT_DRIVE_3D = 12, BT_DRIVE_2D = 13, BT_REM_PLANAR = 20,
};

class ToolpathTypeHandler final : public PG_TABLE_HANDLER {
public:
    ToolpathTypeHandler() : PG_TABLE_HANDLER(kToolpathType) {}

private:
    UI_WINDOW_OBJECT* Group(int i) const { return fields.At(static_cast<std::size_t>(i)); }
    UI_WINDOW_OBJECT* Button(int i) const { return fields.At(static_cast<std::size_t>(kTypeGroups + i)); }
    int IndexOf(const UI_WINDOW_OBJECT* field) const {
        for (int i = 0; field && i < kTypeButtons; ++i)
            if (Button(i) == field) return i;
        return -1;
    }

    void Init(PG&) override {
        for (int i = 0; i < kTypeButtons; ++i) {
            codes_[i] = kTypeCodes[i].code;
            if (!Button(i)) continue;
            const char* text = string_table().Text("TOOLPATH", kTypeCodes[i].key, 1);
            SetButtonText(Button(i), text);
        }
        HideUnlessSwitch("TVK_MENU_EPL", Button(BT_PLUNGE));
        HideUnlessSwitch("TVK_MENU_EBCJET", Button(BT_JET));
        if (env_switch_on("TVK_MENU_NEW_FLATS")) codes_[BT_FLATS] = 209;
        for (int i = 0; i < kTypeButtons; ++i)
            if (!Button(i)) std::printf("Null entry for bList[%d]\n", i + 1);
        for (int i = 0; i < kTypeButtons; ++i) RefreshWidget(Button(i));
        current_ = -1;
    }
    void* FirstField(PG&) override { return nullptr; }
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        if (EDIT_MODE() == EDIT_MODE_APPLY_MASK) return nullptr;
        SetStatus(&group, 0, ZSTATUS_DISABLED);
        // A part geometry of curves offers the curve toolpaths only.
        const bool all = ProjectGeometryCnZero();
        for (int i = 0; i < kTypeGroups; ++i)
            SetStatus(Group(i), all || i == kCurvesGroup ? 0 : ZSTATUS_DISABLED, ZSTATUS_DISABLED);
        const int type = record.type;
        // Planar remachining takes the variant loaded; another type starts it plain again.
        codes_[BT_REM_PLANAR] = type == 502 || type == 503 || type == 504 ? type : 502;
        current_ = -1;
        for (int i = 0; i < kTypeButtons; ++i) {
            SetStatus(Button(i), 0, ZSTATUS_SELECTED);
            if (codes_[i] != 0 && codes_[i] == type) current_ = i;
        }
        if (type == 305) current_ = record.stepvar == 1 ? BT_DRIVE_2D : BT_DRIVE_3D;
        if (type == 204)
            current_ = record.stock_model.type == 2 ? BT_CASTING : record.stock_model.type == 3 ? BT_REMACHINE : BT_BLOCK;
        if (type == kWildcardCode) {
            group.SetSummary("%s", SetNoValueMarker(nullptr));
        } else if (current_ >= 0) {
            SetStatus(Button(current_), ZSTATUS_SELECTED, ZSTATUS_SELECTED);
            group.SetSummary("%s", Button(current_) ? Button(current_)->text : std::string());
        } else {
            group.SetSummary("TpType %d not recognised.\n", type);
            PgDebugLog("TpType %d not recognised.\n", type);
        }
        return nullptr;
    }
    void Store(PG&, TOOLPATH_RECORD& record) override {
        if (current_ < 0) {
            // A type no button stands for is kept; only a change mask leaves it unset.
            if (EDIT_MODE() == MULTIPLE_EDIT) record.type = kWildcardCode;
            return;
        }
        if (codes_[current_] != 0) record.type = codes_[current_];
        switch (current_) {
        case BT_BLOCK: record.type = 204, record.stock_model.type = 1; break;
        case BT_CASTING: record.type = 204, record.stock_model.type = 2; break;
        case BT_REMACHINE: record.type = 204, record.stock_model.type = 3; break;
        case BT_DRIVE_2D: record.type = 305, record.stepvar = 1; break;
        case BT_DRIVE_3D: record.type = 305, record.stepvar = 2; break;
        default: break;
        }
    }
    void Changed(PG& group, UI_WINDOW_OBJECT* field) override {
        const int index = IndexOf(field);
        if (index < 0) return;
        current_ = index;
        // One type button of the six groups is chosen.
        SetFieldStatusInGroup(field, root_window(&group), 1);
    }
    void WindowReady(PG& group) override {
        if (current_ >= 0) SetFieldStatusInGroup(Button(current_), root_window(&group), 1);
    }

    int codes_[kTypeButtons] = {};
    int current_ = -1;  // index of the current button, -1 for none
};

// --- G_TOOLPATH_MORE ------------------------------------------------------------------------------

constexpr PG_FIELD_ROW kToolpathMore[] = {
    {.number = 119, .name = "TPMORE_USED_IN_STOCK_MODEL", .typeId = PGT_STRING2},
    {.number = 120, .name = "TPMORE_USED_IN_REST_MATERIAL", .typeId = PGT_STRING2},
};

class ToolpathMoreHandler final : public PG_TABLE_HANDLER {
public:
    ToolpathMoreHandler() : PG_TABLE_HANDLER(kToolpathMore) {}

private:
    void Init(PG& group) override {
        texts_[0] = group.CopyText("TPMORE_NO");
        texts_[1] = group.CopyText("TPMORE_YES");
    }
    void* FirstField(PG&) override { return nullptr; }
    // 0 and 1 have their texts; anything else (a change mask's unset value) the no-value marker.
    const char* TextOf(int value) const {
        return value == 0 || value == 1 ? texts_[value].c_str() : SetNoValueMarker(nullptr);
    }
    void Show(UI_WINDOW_OBJECT* field, int value) const {
        if (auto* string = dynamic_cast<DTUI_STRING*>(field)) string->SetText(TextOf(value));
    }
    void Take(UI_WINDOW_OBJECT* field, int& value) const {
        if (field && !IsNoValueText(field->text.c_str())) value = field->text == texts_[1] ? 1 : 0;
    }
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        // A mask applied to a toolpath leaves what other parts of the system set.
        if (EDIT_MODE() == EDIT_MODE_APPLY_MASK) return nullptr;
        Show(fields.At(0), record.more_option1);
        Show(fields.At(1), record.more_option2);
        return nullptr;
    }
    void Store(PG&, TOOLPATH_RECORD& record) override {
        Take(fields.At(0), record.more_option1);
        Take(fields.At(1), record.more_option2);
    }
    // Shown only: a change of these fields is no change.
    void Changed(PG& group, UI_WINDOW_OBJECT* field) override {
        if (fields.RowOf(field) >= 0) group.RaiseLevel(CHANGE_LEVEL_NONE);
    }

    std::string texts_[2];
};

// --- G_COMPOSITE_TOOLPATH -------------------------------------------------------------------------

constexpr PG_FIELD_ROW kCompositeToolpath[] = {
    {.number = 382, .name = "COMPTP_GENERATE", .typeId = PGT_BUTTON},
    {.number = 383, .name = "COMPTP_OPTIMISE", .typeId = PGT_BUTTON},
};

class CompositeToolpathHandler final : public PG_TABLE_HANDLER {
public:
    CompositeToolpathHandler() : PG_TABLE_HANDLER(kCompositeToolpath) {}

private:
    void* FirstField(PG&) override { return nullptr; }
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        if (EDIT_MODE() == EDIT_MODE_APPLY_MASK) return nullptr;
        UI_WINDOW_OBJECT* generate = fields.At(0);
        UI_WINDOW_OBJECT* optimise = fields.At(1);
        check(generate, record.type == 503 || record.type == 504);
        if (record.type == 504 || selected(generate)) check(optimise, record.type == 504);
        else SetStatus(optimise, ZSTATUS_DISABLED, kAllStates);
        return nullptr;
    }
    // 502 plain, 503 with the composite toolpath, 504 composite and optimised. The group stands
    // with every toolpath: the type of any other is not its to change.
    void Store(PG&, TOOLPATH_RECORD& record) override {
        if (record.type < 502 || record.type > 504) return;
        if (!selected(fields.At(0))) record.type = 502;
        else record.type = selected(fields.At(1)) ? 504 : 503;
    }
};

// --- G_MACHINING_PARAMETERS -----------------------------------------------------------------------

constexpr PG_FIELD_ROW kMachiningParameters[] = {
    {.number = 267, .name = "MPAR_PB_DIRECTION", .typeId = PGT_POPUP_BUTTON},
    {.number = 286, .name = "MPAR_PB_METHOD", .typeId = PGT_POPUP_BUTTON},
    {.number = 259, .name = "MPAR_PB_CYCLE", .typeId = PGT_POPUP_BUTTON},
};

bool one_of(int value, std::initializer_list<int> values) {
    for (int v : values)
        if (v == value) return true;
    return false;
}

class MachiningParametersHandler final : public PG_TABLE_HANDLER {
public:
    MachiningParametersHandler() : PG_TABLE_HANDLER(kMachiningParameters) {}

private:
    enum { kDirection, kMethod, kCycle };

    void Init(PG& group) override {
        group.BindPopupButton(fields.At(kDirection), "PWIN_DIRECTION");
        group.BindPopupButton(fields.At(kMethod), "PWIN_MACHINING_METHOD");
        group.BindPopupButton(fields.At(kCycle), "PWIN_MILLING_CYCLE");
    }
    void* FirstField(PG&) override { return nullptr; }
    static bool NoMethod(const TOOLPATH_RECORD& r) {
        const int t = r.type;
        return one_of(t, {201, 208, 301, 302, 303, 307, 308, 401, 502, 503, 504, 710, 773}) ||
               (t == 402 && r.mpat != 4) || (one_of(t, {771, 772}) && r.zstep_details_option != 1);
    }
    static bool NoCycle(const TOOLPATH_RECORD& r) {
        const int t = r.type;
        return (t == 204 && r.stock_model.type == 2) || (t == 308 && r.drivedir == 3) ||
               (t == 506 && (r.machining_option == 1 || r.rpz_optimise_option == 3)) ||
               one_of(t, {208, 302, 303, 304, 305, 306, 505, 601, 602, 603, 710, 720, 730, 750, 770, 771, 772});
    }
    static bool HasDirection(const TOOLPATH_RECORD& r) {
        const int t = r.type;
        return one_of(t, {201, 208, 301, 302, 303, 401, 502, 503, 504, 773}) || (t == 402 && r.mpat != 4) ||
               (t == 204 && r.stock_model.type == 1 && r.mpat != 4) ||
               (t == 506 && r.machining_option != 1 && r.rpz_optimise_option != 3);
    }
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        // A change mask of mixed types offers all three.
        const bool mixed = record.type == kWildcardCode;
        SetStatus(fields.At(kMethod), !mixed && NoMethod(record) ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);
        SetStatus(fields.At(kCycle), !mixed && NoCycle(record) ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);
        SetStatus(fields.At(kDirection), !mixed && !HasDirection(record) ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);
        return nullptr;
    }
    void Store(PG&, TOOLPATH_RECORD& record) override {
        // A direction that does not apply is the plain one.
        if ((record.type == 204 && record.mpat == 4) || PG::IsDisabled(fields.At(kDirection))) {
            record.mangle = UNIT_VALUE(0.0f);
            record.mdir = 1;
        }
    }
};

// --- G_ADVANCED -----------------------------------------------------------------------------------

constexpr PG_FIELD_ROW kAdvanced[] = {
    {.number = 250, .name = "ADV_PB_FEEDRATES", .typeId = PGT_POPUP_BUTTON},
};

class AdvancedHandler final : public PG_TABLE_HANDLER {
public:
    AdvancedHandler() : PG_TABLE_HANDLER(kAdvanced) {}

private:
    void Init(PG& group) override { group.BindPopupButton(fields.At(0), "PWIN_FEEDRATES"); }
    void* FirstField(PG&) override { return nullptr; }
    void* Load(PG& group, TOOLPATH_RECORD&) override {
        // Also for a sub-toolpath: its feedrates are its own.
        SetStatus(&group, 0, ZSTATUS_DISABLED);
        return fields.At(0);
    }
    void Changed(PG& group, UI_WINDOW_OBJECT* field) override {
        if (field && field == fields.At(0)) group.RaiseLevel(CHANGE_LEVEL_OUTPUT);
    }
};

// --- G_INVERT_TOOLPATH and G_STOCK_MODEL ----------------------------------------------------------

constexpr PG_FIELD_ROW kInvertToolpath[] = {
    {.number = 312, .name = "INVRT_B_INVERT_PATH", .typeId = PGT_BUTTON},
};

class InvertToolpathHandler final : public PG_TABLE_HANDLER {
public:
    InvertToolpathHandler() : PG_TABLE_HANDLER(kInvertToolpath) {}

private:
    void* FirstField(PG&) override { return nullptr; }
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        if (EDIT_MODE() != EDIT_MODE_APPLY_MASK) check(fields.At(0), record.invert_option != 0);
        return nullptr;
    }
    void Store(PG&, TOOLPATH_RECORD& record) override { record.invert_option = selected(fields.At(0)) ? 1 : 0; }
};

constexpr PG_FIELD_ROW kStockModel[] = {
    {.number = 385, .name = "STKMDL_B_USE_STOCK_MODEL", .typeId = PGT_BUTTON},
    {.number = 386, .name = "STKMDL_B_CASTING", .typeId = PGT_BUTTON},
};

class StockModelHandler final : public PG_TABLE_HANDLER {
public:
    StockModelHandler() : PG_TABLE_HANDLER(kStockModel) {}

private:
    void* FirstField(PG&) override { return nullptr; }
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        const bool stock = record.stock_model.type == 3;
        check(fields.At(0), stock);
        check(fields.At(1), !stock);
        return nullptr;
    }
    // The stock of a toolpath that has one: a block (or a change mask's unset value) is not
    // this group's to change, though the group stands with every toolpath.
    void Store(PG&, TOOLPATH_RECORD& record) override {
        if (record.stock_model.type != 2 && record.stock_model.type != 3) return;
        record.stock_model.type = selected(fields.At(0)) ? 3 : 2;
    }
};

}  // namespace

std::unique_ptr<PG_HANDLER> NewToolpathDetailsHandler() { return std::make_unique<ToolpathDetailsHandler>(); }
std::unique_ptr<PG_HANDLER> NewToolpathTypeHandler() { return std::make_unique<ToolpathTypeHandler>(); }
std::unique_ptr<PG_HANDLER> NewToolpathMoreHandler() { return std::make_unique<ToolpathMoreHandler>(); }
std::unique_ptr<PG_HANDLER> NewMachiningParametersHandler() { return std::make_unique<MachiningParametersHandler>(); }
std::unique_ptr<PG_HANDLER> NewAdvancedHandler() { return std::make_unique<AdvancedHandler>(); }
std::unique_ptr<PG_HANDLER> NewCompositeToolpathHandler() { return std::make_unique<CompositeToolpathHandler>(); }
std::unique_ptr<PG_HANDLER> NewInvertToolpathHandler() { return std::make_unique<InvertToolpathHandler>(); }
std::unique_ptr<PG_HANDLER> NewStockModelHandler() { return std::make_unique<StockModelHandler>(); }
