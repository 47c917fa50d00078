// The main window's model-edit, post-processing, comment and recompute commands, the batch monitor
// and the help topics.
#include "gui/main/mainwin.h"

#include "gui/kit/window_manager.h"
#include "gui/toolkit/dthelp.h"

using namespace zkit;

// Each STUB says "not available" in the status bar until its issue replaces it.
void MAIN_WINDOW::RestoreOriginal() { NotAvailable("RestoreOriginal"); }  // STUB
void MAIN_WINDOW::AcceptModification() { NotAvailable("AcceptModification"); }  // STUB
void MAIN_WINDOW::CancelModification() { NotAvailable("CancelModification"); }  // STUB
void MAIN_WINDOW::PostProcess(int, DTUI_WZITEM*) { NotAvailable("PostProcess"); }  // STUB
void MAIN_WINDOW::RemovePostProcessing() { NotAvailable("RemovePostProcessing"); }  // STUB
void MAIN_WINDOW::AddComment(DTUI_WZITEM*) { NotAvailable("AddComment"); }  // STUB
void MAIN_WINDOW::Recalculate() { NotAvailable("Recalculate"); }  // STUB
void MAIN_WINDOW::BatchMonitor() { NotAvailable("BatchMonitor"); }  // STUB

// The contents of the help, when there is a help system (TVKUSEHELP).
void MAIN_WINDOW::HelpTopics() {
    if (UI_HELP_SYSTEM* help = help_system()) help->DisplayHelp(window_manager(), kHelpContentsContext);
}
