// The roughing and remachining groups: G_POCKET_WIDTH_DEPTH, G_POCKET_WIDTH, G_EBC_MIN_POCKET,
// G_EBC_STOCK, G_ROUGH_REMACHINE, G_EBC_JET, G_EDGE_DISTANCE, G_MACHINE_WIDTH, G_REMACHINE,
// G_REM_OPTIONS, G_RPO_COMPOSITE_DETAILS, G_RPZ_OPTIMISE and G_RPZ_OPTIMISE_DETAILS. None of them
// names a first field, so each is greyed on a sub-toolpath; none grades its changes, so each
// counts as a new computation.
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

// Mask given to SetStatus where a Load replaces a button's state, so that the low eight status
// bits are written afresh and nothing stays from the record loaded before.
constexpr int kAllStatusBits = 255;

// True while a change mask is being applied to a toolpath. A value may then be unset in the mask,
// and a Load that meets one returns before it touches its fields.
bool applying_mask() { return EDIT_MODE() == EDIT_MODE_APPLY_MASK; }

// Handlers of this family answer no first field.
using RoughingFamilyHandler = PG_NO_FIRST_FIELD_HANDLER;

// --- the plain value groups -----------------------------------------------------------------------

constexpr PG_FIELD_ROW kPocketWidthDepth[] = {
    {.number = 291, .name = "PKTS_MAX_WIDTH", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::maxpktw,
     .limits = TPF::MAXPKTW, .check = PGC_ON_STORE},
    {.number = 292, .name = "PKTS_MAX_DEPTH", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::maxpktd,
     .limits = TPF::MAXPKTD, .check = PGC_ON_STORE},
};
// The row is the whole definition of the group: .real ties the field to the record's member,
// .limits gives its range and .check the moment of the check. That is why the plain family handler
// can serve it without a subclass.
constexpr PG_FIELD_ROW kEdgeDistance[] = {
    {.number = 297, .name = "EDGE_DISTANCE", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::edge, .limits = TPF::EDGE,
     .check = PGC_ON_STORE},
};
// The two buttons are the group's but tied to no value: both groups edit the edge distance.
constexpr PG_FIELD_ROW kMachineWidth[] = {
    {.number = 402, .name = "MWIDTH_DISTANCE", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::edge, .limits = TPF::EDGE,
     .check = PGC_ON_STORE},
    {.number = 403, .name = "MWIDTH_B_ALL", .typeId = PGT_BUTTON},
    {.number = 404, .name = "MWIDTH_B_DISTANCE", .typeId = PGT_BUTTON},
};
// The field edits minstock, the same member as EBCJET_MINIMUM_STOCK in the jet group, so a change
// to its meaning or limits touches both groups.
constexpr PG_FIELD_ROW kRoughRemachine[] = {
    {.number = 328, .name = "EBCR_MINIMUM_TO_REMOVE", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::minstock,
     .limits = TPF::MINSTOCK, .check = PGC_ON_STORE},
};
// There is no .real or .limits here: the handler loads and stores the value by hand, because what
// is shown can differ from what is recorded.
constexpr PG_FIELD_ROW kPocketWidth[] = {
    {.number = 295, .name = "PKTW_MIN_WIDTH", .typeId = PGT_DIST2},
};

// The smallest pocket width; a negative one shows as none.
class PocketWidthHandler final : public RoughingFamilyHandler {
public:
    PocketWidthHandler() : RoughingFamilyHandler(kPocketWidth) {}

protected:
    // A recorded -1 is shown as 0 and a recorded 3.5 as 3.5. The record is not altered here, and
    // the nullptr answer asks for no new store.
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        const double width = record.minpktw.Value();
        LoadValue(fields.At(0), width >= 0 ? width : 0.0);
        return nullptr;
    }
    // The limits are named in this call because the row carries none.
    void Store(PG& group, TOOLPATH_RECORD& record) override {
        StoreValue(group, fields.At(0), record.minpktw, TPF::MINPKTW);
    }
};

