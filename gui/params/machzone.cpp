// The machining zone, view and boundary-curve groups (see machzone.h).
#include "gui/params/machzone.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/environ.h"
#include "foundation/geometry.h"
#include "foundation/reperes.h"
#include "gui/kit/fields.h"
#include "gui/params/choice.h"
#include "gui/params/choicelist.h"
#include "gui/params/inputerr.h"
#include "gui/params/pgfields.h"
#include "gui/params/pghandlers.h"
#include "gui/params/tpwindow.h"
#include "gui/params/zonefile.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"
#include "helpers/filefns.h"
#include "helpers/strfns.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/tpfiles.h"
#include "model/tpvars.h"

using namespace zkit;

// --- shared with the other families ---------------------------------------------------------------

int ProjectPartGeometryDone() {
    // Without a current project there is no geometry to ask about, so the answer is 0, the same as
    // for geometry not yet computed. Changed relies on this to warn before it tries the envelope.
    ZPROJECT* project = CURRENT_PROJECT();
    return project ? project->PartGeometryDone() : 0;
}

void SetViewKeepPlane(TOOLPATH_RECORD& record, const VIEW_TRANSFORM& view) {
    // z1 is also the height that the minimum Z group stores in the record, so a view must not
    // replace it. The assignment below overwrites the whole VIEW_TRANSFORM part, z1 included,
    // hence the copy. With a record z1 of -12 and a view range of 0 to 50, the record ends with z1
    // = -12 and z2 = 50.
    const float plane = record.frame_set.z1;
    static_cast<VIEW_TRANSFORM&>(record.frame_set) = view;
    record.frame_set.z1 = plane;
}

