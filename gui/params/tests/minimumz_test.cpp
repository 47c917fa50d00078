// The minimum Z group, in a window of the test's own that holds its fields (its home is the
// machining plane window of the machining zone's groups).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/params/tpwindow.h"
#include "groupdrive.h"
#include "model/partgeom.h"
#include "paramtest.h"

namespace {

using namespace zkit;
using namespace groupdrive;

const char* const kWindows = R"(
window TEST_PLANE size=70,10 {
  object 1
  object 17 text="!Plane"
  object 3512 id=50 name=G_MINIMUM_Z at=1,0 size=66,7 text="Minimum Z" {
    object 3510 id=26 name=MINZ_B_NONE at=1,0 width=16 bt=0x100 text="None"
    object 3510 id=24 name=MINZ_B_SURFACE at=18,0 width=16 bt=0x100 text="Surface"
    object 3510 id=4 name=MINZ_B_SURFACE_PLUS_HOLE at=36,0 width=24 bt=0x100 text="Holes"
    object 11 id=8 name=MINZ_P_MINIMUM_Z at=1,2 text="Height"
    object 3503 id=32 name=MINZ_MINIMUM_Z at=20,2 width=12
    object 3510 id=28 name=MINZ_B_PART_MINIMUM at=36,2 width=24 bt=0x1 text="Part"
    object 5 id=33 name=MINZ_I_NOTE at=1,4 text="EXCLAMATION"
    object 11 id=34 name=MINZ_P_NOTE at=6,4 text="Note"
  }
}
)";

// The height that counts as unset. plane() fills it in when a test gives none, and the group
// writes it back to the record when the stop is 1.
constexpr float kNoHeight = -99999.0f;

// The frames of the toolpaths are those of a work zone.
struct MinimumZ : paramtest::ParamTest {
    // The base constructor has already made a resource file without extra windows. This call
    // replaces it, and it has to run before a test builds its PlaneWindow.
    MinimumZ() { UseWindows(kWindows); }
    TestZone zone;
};

// The window and its fields, found while they are all shown.
struct PlaneWindow {
    // Members are initialised in the order they are declared, so the window has to stay first: the
    // pointers below are looked up in it.
    TpParametersWindow window{"TEST_PLANE"};
    PG& group() { return dynamic_cast<PG&>(*window.Get(50)); }
    UI_WINDOW_OBJECT* none = window.Get(26);
    UI_WINDOW_OBJECT* surface = window.Get(24);
    UI_WINDOW_OBJECT* holes = window.Get(4);
    UI_WINDOW_OBJECT* height = window.Get(32);
    UI_WINDOW_OBJECT* heightPrompt = window.Get(8);
    UI_WINDOW_OBJECT* partMinimum = window.Get(28);
    UI_WINDOW_OBJECT* noteIcon = window.Get(33);
    UI_WINDOW_OBJECT* note = window.Get(34);
    // The stop of the selected radio, 0 for none.
    int Chosen() const {
        if (Selected(none)) return 1;
        if (Selected(surface)) return 2;
        return Selected(holes) ? 4 : 0;
    }
};

TOOLPATH_RECORD plane(int type, int stop, float height = kNoHeight) {
    TOOLPATH_RECORD record;
    record.type = type;
    record.frame_set.z_stop = stop;
    record.frame_set.z1 = height;
    return record;
}

TEST_F(MinimumZ, NoMinimumHidesTheHeightAndStoresTheUnsetOne) {
    PlaneWindow z;
    TOOLPATH_RECORD record = plane(201, 1, -5.0f);
    Edit(z.window, record);
    EXPECT_EQ(z.Chosen(), 1);
    EXPECT_TRUE(Disabled(z.height));
    EXPECT_FALSE(Shown(z.height));
    EXPECT_FALSE(Shown(z.heightPrompt));
    EXPECT_FALSE(Shown(z.partMinimum));
    EXPECT_EQ(z.group().Summary(), " no minimum");
    // The record passed in holds stop 2 and height 3, so the checks below hold only if the group
    // writes both values.
    const TOOLPATH_RECORD stored = Stored(z.window, plane(0, 2, 3.0f));
    EXPECT_EQ(stored.frame_set.z_stop, 1);
    EXPECT_FLOAT_EQ(stored.frame_set.z1, kNoHeight);

    // The same window is loaded again, which shows that the fields hidden for stop 1 come back.
    TOOLPATH_RECORD surface = plane(201, 2, -5.0f);
    Edit(z.window, surface);
    EXPECT_TRUE(Shown(z.height));
    EXPECT_FALSE(Disabled(z.height));
    EXPECT_EQ(z.group().Summary(), z.height->text + " on the surface");
    EXPECT_FLOAT_EQ(Stored(z.window, TOOLPATH_RECORD()).frame_set.z1, -5.0f);
}

