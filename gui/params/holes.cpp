// The hole-making groups: G_BORING, G_PECK_LENGTHS, G_BORE_CYCLE, G_BORE_CYCLE_DETAILS,
// G_TAPPING_DIRECTION, G_TAPPING_METHOD, G_DRILL_START_Z, G_BORE_START_FINISH,
// G_BORE_ROUGH_ENTRY_PTS and G_BORE_ROUGH_PHASE. None of them names a first field, so each is
// greyed on a sub-toolpath.
#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

#include "gui/kit/fields.h"
#include "gui/params/choice.h"
#include "gui/params/choicelist.h"
#include "gui/params/curves.h"
#include "gui/params/dataedit.h"
#include "gui/params/inputerr.h"
#include "gui/params/pghandlers.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/dtwindow.h"
#include "gui/toolkit/znctools.h"
#include "helpers/format.h"
#include "helpers/strtable.h"

using namespace zkit;

namespace {

// Mask for the SetStatus calls that settle a widget's whole low byte of status, so that the
// selection or greying of the last record does not linger.
constexpr int kAllStatusBits = 255;
// The drill start height is worked out (a bit of autoflags).
constexpr int kAutoDrillStartZ = 0x20;

// Tested wherever a mask's missing value must not overwrite what the toolpath has. Load then
// leaves the widgets alone, and Store leaves the record's field alone.
bool applying_mask() { return EDIT_MODE() == EDIT_MODE_APPLY_MASK; }

// Handlers of this family answer no first field.
using HoleFamilyHandler = PG_NO_FIRST_FIELD_HANDLER;
using CodeGroupHandler = CHOICE_GROUP_HANDLER;

// --- G_BORING, G_PECK_LENGTHS, G_BORE_CYCLE -------------------------------------------------------

constexpr PG_FIELD_ROW kBoring[] = {
    {.number = 299, .name = "BORE_EXTERNAL_RADIUS", .typeId = PGT_RADIUS2, .real = &TOOLPATH_RECORD::extrad,
     .limits = TPF::EXTRAD, .check = PGC_ON_STORE},
};
// A row that names a record member, its limits and a check is moved by the shared handler, so this
// group and G_BORING need no class of their own.
constexpr PG_FIELD_ROW kPeckLengths[] = {
    {.number = 391, .name = "PECK_PLUNGE_DISTANCE", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::peck_length,
     .limits = TPF::PECK_LENGTH, .check = PGC_ON_STORE},
};
constexpr PG_FIELD_ROW kBoreCycle[] = {
    {.number = 410, .name = "BORECYCLE_PB_DETAILS", .typeId = PGT_POPUP_BUTTON},
};

// --- G_BORE_CYCLE_DETAILS -------------------------------------------------------------------------

constexpr int BCY_CIRCULAR = 1;
// Codes kept in zstep_details_option. Straight is the one cycle with no value, so none of the
// field pairs is shown for it.
constexpr int BCY_STRAIGHT = 2;
constexpr int BCY_PECK = 3;
constexpr int BCY_RETRACT = 4;

enum { kCycleRadius, kCyclePeck, kCycleApproach, kCyclePromptRadius, kCyclePromptPeck, kCyclePromptApproach };
// Rows follow the enum above, by which fields.At finds them. The peck and approach rows name no
// record member on purpose: both show bore_cycle_value, and if both were bound, the hidden field
// would be stored as well as the visible one.
constexpr PG_FIELD_ROW kBoreCycleDetails[] = {
    {.number = 127, .name = "BCYD_EXTERNAL_RADIUS", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::extrad,
     .limits = TPF::EXTRAD, .check = PGC_ON_STORE},
    {.number = 123, .name = "BCYD_PECK_DISTANCE", .typeId = PGT_DIST2},
    {.number = 124, .name = "BCYD_APPROACH", .typeId = PGT_DIST2},
    {.number = 128, .name = "BCYD_P_EXTERNAL_RADIUS", .typeId = PGT_PROMPT},
    {.number = 125, .name = "BCYD_P_PECK_DISTANCE", .typeId = PGT_PROMPT},
    {.number = 126, .name = "BCYD_P_APPROACH", .typeId = PGT_PROMPT},
};
constexpr CHOICE_SLOT kBoreCycleSlots[] = {
    {.code = BCY_CIRCULAR, .button = {.number = 116, .name = "BCYD_B_CIRCULAR", .typeId = PGT_BUTTON},
     .label = "BCY_CIRCULAR"},
    {.code = BCY_STRAIGHT, .button = {.number = 120, .name = "BCYD_B_STRAIGHT", .typeId = PGT_BUTTON},
     .label = "BCY_STRAIGHT"},
    {.code = BCY_PECK, .button = {.number = 121, .name = "BCYD_B_PECK", .typeId = PGT_BUTTON}, .label = "BCY_PECK"},
    {.code = BCY_RETRACT, .button = {.number = 122, .name = "BCYD_B_RETRACT", .typeId = PGT_BUTTON},
     .label = "BCY_RETRACT"},
};
// Code 0 means no cycle, so count is 5 for the codes 1 to 4. The default is the straight cycle,
// which asks for no value.
constexpr CHOICE_LIST_SPEC kBoreCycleChoices = {.count = 5,
                                                .field = &TOOLPATH_RECORD::zstep_details_option,
                                                .defaultCode = BCY_STRAIGHT,
                                                .fallback = true,
                                                .slots = kBoreCycleSlots};

// The cycle with its one value: the external radius of a circular cycle, the peck distance or
// the approach distance, the last two kept in the one cycle distance.
class BoreCycleDetailsHandler final : public CHOICE_GROUP_HANDLER {
public:
    BoreCycleDetailsHandler() : CHOICE_GROUP_HANDLER(kBoreCycleDetails, kBoreCycleChoices) {}

protected:

