// The main window's viewer, about box, post-processing button and cutter list.
#include "gui/main/mainwin.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "foundation/expand.h"
#include "gui/kit/event_manager.h"
#include "gui/main/about.h"
#include "gui/params/winhelp.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "model/cfgdbase.h"
#include "model/project.h"
#include "model/zwzlist.h"

using namespace zkit;

namespace {

// The main window's texts, which the boxes of these commands take.
constexpr const char* kMainTexts = "WIN_MAIN";

constexpr const char* kVersionFile = "version.tvk";
// Bounds the expanded path of the version file as well as the part of each of its lines that is
// searched.
constexpr int kPathSize = 611;
constexpr int kCommandSize = 1024;
constexpr const char* kViewerClass = "PathViewGraphics";
constexpr const char* kProduct = "TARVEK";
constexpr const char* kNotice = "Toolpaths for numerically controlled milling";

// At most size - 1 characters of the text.
std::string bounded(const std::string& text, std::size_t size) { return text.substr(0, size - 1); }

const char* kBlanks = " \t\r\n";

// The next word of the text from at (blanks and tabs separate them), at moved past it.
std::string next_word(const std::string& text, std::size_t& at) {
    const std::size_t begin = text.find_first_not_of(kBlanks, at);
    // Nothing but blanks is left: at goes to the end of the text, so a further call gives an empty
    // word too.
    if (begin == std::string::npos) {
        at = text.size();
        return {};
    }
    const std::size_t end = text.find_first_of(kBlanks, begin);
    at = end == std::string::npos ? text.size() : end;
    return text.substr(begin, at - begin);
}

// The word may stand inside a longer value and in either case, so "Ask Variable" matches
// "variable"; a null value matches nothing.
bool contains_case(const char* value, const char* word) { return value && strcasestr(value, word) != nullptr; }

}  // namespace

// The first line that names kVersionFile decides, and the two words after the name are taken: "id
// version.tvk 7.1 june rest" gives version "7.1" and date "june". Both stay empty when the file
// cannot be opened or no line has the name, and the date is empty when just one word follows.
void read_version_file(const char* path, std::string& version, std::string& date) {
    version.clear();
    date.clear();
    std::ifstream in(path ? path : "");
    for (std::string line; std::getline(in, line);) {
        if (line.size() > static_cast<std::size_t>(kPathSize)) line.resize(kPathSize);
        const std::size_t name = line.find(kVersionFile);
        if (name == std::string::npos) continue;
        std::size_t at = name + std::strlen(kVersionFile);
        version = bounded(next_word(line, at), ABOUT_INFO::kVersionSize);
        date = bounded(next_word(line, at), ABOUT_INFO::kDateSize);
        return;
    }
}

// The texts are put into the children once, here; a child that the resource lacks is passed over.
ABOUT_WINDOW::ABOUT_WINDOW(const ABOUT_INFO& info)
    : DTUI_MODAL_DIALOG("WIN_ABOUT", "WIN_ABOUT", DTW_WARN_ON_LOAD_ERROR | DTW_CENTER) {
    SetTextGroups();
    SetObjectText(this, Text("TTL_WIN_ABOUT"));
    const std::string version = toolkit::format_text("%s %s", info.product, info.version);
    const std::pair<const char*, std::string> texts[] = {
        {"PMT_VERSION", version}, {"PMT_BUILDDATE", info.date}, {"PMT_COPYWRITE", info.notice}, {"PMT_AUTHORS", info.second}};
    for (const auto& [name, text] : texts)
        if (UI_WINDOW_OBJECT* child = Get(std::string(name))) SetObjectText(child, text.c_str());
}

ABOUT_WINDOW::~ABOUT_WINDOW() = default;

// The window is built on the first call and kept, so it goes on showing the texts that were read
// then.
void MAIN_WINDOW::About() {
    ABOUT_INFO info;
    info.product = kProduct;
    info.notice = bounded(kNotice, ABOUT_INFO::kNoticeSize);
    std::string path = toolkit::format_text("$TVKBIN/%s", kVersionFile);
    tvk::expand_text(path, kPathSize, false);
    read_version_file(path.c_str(), info.version, info.date);
    if (!aboutBox) aboutBox = std::make_unique<ABOUT_WINDOW>(info);
    aboutBox->Run();
}

void MAIN_WINDOW::StartViewer() {
    const char* running = viewer_running_file(project->ZoneDir());
    // The marker file stands for a running viewer. While it exists, our own process is raised if
    // it is alive, and that ends the command.
    if (!file_missing_or_dir(running)) {
        // A viewer of ours that ended is no process to raise, though its entry may linger.
        if (viewerProcessId > 0 && tvk::TVKisalive(viewerProcessId) == 1 &&
            tvk::bring_window_to_front(kViewerClass, viewerProcessId) == 0)
            return;
        // Reached when the marker exists but no viewer of ours could be brought to the front; the
        // user decides whether one more is started.
        if (DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, "WRN_VISURUN") != ZMB_YES) return;
    }
    char command[kCommandSize] = {};
    // The value goes into a local buffer because it is expanded in place there; what does not fit
    // is cut.
    std::snprintf(command, sizeof command, "%s", zcfg_dbase().Get("PATHVIEW"));
    zcfg_dbase().ExpandValue(command, sizeof command);
    // A failed start leaves -1 here, which the test for an id above 0 keeps from being taken for a
    // process next time.
    viewerProcessId = tvk::TVKexec(command, "", 0);
    if (viewerProcessId == -1) {
        DTUI_ErrorBox(this, "ERR_WEXBADCOMMAND", command);
        return;
    }
    if (IsEmptyString(running)) return;
    // The marker is left empty, as the test at the top looks at nothing but its existence.
    if (FILE* marker = file_fopen(running, "w")) std::fclose(marker);
}

// Counts the selected toolpath rows and queues one command for them. With a single toolpath the
// setting plays no part and the command is CMD_PP_ADD; with two or more, "variable" asks the user
// and "composite" takes CMD_PP_COMPOSITE.
void MAIN_WINDOW::PostProcessButton() {
    int toolpaths = 0;
    if (itemView)
        for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1))
            if (is_toolpath_row(static_cast<DTUI_WZITEM*>(r))) ++toolpaths;
    if (toolpaths == 0) {
        DTUI_ErrorBox(this, "WRN_NOTPSELECTED");
        return;
    }
    int command = CMD_PP_ADD;
    const char* choice = zcfg_dbase().Get("POSTPROCESS BUTTON");
    if (toolpaths > 1 && contains_case(choice, "variable")) {
        if (!askPpMethod) {
            NotAvailable("PP_METHOD_WINDOW");
            return;
        }
        // 1 adds and 2 makes a composite; another answer leaves without queuing a command.
        const int answer = askPpMethod();
        if (answer != 1 && answer != 2) return;
        command = answer == 1 ? CMD_PP_ADD : CMD_PP_COMPOSITE;
    } else if (toolpaths > 1 && contains_case(choice, "composite")) {
        command = CMD_PP_COMPOSITE;
    }
    // The command goes to the end of the queue, so it is handled after the events that already
    // wait and not inside this call.
    if (UI_EVENT_MANAGER* events = event_manager()) events->Put(UI_EVENT(command), Q_END);
}

void MAIN_WINDOW::CutterList() {
    if (!cutterList) cutterList = std::make_unique<CUTTER_LIST_WINDOW>();
    // The window is kept between calls, so it is filled again each time to follow the project's
    // present items.
    cutterList->Fill(&project->List(), -1);
    cutterList->DoModal();
}