namespace {

// As the mask of SetStatus this replaces the whole state: a value of 0 then enables and deselects
// the field, where a narrower mask leaves the other bits alone.
constexpr int kAllStates = ZSTATUS_DISABLED | ZSTATUS_SELECTED | ZSTATUS_CLEARED;
// Bit of the record's autoflags. While it is set, Load shows the part's envelope in the corner
// fields and not the corners held in the record.
constexpr int kAutoWindowFromEnvelope = 0x10;
// The view name of a record in view mode before a view was chosen.
constexpr const char* kNoViewChosen = " ";

// In this mode the record is a change mask: a field showing the no-value text means "leave as it
// is", so the stores skip it and the loads return early on an unset mode.
bool apply_mask() { return EDIT_MODE() == EDIT_MODE_APPLY_MASK; }

// I_SET_VALUE is handed the address of a double. Taking v by value widens the float ranges of the
// callers first; passing the address of a float directly would be read wrongly.
void show_value(UI_WINDOW_OBJECT* field, double v) {
    if (field) field->Information(I_SET_VALUE, &v);
}

// The view name into the record, refused with a message when the record cannot hold it: a name
// is never cut. 0, or -42 when refused.
int store_view_name(PG& group, TOOLPATH_RECORD& record, const std::string& name, UI_WINDOW_OBJECT* field) {
    // Callers that go on to copy a matrix must stop on -42, or the record would hold the old name
    // with the new view's frame.
    if (record.frame_set.SetViewName(name) == 0) return 0;
    group.AddError(SEVERITY_ERROR, "VIEW_NAME_TOO_LONG", field);
    return -42;
}

// The path with its extension (from the last dot of the name) replaced; false when the path does
// not split.
bool with_extension(const std::string& path, const char* extension, PATH_PARTS& parts) {
    // The parts are cleared first so nothing of an earlier path survives the join. On success
    // parts.path is the new path and parts.name the bare name, which the boundary curve's Store
    // uses as a view name: "pocket.crv" with ".trn" gives "pocket.trn" and "pocket".
    parts = PATH_PARTS{};
    // The comparison is >= because the buffer also needs room for the terminating null; a path
    // that does not fit is refused here and not shortened into another file's name.
    if (path.size() >= sizeof parts.path) return false;
    str_copy_clear(parts.path, path.c_str(), sizeof parts.path);
    if (path_split(&parts) != 0) return false;
    str_copy_clear(parts.extension, extension, sizeof parts.extension);
    return path_join(&parts) == 0;
}

// The box lists the files of the work zone's data directory again.
void refill_from_data_dir(ZoneFileComboBox* box) {
    // The directory is set before the refill event, so that the list comes from the current
    // project's directory and not from the one the box had before.
    if (!box) return;
    box->SetDirectory(ProjectDataDir());
    box->Event(UI_EVENT(ZFB_REFILL));
}

// The curve's own view file read; false when it has none or it cannot be read.
bool read_curve_view(const std::string& curve, TP_VIEW_FILE& file, PATH_PARTS& parts) {
    // The view file lies beside the curve and differs from it in the extension alone. The file's
    // value may be used only after a true answer.
    if (!with_extension(curve, ".trn", parts)) return false;
    return file.Process(parts.path) == TPF_OK;
}

// --- G_MACHINING_ZONE -----------------------------------------------------------------------------

constexpr PG_FIELD_ROW kMachiningZone[] = {
    {.number = 240, .name = "MZONE_B_WINDOW", .typeId = PGT_BUTTON},
    {.number = 241, .name = "MZONE_B_VIEW", .typeId = PGT_BUTTON},
    {.number = 242, .name = "MZONE_PB_CURVE", .typeId = PGT_POPUP_BUTTON},
    {.number = 245, .name = "MZONE_PB_MACHINING_PLANE", .typeId = PGT_POPUP_BUTTON},
};
// Taken over from G_MACHINE_VIEW and G_MACHINE_WINDOW, in the order they are shown.
constexpr PG_FIELD_ROW kMachineView[] = {
    {.number = 265, .name = "MVIEW_PB_VIEW_NAME", .typeId = PGT_POPUP_BUTTON},
};
// The row positions are the indices that windowField() takes: 0 is the whole-part button, 1 to 4
// the prompts, 5 to 8 the corners, 9 the icon. A row inserted or moved here means changing the
// accessors of the handler too.
constexpr PG_FIELD_ROW kMachineWindow[] = {
    {.number = 220, .name = "MWIN_B_WHOLE_PART", .typeId = PGT_BUTTON},
    {.number = 216, .name = "MWIN_P_X", .typeId = PGT_PROMPT},
    {.number = 217, .name = "MWIN_P_Y", .typeId = PGT_PROMPT},
    {.number = 218, .name = "MWIN_P_MINIMUM", .typeId = PGT_PROMPT},
    {.number = 219, .name = "MWIN_P_MAXIMUM", .typeId = PGT_PROMPT},
    {.number = 273, .name = "MWIN_MIN_X", .typeId = PGT_DIST2},
    {.number = 274, .name = "MWIN_MIN_Y", .typeId = PGT_DIST2},
    {.number = 275, .name = "MWIN_MAX_X", .typeId = PGT_DIST2},
    {.number = 276, .name = "MWIN_MAX_Y", .typeId = PGT_DIST2},
    {.number = 289, .name = "MWIN_IC_INVALID_WINDOW", .typeId = PGT_ICON},
};

// Edits the choice between a window (view_mode 1) and a named view (view_mode 2). Load shows the
// fields of the chosen mode, Store writes the mode back from the radio buttons, and Changed leaves
// flags that the next Load or Validate acts on. The view's matrix is not written here: that is
// done by the view details and the boundary curve.
class MachiningZoneHandler final : public PG_NO_FIRST_FIELD_HANDLER {
public:
    MachiningZoneHandler()
        : PG_NO_FIRST_FIELD_HANDLER(kMachiningZone), viewFields_(kMachineView), windowFields_(kMachineWindow) {}

private:
    UI_WINDOW_OBJECT* windowRadio() const { return fields.At(0); }
    UI_WINDOW_OBJECT* viewRadio() const { return fields.At(1); }
    UI_WINDOW_OBJECT* curveButton() const { return fields.At(2); }
    UI_WINDOW_OBJECT* planeButton() const { return fields.At(3); }
    UI_WINDOW_OBJECT* viewButton() const { return viewFields_.At(0); }
    UI_WINDOW_OBJECT* windowField(std::size_t row) const { return windowFields_.At(row); }
    UI_WINDOW_OBJECT* wholePart() const { return windowField(0); }
    UI_WINDOW_OBJECT* minX() const { return windowField(5); }
    UI_WINDOW_OBJECT* minY() const { return windowField(6); }
    UI_WINDOW_OBJECT* maxX() const { return windowField(7); }
    UI_WINDOW_OBJECT* maxY() const { return windowField(8); }
    UI_WINDOW_OBJECT* invalidIcon() const { return windowField(9); }
    // The null test is needed because a corner that was not found is null as well, and a null
    // field would then count as a corner.
    bool IsCorner(const UI_WINDOW_OBJECT* f) const {
        return f && (f == minX() || f == minY() || f == maxX() || f == maxY());
    }

    // The fields of the two resource groups become this group's, and the emptied groups go.
    void WindowReady(PG& group) override {
        // The order matters: the fields are bound while they are still in their own groups, then
        // moved into this one, and the emptied groups are detached from their parents last. The
        // bound pointers go on naming the moved objects.
        UI_WINDOW_OBJECT* root = root_window(&group);
        PG* view = Adoptable(group, root, "G_MACHINE_VIEW");
        PG* window = Adoptable(group, root, "G_MACHINE_WINDOW");
        if (view) viewFields_.Bind(*view);
        if (window) windowFields_.Bind(*window);
        for (PG* from : {window, view}) {
            if (!from) continue;
            MoveObjects(from, &group);
            MoveObject(from->parent, nullptr, from);
        }
        // This has to follow the binding above, since viewButton() comes from viewFields_, which
        // holds nothing of the window before that.
        group.BindPopupButton(viewButton(), "PWIN_VIEW_DETAILS");
        group.BindPopupButton(planeButton(), "PWIN_MACHINING_PLANE");
        group.BindPopupButton(curveButton(), "PWIN_BOUNDARY_CURVE");
    }