    // Fills the value fields, settles which cycle to show, then shows that cycle's field and
    // prompt and builds the summary. The radius needs no line here because its row is bound to
    // extrad.
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        // Both fields get the same distance, and they get it before the Skipped test, so they are
        // filled even when the choice is left as it was. Store relies on this, as it may read
        // either field.
        LoadValue(fields.At(kCyclePeck), record.bore_cycle_value.Value());
        LoadValue(fields.At(kCycleApproach), record.bore_cycle_value.Value());
        if (choices.Skipped(record)) return nullptr;
        choices.ClearStates();
        // Comes after ClearStates, which would otherwise wipe the greying, and before Resolve, so
        // that the choice is settled with the circular cycle already ruled out for 773.
        if (record.type == 773) choices.Disable(BCY_CIRCULAR);
        const int shown = choices.Resolve(record.zstep_details_option);
        choices.Show(shown);
        // Visibility follows the cycle shown, not the one stored. Each line handles a field with
        // its prompt, so exactly one pair is visible for circular, peck or retract.
        group.ShowFields(shown == BCY_CIRCULAR, fields.At(kCycleRadius), fields.At(kCyclePromptRadius));
        group.ShowFields(shown == BCY_PECK, fields.At(kCyclePeck), fields.At(kCyclePromptPeck));
        group.ShowFields(shown == BCY_RETRACT, fields.At(kCycleApproach), fields.At(kCyclePromptApproach));
        // The summary follows the stored cycle, so a circular cycle the type cannot take still
        // tells its radius.
        const std::string& label = choices.Label(shown);
        const UI_WINDOW_OBJECT* value = nullptr;
        switch (record.zstep_details_option) {
        case BCY_CIRCULAR: value = fields.At(kCycleRadius); break;
        case BCY_PECK: value = fields.At(kCyclePeck); break;
        case BCY_RETRACT: value = fields.At(kCycleApproach); break;
        default: break;
        }
        // A peck cycle whose field reads 5 gives its label followed by (5). A straight cycle, or a
        // value field that does not exist, gives the label alone.
        if (value) group.SetSummary("%s (%s)", label, value->text);
        else group.SetSummary("%s", label);
        return nullptr;
    }