// The least stock a remachining removes leaves at least 2 mm of the cutter's radius.
class RoughRemachineHandler final : public RoughingFamilyHandler {
public:
    RoughRemachineHandler() : RoughingFamilyHandler(kRoughRemachine) {}

protected:
    // Refuses a least stock that comes too near the cutter's radius. With a limit of 2 and a
    // radius of 10, a stock of 8 leaves exactly 2 and passes, while 9 leaves 1 and gives the
    // error.
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        // Dividing by the unit factor brings the 2 mm into the unit in which the record's lengths
        // are compared. A factor of 1 gives 2, and a factor of 25.4 would give about 0.079.
        const double limit = 2 / UnitFactor();
        if (!(record.cutter.body.Value() - record.minstock.Value() < limit)) return;
        UI_WINDOW_OBJECT* field = fields.At(0);
        // The limit written as the field writes it.
        const std::string lead = group.Text("EBCR_BRAD_MINUS_STOCK_LT_2");
        // The number is not part of the translated text but is joined after it with a space, since
        // it changes with the unit.
        const std::string message = toolkit::format_text("%s %s", lead, FieldTextOf(field, limit));
        group.AddError(SEVERITY_ERROR, message.c_str(), field, 0);
    }
};

// --- G_EBC_MIN_POCKET -----------------------------------------------------------------------------

enum { kMinPocket, kAutoPocket };
// The rows must stand in the order of the enum above, as fields.At takes the position and not the
// number: 358 comes before 357 for that reason.
constexpr PG_FIELD_ROW kEbcMinPocket[] = {
    {.number = 358, .name = "EBC_MIN_PKT_WIDTH", .typeId = PGT_DIST2},
    {.number = 357, .name = "EBC_B_AUTO_PKT_WIDTH", .typeId = PGT_BUTTON},
};

// Twice the stock and the cutter's diameter.
double AutoMinPocketWidth(const TOOLPATH_RECORD& record) {
    // With a stock of 1 and a radius of 5 this gives (1 + 10) * 2 = 22. Validate asks for at least
    // (1 + 5) * 2 = 12, so the automatic width exceeds that bound by twice the radius.
    return (record.stock.Value() + 2.0 * record.cutter.body.Value()) * 2.0;
}

// The smallest pocket width, typed or worked out from the cutter and the stock.
class EbcMinPocketHandler final : public RoughingFamilyHandler {
public:
    EbcMinPocketHandler() : RoughingFamilyHandler(kEbcMinPocket) {}

protected:
    // The order of the tests matters: an unset value of an applied mask comes first, then a typed
    // width, then the editing of several toolpaths, and what remains is the automatic width, the
    // one case that computes a value and may ask for a store.
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        // An unset value is a placeholder and no width, so it must not reach the field; the fields
        // keep what they had.
        if (applying_mask() && IsUnsetReal(record.minpktw.Value())) return nullptr;
        UI_WINDOW_OBJECT* width = fields.At(kMinPocket);
        UI_WINDOW_OBJECT* automatic = fields.At(kAutoPocket);
        if (!(record.autoflags & TP_AUTOPKTW)) {
            // Clears the button explicitly, as it may still be selected from a record that had
            // TP_AUTOPKTW set.
            SetStatus(automatic, 0, kAllStatusBits);
            LoadValue(width, record.minpktw.Value());
            return nullptr;
        }
        // With several toolpaths edited at once no width is computed: the recorded one is shown,
        // and nullptr keeps the window from storing a computed value.
        if (EDIT_MODE() == MULTIPLE_EDIT) {
            LoadValue(width, record.minpktw.Value());
            return nullptr;
        }
        SetStatus(automatic, ZSTATUS_SELECTED, kAllStatusBits);
        // Narrowed to float because it is compared below with the record's Float(). A double such
        // as 22.1 differs from its own float, so without the cast an unchanged width could look
        // changed and be stored again at each load.
        const float computed = static_cast<float>(AutoMinPocketWidth(record));
        LoadValue(width, computed);
        // The window stores the group again at once, so that the record takes the value.
        return computed != record.minpktw.Float() ? width : nullptr;
    }
    // Records both the flag and the number. In automatic mode the field holds the width that Load
    // computed, so readers of minpktw get a usable width without evaluating the flag.
    void Store(PG& group, TOOLPATH_RECORD& record) override {
        SetOrClearBit(ButtonSelected(fields.At(kAutoPocket)), record.autoflags, TP_AUTOPKTW);
        StoreValue(group, fields.At(kMinPocket), record.minpktw, TPF::MINPKTW);
    }
    // A typed width turns the automatic value off.
    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        // The mask names just these two bits, so the button's other status bits stay as they are.
        // The next Store finds the button unselected and clears TP_AUTOPKTW.
        if (field == fields.At(kMinPocket)) SetStatus(fields.At(kAutoPocket), 0, ZSTATUS_SELECTED | ZSTATUS_DISABLED);
    }
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        const double width = record.minpktw.Value();
        // Zero and negative widths pass, as they set no smallest width. With a stock of 1 and a
        // radius of 5 the bound is 12: a width of 11 is refused, while 12 and 0 are accepted.
        if (width > 0 && width < (record.stock.Value() + record.cutter.body.Value()) * 2)
            group.AddError(SEVERITY_ERROR, "EBC_MIN_PKT_WIDTH_TOO_SMALL", fields.At(kMinPocket));
    }
};

