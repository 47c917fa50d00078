// The main window's running of the computations: the execute command and its work list, the local
// and the daemon run, the run status, the 5-second watch of the run, the stop button and the
// states read again.
#include "gui/main/mainwin.h"

#include "gui/kit/window_manager.h"
#include "model/project.h"

using namespace zkit;

// Each STUB says "not available" in the status bar until its issue replaces it.
void MAIN_WINDOW::ExecuteQuery() { NotAvailable("ExecuteQuery"); }  // STUB
void MAIN_WINDOW::RefreshStatus() { NotAvailable("RefreshStatus"); }  // STUB
void MAIN_WINDOW::CancelRun() { NotAvailable("CancelRun"); }  // STUB

// The watch of the run never runs inside a dialog or a message box: it waits until the main
// window is alone again.
void MAIN_WINDOW::TimerTick() {
    if (UI_WINDOW_MANAGER* windows = window_manager(); windows && windows->Count() > 1) return;
    ++ticksWatched;
    const int polled = PollRunningCalc();
    const int edited = CheckEditedToolpaths();
    const int geometry = CheckGeometryChanged();
    if (!polled && !edited && !geometry) return;
    Refresh();
    if (project->Config().DirectUpdate()) SaveWorkzone();
}

// STUB (running computations): nothing runs before it lands.
int MAIN_WINDOW::PollRunningCalc() { return 0; }

// STUB (running computations): the viewer's model edits are not looked for before it lands.
int MAIN_WINDOW::CheckEditedToolpaths() { return 0; }

// STUB (running computations): the part-geometry change marker is not read before it lands.
int MAIN_WINDOW::CheckGeometryChanged() { return 0; }
