// The main window's collision-check commands and the sub-toolpaths a check makes.
#include "gui/main/mainwin.h"

// Each STUB says "not available" in the status bar until its issue replaces it.
void MAIN_WINDOW::CollisionCheck(int) { NotAvailable("CollisionCheck"); }  // STUB
void MAIN_WINDOW::RemoveCollisionCheck() { NotAvailable("RemoveCollisionCheck"); }  // STUB
