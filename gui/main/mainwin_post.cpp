// The main window's model-edit, post-processing, comment and recompute commands, the batch monitor
// and the help topics.
#include "gui/main/mainwin.h"

#include "gui/kit/window_manager.h"
#include "gui/toolkit/dthelp.h"

using namespace zkit;

// Each STUB says "not available" in the status bar until its issue replaces it.

// The contents of the help, when there is a help system (TVKUSEHELP).
void MAIN_WINDOW::HelpTopics() {
    if (UI_HELP_SYSTEM* help = help_system()) help->DisplayHelp(window_manager(), kHelpContentsContext);
}