    // Looks the group up by its string ID from the root window. An object that is missing, is not
    // a PG or is this very group is logged and answered with null; WindowReady then carries on
    // without its fields.
    static PG* Adoptable(PG& group, UI_WINDOW_OBJECT* root, const char* name) {
        auto* found = root ? static_cast<UI_WINDOW_OBJECT*>(root->Information(I_GET_STRINGID_OBJECT,
                                                                               const_cast<char*>(name)))
                           : nullptr;
        auto* other = dynamic_cast<PG*>(found);
        if (!other || other == &group) {
            PgDebugLog("%s : Error getting '%s'", group.stringID, name);
            return nullptr;
        }
        return other;
    }

    // Forgets the view of an earlier record, so that it cannot be stored into the next one, and
    // enables the whole-part button only when the project can supply an envelope.
    void Reset(PG&) override {
        rememberedView_.clear();
        windowValid_ = 1;
        POINT2 envelope;
        SetStatus(wholePart(), CopyProjectWindow(envelope) == 0 ? 0 : ZSTATUS_DISABLED, ZSTATUS_DISABLED);
    }

    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        SetStatus(planeButton(), 0, kAllStates);
        const int kind = record.frame_set.view_mode;
        // An unset mode in a change mask leaves the radios and the window fields untouched.
        if (kind == 0 && apply_mask()) return nullptr;
        if (kind == 1 && EDIT_MODE() == EDIT_MODE_NORMAL) {
            // The corners are measured in the machine frame, so they mean something else once that
            // frame differs from the one in the record. Store writes the current machine matrix,
            // which is how a window that is touched and stored again becomes valid. Other edit
            // modes leave the flag as it was.
            windowValid_ = transform_changed(record, ProjectMachineMatrix()) ? 0 : 1;
        } else if (kind == 2) {
            // The placeholder is not remembered: rememberedView_ has to stay empty for Changed to
            // see that a view is still to be chosen.
            if (record.frame_set.ViewName() != kNoViewChosen) rememberedView_ = record.frame_set.ViewName();
            windowValid_ = 1;
        }
        // A mode that is neither 1 nor 2 leaves both radios clear, and Store then keeps the
        // record's zone as it is.
        SetStatus(windowRadio(), kind == 1 ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED | ZSTATUS_DISABLED);
        SetStatus(viewRadio(), kind == 2 ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED | ZSTATUS_DISABLED);

        ShowBound(group, kind == 2, {viewButton()});
        ShowBound(group, kind == 1,
                  {wholePart(), windowField(1), windowField(2), windowField(3), windowField(4), minX(), minY(), maxX(),
                   maxY()});
        ShowBound(group, windowValid_ == 0, {invalidIcon()});

        // With the envelope flag set but no envelope available, the corner fields keep what they
        // already show.
        if (!(record.autoflags & kAutoWindowFromEnvelope)) {
            const float corners[4] = {record.frame_set.xmin, record.frame_set.ymin, record.frame_set.xmax,
                                      record.frame_set.ymax};
            UI_WINDOW_OBJECT* shown[4] = {minX(), minY(), maxX(), maxY()};
            for (int i = 0; i < 4; ++i) LoadValue(shown[i], corners[i]);
        } else if (POINT2 envelope; CopyProjectWindow(envelope) == 0) {
            ShowCorners(envelope);
        }

        // Choosing view mode without a view asks for one as soon as the group is shown again.
        if (openViewPopup_) {
            // The flag is cleared before the event is sent, so that a load running while the press
            // is handled does not press the button a second time. The press comes last, when the
            // view button has already been shown.
            openViewPopup_ = 0;
            if (UI_WINDOW_OBJECT* button = viewButton()) button->Event(UI_EVENT(POPUP_BUTTON_PRESSED, button));
        }
        return nullptr;
    }

    void ShowCorners(const POINT2& box) {
        show_value(minX(), box.xmin);
        show_value(minY(), box.ymin);
        show_value(maxX(), box.xmax);
        show_value(maxY(), box.ymax);
    }