TEST_F(MinimumZ, TheTypeDecidesWhichStopsApply) {
    // The same stop can end differently by type and mode. Stop 0 of type 201 selects the surface
    // radio in normal mode but no radio in a multiple edit; stop 4 is kept for type 209 and
    // becomes 1 for type 205. Stops without a radio fall back too: 3 to 1, and 7 to 2.
    const struct {
        TOOLPATH_RECORD record;
        int mode;
        int chosen;
    } cases[] = {
        {plane(710, 2), EDIT_MODE_NORMAL, 1},
        {plane(209, 2), EDIT_MODE_NORMAL, 1},
        {plane(209, 4), EDIT_MODE_NORMAL, 4},
        {plane(205, 4), EDIT_MODE_NORMAL, 1},
        {plane(201, 0), EDIT_MODE_NORMAL, 2},
        {plane(201, 0), MULTIPLE_EDIT, 0},
        {plane(201, 3), EDIT_MODE_NORMAL, 1},
        {plane(201, 7), EDIT_MODE_NORMAL, 2},
        {plane(201, 4), EDIT_MODE_NORMAL, 4},
    };
    PlaneWindow z;
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = c.record;
        Edit(z.window, record, c.mode);
        EXPECT_EQ(z.Chosen(), c.chosen) << record.type << " " << record.frame_set.z_stop << " " << c.mode;
    }
    // Drilling stops nowhere with the circular cycle only.
    for (int cycle : {1, 2}) {
        TOOLPATH_RECORD drilling = plane(771, 4);
        drilling.zstep_details_option = cycle;
        Edit(z.window, drilling);
        EXPECT_EQ(z.Chosen(), cycle == 1 ? 1 : 4) << cycle;
        EXPECT_EQ(Disabled(z.surface), cycle == 1);
    }
}

TEST_F(MinimumZ, AFrameShiftedInZShowsTheNoteInsteadOfTheButton) {
    PlaneWindow z;
    // The shifted frame comes first, so the second pass also proves that the note goes away again
    // and the button returns.
    for (float shift : {0.5f, 0.0f}) {
        TOOLPATH_RECORD record = plane(201, 2, -5.0f);
        record.frame_set.Matrix()[14] = shift;
        Edit(z.window, record);
        EXPECT_EQ(Shown(z.note), shift != 0) << shift;
        EXPECT_EQ(Shown(z.noteIcon), shift != 0) << shift;
        EXPECT_EQ(Shown(z.partMinimum), shift == 0) << shift;
    }
}

TEST_F(MinimumZ, AnUnsetHeightShowsTheLastOneStored) {
    PlaneWindow z;
    TOOLPATH_RECORD first = plane(201, 2, -12.5f);
    Edit(z.window, first);
    // Storing, not loading, is the step that makes the group remember -12.5.
    Stored(z.window, first);
    TOOLPATH_RECORD unset = plane(201, 2);
    Edit(z.window, unset);
    EXPECT_NEAR(ValueOf(z.height), -12.5, 1e-6);
    // A change mask's unset height is not remembered.
    TPD_MASK mask;
    Edit(z.window, mask, MULTIPLE_EDIT);
    Stored(z.window, mask);
    Edit(z.window, unset);
    EXPECT_NEAR(ValueOf(z.height), -12.5, 1e-6);
}

TEST_F(MinimumZ, WithoutAnEnvelopeThereIsNoButtonAndAFirstUnsetHeightIsZero) {
    PlaneWindow z;
    TOOLPATH_RECORD unset = plane(201, 2);
    Edit(z.window, unset);
    EXPECT_TRUE(Disabled(z.partMinimum));
    EXPECT_DOUBLE_EQ(ValueOf(z.height), 0.0);
}

TEST_F(MinimumZ, ThePartsLowestZComesFromItsEnvelope) {
    ZPARTGM* part = zone.project.PartGeometry();
    // Leaves the test here if there is no part, before the box is written through the pointer.
    ASSERT_NE(part, nullptr);
    part->box.xmax = part->box.ymax = 100;
    // The box has to be filled before Edit, because loading takes the height from it: z runs from
    // -30 to 10, and the lower end is used.
    part->box.z1 = -30;
    part->box.z2 = 10;
    PlaneWindow z;
    TOOLPATH_RECORD unset = plane(201, 2);
    Edit(z.window, unset);
    EXPECT_FALSE(Disabled(z.partMinimum));
    EXPECT_DOUBLE_EQ(ValueOf(z.height), -30.0);
    // Moves the field away from -30, so that the value checked below can only come from the
    // button.
    SetValue(z.height, -1.0);
    Change(z.group(), z.partMinimum);
    EXPECT_FLOAT_EQ(z.window.WorkingRecord().frame_set.z1, -30.0f);
}

TEST_F(MinimumZ, AMaskWithoutStopLeavesTheToolpathsValues) {
    PlaneWindow z;
    TOOLPATH_RECORD own = plane(201, 4, -7.0f);
    Edit(z.window, own);
    // The mode changes between the two loads: the toolpath goes in normally, then the mask is laid
    // over it. With stop 0 the mask sets nothing, so 4 and -7 remain.
    SetMode(z.window, EDIT_MODE_APPLY_MASK);
    TPD_MASK mask;
    mask.frame_set.z_stop = 0;
    z.window.Information(PGA_LOAD, &mask);
    const TOOLPATH_RECORD stored = Stored(z.window, TOOLPATH_RECORD());
    EXPECT_EQ(stored.frame_set.z_stop, 4);
    EXPECT_FLOAT_EQ(stored.frame_set.z1, -7.0f);
}

}  // namespace
