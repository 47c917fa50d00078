// The main window's item editing: undo, selection, the edit of toolpaths (through the operation
// window), of the part geometry and of the other items, and the lock of computed toolpaths.
#include "gui/main/mainwin.h"

// Each STUB says "not available" in the status bar until its issue replaces it.
void MAIN_WINDOW::Undo() { NotAvailable("Undo"); }  // STUB
void MAIN_WINDOW::SelectAll() { NotAvailable("SelectAll"); }  // STUB
void MAIN_WINDOW::DeselectAll() { NotAvailable("DeselectAll"); }  // STUB
void MAIN_WINDOW::EditToolpath() { NotAvailable("EditToolpath"); }  // STUB
void MAIN_WINDOW::ApplyEdits(int) { NotAvailable("ApplyEdits"); }  // STUB
void MAIN_WINDOW::EditItem(DTUI_WZITEM*) { NotAvailable("EditItem"); }  // STUB
void MAIN_WINDOW::EditPartGeometry(DTUI_WZITEM*) { NotAvailable("EditPartGeometry"); }  // STUB
void MAIN_WINDOW::LockToolpaths(int, int) { NotAvailable("LockToolpaths"); }  // STUB