// --- G_EBC_STOCK ----------------------------------------------------------------------------------

constexpr PG_FIELD_ROW kEbcStock[] = {
    {.number = 319, .name = "STOCK_THICKNESS_LEFT", .typeId = PGT_DIST2},
};
// Store writes this code into stock_model.type, the member that the milling-cycle and
// machining-method groups compare with their SF_STOCK when they choose which buttons to disable.
constexpr int SF_CASTING = 2;
// Type 209 starts from a stock of at least 2.
constexpr int kFlatsRoughingType = 209;
// Compared with a strict less-than, so a thickness of exactly 2 is left alone and causes no extra
// store.
constexpr double kFlatsRoughingStock = 2.0;

// The stock left by a casting. A toolpath that has just become a type 209 gets at least 2 once;
// the user may lower it again.
class EbcStockHandler final : public RoughingFamilyHandler {
public:
    EbcStockHandler() : RoughingFamilyHandler(kEbcStock) {}

protected:
    // Suppose the type goes from 204 to 209 with a thickness of 0.5: the field shows 2 and is
    // returned. At the next load the type equals lastType_, so a 0.5 typed since then is shown as
    // it is.
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        double thickness = record.stock_model.thickness.Value();
        void* answer = nullptr;
        // lastType_ starts at 0, so the first load of a 209 counts as a change of type too.
        if (record.type != lastType_ && record.type == kFlatsRoughingType && thickness < kFlatsRoughingStock) {
            thickness = kFlatsRoughingStock;
            // So far the raised thickness is in the local variable and soon in the field, but not
            // in the record; answering the field brings about the store that puts it there.
            answer = fields.At(0);
        }
        LoadValue(fields.At(0), thickness);
        // Must follow the test above, which needs the previous type. It is set for other types as
        // well, so a toolpath that leaves 209 and comes back is raised again if it is below 2.
        lastType_ = record.type;
        return answer;
    }
    // The type of the stock model is set on each store, even when the thickness has not changed:
    // storing this group is what makes the stock a casting.
    void Store(PG& group, TOOLPATH_RECORD& record) override {
        record.stock_model.type = SF_CASTING;
        StoreValue(group, fields.At(0), record.stock_model.thickness, TPF::STOCK_THICKNESS);
    }

private:
    int lastType_ = 0;  // the type of the previous load
};

// --- G_EBC_JET ------------------------------------------------------------------------------------

