// The main window's rest-material and stock commands: the init, reset, smoothing and limit items,
// the stock init item, and the rest-material and stock updates of toolpaths.
#include "gui/main/mainwin.h"

// Each STUB says "not available" in the status bar until its issue replaces it.
void MAIN_WINDOW::AddRestInit(DTUI_WZITEM*) { NotAvailable("AddRestInit"); }  // STUB
void MAIN_WINDOW::AddRestUpdate() { NotAvailable("AddRestUpdate"); }  // STUB
void MAIN_WINDOW::RemoveRestUpdate() { NotAvailable("RemoveRestUpdate"); }  // STUB
void MAIN_WINDOW::AddRestReset(DTUI_WZITEM*) { NotAvailable("AddRestReset"); }  // STUB
void MAIN_WINDOW::AddRestSmooth(DTUI_WZITEM*) { NotAvailable("AddRestSmooth"); }  // STUB
void MAIN_WINDOW::AddRestLimit(DTUI_WZITEM*) { NotAvailable("AddRestLimit"); }  // STUB
void MAIN_WINDOW::AddStockInit(DTUI_WZITEM*) { NotAvailable("AddStockInit"); }  // STUB
void MAIN_WINDOW::AddStockUpdate() { NotAvailable("AddStockUpdate"); }  // STUB
void MAIN_WINDOW::RemoveStockUpdate() { NotAvailable("RemoveStockUpdate"); }  // STUB