    // The cycle has to be stored before the distance, because the record's cycle decides which of
    // the two distance fields is read.
    void Store(PG& group, TOOLPATH_RECORD& record) override {
        const int cycle = choices.SelectedCode();
        // No cycle chosen is a mask's unset one; applied, the toolpath keeps its own.
        if (cycle != 0 || !applying_mask()) record.zstep_details_option = cycle;
        // When a mask without a cycle is applied, this is the toolpath's own cycle, so the
        // distance still comes from the matching field. Every cycle but peck reads the approach
        // field; for circular and straight that hands back the distance Load put there.
        UI_WINDOW_OBJECT* distance =
            record.zstep_details_option == BCY_PECK ? fields.At(kCyclePeck) : fields.At(kCycleApproach);
        StoreValue(group, distance, record.bore_cycle_value, TPF::BORE_CYCLE);
    }

    // Works on the record's values, not on the widgets, apart from naming the field to which an
    // error belongs.
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        const int cycle = record.zstep_details_option;
        // Equality is an error too: an external radius of 10 with a body value of 10 is refused.
        // Writing it as a negated comparison also catches a value that is not a number.
        if (cycle == BCY_CIRCULAR && !(record.extrad.Value() > record.cutter.body.Value()))
            group.AddError(SEVERITY_ERROR, "BCYD_EXT_RADIUS_LT_CUTTER", fields.At(kCycleRadius));
        // The distance must be strictly below the step. With a step of 2, a distance of 2 is an
        // error and 1.9 passes. Circular and straight cycles are not tested, since the distance
        // plays no part in them.
        if ((cycle == BCY_PECK || cycle == BCY_RETRACT) && record.bore_cycle_value.Value() >= record.zstep.step.Value()) {
            if (cycle == BCY_PECK) group.AddError(SEVERITY_ERROR, "BCYD_PECK_GT_ZSTEP", fields.At(kCyclePeck));
            else group.AddError(SEVERITY_ERROR, "BCYD_APPROACH_GT_ZSTEP", fields.At(kCycleApproach));
        }
    }

};

// --- G_TAPPING_DIRECTION, G_TAPPING_METHOD --------------------------------------------------------

constexpr PG_FIELD_ROW kTappingDirection[] = {
    {.number = 434, .name = "TAPD_PITCH", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::step, .limits = TPF::STEP,
     .check = PGC_ON_STORE},
};
constexpr CHOICE_SLOT kTappingDirectionSlots[] = {
    {.code = 1, .button = {.number = 432, .name = "TAPD_B_LEFT", .typeId = PGT_BUTTON}},
    {.code = 2, .button = {.number = 433, .name = "TAPD_B_RIGHT", .typeId = PGT_BUTTON}},
};
// The default -1 is the code of no slot, unlike the bore cycle list, which names one of its own
// codes.
constexpr CHOICE_LIST_SPEC kTappingDirectionChoices = {.count = 3,
                                                       .field = &TOOLPATH_RECORD::tapping_direction_option,
                                                       .defaultCode = -1,
                                                       .full = false,
                                                       .markerLabel = false,
                                                       .refresh = false,
                                                       .slots = kTappingDirectionSlots};

