// The minimum Z group G_MINIMUM_Z: the lowest height of a toolpath, none, the surface or the
// surface and its holes (TP_ZSTOP 1, 2, 4), with the height itself (the bottom of the toolpath's
// Z range). The height may be taken from the part geometry's envelope, unless the toolpath's frame
// is tilted or shifted in Z against the machine frame: a note then stands in the button's place.
//
// The last height stored is kept for the life of the process and shown for a toolpath whose own
// height is unset (-99999, as stored with no minimum); before any store it is the part's lowest Z.
#include <cmath>

#include "foundation/geometry.h"
#include "foundation/modstate.h"
#include "gui/params/pgfields.h"
#include "gui/params/pghandlers.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/toolpath.h"
#include "model/tpvars.h"

using namespace zkit;

namespace {

// TP_ZSTOP.
enum : int {
    ZMS_UNSET = 0,  // in a change mask
    ZMS_NONE = 1,
    ZMS_SURFACE = 2,
    ZMS_SURFACE_PLUS_HOLE = 4,
};
constexpr int kStops = 5;
constexpr float kNoHeight = -99999.0f;

float last_minimum_z = kNoHeight;

void reset_last_minimum_z() { last_minimum_z = kNoHeight; }

// The lowest Z of the part geometry's envelope in the machine frame; false without one (no part
// geometry, or an envelope not computed yet).
bool envelope_bottom(float& z) {
    ZPROJECT* project = CURRENT_PROJECT();
    const ZPARTGM* part = project ? project->PartGeometry() : nullptr;
    if (!part) return false;
    const POINT2& box = part->box;
    if (box.xmin == 0 && box.xmax == 0 && box.ymin == 0 && box.ymax == 0 && box.z1 == 0 && box.z2 == 0) return false;
    z = box.z1;
    return true;
}

// True when the toolpath's frame is tilted, or puts the machine frame's origin off its Z zero.
bool frame_offset(const TOOLPATH_RECORD& record) {
    if (value_text_to_frame(record.frame_set)) return true;
    float machineInverse[16], product[16];
    tvk::mat4_inverse(ProjectMachineMatrix(), machineInverse);
    tvk::mat4_product(record.frame_set.Matrix(), machineInverse, product);
    const float origin[3] = {0, 0, 0};
    float image[3];
    tvk::mat4_transform_point(origin, product, image);
    return std::fabs(image[2]) >= 1e-6f;
}

constexpr PG_FIELD_ROW kMinimumZ[] = {
    {.number = 32, .name = "MINZ_MINIMUM_Z", .typeId = PGT_DIST2, .limits = TPF::OTHER},
    {.number = 8, .name = "MINZ_P_MINIMUM_Z", .typeId = PGT_PROMPT},
    {.number = 28, .name = "MINZ_B_PART_MINIMUM", .typeId = PGT_BUTTON},
    {.number = 33, .name = "MINZ_I_NOTE", .typeId = PGT_ICON},
    {.number = 34, .name = "MINZ_P_NOTE", .typeId = PGT_PROMPT},
    {.number = 26, .name = "MINZ_B_NONE", .typeId = PGT_BUTTON},
    {.number = 24, .name = "MINZ_B_SURFACE", .typeId = PGT_BUTTON},
    {.number = 4, .name = "MINZ_B_SURFACE_PLUS_HOLE", .typeId = PGT_BUTTON},
};

class MinimumZHandler final : public PG_TABLE_HANDLER {
public:
    MinimumZHandler() : PG_TABLE_HANDLER(kMinimumZ) {}

private:
    enum { kHeight, kHeightPrompt, kPartMinimum, kNoteIcon, kNotePrompt, kNone, kSurface, kSurfaceHole };
    UI_WINDOW_OBJECT* F(int row) const { return fields.At(static_cast<std::size_t>(row)); }
    // The radio of a TP_ZSTOP value; null for 0, 3 and anything else.
    UI_WINDOW_OBJECT* Radio(int stop) const {
        switch (stop) {
        case ZMS_NONE: return F(kNone);
        case ZMS_SURFACE: return F(kSurface);
        case ZMS_SURFACE_PLUS_HOLE: return F(kSurfaceHole);
        default: return nullptr;
        }
    }

    void ShowHeight(double height) const {
        if (F(kHeight)) F(kHeight)->Information(I_SET_VALUE, &height);
    }