enum { kForwardStep, kJetMinStock };
// The forward step has no .limits; its range depends on the cutter and is judged in Validate. The
// order follows the enum above.
constexpr PG_FIELD_ROW kEbcJet[] = {
    {.number = 473, .name = "EBCJET_FORWARD_STEP", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::ebc_jet_value,
     .check = PGC_ON_STORE},
    {.number = 474, .name = "EBCJET_MINIMUM_STOCK", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::minstock,
     .limits = TPF::MINSTOCK, .check = PGC_ON_STORE},
};
// The jet's margins, in the record's own lengths.
constexpr double kJetMargin = 2.0;

// The jet's forward step within the cutter, and its least stock within the radius less 2.
class EbcJetHandler final : public RoughingFamilyHandler {
public:
    EbcJetHandler() : RoughingFamilyHandler(kEbcJet) {}

protected:
    // The two checks are independent, so one pass can report both the least stock and the forward
    // step.
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        const double radius = record.cutter.body.Value();
        // With a radius of 10, a least stock of 8 passes and 8.5 is an error.
        if (record.minstock.Value() > radius - kJetMargin)
            group.AddError(SEVERITY_ERROR, "MIN_STCK_LT_BRAD_M_2", fields.At(kJetMinStock));
        const double step = record.ebc_jet_value.Value();
        UI_WINDOW_OBJECT* field = fields.At(kForwardStep);
        // The diameter has to be tested before the radius, or a step beyond the diameter would end
        // as a mere warning. With a radius of 10, a step of 21 is an error, 15 a warning, 10
        // passes and 0 is an error.
        if (step > 2 * radius) group.AddError(SEVERITY_ERROR, "FWD_STEP_GT_DIAM", field);
        else if (step > radius) group.AddError(SEVERITY_WARNING, "FWD_STEP_GT_BRAD", field);
        else if (step <= 0) group.AddError(SEVERITY_ERROR, "FWD_STEP_LE_ZERO", field);
    }
};

// --- G_REMACHINE, G_REM_OPTIONS, G_RPZ_OPTIMISE ---------------------------------------------------

constexpr int RT_CUTTER = 1;
constexpr int RT_REST = 2;
enum { kRefCutter, kRefPrompt };
// Neither row is tied to a value: the button opens a window and the prompt is text. Load decides
// between them.
constexpr PG_FIELD_ROW kRemachine[] = {
    {.number = 257, .name = "REMACH_PB_CUTTER", .typeId = PGT_POPUP_BUTTON},
    {.number = 269, .name = "REMACH_P_RADIUS", .typeId = PGT_PROMPT},
};
constexpr CHOICE_SLOT kRemachineSlots[] = {
    {.code = RT_CUTTER, .button = {.number = 255, .name = "REMACH_B_CUTTER", .typeId = PGT_BUTTON}},
    {.code = RT_REST, .button = {.number = 256, .name = "REMACH_B_REST", .typeId = PGT_BUTTON}},
};
// Codes count from 0, so three codes cover 0, RT_CUTTER and RT_REST although just two have
// buttons. A new code needs a higher count as well as a slot.
constexpr CHOICE_LIST_SPEC kRemachineChoices = {.count = 3,
                                                .field = &TOOLPATH_RECORD::remtype,
                                                .defaultCode = RT_REST,
                                                .fallback = true,
                                                .markerLabel = false,
                                                .refresh = false,
                                                .slots = kRemachineSlots};

