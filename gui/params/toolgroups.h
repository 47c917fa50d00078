// What the tool groups share with the cutter hook: the order of the last change of the cutter's
// shape and of its description in the current edit, so that G_CUTTER warns when the description
// was not touched since the shape changed. The order is a counter, not a clock: two changes in
// the same second still come in the order they were made.
#pragma once

// Each marks the change as the latest one; 0 clears it (the group's reset).
void MarkToolShapeChange();
void MarkToolDescriptionChange();
void ClearToolShapeChange();
void ClearToolDescriptionChange();
// True when the shape changed in this edit and the description not after it.
bool ToolDescriptionOlderThanShape();