    void Store(PG& group, TOOLPATH_RECORD& record) override {
        // View mode stores just the mode and the name. With nothing remembered the placeholder is
        // written, which Validate later reports as a view not specified.
        if (ButtonSelected(viewRadio())) {
            record.frame_set.view_mode = 2;
            store_view_name(group, record, rememberedView_.empty() ? kNoViewChosen : rememberedView_, viewButton());
            return;
        }
        // Neither radio is selected when the mode is unset, so nothing may be written.
        if (!ButtonSelected(windowRadio())) return;
        record.frame_set.view_mode = 1;
        const float* machine = ProjectMachineMatrix();
        // The window belongs to the machine frame, so that matrix of 16 floats goes in together
        // with the corners. The view name is replaced below as well, because a placeholder left
        // from view mode would make Validate ask for a view.
        std::memcpy(record.frame_set.Matrix(), machine, 16 * sizeof(float));
        StoreCorner(group, minX(), record.frame_set.xmin);
        StoreCorner(group, minY(), record.frame_set.ymin);
        StoreCorner(group, maxX(), record.frame_set.xmax);
        StoreCorner(group, maxY(), record.frame_set.ymax);
        record.frame_set.SetViewName("");
    }

    // In a change mask a corner showing the no-value text keeps the record's value. The limit
    // check comes after the assignment, so a value outside the limits is reported but has already
    // been stored.
    static void StoreCorner(PG& group, UI_WINDOW_OBJECT* field, float& value) {
        if (!field || (apply_mask() && IsNoValueText(field->text.c_str()))) return;
        value = static_cast<float>(FieldValue(field));
        group.LimitCheck(field, TPF::OTHER);
    }

    void Changed(PG& group, UI_WINDOW_OBJECT* field) override {
        if (!field) return;
        // Touching the mode, the whole-part button or a corner counts as accepting the window in
        // the present machine frame, so the invalid-window error is lifted.
        if (field == viewRadio() || field == windowRadio() || field == wholePart() || IsCorner(field)) windowValid_ = 1;
        if (field == invalidIcon()) ShowWarning(group.Text("MWIN_INVALID_WINDOW_EXP"));
        // The popup is not opened here because the view button is made visible by Load, which has
        // to run in view mode first.
        if (field == viewRadio() && rememberedView_.empty()) openViewPopup_ = 1;
        // Missing geometry and a failed envelope get separate warnings, tested in that order. On
        // success just the four fields change; the record receives the values at the next Store.
        if (field == wholePart()) {
            POINT2 envelope;
            if (!ProjectPartGeometryDone()) ShowWarning(group.Text("MWIN_PART_NOT_ACTIVATED"));
            else if (CopyProjectWindow(envelope) != 0) ShowWarning(group.Text("MWIN_CANNOT_GET_ENVELOPE"));
            else ShowCorners(envelope);
        }
    }

    // The first three checks exclude one another, so at most one of these causes is reported: no
    // view, an outdated window, or corners in the wrong order. The boundary curve is checked in
    // any case.
    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        if (record.frame_set.ViewName() == kNoViewChosen) {
            group.AddError(SEVERITY_ERROR, "VIEW_NOT_SPECIFIED", viewButton());
        } else if (windowValid_ == 0) {
            group.AddError(SEVERITY_ERROR, "WINDOW_NO_LONGER_VALID", minX());
        } else if (!ProjectOwnsGeometry()) {
            // The maximum must be strictly greater. With both at 40, 40 > 40 is false and the
            // error is reported as minimum >= maximum, the relation that is refused.
            if (!(FieldValue(maxX()) > FieldValue(minX())))
                group.AddCompareError(SEVERITY_ERROR, minX(), ComparisonCode(">="), maxX(), 0);
            if (!(FieldValue(maxY()) > FieldValue(minY())))
                group.AddCompareError(SEVERITY_ERROR, minY(), ComparisonCode(">="), maxY(), 0);
        }
        // A boundary curve drawn in its own view must lie across the toolpath's tool axis. Only
        // ".crv" curves have such a view; one without its ".trn" is taken as it is.
        const std::string& curve = record.frame_set.boundary.Text();
        // No curve, or the no-value text of a change mask, leaves no file to compare with.
        if (curve.empty() || IsNoValueText(curve.c_str())) return;
        const char* extension = path_part(curve.c_str(), 5);
        if (std::strcmp(extension, ".crv") != 0) return;
        TP_VIEW_FILE file(nullptr, 0, 2);
        PATH_PARTS parts;
        if (!read_curve_view(curve, file, parts)) return;
        VECTOR3 curveAxis, toolAxis;
        const float* a = file.Value().Matrix();
        const float* b = record.frame_set.Matrix();
        // Elements 8 to 10 of each matrix are read as its Z axis; an identity matrix gives (0, 0,
        // 1). The curve's axis comes from its view file and the tool axis from the record's frame.
        curveAxis.x = a[8], curveAxis.y = a[9], curveAxis.z = a[10];
        toolAxis.x = b[8], toolAxis.y = b[9], toolAxis.z = b[10];
        if (!curveAxis.Equals(toolAxis)) group.AddError(SEVERITY_ERROR, "BOUNDARY_NOT_PERPENDICULAR", curveButton());
    }

    PG_FIELDS viewFields_;
    PG_FIELDS windowFields_;
    std::string rememberedView_;  // the view of the record loaded last, for a store in view mode
    int windowValid_ = 1;         // 0 while a window defined in another machine frame is untouched
    int openViewPopup_ = 0;       // 1: the next load opens the view popup
};

