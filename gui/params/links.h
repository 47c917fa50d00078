// The link groups: how the tool gets into and out of the material and between cuts. G_DISTANCES
// (on the operation window) opens the lead-in, approach and retract windows from where its two
// distances would stand; G_LEADINS_LEADOUTS opens the ramp constraints; G_CUT_LINK sets the link
// distance. Their factories are in gui/params/pghandlers.h.
#pragma once

#include <initializer_list>

#include "gui/params/choice.h"
#include "gui/params/pg.h"
#include "gui/toolkit/znctools.h"
#include "model/toolpath.h"

// Lead-in kinds (TP_LITYPE), approach modes (approachMode) and retract modes (retractMode); 0 is
// unset in a change mask.
enum : int {
    LIT_VERTICAL = 1,
    LIT_SLOPE = 2,
    LIT_RADIAL = 3,
    ADS_2D = 1,
    ADS_3D = 2,
    RS_VERTICAL = 1,
    RS_DIRECT = 2,
};

// The automatic minimum ramp width: the minimum pocket width less twice the stock and the body
// radius, 0 when that is negative.
double AutoRampWidth(const TOOLPATH_RECORD& record);

// Helpers of these groups' handlers (the curve groups' too).
// Every state bit of SetStatus, for a field whose whole state is set.
inline constexpr int kAllFieldStatus = ZSTATUS_DISABLED | ZSTATUS_SELECTED | ZSTATUS_CLEARED;
// The highest index from 1 to last whose radio button is selected; 0 when none is.
inline int HighestSelected(zkit::UI_WINDOW_OBJECT* const* buttons, int last) {
    return SelectedRadioCode({buttons, static_cast<std::size_t>(last) + 1});
}
// The radio choice of a code over buttons indexed 1 to last: a code outside that range (or 0
// outside MULTIPLE_EDIT) becomes the fallback; one whose button is missing or disabled gives way
// to the first enabled button (it stays when there is none); each button then gets its disabled
// and selected state. Answers the code chosen.
int ChooseRadio(zkit::UI_WINDOW_OBJECT* const* buttons, const bool* disabled, int last, int code, int fallback);