constexpr int TAPM_SIMPLE = 1;
constexpr int TAPM_RIGID = 2;
enum { kTapFactor, kTapDwell, kTapPromptFactor, kTapPromptDwell };
// The dwell row is bound to tapping_option and needs no code in the handler. The factor row names
// no member, so Load and Store move tapping_value themselves.
constexpr PG_FIELD_ROW kTappingMethod[] = {
    {.number = 442, .name = "TAPM_IN_OUT_FACTOR", .typeId = PGT_NUMBER},
    {.number = 448, .name = "TAPM_DWELL_TIME", .typeId = PGT_INTEGER2, .integer = &TOOLPATH_RECORD::tapping_option,
     .check = PGC_ON_STORE},
    {.number = 440, .name = "TAPM_P_IN_OUT_FACTOR", .typeId = PGT_PROMPT},
    {.number = 441, .name = "TAPM_P_DWELL", .typeId = PGT_PROMPT},
};
constexpr CHOICE_SLOT kTappingMethodSlots[] = {
    {.code = TAPM_SIMPLE, .button = {.number = 437, .name = "TAPM_B_SIMPLE", .typeId = PGT_BUTTON}},
    {.code = TAPM_RIGID, .button = {.number = 438, .name = "TAPM_B_RIGID", .typeId = PGT_BUTTON}},
};
constexpr CHOICE_LIST_SPEC kTappingMethodChoices = {.count = 3,
                                                    .field = &TOOLPATH_RECORD::tapping_method_option,
                                                    .defaultCode = -1,
                                                    .full = false,
                                                    .markerLabel = false,
                                                    .refresh = false,
                                                    .slots = kTappingMethodSlots};

// Simple tapping with its dwell time (whole units, truncated), or rigid with its in/out factor.
class TappingMethodHandler final : public CodeGroupHandler {
public:
    TappingMethodHandler() : CodeGroupHandler(kTappingMethod, kTappingMethodChoices) {}

protected:
    // The factor is filled first, whatever becomes of the choice. The visibility of the fields is
    // settled only after the list has loaded the method.
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        LoadValue(fields.At(kTapFactor), record.tapping_value);
        // A negative result means the list did not load this record; the fields then keep their
        // present visibility, in step with the unchanged choice.
        if (choices.Load(group, record) < 0) return nullptr;
        const int method = record.tapping_method_option;
        // Taken from the stored method, so a record with neither code hides both the factor and
        // the dwell time.
        group.ShowFields(method == TAPM_RIGID, fields.At(kTapPromptFactor), fields.At(kTapFactor));
        group.ShowFields(method == TAPM_SIMPLE, fields.At(kTapPromptDwell), fields.At(kTapDwell));
        return nullptr;
    }
    // The factor is stored under either method, even when its field is hidden, so a switch to
    // simple tapping and back does not lose it.
    void Store(PG& group, TOOLPATH_RECORD& record) override {
        choices.Store(record);
        StoreValue(group, fields.At(kTapFactor), record.tapping_value, TPF::OTHER);
    }
};

// --- G_DRILL_START_Z ------------------------------------------------------------------------------

enum { kDrillAuto, kDrillStartZ, kDrillPrompt };
// The start height is bound to drill_start_z and moves by itself; the handler deals only with the
// switch and the greying that follows from it.
constexpr PG_FIELD_ROW kDrillStart[] = {
    {.number = 476, .name = "BORESZ_B_AUTO", .typeId = PGT_BUTTON},
    {.number = 480, .name = "BORESZ_START_Z", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::drill_start_z,
     .check = PGC_ON_STORE},
    {.number = 479, .name = "BORESZ_P_START_Z", .typeId = PGT_PROMPT},
};

// The start height worked out, or typed. A change of the switch shows on the fields at the
// reload that follows it.
class DrillStartZHandler final : public HoleFamilyHandler {
public:
    DrillStartZHandler() : HoleFamilyHandler(kDrillStart) {}

protected:
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        // Singles out one bit of a shared set of flags: 0x23 gives true, 0x03 gives false.
        const bool automatic = record.autoflags & kAutoDrillStartZ;
        SetStatus(fields.At(kDrillAuto), automatic ? ZSTATUS_SELECTED : 0, kAllStatusBits);
        // The typed height is greyed, not cleared, while it is worked out, so it is there again
        // once the switch goes off.
        SetStatus(fields.At(kDrillStartZ), automatic ? ZSTATUS_DISABLED : 0, kAllStatusBits);
        // A prompt is greyed as an object, the status of fields leaves it.
        if (UI_WINDOW_OBJECT* prompt = fields.At(kDrillPrompt)) ZSetState(prompt, automatic ? 2 : 1);
        return nullptr;
    }
    void Store(PG&, TOOLPATH_RECORD& record) override {
        // Changes this bit alone and keeps the other flags: with the switch on, 0x03 becomes 0x23.
        SetOrClearBit(ButtonSelected(fields.At(kDrillAuto)), record.autoflags, kAutoDrillStartZ);
    }
};

