// The curve and entry-point groups: the imported curves that drive a toolpath, its entry points,
// the choice between a curve and points, and the curve option. Their factories are in
// gui/params/pghandlers.h; the entry-point helpers below serve the hole-making groups too.
#pragma once

#include "gui/params/pg.h"
#include "model/toolpath.h"

class DTUI_POINTS;

// Drive choices (driveChoice); 0 is unset in a change mask.
enum : int {
    FPCDRV_NONE = 1,
    FPCDRV_CURVE = 2,
    FPCDRV_POINTS = 3,
};

// The number of entry points of a record; -1 for a mask whose points are unset.
int EntryPointCount(const TOOLPATH_RECORD& record);
// The points button's text (at most 79 characters) for the record's points: "none", the no-value
// marker for unset points, or the count.
void EntryPointsButtonText(zkit::UI_WINDOW_OBJECT* button, const TOOLPATH_RECORD& record);
// True when the button holds the points of the list (their text forms are equal): an edit
// confirmed without a change.
bool EntryPointsUnchanged(const DTUI_POINTS& button, const LINE_VALUE_LIST& loaded);
// The entry-point rules on the button: points required by the type outside a series, one point
// only for 306.
void ValidateEntryPoints(PG& group, zkit::UI_WINDOW_OBJECT* button, const TOOLPATH_RECORD& record);
