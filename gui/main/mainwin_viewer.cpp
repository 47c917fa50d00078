// The main window's viewer, about box, post-processing button and cutter list.
#include "gui/main/mainwin.h"

// Each STUB says "not available" in the status bar until its issue replaces it.
void MAIN_WINDOW::StartViewer() { NotAvailable("StartViewer"); }  // STUB
void MAIN_WINDOW::About() { NotAvailable("About"); }  // STUB
void MAIN_WINDOW::PostProcessButton() { NotAvailable("PostProcessButton"); }  // STUB
void MAIN_WINDOW::CutterList() { NotAvailable("CutterList"); }  // STUB