// --- G_BORE_START_FINISH --------------------------------------------------------------------------

enum { kFinishPoints, kFinishDepth };
// The points row names no member, because the entry points are a list that Load and Store copy by
// hand; the depth offset is bound and needs no code.
constexpr PG_FIELD_ROW kBoreStartFinish[] = {
    {.number = 412, .name = "BORESF_B_ENTRYPOINTS", .typeId = PGT_POINTS},
    {.number = 415, .name = "BORESF_DEPTH", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::bore_entry_value,
     .check = PGC_ON_STORE},
};
// Codes kept in bore_phase_option, the same field that G_BORE_ROUGH_PHASE uses with codes of its
// own.
constexpr int BOZ_FROM_POINT = 1;
constexpr int BOZ_FROM_SURFACE = 2;
// Its radios are found by string id.
constexpr CHOICE_LIST_SPEC kBoreStartFinishChoices = {.count = 4,
                                                      .field = &TOOLPATH_RECORD::bore_phase_option,
                                                      .defaultCode = -1,
                                                      .full = false,
                                                      .markerLabel = false,
                                                      .refresh = false,
                                                      .slots = {}};

// The holes' entry points and where their depth is measured from, with its offset.
class BoreStartFinishHandler final : public CHOICE_GROUP_HANDLER {
public:
    BoreStartFinishHandler() : CHOICE_GROUP_HANDLER(kBoreStartFinish, kBoreStartFinishChoices) {}

protected:
    // Gives null when the field does not exist or is not a points widget, so callers test the
    // result before they use the widget.
    DTUI_POINTS* Points() const { return dynamic_cast<DTUI_POINTS*>(fields.At(kFinishPoints)); }

    // The choice list is declared without slots, so the two radios are looked up by name and put
    // in here. Until that is done, the list has no button to show or to read a code from.
    void Init(PG& group) override {
        CHOICE_GROUP_HANDLER::Init(group);
        choices.SetSlot(BOZ_FROM_SURFACE, group.GetByName("BORESF_B_FROM_SURFACE", 1));
        choices.SetSlot(BOZ_FROM_POINT, group.GetByName("BORESF_B_FROM_POINT", 1));
        // The points widget must be tied to the group so that its edits arrive at Changed; without
        // that, a mask's unset points would stay unset after an edit and Store would skip them.
        if (DTUI_POINTS* points = Points()) points->Bind(&group, PG_FIELD_CHANGED);
    }

    void* Load(PG&, TOOLPATH_RECORD& record) override {
        // A count of -1 marks points that a mask leaves unset. While such a mask is applied, the
        // widget, loaded_ and unset_ all stay with the toolpath loaded before, so the three still
        // agree.
        if (!(applying_mask() && EntryPointCount(record) == -1)) {
            if (DTUI_POINTS* points = Points()) {
                points->SetPoints(&record.entry_points);
                EntryPointsButtonText(points, record);
            }
            // The copy is what Changed compares an edit with, so it has to be taken from the same
            // record as the points given to the widget.
            loaded_.CopyFrom(record.entry_points);
            unset_ = EntryPointCount(record) == -1;
        }
        // The choice has its own test, apart from the points, as a mask may set one and leave the
        // other.
        if (!choices.Skipped(record)) {
            choices.ClearStates();
            choices.Show(choices.Resolve(record.bore_phase_option));
        }
        return nullptr;
    }

