// The machining zone, view and boundary-curve groups: where a toolpath machines. The zone is a
// window in the machine frame of the part geometry or a named view of the work zone (a ".trn"
// file that gives the tool axis and a box), further limited by an optional boundary curve.
// G_MACHINING_ZONE takes over the fields of G_MACHINE_WINDOW and G_MACHINE_VIEW once its window is
// built; G_VIEW_DETAILS (popup PWIN_VIEW_DETAILS) shows the view, G_BOUNDARY_CURVE (popup
// PWIN_BOUNDARY_CURVE) the curve and its stopping condition. The handlers are named in
// gui/params/pghandlers.h; what the groups share with the other families is below.
#pragma once

#include "gui/params/pg.h"
#include "model/values.h"

// 1 when CURRENT_PROJECT's part geometry has been computed; 0 without project.
int ProjectPartGeometryDone();
// The view's matrix and three ranges into the record's frame, then the record's own z plane back.
void SetViewKeepPlane(TOOLPATH_RECORD& record, const VIEW_TRANSFORM& view);