    void Init(PG& group) override {
        summaries_[0] = SetNoValueMarker(nullptr);
        summaries_[ZMS_NONE] = group.CopyText("MINZ_NONE");
        summaries_[ZMS_SURFACE] = group.CopyText("MINZ_SURFACE");
        summaries_[3].clear();
        summaries_[ZMS_SURFACE_PLUS_HOLE] = group.CopyText("MINZ_SURFACE_PLUS_HOLE");
    }
    void* FirstField(PG&) override { return nullptr; }
    void Reset(PG&) override {
        float bottom = 0;
        const bool envelope = envelope_bottom(bottom);
        SetStatus(F(kPartMinimum), envelope ? 0 : ZSTATUS_DISABLED, ZSTATUS_DISABLED);
        if (!(last_minimum_z > kNoHeight)) last_minimum_z = envelope ? bottom : 0.0f;
    }
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        const int mode = EDIT_MODE();
        int stop = record.frame_set.z_stop;
        if (stop == ZMS_UNSET && mode == EDIT_MODE_APPLY_MASK) return nullptr;
        int state[kStops] = {};
        const int type = record.type;
        if (type == 209) state[ZMS_SURFACE] |= ZSTATUS_DISABLED;
        // Flat surfaces, curve and drilling types stop nowhere.
        const bool noneOnly = type == 205 || type == 710 || type == 720 || type == 730 || type == 750 || type == 770 ||
                              ((type == 771 || type == 772) && record.zstep_details_option == 1);
        if (noneOnly)
            for (int i : {2, 3, 4}) state[i] |= ZSTATUS_DISABLED;
        if (stop < 0 || stop >= kStops || (stop == ZMS_UNSET && mode != MULTIPLE_EDIT)) stop = ZMS_SURFACE;
        if (stop != ZMS_UNSET && (!Radio(stop) || (state[stop] & ZSTATUS_DISABLED)))
            for (int i = 0; i < kStops; ++i)
                if (Radio(i) && !(state[i] & ZSTATUS_DISABLED)) {
                    stop = i;
                    break;
                }
        state[stop] |= ZSTATUS_SELECTED;
        for (int i = 0; i < kStops; ++i)
            if (Radio(i)) SetStatus(Radio(i), state[i], ZSTATUS_DISABLED | ZSTATUS_SELECTED | ZSTATUS_CLEARED);

        double height = record.frame_set.z1;
        if (!(height > kNoHeight)) height = last_minimum_z;
        ShowHeight(height);
        SetStatus(F(kHeight), stop == ZMS_NONE ? ZSTATUS_DISABLED : 0, ZSTATUS_DISABLED);
        const bool shown = stop != ZMS_UNSET && stop != ZMS_NONE;
        group.ShowFields(shown ? 1 : 0, F(kHeightPrompt), F(kHeight));
        const bool offset = frame_offset(record);
        group.ShowFields(shown && offset ? 1 : 0, F(kNoteIcon), F(kNotePrompt));
        group.ShowFields(shown && !offset ? 1 : 0, F(kPartMinimum));
        group.SetSummary("%s %s", shown && F(kHeight) ? F(kHeight)->text : std::string(), summaries_[stop]);
        return nullptr;
    }
    void Store(PG& group, TOOLPATH_RECORD& record) override {
        for (int i = 0; i < kStops; ++i)
            if (Radio(i) && (Radio(i)->woStatus & WOS_SELECTED)) record.frame_set.z_stop = i;
        if (record.frame_set.z_stop == ZMS_NONE) {
            record.frame_set.z1 = kNoHeight;
            return;
        }
        UI_WINDOW_OBJECT* field = F(kHeight);
        if (!field || (EDIT_MODE() == EDIT_MODE_APPLY_MASK && IsNoValueText(field->text.c_str()))) return;
        double height = 0;
        field->Information(I_GET_VALUE, &height);
        record.frame_set.z1 = static_cast<float>(height);
        group.LimitCheck(field, TPF::OTHER);
        // The unset value of a change mask is no height to offer later.
        if (!IsUnsetReal(height)) last_minimum_z = record.frame_set.z1;
    }
    void Changed(PG&, UI_WINDOW_OBJECT* field) override {
        float bottom = 0;
        if (field && field == F(kPartMinimum) && envelope_bottom(bottom)) {
            ShowHeight(bottom);
        }
    }

    std::string summaries_[kStops];  // by TP_ZSTOP
};

}  // namespace

std::unique_ptr<PG_HANDLER> NewMinimumZHandler() { return std::make_unique<MinimumZHandler>(); }

namespace {
const bool state_registered =
    tvk::register_module_state("gui/params/minimumz", reset_last_minimum_z, tvk::ResetOrder::program);
}  // namespace
