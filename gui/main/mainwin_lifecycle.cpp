// The main window's work-zone lifecycle: the start in the current directory, new, open, reset,
// destroy and save of a work zone, its information and settings, the save question and quit.
#include "gui/main/mainwin.h"

#include "gui/main/wintro.h"

// Each STUB says "not available" in the status bar until its issue replaces it.
void MAIN_WINDOW::Start() { NotAvailable("Start"); }  // STUB
void MAIN_WINDOW::ChooseWorkzoneDir(int) { NotAvailable("ChooseWorkzoneDir"); }  // STUB
void MAIN_WINDOW::CreateOrOpenWorkzone(int, const std::string&) { NotAvailable("CreateOrOpenWorkzone"); }  // STUB
void MAIN_WINDOW::ChangeWorkzoneAsk() { NotAvailable("ChangeWorkzoneAsk"); }  // STUB
void MAIN_WINDOW::OpenChosenWorkzone(const std::string&) { NotAvailable("OpenChosenWorkzone"); }  // STUB
void MAIN_WINDOW::SaveCommand() { NotAvailable("SaveCommand"); }  // STUB
void MAIN_WINDOW::DestroyWorkzoneAsk() { NotAvailable("DestroyWorkzoneAsk"); }  // STUB
void MAIN_WINDOW::DestroyChosenWorkzone(const std::string&) { NotAvailable("DestroyChosenWorkzone"); }  // STUB
void MAIN_WINDOW::WorkzoneInfo() { NotAvailable("WorkzoneInfo"); }  // STUB
void MAIN_WINDOW::Configure() { NotAvailable("Configure"); }  // STUB
int MAIN_WINDOW::SaveWorkzone() { NotAvailable("SaveWorkzone"); return 0; }  // STUB

// STUB (the work-zone lifecycle): nothing is open before it lands, so going on loses nothing.
int MAIN_WINDOW::AskSaveChanges(const char*) { return 1; }

// STUB (the work-zone lifecycle): nothing is open before it lands, so nothing is lost by ending.
int MAIN_WINDOW::Quit() { return 1; }

// STUB (the work-zone lifecycle): the chooser's information about a directory.
int MAIN_WINDOW::ChooserInfo(const char*) {
    if (MAIN_WINDOW* main = main_window()) main->NotAvailable("ChooserInfo");
    return 0;
}
