// The main window's renumbering of the toolpaths.
#include "gui/main/mainwin.h"

// Each STUB says "not available" in the status bar until its issue replaces it.
void MAIN_WINDOW::Renumber() { NotAvailable("Renumber"); }  // STUB