// --- G_VIEW_DETAILS -------------------------------------------------------------------------------

constexpr PG_FIELD_ROW kViewDetails[] = {
    {.number = 104, .name = "VIEW_VIEWNAME", .typeId = PGT_VIEW},
    {.number = 119, .name = "VIEW_B_REREAD", .typeId = PGT_BUTTON},
    {.number = 135, .name = "VIEW_TOOL_AXIS", .typeId = PGT_STRING2},
    {.number = 137, .name = "VIEW_MINIMUM_X", .typeId = PGT_DIST2},
    {.number = 138, .name = "VIEW_MINIMUM_Y", .typeId = PGT_DIST2},
    {.number = 139, .name = "VIEW_MAXIMUM_X", .typeId = PGT_DIST2},
    {.number = 140, .name = "VIEW_MAXIMUM_Y", .typeId = PGT_DIST2},
    {.number = 141, .name = "VIEW_MINIMUM_Z", .typeId = PGT_DIST2},
    {.number = 142, .name = "VIEW_MAXIMUM_Z", .typeId = PGT_DIST2},
    {.number = 120, .name = "VIEW_G_PROPERTIES", .typeId = PGT_GROUP},
};

// Shows the chosen view's axis and box and stores the view into the record. The name and the
// matrix must go in together, so Store copies the frame only after the name was accepted.
class ViewDetailsHandler final : public PG_NO_FIRST_FIELD_HANDLER {
public:
    ViewDetailsHandler() : PG_NO_FIRST_FIELD_HANDLER(kViewDetails) {}

private:
    // Null when the field is missing or is not a DTUI_VIEW, so the methods test it before use.
    DTUI_VIEW* box() const { return dynamic_cast<DTUI_VIEW*>(fields.At(0)); }
    UI_WINDOW_OBJECT* reread() const { return fields.At(1); }
    UI_WINDOW_OBJECT* minX() const { return fields.At(3); }
    UI_WINDOW_OBJECT* minY() const { return fields.At(4); }
    UI_WINDOW_OBJECT* maxX() const { return fields.At(5); }
    UI_WINDOW_OBJECT* maxY() const { return fields.At(6); }
    UI_WINDOW_OBJECT* minZ() const { return fields.At(7); }
    UI_WINDOW_OBJECT* maxZ() const { return fields.At(8); }

    void Init(PG& group) override {
        if (DTUI_VIEW* views = box()) {
            views->SetNotify(&group, PG_FIELD_CHANGED);
            // A pointer into the box, which keeps the list; Changed compares it with the field
            // reported to tell a choice in the list from a change of the box itself.
            list_ = &views->List();
        }
    }

    void Reset(PG&) override { refill_from_data_dir(box()); }

    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        if (record.frame_set.view_mode == 0 && apply_mask()) return nullptr;
        DTUI_VIEW* views = box();
        const std::string& name = record.frame_set.ViewName();
        // Kept even when there is no box, because Store falls back on it while the box is not on
        // screen.
        rememberedView_ = name;
        bool readable = false;
        bool angled = false;
        if (views) {
            views->SetDirectory(ProjectDataDir());
            views->SelectName(name.c_str());
            // LoadView fills views->view, which the angle test, the ranges below and Store all
            // read. The directory and the selection are set before it.
            readable = views->LoadView(name.c_str()) == 0;
            angled = readable && value_text_to_frame(views->view) != 0;
        }
        if (auto* axis = dynamic_cast<DTUI_STRING*>(fields.At(2)))
            axis->SetText(!readable ? "" : group.Text(angled ? "VIEW_AXIS_ANGLED" : "VIEW_AXIS_Z_PLUS"));

