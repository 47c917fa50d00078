// The automatic values worked out from the cutter and the tolerance: the stepover between passes
// (G_TOLERANCES) and the fixed Z step (G_Z_STEP_DETAILS). Both read the record's reals in single
// precision and give the unset real when an input they need is unset.
#pragma once

#include "model/toolpath.h"

// The stepover of the record's type; for types 506, 601 and 602 kept between 0.15 and 1.0.
double AutoStepover(const TOOLPATH_RECORD& record);
// The fixed Z step from the body radius and the tolerance; -1.0 when the tolerance gives nothing
// to work from.
double AutoZStepFromRadii(const TOOLPATH_RECORD& record);