// After a reference cutter (whose button then shows) or the rest material; 750 has no rest.
class RemachineHandler final : public CHOICE_GROUP_HANDLER {
public:
    RemachineHandler() : CHOICE_GROUP_HANDLER(kRemachine, kRemachineChoices) {}

protected:
    // This override runs in place of the base class's Init, so it has to initialise the choice
    // list itself before it binds the button to its window.
    void Init(PG& group) override {
        choices.Init(group);
        group.BindPopupButton(fields.At(kRefCutter), "PWIN_REFERENCE_CUTTER");
    }
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        if (choices.Skipped(record)) return nullptr;
        choices.ClearStates();
        // Comes after ClearStates, which would wipe the mark again, and before Resolve, which
        // picks the code to show from what is still allowed.
        if (record.type == 750) choices.Disable(RT_REST);
        const int shown = choices.Resolve(record.remtype);
        choices.Show(shown);
        // The first argument is 1 for RT_CUTTER, when the reference cutter's button shows, and 0
        // for other codes. It follows the resolved code and not record.remtype, so that the field
        // agrees with the selected button.
        group.ShowFields(shown == RT_CUTTER ? 1 : 0, fields.At(kRefPrompt), fields.At(kRefCutter));
        return nullptr;
    }
};

// A single button without a value; its handler is the general popup one, which gets the window's
// name in the factory below.
constexpr PG_FIELD_ROW kRemOptions[] = {
    {.number = 138, .name = "REMO_PB_DETAILS", .typeId = PGT_POPUP_BUTTON},
};
constexpr PG_FIELD_ROW kRpzOptimise[] = {
    {.number = 367, .name = "RPZO_PB_OPTIMISE", .typeId = PGT_POPUP_BUTTON},
};

// --- G_RPO_COMPOSITE_DETAILS ----------------------------------------------------------------------

constexpr int TPT_REP = 502;
constexpr int TPT_RBP = 503;
constexpr int TPT_RBO = 504;
// The two orders as machining_option holds them. Both the composite group and the order list of
// the optimisation details use these codes.
constexpr int ZRO_FIRST = 2;
constexpr int ZRO_SECOND = 3;
// The RPP_ codes belong to the buttons and are not written to the record: Load derives them from
// type and machining_option, and Store translates them back.
constexpr int RPP_NONE = 1;
constexpr int RPP_NONOPT = 2;
constexpr int RPP_OPT1 = 3;
constexpr int RPP_OPT2 = 4;

constexpr CHOICE_SLOT kRpoSlots[] = {
    {.code = RPP_NONE, .button = {.number = 122, .name = "RPOO_B_NONE", .typeId = PGT_BUTTON}, .label = "RPOO_NONE"},
    {.code = RPP_NONOPT, .button = {.number = 125, .name = "RPOO_B_NON_OPTIMISED", .typeId = PGT_BUTTON},
     .label = "RPOO_NON_OPTIMISED"},
    {.code = RPP_OPT1, .button = {.number = 118, .name = "RPOO_B_FIRST", .typeId = PGT_BUTTON}, .label = "RPOO_FIRST"},
    {.code = RPP_OPT2, .button = {.number = 117, .name = "RPOO_B_SECOND", .typeId = PGT_BUTTON},
     .label = "RPOO_SECOND"},
};
// The codes of the slots are not the values of the named member: RPP_OPT1 is 3 where
// machining_option holds 2. The handler therefore has its own Load and Store to translate.
constexpr CHOICE_LIST_SPEC kRpoChoices = {
    .count = 5, .field = &TOOLPATH_RECORD::machining_option, .defaultCode = RPP_OPT2, .full = false,
    .slots = kRpoSlots};

