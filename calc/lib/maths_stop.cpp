/*
 * Forwards a fatal message unchanged to the tvk error reporter.
 */
#include "calc/lib/maths_detail.h"
#include "foundation/tvkerr.h"

namespace calc {

void stop_with_message(const char* message) { tvk::report_fatal(message); }

}  // namespace calc