        UI_WINDOW_OBJECT* const boxFields[6] = {minX(), minY(), minZ(), maxX(), maxY(), maxZ()};
        if (!readable || angled) {
            // An unreadable or angled view has no box to show along the machine axes. Normal
            // editing shows zeros; the other modes show the value that RememberNonZeroReal(0)
            // answers.
            const double none = EDIT_MODE() == EDIT_MODE_NORMAL ? 0.0 : RememberNonZeroReal(0);
            for (UI_WINDOW_OBJECT* f : boxFields) show_value(f, none);
        } else {
            // The box of the view file, shown in the machine frame through the record's frame.
            const VIEW_TRANSFORM& view = views->view;
            float corners[2][3] = {{view.xmin, view.ymin, view.z1}, {view.xmax, view.ymax, view.z2}};
            // The 32 floats hold the record's matrix in the first 16 and its inverse in the last
            // 16, as frame_set_matrices receives them. The corners are then transformed in place,
            // so this must come before they are shown.
            float both[32];
            tvk::mat4_copy(record.frame_set.Matrix(), both);
            tvk::mat4_inverse(record.frame_set.Matrix(), both + 16);
            tvk::frame_set_matrices(3, both);
            for (auto& corner : corners) tvk::frame_point_inverse(2, corner);
            // boxFields lists the three minima and then the three maxima, so i / 3 picks the
            // corner and i % 3 the axis: i = 4 gives corners[1][1], the maximum Y. Reordering
            // boxFields would put values in the wrong fields.
            for (int i = 0; i < 6; ++i) show_value(boxFields[i], corners[i / 3][i % 3]);
        }
        for (UI_WINDOW_OBJECT* f : boxFields)
            SetStatus(f, !readable || angled ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);
        group.SetSummary("%s", name);
        return nullptr;
    }

    void Store(PG& group, TOOLPATH_RECORD& record) override {
        DTUI_VIEW* views = box();
        if (!views) return;
        // Off screen the box's text is not relied on, and the name from the last Load is stored
        // again.
        std::string name = views->OnScreen() ? views->text : rememberedView_;
        if (apply_mask() && IsNoValueText(name.c_str())) return;
        // The entry "none" names no view file: it is never stored as the view's name.
        if (name == views->NoneText()) name = kNoViewChosen;
        // A refused name ends the store here, so the record keeps its former frame along with its
        // former name.
        if (store_view_name(group, record, name, views) != 0) return;
        SetViewKeepPlane(record, views->view);
    }

    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        DTUI_VIEW* views = box();
        if (!views || !field) return;
        // These are the file's own X and Y ranges; the Z fields are not touched. The next Load
        // shows all six through the record's frame.
        if (field == list_) {
            // The ranges as the chosen view's file holds them.
            show_value(minX(), views->view.xmin);
            show_value(maxX(), views->view.xmax);
            show_value(minY(), views->view.ymin);
            show_value(maxY(), views->view.ymax);
        } else if (field == reread()) {
            refill_from_data_dir(views);
        } else if (field == views) {
            views->SetDirectory(ProjectDataDir());
        }
    }

    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        DTUI_VIEW* views = box();
        // The rules below concern angled views alone, so a view that is not angled passes at once.
        if (!views || value_text_to_frame(views->view) == 0) return;
        bool refused = record.type == 204 && record.stock_model.type == 3;
        // Types 502 to 506 with remtype 2 refuse an angled view unless DEV98_RESTMAT is set, and
        // then they still demand cutter shape 2. With the variable set, type 503 and another shape
        // give two errors: the one about the cutter and the general one.
        if (record.type >= 502 && record.type <= 506 && record.remtype == 2) {
            if (!Wgetenv("DEV98_RESTMAT")) {
                refused = true;
            } else if (record.cutter.Shape() != 2) {
                group.AddError(SEVERITY_ERROR, "ANGLED_REST_MAT_ONLY_FOR_BALL_END", views);
                refused = true;
            }
        }
        if (refused) group.AddError(SEVERITY_ERROR, "ANGLED_VIEW_INVALID", views);
    }

    UI_WINDOW_OBJECT* list_ = nullptr;  // the box's list: a choice arrives as its change
    std::string rememberedView_;        // the name loaded, stored when the box is not shown
};

// --- G_BOUNDARY_CURVE -----------------------------------------------------------------------------

enum : int { BND_NONE = 0, BND_STOPON = 1, BND_STOPIN = 2, BND_STOPOUT = 3, BND_STOPTOUCH = 4, BND_NO_CURVE = 5 };
// One more than the highest condition code, so that the codes 0 to 5 index the arrays directly.
constexpr int kStopCount = 6;

constexpr PG_FIELD_ROW kBoundaryCurve[] = {
    {.number = 34, .name = "BCRV_C_CURVE_NAME", .typeId = PGT_IMPORTED_CURVE},
    {.number = 12, .name = "BCRV_B_REMOVE_CURVE", .typeId = PGT_BUTTON},
    {.number = 33, .name = "BCRV_B_LOAD_VIEW", .typeId = PGT_BUTTON},
    {.number = 36, .name = "BCRV_B_REREAD", .typeId = PGT_BUTTON},
    {.number = 21, .name = "BCRV_G_STOPPING_CONDITION", .typeId = PGT_GROUP},
    {.number = 24, .name = "BCRV_B_STOP_ON", .typeId = PGT_BUTTON},
    {.number = 25, .name = "BCRV_B_STOP_INSIDE", .typeId = PGT_BUTTON},
    {.number = 26, .name = "BCRV_B_STOP_OUTSIDE", .typeId = PGT_BUTTON},
    {.number = 27, .name = "BCRV_B_STOP_TOUCH", .typeId = PGT_BUTTON},
};