    void Store(PG&, TOOLPATH_RECORD& record) override {
        DTUI_POINTS* points = Points();
        // A mask's unset points stay unset until they are edited.
        if (points && !unset_) {
            // The mark is reset along with the list, so that a record with real points no longer
            // carries a mark from before.
            points->GetPoints(record.entry_points);
            record.entry_point_count_mark = 0;
        }
        const int mode = choices.SelectedCode();
        // Outside the applying of a mask, a missing choice is stored as 0, and that 0 is what
        // later tells a mask to leave the toolpath's mode alone.
        if (mode != 0 || !applying_mask()) record.bore_phase_option = mode;
    }

    // Only points that differ from loaded_ end the unset state. Opening a mask's unset points and
    // confirming them as they are therefore still leaves them out of Store.
    void Changed(PG& group, UI_WINDOW_OBJECT* field) override {
        DTUI_POINTS* points = Points();
        if (!points || field != points) return;
        // An edit confirmed without a change leaves the level as it was.
        if (EntryPointsUnchanged(*points, loaded_)) group.RaiseLevel(CHANGE_LEVEL_NONE);
        else unset_ = false;
    }

    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        ValidateEntryPoints(group, Points(), record);
        // Zero is a valid offset here. The pre-drill depth of G_BORE_ROUGH_PHASE is kept in the
        // same field but has to be above zero.
        if (record.bore_entry_value.Value() < 0)
            group.AddError(SEVERITY_ERROR, "DEPTH_OFFSET_MUST_BE_GE_ZERO", fields.At(kFinishDepth));
    }

private:
    LINE_VALUE_LIST loaded_;  // the record's points as last loaded
    bool unset_ = false;      // the button holds a mask's unset points, not edited since
};

// --- G_BORE_ROUGH_ENTRY_PTS -----------------------------------------------------------------------

enum { kRoughList, kRoughGrid, kRoughPoints, kRoughStartZ };
// Only the start height is bound to the record. The two source buttons and the points are handled
// in Load and Store.
constexpr PG_FIELD_ROW kBoreRoughEntryPts[] = {
    {.number = 450, .name = "BRFPTS_B_FILE", .typeId = PGT_BUTTON},
    {.number = 452, .name = "BRFPTS_B_GRILL", .typeId = PGT_BUTTON},
    {.number = 453, .name = "BRFPTS_B_EDIT", .typeId = PGT_POINTS},
    {.number = 462, .name = "BRFPTS_START_Z", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::bore_phase_value,
     .check = PGC_ON_STORE},
};
// Codes kept in entry_source_option. Zero is neither, which stands for a source that is not set.
constexpr int kSourceList = 1;
constexpr int kSourceGrid = 2;

// The holes of rough boring: the entry-point list, or an automatic grid that needs none.
class BoreRoughEntryPtsHandler final : public HoleFamilyHandler {
public:
    BoreRoughEntryPtsHandler() : HoleFamilyHandler(kBoreRoughEntryPts) {}

protected:
    // Null when the field does not exist or is of another kind, hence the tests before its use.
    DTUI_POINTS* Points() const { return dynamic_cast<DTUI_POINTS*>(fields.At(kRoughPoints)); }

    void Init(PG& group) override {
        if (DTUI_POINTS* points = Points()) points->Bind(&group, PG_FIELD_CHANGED);
    }

