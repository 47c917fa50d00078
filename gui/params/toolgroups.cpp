// The tool groups: the cutter's shape (G_CUTTER, which also carries the cutter hook's button),
// the reference cutter of the remachining toolpaths (G_REFERENCE_CUTTER), the feedrates and the
// spindle speed (G_FEEDRATES), the tool number given to the post-processor
// (G_CUTTERX_POSTPROCESSOR) and the tool's description (G_CUTTERX_GENERAL).
//
// A cutter is a body radius and a corner radius, chosen by two radio buttons: ball-nose (corner =
// body, the corner field greyed) or bull-nose (any corner; equal radii are stored as a flat end,
// corner 0). A body radius at the unset real of a change mask shows neither button chosen.
#include "gui/params/toolgroups.h"

#include <cstdint>

#include "foundation/modstate.h"
#include "gui/params/cutterhook.h"
#include "gui/params/inputerr.h"
#include "gui/params/pgfields.h"
#include "gui/params/pghandlers.h"
#include "gui/toolkit/znctools.h"
#include "model/toolpath.h"

using namespace zkit;

namespace {

// --- the order of shape and description changes ---------------------------------------------------

struct ChangeOrder {
    std::int64_t counter = 0;      // the last stamp given
    std::int64_t shape = 0;        // stamp of the last shape change, 0: none in this edit
    std::int64_t description = 0;  // stamp of the last description change, 0: none in this edit
};
// One set of stamps serves the whole module. The cutter group and the description group are
// separate handlers, and this is how the first learns what was changed in the second.
ChangeOrder order;

void reset_change_order() { order = ChangeOrder{}; }

// --- a body and corner radius pair ----------------------------------------------------------------

struct RadiusPairFields {
    // Pair() in both handlers fills this struct by position, and its members have the same type. A
    // changed order here would still compile and would mix up the fields, so change both Pair()
    // functions with it.
    UI_WINDOW_OBJECT* ball;
    UI_WINDOW_OBJECT* bullnose;
    UI_WINDOW_OBJECT* body;
    UI_WINDOW_OBJECT* bodyPrompt;
    UI_WINDOW_OBJECT* corner;
    UI_WINDOW_OBJECT* cornerPrompt;
};

bool selected(const UI_WINDOW_OBJECT* button) { return button && (button->woStatus & WOS_SELECTED); }

double value_of(UI_WINDOW_OBJECT* field) {
    double value = 0;
    if (field) field->Information(I_GET_VALUE, &value);
    return value;
}

void show_value(UI_WINDOW_OBJECT* field, double value) {
    if (field) field->Information(I_SET_VALUE, &value);
}

const char* text_of(const UI_WINDOW_OBJECT* field) { return field ? field->text.c_str() : ""; }

// The shape of a pair as loaded: 0 unset (a change mask), 2 ball-nose, 3 bull-nose.
int loaded_shape(const CUTTER_RADII& radii) {
    // The body radius alone decides whether the pair is unset; the corner is not looked at.
    if (IsUnsetReal(radii.body.Value())) return 0;
    // The test is for exact equality. Body 5 with corner 5 is ball-nose, while 5 with 4.9 and the
    // flat end 5 with 0 are both bull-nose.
    return radii.corner.Value() == radii.body.Value() ? 2 : 3;
}

// The logic G_CUTTER and G_REFERENCE_CUTTER share: load, store and change of the pair.
int CutterRadiusPair(PG& group, const RadiusPairFields& f, int code, CUTTER_RADII* radii,
                     UI_WINDOW_OBJECT* changed = nullptr) {
    switch (code) {
    case PGA_LOAD: {
        if (!radii) return 0;
        const int shape = loaded_shape(*radii);
        // While a mask is applied, an unset pair leaves the fields, buttons and summary as they
        // stand, since there is no value to put in them.
        if (shape == 0 && EDIT_MODE() == EDIT_MODE_APPLY_MASK) return 0;
        show_value(f.body, radii->body.Value());
        show_value(f.corner, radii->corner.Value());
        if (shape == 0) {
            SetStatus(f.ball, 0, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
            SetStatus(f.bullnose, 0, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
        } else if (shape == 2) {
            SetStatus(f.corner, ZSTATUS_DISABLED, ZSTATUS_DISABLED);
            SetStatus(f.ball, ZSTATUS_SELECTED, ZSTATUS_SELECTED);
            SetStatus(f.bullnose, 0, ZSTATUS_SELECTED);
        } else {
            SetStatus(f.corner, 0, ZSTATUS_DISABLED);
            SetStatus(f.ball, 0, ZSTATUS_SELECTED);
            SetStatus(f.bullnose, ZSTATUS_SELECTED, ZSTATUS_SELECTED);
        }
        // The buttons are read back after their status was set above, so this must stay below
        // those calls. The corner is shown for a bull-nose, the body once either shape is chosen.
        const bool bull = selected(f.bullnose);
        group.ShowFields(bull ? 1 : 0, f.cornerPrompt, f.corner);
        group.ShowFields(bull || selected(f.ball) ? 1 : 0, f.bodyPrompt, f.body);
        if (shape == 2) group.SetSummary("%s", text_of(f.body));
        else group.SetSummary("%s / %s", text_of(f.body), text_of(f.corner));
        return 0;
    }
    case PGA_STORE: {
        if (!radii) return 0;
        const double body = value_of(f.body);
        radii->body.SetDouble(body);
        // Equal radii would be taken for a ball-nose by loaded_shape at the next load. Storing
        // corner 0 keeps the user's choice: body 5 and corner 5 are stored as 5 and 0, which load
        // as bull-nose.
        if (selected(f.bullnose)) {
            const double corner = value_of(f.corner);
            // A bull-nose with equal radii is a flat end.
            radii->corner.SetDouble(corner == body ? 0.0 : corner);
        } else {
            // Neither button chosen also ends here, so an unset body radius is copied to the
            // corner and the pair stays unset as a whole.
            radii->corner.SetDouble(body);
        }
        return 0;
    }
    case PGA_CHANGED:
        // A shape chosen for a change mask starts from plain radii.
        if (!changed) return 0;
        if (changed == f.ball) {
            // The corner needs no value for a ball-nose, because the store takes it from the body.
            // A body radius already typed is kept.
            if (IsUnsetReal(value_of(f.body))) show_value(f.body, 1.0);
        } else if (changed == f.bullnose) {
            if (IsUnsetReal(value_of(f.body))) show_value(f.body, 1.0);
            if (IsUnsetReal(value_of(f.corner))) show_value(f.corner, 0.0);
        }
        return 0;
    default:
        return 0;
    }
}

// The body prompt's texts by radius/diameter mode: 0 none, 1 radius, 2 diameter.
struct BodyLabels {
    // The mode is the index into this array. Read copies the texts once from Init, and Show picks
    // one at each Reset, so a change of mode takes effect at the next reset.
    std::string text[3];
    void Read(PG& group, const char* radiusKey, const char* diameterKey) {
        text[0].clear();
        text[1] = group.CopyText(radiusKey);
        text[2] = group.CopyText(diameterKey);
    }
    void Show(PG& group, UI_WINDOW_OBJECT* prompt) const {
        // The qualified name picks the Mode of the DIAMETER_INFO base. A mode outside 0 to 2 falls
        // back to text 0, which is empty.
        const int mode = group.DIAMETER_INFO::Mode();
        if (prompt) SetFieldInfoText(prompt, text[mode >= 0 && mode <= 2 ? mode : 0].c_str());
    }
};

// --- G_CUTTER -------------------------------------------------------------------------------------

constexpr PG_FIELD_ROW kCutter[] = {
    {.number = 10, .name = "CUTTER_B_BALL", .typeId = PGT_BUTTON},
    {.number = 11, .name = "CUTTER_B_BULLNOSE", .typeId = PGT_BUTTON},
    {.number = 290, .name = "CUTTER_B_HOOK", .typeId = PGT_BUTTON},
    {.number = 271, .name = "CUTTER_BODY_RADIUS", .typeId = PGT_DIAMETER, .limits = TPF::CUTTER_BODY},
    {.number = 272, .name = "CUTTER_CORNER_RADIUS", .typeId = PGT_RADIUS2, .limits = TPF::CUTTER_CORNER},
    {.number = 174, .name = "CUTTER_PB_EXTRA", .typeId = PGT_POPUP_BUTTON},
    {.number = 31, .name = "CUTTER_P_BODY_RADIUS", .typeId = PGT_PROMPT},
    {.number = 32, .name = "CUTTER_P_CORNER_RADIUS", .typeId = PGT_PROMPT},
};

// The two radii go through CutterRadiusPair, shared with the reference cutter. This class adds the
// hook button, the rules for edge finishing and sub-toolpaths, and the warning that the
// description may be out of date.
class CutterHandler final : public PG_TABLE_HANDLER {
public:
    CutterHandler() : PG_TABLE_HANDLER(kCutter) {}

private:
    // These values are row numbers of kCutter and must follow its order. Pair() lists the fields
    // in the order of RadiusPairFields, which is a different one.
    enum { kBall, kBullnose, kHook, kBody, kCorner, kExtra, kBodyPrompt, kCornerPrompt };
    UI_WINDOW_OBJECT* F(int row) const { return fields.At(static_cast<std::size_t>(row)); }
    RadiusPairFields Pair() const { return {F(kBall), F(kBullnose), F(kBody), F(kBodyPrompt), F(kCorner), F(kCornerPrompt)}; }

    void Init(PG& group) override {
        group.BindPopupButton(F(kExtra), "PWIN_CUTTER_EXTRA");
        labels_.Read(group, "CUTTER_P_BODY_RADIUS", "CUTTER_P_BODY_DIAMETER");
        if (!cutter_hook().InitButton(F(kHook))) HideWidget(F(kHook));
    }
    void Reset(PG& group) override {
        labels_.Show(group, F(kBodyPrompt));
        // Validate would otherwise go on warning about a shape change made before this reset. The
        // stamp of the description is cleared by its own handler.
        ClearToolShapeChange();
    }
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        // Edge finishing works with a ball-nose tool only.
        const bool edge = record.type == 304;
        // The record itself is changed, and before the pair is loaded, so that equal radii make
        // CutterRadiusPair choose the ball-nose button.
        if (edge) record.cutter.corner = record.cutter.body;
        CutterRadiusPair(group, Pair(), PGA_LOAD, &record.cutter);
        // A sub-toolpath shows its parent's tool, read-only.
        const int sub = record.IsSubToolpath();
        if (sub) SetStatus(&group, 0, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
        // A sub-toolpath closes all five fields, while edge finishing closes the bull-nose button
        // alone. The popup button is not in the list, so its status is not touched here.
        for (int row : {kBall, kBullnose, kCorner, kBody, kHook})
            SetStatus(F(row), sub || (edge && row == kBullnose) ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);
        return F(kBall);
    }
    void* FirstField(PG&) override { return nullptr; }
    void Store(PG& group, TOOLPATH_RECORD& record) override {
        CutterRadiusPair(group, Pair(), PGA_STORE, &record.cutter);
    }
    void Changed(PG& group, UI_WINDOW_OBJECT* field) override {
        // A change of any field in this group counts as a change of shape, pressing the hook
        // button included. The stamp is taken before the hook runs.
        MarkToolShapeChange();
        if (field && field == F(kHook)) cutter_hook().Run(CURRENT_PROJECT(), field);
        CutterRadiusPair(group, Pair(), PGA_CHANGED, nullptr, field);
    }
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        group.LimitCheck(F(kCorner), TPF::CUTTER_CORNER);
        group.LimitCheck(F(kBody), TPF::CUTTER_BODY);
        // The radii compared are those of the record, so typed values count once Store has put
        // them there. Equal radii pass, as a ball-nose has them; body 5 with corner 6 is refused.
        if (record.cutter.corner.Value() > record.cutter.body.Value())
            group.AddError(SEVERITY_ERROR, "CUTTER_CORNER_GT_BODY", F(kCorner));
        // The description may no longer fit the tool.
        if (ToolDescriptionOlderThanShape() && !record.cdesc.empty())
            group.AddError(SEVERITY_WARNING, "CUTTER_SHAPE_CHANGED", F(kCorner));
    }

    BodyLabels labels_;
};

// --- G_REFERENCE_CUTTER ---------------------------------------------------------------------------

constexpr PG_FIELD_ROW kReferenceCutter[] = {
    {.number = 109, .name = "REF_B_BALL", .typeId = PGT_BUTTON},
    {.number = 110, .name = "REF_B_BULLNOSE", .typeId = PGT_BUTTON},
    {.number = 111, .name = "REF_BODY_RADIUS", .typeId = PGT_DIAMETER, .limits = TPF::REF_BODY},
    {.number = 112, .name = "REF_CORNER_RADIUS", .typeId = PGT_RADIUS2, .limits = TPF::REF_CORNER},
    {.number = 105, .name = "REF_P_BODY_RADIUS", .typeId = PGT_PROMPT},
    {.number = 106, .name = "REF_P_CORNER_RADIUS", .typeId = PGT_PROMPT},
};

// This handler follows the same path as CutterHandler but works on ref_cutter and leaves the
// change stamps alone, so editing the reference does not call the tool's description into
// question.
class ReferenceCutterHandler final : public PG_TABLE_HANDLER {
public:
    ReferenceCutterHandler() : PG_TABLE_HANDLER(kReferenceCutter) {}

private:
    enum { kBall, kBullnose, kBody, kCorner, kBodyPrompt, kCornerPrompt };
    UI_WINDOW_OBJECT* F(int row) const { return fields.At(static_cast<std::size_t>(row)); }
    RadiusPairFields Pair() const { return {F(kBall), F(kBullnose), F(kBody), F(kBodyPrompt), F(kCorner), F(kCornerPrompt)}; }

    void Init(PG& group) override { labels_.Read(group, "REF_P_BODY_RADIUS", "REF_P_BODY_DIAMETER"); }
    void Reset(PG& group) override { labels_.Show(group, F(kBodyPrompt)); }
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        // Curve remachining takes a ball-nose reference.
        if (record.type == 750) SetStatus(F(kBullnose), ZSTATUS_DISABLED, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
        else SetStatus(F(kBullnose), 0, ZSTATUS_DISABLED);
        // For a pair whose body radius is set, this call changes just the selected bit of the
        // bull-nose button, so the disabled bit set above for type 750 remains.
        CutterRadiusPair(group, Pair(), PGA_LOAD, &record.ref_cutter);
        return nullptr;
    }
    // Disabled as a whole for a sub-toolpath.
    void* FirstField(PG&) override { return nullptr; }
    void Store(PG& group, TOOLPATH_RECORD& record) override {
        CutterRadiusPair(group, Pair(), PGA_STORE, &record.ref_cutter);
    }
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        group.LimitCheck(F(kCorner), TPF::REF_CORNER);
        group.LimitCheck(F(kBody), TPF::REF_BODY);
        const CUTTER_RADII& cutter = record.cutter;
        const CUTTER_RADII& reference = record.ref_cutter;
        // With both of shape 2, comparing the body radii is enough. A cutter of 5 needs a
        // reference above 5: 6 passes, while 5 and 4 are refused.
        if (reference.Shape() == 2 && cutter.Shape() == 2) {
            // The reference cutter must be the larger.
            if (cutter.body.Value() >= reference.body.Value())
                group.AddError(SEVERITY_ERROR, "REF_CUTTER_LE_CUTTER", F(kCorner));
        } else if (cutter.body.Value() == reference.body.Value() && cutter.corner.Value() == reference.corner.Value()) {
            // For other shapes just an identical pair is refused. A cutter of 5 with corner 1
            // against a reference of 5 with corner 0 passes, as the corners differ.
            group.AddError(SEVERITY_ERROR, "REF_CUTTER_EQ_CUTTER", F(kCorner));
        }
    }

    BodyLabels labels_;
};

// --- G_FEEDRATES ----------------------------------------------------------------------------------

constexpr PG_FIELD_ROW kFeedrates[] = {
    {.number = 13, .name = "FEEDRATE_RAPID", .typeId = PGT_INTEGER2, .real = &TOOLPATH_RECORD::frrapid,
     .limits = TPF::FRRAPID, .check = PGC_ON_STORE, .changeLevel = CHANGE_LEVEL_OUTPUT},
    {.number = 14, .name = "FEEDRATE_APPROACH", .typeId = PGT_INTEGER2, .real = &TOOLPATH_RECORD::frapproach,
     .limits = TPF::FRAPPROACH, .check = PGC_ON_STORE, .changeLevel = CHANGE_LEVEL_OUTPUT},
    {.number = 15, .name = "FEEDRATE_CUT", .typeId = PGT_INTEGER2, .real = &TOOLPATH_RECORD::frcut,
     .limits = TPF::FRCUT, .check = PGC_ON_STORE, .changeLevel = CHANGE_LEVEL_OUTPUT},
    {.number = 16, .name = "FEEDRATE_SPINDLE", .typeId = PGT_INTEGER2, .real = &TOOLPATH_RECORD::spindle,
     .limits = TPF::SPINDLE, .check = PGC_ON_STORE, .changeLevel = CHANGE_LEVEL_OUTPUT},
};

class FeedratesHandler final : public PG_TABLE_HANDLER {
public:
    FeedratesHandler() : PG_TABLE_HANDLER(kFeedrates) {}

private:
    void* Load(PG&, TOOLPATH_RECORD& record) override {
        // Tapping, bore roughing and the straight bore cycles have no approach feed.
        const int type = record.type;
        // Type 771 keeps its approach feed when the Z step option is 1; types 772 and 773 lose it
        // whatever their options are.
        const bool noApproach = type == 772 || type == 773 || (type == 771 && record.zstep_details_option != 1);
        // Row 1 of kFeedrates is the approach feed, so moving the rows would disable another
        // field. The 0 opens it again when the next record loaded has an approach.
        SetStatus(fields.At(1), noApproach ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
        return EDIT_MODE() == EDIT_MODE_APPLY_MASK ? nullptr : fields.At(0);
    }
};

// --- G_CUTTERX_POSTPROCESSOR and G_CUTTERX_GENERAL ------------------------------------------------

constexpr PG_FIELD_ROW kCutterxPostprocessor[] = {
    {.number = 7, .name = "CUTXPP_TOOL_NUMBER", .typeId = PGT_INTEGER2, .integer = &TOOLPATH_RECORD::cppnum,
     .check = PGC_ON_STORE, .changeLevel = CHANGE_LEVEL_OUTPUT},
};

class CutterxPostprocessorHandler final : public PG_TABLE_HANDLER {
public:
    CutterxPostprocessorHandler() : PG_TABLE_HANDLER(kCutterxPostprocessor) {}

private:
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        // An unset number in a mask has nothing to show, so the group keeps the status it had.
        // Otherwise the disabled and selected bits of the group are cleared.
        if (EDIT_MODE() == EDIT_MODE_APPLY_MASK && IsUnsetReal(record.cppnum)) return nullptr;
        SetStatus(&group, 0, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
        return fields.At(0);
    }
    void* FirstField(PG&) override { return nullptr; }
};

constexpr PG_FIELD_ROW kCutterxGeneral[] = {
    {.number = 11, .name = "CUTXGEN_DESCRIPTION", .typeId = PGT_STRING2, .text = &TOOLPATH_RECORD::cdesc,
     .textMax = kTpCdescMax, .changeLevel = CHANGE_LEVEL_TEXT},
};

class CutterxGeneralHandler final : public PG_TABLE_HANDLER {
public:
    CutterxGeneralHandler() : PG_TABLE_HANDLER(kCutterxGeneral) {}

private:
    void Reset(PG&) override { ClearToolDescriptionChange(); }
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        if (EDIT_MODE() == EDIT_MODE_APPLY_MASK && IsNoValueText(record.cdesc.c_str())) return nullptr;
        SetStatus(&group, 0, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
        return fields.At(0);
    }
    void* FirstField(PG&) override { return nullptr; }
    // The description is the one field of this group, so the field passed in need not be looked
    // at.
    void Changed(PG&, UI_WINDOW_OBJECT*) override { MarkToolDescriptionChange(); }
};

}  // namespace

// The counter is raised before it is used, so the first stamp is 1 and 0 stays free to mean that
// there was no change.
void MarkToolShapeChange() { order.shape = ++order.counter; }
void MarkToolDescriptionChange() { order.description = ++order.counter; }
// The counter itself is left running. A stamp given later is then still higher than a description
// stamp that remains from before.
void ClearToolShapeChange() { order.shape = 0; }
void ClearToolDescriptionChange() { order.description = 0; }
// Shape stamp 1 and description stamp 2 give false, as the text was edited last. A further shape
// change gets stamp 3 and gives true. A shape change with no description change also gives true,
// since 0 is below any stamp.
bool ToolDescriptionOlderThanShape() { return order.shape != 0 && order.description < order.shape; }

std::unique_ptr<PG_HANDLER> NewCutterHandler() { return std::make_unique<CutterHandler>(); }
std::unique_ptr<PG_HANDLER> NewCutterxPostprocessorHandler() { return std::make_unique<CutterxPostprocessorHandler>(); }
std::unique_ptr<PG_HANDLER> NewCutterxGeneralHandler() { return std::make_unique<CutterxGeneralHandler>(); }
std::unique_ptr<PG_HANDLER> NewFeedratesHandler() { return std::make_unique<FeedratesHandler>(); }
std::unique_ptr<PG_HANDLER> NewReferenceCutterHandler() { return std::make_unique<ReferenceCutterHandler>(); }

namespace {
// The registration runs as the initialiser of this constant, so no other code has to call it. It
// hands over reset_change_order, which puts the counter and both stamps back to 0.
const bool state_registered =
    tvk::register_module_state("gui/params/toolgroups", reset_change_order, tvk::ResetOrder::program);
}  // namespace