// Edits the boundary curve and where the tool stops against it. Storing a curve can also replace
// the record's view: with the load-view button selected, the curve's own view file supplies the
// name and the frame and switches the zone to view mode.
class BoundaryCurveHandler final : public PG_NO_FIRST_FIELD_HANDLER {
public:
    BoundaryCurveHandler() : PG_NO_FIRST_FIELD_HANDLER(kBoundaryCurve) {}

private:
    DTUI_IMPORTED_CURVE* box() const { return dynamic_cast<DTUI_IMPORTED_CURVE*>(fields.At(0)); }
    UI_WINDOW_OBJECT* remove() const { return fields.At(1); }
    UI_WINDOW_OBJECT* loadView() const { return fields.At(2); }
    UI_WINDOW_OBJECT* reread() const { return fields.At(3); }
    UI_WINDOW_OBJECT* stopGroup() const { return fields.At(4); }

    void Init(PG& group) override {
        if (DTUI_IMPORTED_CURVE* curves = box()) curves->SetNotify(&group, PG_FIELD_CHANGED);
        // The stop buttons are rows 5 to 8 of the table, right after their group in row 4, so code
        // i sits at row 4 + i: code 1 (on) is row 5 and code 4 (touch) is row 8. Codes 0 and 5
        // have no button and stay null.
        for (int i = 0; i < kStopCount; ++i)
            stops_[i] = i >= BND_STOPON && i <= BND_STOPTOUCH ? fields.At(4 + i) : nullptr;
        RefreshWidgets(stops_, kStopCount);
        const char* const keys[kStopCount] = {nullptr, "BND_STOP_ON", "BND_STOP_IN", "BND_STOP_OUT", "BND_STOP_TOUCH",
                                              nullptr};
        for (int i = 0; i < kStopCount; ++i) stopTexts_[i] = keys[i] ? group.CopyText(keys[i]) : std::string();
    }

    void Reset(PG&) override {
        // Loading the curve's view is the starting choice; it has to be deselected for a store to
        // keep the record's frame.
        SetStatus(loadView(), ZSTATUS_SELECTED, ZSTATUS_DISABLED | ZSTATUS_SELECTED);
        refill_from_data_dir(box());
    }

    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        if (record.frame_set.boundary_stop == BND_NONE && apply_mask()) return nullptr;
        int s = record.frame_set.boundary_stop;
        int states[kStopCount] = {};
        // Touch is disabled unless the type enables it in the switch below; types 301, 401 and 402
        // do.
        states[BND_STOPTOUCH] = ZSTATUS_DISABLED;
        int allOff = 0;
        switch (record.type) {
        case 301: case 401: case 402:
            states[BND_STOPTOUCH] = 0;
            break;
        // These types can only stop on the curve, so the condition is forced to 1 whatever the
        // record holds. Types 601 and 603 disable the same three buttons but keep the record's
        // condition.
        case 201: case 710: case 720: case 730: case 750: case 770: case 771: case 772: case 773:
            states[BND_STOPIN] = states[BND_STOPOUT] = states[BND_STOPTOUCH] = ZSTATUS_DISABLED;
            s = BND_STOPON;
            break;
        case 601: case 603:
            states[BND_STOPIN] = states[BND_STOPOUT] = states[BND_STOPTOUCH] = ZSTATUS_DISABLED;
            break;
        default:
            break;
        }

        DTUI_IMPORTED_CURVE* curves = box();
        const std::string& curve = record.frame_set.boundary.Text();
        if (!apply_mask()) {
            if (!curve.empty()) {
                SelectCurve(curves, curve);
            } else {
                if (curves) {
                    curves->SelectName("");
                    curves->SetDirectory(ProjectDataDir());
                }
                // Without a curve a stopping condition has no meaning: the code becomes 5, which
                // has no button, and the four buttons are disabled.
                s = BND_NO_CURVE;
                allOff = 1;
            }
        } else if (!IsNoValueText(curve.c_str())) {
            SelectCurve(curves, curve);
        }

        // s indexes states and stopTexts_ below, so a code outside 0 to 5 must be replaced first;
        // 7, for example, becomes 0.
        if (s < BND_NONE || s > BND_NO_CURVE) s = BND_NONE;
        states[s] |= ZSTATUS_SELECTED;
        ShowBound(group, s >= BND_STOPON && s <= BND_STOPTOUCH, {stopGroup()});
        for (int i = 0; i < kStopCount; ++i)
            if (stops_[i]) SetStatus(stops_[i], states[i] | (allOff ? ZSTATUS_DISABLED : 0), kAllStates);
        ShowBound(group, !curve.empty() && !IsNoValueText(curve.c_str()), {loadView()});