    // Source and points are loaded under separate tests, so a mask that sets only the source still
    // switches the buttons while the toolpath's points remain in the widget.
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        const int source = record.entry_source_option;
        // A mask without a source leaves the toolpath's, and its unset points leave the
        // toolpath's points: applied, it would take every toolpath's holes away.
        if (!(applying_mask() && source == 0)) {
            // A source of 0 leaves both buttons off only in multiple edit. In another mode, where
            // it is not skipped as a mask's gap, the same 0 selects the list.
            const bool none = source == 0 && EDIT_MODE() == MULTIPLE_EDIT;
            const bool grid = source == kSourceGrid;
            SetStatus(fields.At(kRoughGrid), grid ? ZSTATUS_SELECTED : 0, kAllStatusBits);
            SetStatus(fields.At(kRoughList), !grid && !none ? ZSTATUS_SELECTED : 0, kAllStatusBits);
            // The points button goes away for the grid alone; it stays when neither source is
            // selected.
            group.ShowFields(!grid, fields.At(kRoughPoints));
        }
        if (!(applying_mask() && EntryPointCount(record) == -1)) {
            if (DTUI_POINTS* points = Points()) {
                points->SetPoints(&record.entry_points);
                EntryPointsButtonText(points, record);
            }
            // Remembers whether the points now in the widget are a mask's gap. Store reads it
            // later, when the record alone no longer tells whether the user has edited them.
            unset_ = EntryPointCount(record) == -1;
        }
        return nullptr;
    }

    // The selected source decides what happens to the points: the grid drops them, the list writes
    // them back, and with neither button they are left as they are.
    void Store(PG&, TOOLPATH_RECORD& record) override {
        if (ButtonSelected(fields.At(kRoughGrid))) {
            record.entry_source_option = kSourceGrid;
            // The grid needs no points, so the list is emptied and an earlier set of holes does
            // not stay in the record unseen.
            record.entry_points.Clear();
            record.entry_point_count_mark = 0;
        } else if (ButtonSelected(fields.At(kRoughList))) {
            record.entry_source_option = kSourceList;
            // The list is recorded as the source even when its points are unset; in that case the
            // record's own points are left as they were.
            if (DTUI_POINTS* points = Points(); points && !unset_) {
                points->GetPoints(record.entry_points);
                record.entry_point_count_mark = 0;
            }
        } else if (!applying_mask()) {
            // Neither: a mask whose toolpaths differ in their source.
            record.entry_source_option = 0;
        }
    }

    // Here every edit of the points ends the unset state, with no comparison against the loaded
    // list as in G_BORE_START_FINISH.
    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        if (field == Points()) unset_ = false;
    }

    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        // Compares with 0 alone, so the -1 of a mask's unset points raises no error. The grid is
        // not asked for points at all.
        if (record.entry_source_option == kSourceList && EntryPointCount(record) == 0)
            group.AddError(SEVERITY_ERROR, "ENTRYPTS_NOT_SPECIFIED", Points());
        POINT2 box;
        CopyProjectWindow(box);
        // The larger of the two heights is taken, so the result does not depend on the order in
        // which the window holds them.
        const double top = std::max(box.z1, box.z2);
        // The start must not lie below the top of the window plus the stock. With a top of 10 and
        // a stock of 0.5, a start of 10.5 passes and 10.4 is an error. This applies to both
        // sources.
        if (record.bore_phase_value.Value() < record.stock.Value() + top)
            group.AddError(SEVERITY_ERROR, "START_Z_LOWER_THAN_HIGH_Z", fields.At(kRoughStartZ));
    }

private:
    bool unset_ = false;  // the button holds a mask's unset points, not edited since
};

// --- G_BORE_ROUGH_PHASE ---------------------------------------------------------------------------

enum { kPhaseDrill, kPhasePredrill, kPhaseDepth, kPhasePrompt };
// The depth shares bore_entry_value with the offset of G_BORE_START_FINISH, so a change to how
// that field is kept affects both groups.
constexpr PG_FIELD_ROW kBoreRoughPhase[] = {
    {.number = 456, .name = "BRFPHS_B_DRILL", .typeId = PGT_BUTTON},
    {.number = 455, .name = "BRFPHS_B_PREDRILL", .typeId = PGT_BUTTON},
    {.number = 457, .name = "BRFPHS_DEPTH", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::bore_entry_value,
     .check = PGC_ON_STORE},
    {.number = 460, .name = "BRFPHS_P_DEPTH", .typeId = PGT_PROMPT},
};
// Values of bore_phase_option. The 2 between them is left out because the other group on this
// field uses it as BOZ_FROM_SURFACE.
constexpr int kPhaseDrillCode = 1;
constexpr int kPhasePredrillCode = 3;

