// The main window's move, copy, paste and delete of items: the items taken into the paste list,
// the drop before a row or at the end, the cancel of a pending drop, and the delete with the files
// the post-processing made.
#include "gui/main/mainwin.h"

// Each STUB says "not available" in the status bar until its issue replaces it.
void MAIN_WINDOW::MoveItems() { NotAvailable("MoveItems"); }  // STUB
void MAIN_WINDOW::CopyItems() { NotAvailable("CopyItems"); }  // STUB
void MAIN_WINDOW::BeginPaste(int) { NotAvailable("BeginPaste"); }  // STUB
void MAIN_WINDOW::PasteItems(DTUI_WZITEM*) { NotAvailable("PasteItems"); }  // STUB
void MAIN_WINDOW::DeleteItems() { NotAvailable("DeleteItems"); }  // STUB

// STUB (move, copy, paste and delete): with nothing pending (nothing can be before it lands) the
// Escape key cancels nothing.
void MAIN_WINDOW::CancelPaste() {
    if (pasteKind == 0) return;
    NotAvailable("CancelPaste");
}