// One choice over the pencil and rest remachining types and the order of their optimisation: the
// choice gives the type, and for 504 the order.
class RpoCompositeDetailsHandler final : public CHOICE_GROUP_HANDLER {
public:
    RpoCompositeDetailsHandler() : CHOICE_GROUP_HANDLER({}, kRpoChoices) {}

protected:
    // The type is looked at before the order: a 502 shows as RPP_NONE whatever machining_option
    // holds. A 504 with order 2 shows as RPP_OPT1, with order 3 as RPP_OPT2.
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        if (choices.Skipped(record)) return nullptr;
        int code = 0;
        if (record.type == TPT_REP) code = RPP_NONE;
        else if (record.type == TPT_RBP) code = RPP_NONOPT;
        else if (record.machining_option == ZRO_FIRST) code = RPP_OPT1;
        else if (record.machining_option == ZRO_SECOND) code = RPP_OPT2;
        // An order that is neither 2 nor 3 shows as the second, except when several toolpaths are
        // edited: there code 0 stays, which Store takes as nothing chosen.
        if (code == 0 && EDIT_MODE() != MULTIPLE_EDIT) code = RPP_OPT2;
        choices.ClearStates();
        choices.Show(code);
        group.SetSummaryText(choices.Label(code));
        return nullptr;
    }
    // The reverse of Load: RPP_OPT1 becomes type 504 with order 2. The first two choices change
    // just the type and leave the previous order in machining_option.
    void Store(PG&, TOOLPATH_RECORD& record) override {
        const int chosen = choices.SelectedCode();
        // Nothing chosen (toolpaths of a change mask that differ): their types stay.
        if (chosen == 0) return;
        if (chosen == RPP_NONE) {
            record.type = TPT_REP;
        } else if (chosen == RPP_NONOPT) {
            record.type = TPT_RBP;
        } else {
            record.type = TPT_RBO;
            record.machining_option = chosen == RPP_OPT1 ? ZRO_FIRST : ZRO_SECOND;
        }
    }
};

// --- G_RPZ_OPTIMISE_DETAILS -----------------------------------------------------------------------

constexpr int RPZO_NONE = 1;
// Besides being a pattern, RPZO_NONE is written to machining_option to say that there is no order;
// this works because its value 1 differs from the order codes 2 and 3.
constexpr int RPZO_PARALLEL = 2;
constexpr int RPZO_CONTOUR = 3;

enum { kOrderGroup };
constexpr PG_FIELD_ROW kRpzOptimiseDetails[] = {
    {.number = 129, .name = "RPZO_G_ORDER", .typeId = PGT_GROUP},
};
constexpr CHOICE_SLOT kPatternSlots[] = {
    {.code = RPZO_NONE, .button = {.number = 116, .name = "RPZO_B_NONE", .typeId = PGT_BUTTON}, .label = "RPZO_B_NONE"},
    {.code = RPZO_PARALLEL, .button = {.number = 117, .name = "RPZO_B_PARALLEL", .typeId = PGT_BUTTON},
     .label = "RPZO_B_PARALLEL"},
    {.code = RPZO_CONTOUR, .button = {.number = 118, .name = "RPZO_B_CONTOUR", .typeId = PGT_BUTTON},
     .label = "RPZO_B_CONTOUR"},
};
constexpr CHOICE_LIST_SPEC kPatternChoices = {.count = 4,
                                              .field = &TOOLPATH_RECORD::rpz_optimise_option,
                                              .defaultCode = RPZO_PARALLEL,
                                              .full = false,
                                              .slots = kPatternSlots};
constexpr CHOICE_SLOT kOrderSlots[] = {
    {.code = ZRO_FIRST, .button = {.number = 131, .name = "RPZO_B_FIRST", .typeId = PGT_BUTTON}, .label = "RPZO_FIRST"},
    {.code = ZRO_SECOND, .button = {.number = 130, .name = "RPZO_B_SECOND", .typeId = PGT_BUTTON},
     .label = "RPZO_SECOND"},
};
// Four codes, 0 to 3, though only 2 and 3 have buttons. These are the values of machining_option
// itself, so no translation is needed.
constexpr CHOICE_LIST_SPEC kOrderChoices = {.count = 4,
                                            .field = &TOOLPATH_RECORD::machining_option,
                                            .defaultCode = ZRO_SECOND,
                                            .full = false,
                                            .slots = kOrderSlots};