// Drilling straight, or pre-drilling to a depth first.
class BoreRoughPhaseHandler final : public HoleFamilyHandler {
public:
    BoreRoughPhaseHandler() : HoleFamilyHandler(kBoreRoughPhase) {}

protected:
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        const int mode = record.bore_phase_option;
        // A mask without a phase leaves the toolpath's; one whose toolpaths differ shows neither.
        if (applying_mask() && mode == 0) return nullptr;
        // Only in multiple edit does a 0 leave both buttons off. In ordinary editing it falls
        // through to drilling, as does every code other than 3.
        const bool none = mode == 0 && EDIT_MODE() == MULTIPLE_EDIT;
        const bool predrill = mode == kPhasePredrillCode;
        SetStatus(fields.At(kPhasePredrill), predrill ? ZSTATUS_SELECTED : 0, kAllStatusBits);
        SetStatus(fields.At(kPhaseDrill), !predrill && !none ? ZSTATUS_SELECTED : 0, kAllStatusBits);
        // The depth and its prompt appear for pre-drilling alone, the one phase for which Validate
        // checks them.
        group.ShowFields(predrill, fields.At(kPhaseDepth), fields.At(kPhasePrompt));
        return nullptr;
    }

    // With neither button selected, 0 is stored, except while a mask is applied, when the toolpath
    // keeps its phase.
    void Store(PG&, TOOLPATH_RECORD& record) override {
        if (ButtonSelected(fields.At(kPhaseDrill))) record.bore_phase_option = kPhaseDrillCode;
        else if (ButtonSelected(fields.At(kPhasePredrill))) record.bore_phase_option = kPhasePredrillCode;
        else if (!applying_mask()) record.bore_phase_option = 0;
    }

    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        // A depth of 0 is an error, as pre-drilling needs a real depth; the negated comparison
        // also refuses a value that is not a number. When drilling straight, the depth is not
        // looked at.
        if (record.bore_phase_option == kPhasePredrillCode && !(record.bore_entry_value.Value() > 0))
            group.AddError(SEVERITY_ERROR, "PRE_DRILL_DEPTH_MUST_BE_GT_ZERO", fields.At(kPhaseDepth));
    }
};

}  // namespace

// The family handler is used as it is, since the single row already names its member, limits and
// check.
std::unique_ptr<PG_HANDLER> NewPeckLengthsHandler() { return std::make_unique<HoleFamilyHandler>(kPeckLengths); }
std::unique_ptr<PG_HANDLER> NewBoringHandler() { return std::make_unique<HoleFamilyHandler>(kBoring); }
std::unique_ptr<PG_HANDLER> NewTappingDirectionHandler() {
    // The list stores the direction and the bound row stores the pitch, so no derived class is
    // needed.
    return std::make_unique<CodeGroupHandler>(kTappingDirection, kTappingDirectionChoices);
}
std::unique_ptr<PG_HANDLER> NewTappingMethodHandler() { return std::make_unique<TappingMethodHandler>(); }
std::unique_ptr<PG_HANDLER> NewBoreStartFinishHandler() { return std::make_unique<BoreStartFinishHandler>(); }
std::unique_ptr<PG_HANDLER> NewDrillStartZHandler() { return std::make_unique<DrillStartZHandler>(); }
std::unique_ptr<PG_HANDLER> NewBoreCycleHandler() {
    // Just a button that opens the window named here; the cycle and its value are edited by the
    // details handler.
    return std::make_unique<PG_POPUP_GROUP_HANDLER>(kBoreCycle, "PWIN_BORE_CYCLE");
}
std::unique_ptr<PG_HANDLER> NewBoreCycleDetailsHandler() { return std::make_unique<BoreCycleDetailsHandler>(); }
std::unique_ptr<PG_HANDLER> NewBoreRoughEntryPtsHandler() { return std::make_unique<BoreRoughEntryPtsHandler>(); }
std::unique_ptr<PG_HANDLER> NewBoreRoughPhaseHandler() { return std::make_unique<BoreRoughPhaseHandler>(); }