        const std::string first =
            IsNoValueText(curve.c_str()) && !apply_mask() ? curve : (curves ? curves->text : std::string());
        if (!stopTexts_[s].empty()) group.SetSummary("%s (%s)", first, stopTexts_[s]);
        else group.SetSummary("%s", first);
        return nullptr;
    }

    // The curve becomes the box's choice. One the box does not list (gone from the data
    // directory, or in another) is listed for this edit, so that it is shown and kept until
    // another is chosen.
    static void SelectCurve(DTUI_IMPORTED_CURVE* curves, const std::string& curve) {
        // SelectedName tells whether the box found the name. If it differs or is null, an entry is
        // added, made the current row and its text copied to the box, because Store starts from
        // that text and then asks for the selected name.
        if (!curves) return;
        curves->SelectName(curve.c_str());
        const char* selected = curves->SelectedName();
        if ((selected && curve == selected) || IsNoValueText(curve.c_str())) return;
        UI_WINDOW_OBJECT* entry =
            curves->AddEntry(std::make_unique<ZoneFileItem>(curves->DisplayText(curve.c_str()), curve));
        curves->List().SetCurrentRow(entry);
        curves->text = entry->text;
    }

    void Store(PG& group, TOOLPATH_RECORD& record) override {
        DTUI_IMPORTED_CURVE* curves = box();
        if (!curves) return;
        // The box's text is the displayed form. Unless it is the no-value text it is exchanged for
        // the full name of the selected entry, or for an empty name when nothing is selected.
        std::string name = curves->text;
        if (apply_mask() && IsNoValueText(name.c_str())) return;
        if (!IsNoValueText(name.c_str())) {
            const char* selected = curves->SelectedName();
            name = selected ? selected : "";
        }
        // A name ending in a backslash is a directory without a file, so it counts as no curve.
        if (EndsWithBackslash(name.c_str())) name.clear();
        // A name longer than the record holds is refused, never cut.
        if (record.frame_set.boundary.Set(name) != 0) {
            group.AddError(SEVERITY_ERROR, "TEXT_TOO_LONG", curves);
            return;
        }
        int& stop = record.frame_set.boundary_stop;
        // If several buttons were selected, the highest code would win. A curve without any
        // selected condition then gets 1 (stop on), and an empty name gets 5 whatever the buttons
        // say.
        stop = BND_NONE;
        for (int i = 0; i < kStopCount; ++i)
            if (stops_[i] && ButtonSelected(stops_[i])) stop = i;
        if (!name.empty() && !IsNoValueText(name.c_str()) && stop == BND_NONE) stop = BND_STOPON;
        if (name.empty()) stop = BND_NO_CURVE;

        // From here on the zone's view is replaced, so the curve must be real and the button
        // selected. A curve whose view cannot be read, or whose view name is refused, keeps its
        // place in the record while the mode and the frame stay as they were.
        if (!ButtonSelected(loadView()) || name.empty() || IsNoValueText(name.c_str())) return;
        TP_VIEW_FILE file(nullptr, 0, 2);
        PATH_PARTS parts;
        if (!read_curve_view(name, file, parts)) return;
        if (store_view_name(group, record, parts.name, loadView()) != 0) return;
        SetViewKeepPlane(record, file.Value());
        record.frame_set.view_mode = 2;
    }

    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        DTUI_IMPORTED_CURVE* curves = box();
        if (!curves || !field) return;
        // Both buttons act on the box alone; the record follows at the next Store, which turns an
        // empty choice into code 5.
        if (field == remove()) curves->SelectName("");
        else if (field == reread()) refill_from_data_dir(curves);
    }

    void Validate(PG& group, TOOLPATH_RECORD& record) override {
        // A curve cannot both drive and bound this toolpath. Code 5 is excluded because without a
        // boundary two empty names would compare as equal.
        if (record.type == 305 && record.stepvar == 1 && record.frame_set.boundary_stop != BND_NO_CURVE &&
            record.frame_set.boundary.Text() == record.drive_curve.Text())
            group.AddError(SEVERITY_ERROR, "DRIVE_EQ_BOUNDARY", box());
    }

    // Pointers to fields of the window, not owned here; they are set anew by Init.
    UI_WINDOW_OBJECT* stops_[kStopCount] = {};  // by stopping condition; 0 and 5 have none
    std::string stopTexts_[kStopCount];          // the summary's words of each condition
};

}  // namespace

// The handler classes are local to this unit, so these functions are the way to obtain one. The
// caller owns the result, and each handler carries its own remembered view and flags.
std::unique_ptr<PG_HANDLER> NewMachiningZoneHandler() { return std::make_unique<MachiningZoneHandler>(); }
std::unique_ptr<PG_HANDLER> NewBoundaryCurveHandler() { return std::make_unique<BoundaryCurveHandler>(); }
std::unique_ptr<PG_HANDLER> NewViewDetailsHandler() { return std::make_unique<ViewDetailsHandler>(); }