// The pattern of the optimisation and, unless there is none, its order.
class RpzOptimiseDetailsHandler final : public CHOICE_GROUP_HANDLER {
public:
    // The inherited list holds the pattern and order_ the order, so the group has two selections
    // that are independent of each other.
    RpzOptimiseDetailsHandler() : CHOICE_GROUP_HANDLER(kRpzOptimiseDetails, kPatternChoices), order_(kOrderChoices) {}

protected:
    // Both lists need their Init here, as this override replaces the inherited one and order_ is
    // this class's own.
    void Init(PG& group) override {
        choices.Init(group);
        order_.Init(group);
    }
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        int order = record.machining_option;
        // The order member decides first: machining_option 1 shows no optimisation even if
        // rpz_optimise_option still holds a pattern such as 2.
        int pattern = order == RPZO_NONE ? RPZO_NONE : record.rpz_optimise_option;
        // An order of 0 in an applied mask is unset, so both lists and the summary are left as
        // they were.
        if (applying_mask() && order == 0) return nullptr;
        order = order_.Resolve(order);
        pattern = choices.Resolve(pattern);
        choices.ClearStates();
        choices.Show(pattern);
        order_.ClearStates();
        order_.Show(order);
        // The whole box of order buttons depends on the resolved pattern, since an order means
        // nothing without one.
        ShowBound(group, pattern != RPZO_NONE, {fields.At(kOrderGroup)});
        if (pattern == RPZO_NONE) group.SetSummaryText(choices.Label(RPZO_NONE));
        else group.SetSummary("%s %s", choices.Label(pattern), order_.Label(order));
        return nullptr;
    }
    void Store(PG&, TOOLPATH_RECORD& record) override {
        // Written first because the next line reads it. Parallel with the first order stores 2 and
        // 2, contour with the second 3 and 3, and no optimisation 1 and 1.
        record.rpz_optimise_option = choices.SelectedCode();
        record.machining_option = record.rpz_optimise_option == RPZO_NONE ? RPZO_NONE : order_.SelectedCode();
    }

private:
    CHOICE_LIST order_;
};

}  // namespace

// The factories are what the code outside the unnamed namespace can call. Each call makes a new
// handler, so state such as lastType_ belongs to one group.
std::unique_ptr<PG_HANDLER> NewRemachineHandler() { return std::make_unique<RemachineHandler>(); }
std::unique_ptr<PG_HANDLER> NewPocketWidthDepthHandler() {
    return std::make_unique<RoughingFamilyHandler>(kPocketWidthDepth);
}
std::unique_ptr<PG_HANDLER> NewPocketWidthHandler() { return std::make_unique<PocketWidthHandler>(); }
std::unique_ptr<PG_HANDLER> NewEbcStockHandler() { return std::make_unique<EbcStockHandler>(); }
std::unique_ptr<PG_HANDLER> NewEbcMinPocketHandler() { return std::make_unique<EbcMinPocketHandler>(); }
std::unique_ptr<PG_HANDLER> NewRoughRemachineHandler() { return std::make_unique<RoughRemachineHandler>(); }
std::unique_ptr<PG_HANDLER> NewEdgeDistanceHandler() { return std::make_unique<RoughingFamilyHandler>(kEdgeDistance); }
// Uses the plain family handler, so the group's two buttons have no behaviour of their own here;
// just the distance is tied to the record.
std::unique_ptr<PG_HANDLER> NewMachineWidthHandler() { return std::make_unique<RoughingFamilyHandler>(kMachineWidth); }
std::unique_ptr<PG_HANDLER> NewRemOptionsHandler() {
    return std::make_unique<PG_POPUP_GROUP_HANDLER>(kRemOptions, "PWIN_RPO_OPTIONS");
}
std::unique_ptr<PG_HANDLER> NewRpoCompositeDetailsHandler() { return std::make_unique<RpoCompositeDetailsHandler>(); }
std::unique_ptr<PG_HANDLER> NewRpzOptimiseHandler() {
    return std::make_unique<PG_POPUP_GROUP_HANDLER>(kRpzOptimise, "PWIN_RPZ_OPTIMISATION");
}
std::unique_ptr<PG_HANDLER> NewRpzOptimiseDetailsHandler() { return std::make_unique<RpzOptimiseDetailsHandler>(); }
std::unique_ptr<PG_HANDLER> NewEbcJetHandler() { return std::make_unique<EbcJetHandler>(); }
