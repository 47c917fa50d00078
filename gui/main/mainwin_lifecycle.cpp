// The main window's work-zone lifecycle: the start in the current directory, new, open, reset,
// destroy and save of a work zone, its lock, its information and settings, the save question and
// quit.
#include "gui/main/mainwin.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/crenom.h"
#include "foundation/environ.h"
#include "foundation/expand.h"
#include "gui/kit/window_manager.h"
#include "gui/main/wintro.h"
#include "gui/toolkit/dso.h"
#include "helpers/filefns.h"
#include "helpers/format.h"
#include "helpers/menulog.h"
#include "helpers/menutools.h"
#include "helpers/strfns.h"
#include "model/cfgdbase.h"
#include "model/ppcomp.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zonefns.h"
#include "model/zonelock.h"
#include "model/zonerec.h"
#include "model/zwzitem.h"

using namespace zkit;

namespace {

namespace fs = std::filesystem;

// The main window's texts, which the questions of these commands take.
constexpr const char* kMainTexts = "WIN_MAIN";
constexpr const char* kLockFileName = "zonedesk.lck";
// The part-geometry change marker in zone.inf: "1" when nothing is pending.
constexpr int kGeometryMarkerKey = 90;
// The posted-file records of a toolpath's information file.
constexpr int kPostedFileRecord = 36;
// The chooser's start path holds at most this much.
constexpr std::size_t kChooserStartMax = 128;
// The directories a destruction names in its question.
constexpr int kCollectCapacity = 20;
// The login name is taken up to this many characters; the user and host texts are expanded in
// buffers of 80.
constexpr std::size_t kLoginMax = 40;
constexpr std::size_t kExpandSize = 80;

// The start directory, which the chooser's start-up shortcut shows for the whole run.
std::string& startup_directory() {
    static std::string directory;
    return directory;
}

std::string with_separator(std::string path) {
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path;
}

// The same directory, whatever its trailing separators.
bool same_directory(const std::string& a, const std::string& b) {
    return str_icmp(with_separator(a).c_str(), with_separator(b).c_str()) == 0;
}

// The words of a list separated by any of the characters.
std::vector<std::string> split_list(const char* text, const char* separators) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = text ? text : ""; ; ++p) {
        if (!*p || std::strchr(separators, *p)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (!*p) break;
        } else {
            word += *p;
        }
    }
    return words;
}

// A file name of DELFILES may hold wildcards but names a file of the work zone itself: no
// directory part, no "..".
bool plain_zone_file_name(const std::string& name) {
    return name.find_first_of("/\\") == std::string::npos && name != "." && name.find("..") == std::string::npos;
}

// The directory with links and ".." resolved as far as it exists, with a trailing separator.
std::string resolved_directory(const std::string& path) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::path(path), ec);
    return with_separator(ec ? path : resolved.string());
}

// True when the path lies in the directory or below it.
bool lies_in(const std::string& path, const std::string& directory) {
    const std::string d = resolved_directory(directory);
    std::error_code ec;
    const fs::path parent = fs::weakly_canonical(fs::path(path).parent_path(), ec);
    const std::string p = with_separator(ec ? fs::path(path).parent_path().string() : parent.string());
    return p.compare(0, d.size(), d) == 0;
}

// The directory of a lock's file, with its trailing separator.
std::string lock_directory(const ZONE_LOCK& lock) {
    const std::string path = lock.Path();
    return path.substr(0, path.find_last_of("/\\") + 1);
}

// A regular file itself, not a link, a directory or anything else.
bool regular_file(const std::string& path) {
    struct stat status{};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// What the collection of a destruction keeps: every directory counted, the first names kept.
struct CollectRecord {
    int count = 0;
    int capacity = kCollectCapacity;
    std::vector<std::string> names;
};

int collect_directory(const char* path, int, void* data) {
    auto& record = *static_cast<CollectRecord*>(data);
    ++record.count;
    if (record.count < record.capacity) record.names.emplace_back(path);
    return 0;
}

struct DeleteRecord {
    int yesToAll = 0;
    MAIN_WINDOW* main = nullptr;
};

int delete_directory(const char* path, int, void* data) {
    auto& record = *static_cast<DeleteRecord*>(data);
    bool yes = record.yesToAll != 0;
    ZONE_LOCK_INFO info;
    if (!yes && zone_lock_read(path, info) != 0) yes = true;
    if (!yes) {
        const int answer = ask_yes_no_all(DTUI_WINDOW::GroupText(kMainTexts, "ERT_WARNING"),
                                          DTUI_WINDOW::GroupText(kMainTexts, "WRN_DELACTIVEZONE"), path, kLockFileName);
        if (answer == ASK_NO_TO_ALL) return 2;
        if (answer == ASK_YES_TO_ALL) record.yesToAll = 1;
        yes = answer == ASK_YES || answer == ASK_YES_TO_ALL;
    }
    if (!yes) return 0;
    if (dir_delete(path) == 0 || record.yesToAll) return 0;
    return DTUI_ErrorBoxEx(record.main, ZMB_YES | ZMB_NO, "ERR_CANTDELDIRCONT", path) == ZMB_NO ? 2 : 0;
}

}  // namespace

bool MAIN_WINDOW::DeferChoice(int code, const std::string& chosen) {
    if (deferredChoice == code) {
        deferredChoice = 0;
        return false;
    }
    UI_WINDOW_MANAGER* windows = window_manager();
    UI_EVENT_MANAGER* events = event_manager();
    if (!windows || !events || !chooser || !windows->Holds(&chooser->Chooser())) return false;
    deferredChoice = code;
    UI_EVENT again(code);
    again.text = chosen;
    again.target = this;
    events->Put(again, Q_END);
    return true;
}

void MAIN_WINDOW::Start() {
    // The model's questions of a critical error are asked in a box from now on.
    zwz_set_question(ask_critical_error);
    ppcomp_set_question(ask_critical_error);

    std::string& start = startup_directory();
    start = dir_current();
    DSO_OBJECT::startupList = start.c_str();
    ZCONFIG config;
    config.Load(start.c_str());
    inputDirs_ = config.DataInDir();
    outputDirs_ = config.DataOutDir();
    seriesDirs_ = config.SeriesDir();
    DSO_OBJECT::surfaceList = inputDirs_.c_str();
    DSO_OBJECT::blockList = outputDirs_.c_str();
    DSO_OBJECT::gammeList = seriesDirs_.c_str();

    const int validity = workzone_is_valid(start.c_str());
    if (validity != 0 && LoadWorkzone(start.c_str(), validity)) return;
    if (zcfg_dbase().IsOff("ASSIST")) return;
    if (!controlPanel) controlPanel = std::make_unique<CTRLPNL_WINDOW>(this);
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Add(controlPanel.get());
}

namespace {

// The chooser of a work-zone directory, from the open zone (or the current directory), answering
// the main window with the event.
void run_zone_chooser(MAIN_WINDOW& main, int event, int mode) {
    ChooserRequest request;
    request.requestor = &main;
    request.event = event;
    request.mode = mode;
    request.shortcuts = DSO_SHORTCUT_STARTUP | DSO_SHORTCUT_PREVIOUS;
    const char* zone = main.project->ZoneDir();
    const std::string start = IsEmptyString(zone) ? dir_current() : std::string(zone);
    if (start.size() <= kChooserStartMax) request.path = start;
    main.chooser->Run(&request);
}

}  // namespace

void MAIN_WINDOW::ChooseWorkzoneDir(int newZone) {
    if (!AskSaveChanges(newZone ? "DBT_NEW" : "DBT_RST")) return;
    run_zone_chooser(*this, newZone ? CMD_WZ_CREATE_CHOSEN : CMD_WZ_RESET_CHOSEN, DSO_DIRECTORY_ANY);
}

void MAIN_WINDOW::ChangeWorkzoneAsk() {
    if (!AskSaveChanges("DBT_OPEN")) return;
    run_zone_chooser(*this, CMD_WZ_CHANGE_CHOSEN, DSO_DIRECTORY_OLD);
}

void MAIN_WINDOW::DestroyWorkzoneAsk() { run_zone_chooser(*this, CMD_WZ_DESTROY_CHOSEN, DSO_DIRECTORY_ANY); }

void MAIN_WINDOW::CreateOrOpenWorkzone(int newZone, const std::string& chosen) {
    if (DeferChoice(newZone ? CMD_WZ_CREATE_CHOSEN : CMD_WZ_RESET_CHOSEN, chosen)) return;
    const std::string d = chosen;
    if (!d.empty()) {
        dir_change(d.c_str());
        lastChosenDir = d;
    }
    if (newZone) {
        if (dir_exists(d.c_str()) == 0) {
            if (workzone_is_valid(d.c_str()) != 0) {
                DTUI_ErrorBox(this, "ERR_NEWISWZ", d);
                return;
            }
            if (DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, "WRN_NEWEXISTS", d) != ZMB_YES) return;
        } else if (dir_can_create(d.c_str()) != 0) {
            DTUI_ErrorBox(this, "ERR_CANTCREATEDIR", d);
            return;
        }
    } else {
        if (DTUI_ErrorBoxEx(this, ZMB_YES | ZMB_NO, "WRN_DELETEZONE", d) != ZMB_YES) return;
        if (!LockZone(d.c_str())) return;
        for (const std::string& name : split_list(zcfg_dbase().Get("DELFILES"), ";, :")) {
            // The settings name files of the zone: never a path that leads out of it.
            if (!plain_zone_file_name(name)) {
                DTUI_ErrorBox(this, "ERR_BADDELFILE", name);
                continue;
            }
            file_delete(zone_path(d.c_str(), name.c_str()).c_str());
        }
    }

    if (itemView) itemView->Fill(nullptr);
    // The model refuses a directory too long for the zone's files, or one that still holds a work
    // zone, and says why; the zone open before stays open, with its lock.
    std::string refusal;
    const bool refused = zproject_check_zone_path(d.c_str(), refusal) != 0 || workzone_is_valid(d.c_str()) != 0;
    project->Create(d.c_str(), ZPROJECT_WORKZONE);
    if (refused) {
        if (!IsEmptyString(project->ZoneDir())) LockZone(project->ZoneDir());
        FillView();
        UpdateTitle();
        return;
    }
    dir_change(d.c_str());
    if (!zcfg_dbase().IsOff("AUTO ID")) project->Details().SetDefaultDir();
    if (newZone) LockZone(d.c_str());
    zone_record_delete(0, kGeometryMarkerKey);
    zone_record_write(-1, kGeometryMarkerKey, "1");
    FillView();
    UpdateTitle();
    if (controlPanel)
        if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(controlPanel.get());
    if (zcfg_dbase().IsOff("ASSIST")) return;
    WorkzoneInfo();
    EditPartGeometry(nullptr);
}

void MAIN_WINDOW::OpenChosenWorkzone(const std::string& chosen) {
    if (DeferChoice(CMD_WZ_CHANGE_CHOSEN, chosen)) return;
    lastChosenDir = chosen;
    if (workzone_is_valid(chosen.c_str()) == 1) LoadWorkzone(chosen.c_str(), 1);
    else DTUI_ErrorBox(this, "ERR_NOTWORKZONE", chosen);
}

void MAIN_WINDOW::SaveCommand() {
    if (project->Mode() == ZPROJECT_WORKZONE) SaveWorkzone();
    else DTUI_ErrorBox(this, "ERR_NOWZLOADED");
}

int MAIN_WINDOW::CheckToolpath(ZM_TOOLPATH_DETAILS& details, ZPROJECT& zone, int number) {
    WOP& wop = OperationWindow();
    wop.Edit(&details, &zone, number);
    return wop.Validate(0);
}

int MAIN_WINDOW::LoadWorkzone(const char* directory, int validity) {
    if (can_write_in_directory(directory) != 0) {
        DTUI_ErrorBox(this, "ERR_WZLOADNOWRITE", directory);
        return 0;
    }
    wz_data_reset();
    if (!LockZone(directory)) return 0;

    UI_WINDOW_MANAGER* windows = window_manager();
    if (controlPanel && windows) windows->Subtract(controlPanel.get());
    ShowWait("DBT_WAITLOAD", "DBM_WAITLOAD");
    if (itemView) itemView->Fill(nullptr);
    ForgetPaste();
    const int opened = project->Open(nullptr, nullptr, directory, validity);

    if (opened == 0 && env_switch_on("TVK_MENU_MULTICHECK")) {
        ShowWait(nullptr, "DBM_CHECKING_TPS");
        for (ZWZ_ITEM* item = project->List().First(); item; item = item->Next()) {
            StepWait();
            ZM_TOOLPATH_DETAILS* details = item->Type() == ZWZ_TOOLPATH ? item->ToolpathDetails() : nullptr;
            if (!details) continue;
            const int answer = checkToolpath ? checkToolpath(*details, *project, details->Number())
                                             : CheckToolpath(*details, *project, details->Number());
            if (answer != SEVERITY_ERROR) continue;
            wz_data_invalidate(WDS_TP_PATH_PARAMS, item);
            for (int op = 1; op < ZOT_LAST; ++op)
                if (item->OperationEnabled(op)) item->SetOperationState(op, ZIS_INVALID, 0);
        }
    }
    HideWait();
    FillView();
    UpdateTitle();
    if (opened == 0) {
        ReportPrjLoadErrors();
        return 1;
    }
    DTUI_ErrorBox(this, "ERR_WZLOADERROR", directory);
    // The open failed and left no work zone open: the lock of its directory goes.
    if (zoneLock && same_directory(lock_directory(*zoneLock), directory)) zoneLock.reset();
    return 0;
}

void MAIN_WINDOW::ReportPrjLoadErrors() {
    const ZCONFIG& config = project->Config();
    if (!(config.Flags() & 1)) DTUI_ErrorBox(this, "ERR_CFGNOTLOADED");
    if (!lastChosenDir.empty()) dir_change(lastChosenDir.c_str());
    const std::pair<const char*, const char*> lists[] = {{config.DataInDir(), "WRN_MAKESURFACES"},
                                                         {config.DataOutDir(), "WRN_MAKEPPOUT"}};
    for (const auto& [list, key] : lists) {
        for (const std::string& name : split_list(list, ";, ")) {
            // An absolute directory is checked where it says, a relative one in the work zone.
            const std::string path = join_path_if_relative(project->ZoneDir(), name.c_str());
            if (dir_exists(path.c_str()) == 0) continue;
            if (DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, key, path) != ZMB_YES) continue;
            if (dir_create(path.c_str()) != 0) DTUI_ErrorBox(this, "ERR_CANTCREATEDIR", path);
        }
    }
    if (!(project->PpList().Flags() & 1)) DTUI_ErrorBox(this, "ERR_PPLNOTLOADED");
    const int executing = AnyItemHas(ZIS_EXECUTING);
    menu_debugf("ReportPrjLoadErrors bExec=%d\n", executing);
    if (!executing) {
        SetTvktravExecuteStatus(3);
        return;
    }
    if (DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, "WRN_LOADCALCEXEC") == ZMB_YES) {
        SetTvktravExecuteStatus(1);
        runProcessId = -1;
    } else {
        SetTvktravExecuteStatus(2);
    }
}

int MAIN_WINDOW::SaveWorkzone() {
    PutBackMovedItems();
    if (IsExecuting(1) && !zcfg_dbase().IsOn("MULTIPLE EXECUTE")) {
        DTUI_ErrorBox(this, "ERR_SAVEWHILSTEXEC");
        return 0;
    }
    ShowWait("DBT_WAITSAVE", "DBM_WAITSAVE");
    int yesToAll = 0, noToAll = 0;
    for (ZWZ_ITEM* item = project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH)) {
        ZM_TOOLPATH_DETAILS* details = item->ToolpathDetails();
        if (!details || item->IsGeneratedSubItem() || details->FileNumber() == 0) continue;
        if (item->ToolpathNumberChanged() || !item->HasOperationFlags(ZOT_TP_PP, ZIS_SUBMITTED | ZIS_EXECUTING | ZIS_DONE))
            DeletePostedFiles(project->ZoneDir(), details->Number(), details->FileNumber(), yesToAll, noToAll);
    }
    const int saved = project->Save();
    HideWait();
    undoAvailable = 0;
    if (saved == 0) return 1;
    ReportSaveErrors(*project);
    return 0;
}

void MAIN_WINDOW::ReportSaveErrors(const ZPROJECT& saved) {
    bool said = false;
    const auto say = [&](bool failed, const char* key) {
        if (!failed) return;
        DTUI_ErrorBox(this, key);
        said = true;
    };
    say(!(saved.Details().Flags() & 2), "ERR_DTLSNOTSAVED");
    say(!(saved.Config().Flags() & 2), "ERR_CFGNOTSAVED");
    say((saved.PpList().Flags() & 1) && !(saved.PpList().Flags() & 2), "ERR_PPLNOTSAVED");
    // The parts may all say they were written while the list or the zone was not: the save failed all
    // the same, and says so.
    if (!said) DTUI_ErrorBox(this, "ERR_SAVEERROR");
}

void MAIN_WINDOW::DeletePostedFiles(const char* directory, int number, int fileNumber, int& yesToAll, int& noToAll) {
    if (noToAll) return;
    const bool always = str_icmp(zcfg_dbase().Get("PP_FILE_DELETE"), "ALWAYS") == 0;
    const std::string title = toolkit::format_text(Text("DBM_DEL_POSTED_FILES_TITLE"), tool_number_text(number));
    // The places a post-processor writes to: the work zone and its output data directories.
    std::vector<std::string> places{directory ? directory : ""};
    for (const std::string& name : split_list(project->Config().DataOutDir(), ";, "))
        places.push_back(join_path_if_relative(directory, name.c_str()));

    int decided = 0;  // the toolpath's one answer: 1 yes, -1 no
    char record[257] = "";
    for (int at = 0; (at = zone_toolpath_record_read(fileNumber, at, kPostedFileRecord, record, sizeof record)) > 0;) {
        const std::string named = record;
        const std::string path = join_path_if_relative(directory, named.c_str());
        // Exactly the file named, and only a file: never a pattern, a directory or a link.
        if (named.empty() || !regular_file(path)) continue;
        bool asked = false;
        if (decided == 0) {
            if (yesToAll || always) {
                decided = 1;
            } else {
                const int answer = ask_erase_file(title.c_str(), named.c_str());
                asked = true;
                if (answer == ASK_NO_TO_ALL) {
                    noToAll = 1;
                    return;
                }
                if (answer == ASK_YES_TO_ALL) yesToAll = 1;
                decided = answer == ASK_YES || answer == ASK_YES_TO_ALL ? 1 : -1;
            }
        }
        if (decided < 0) return;
        // A file outside the places of the work zone goes only on its own yes.
        bool inside = false;
        for (const std::string& place : places) inside = inside || lies_in(path, place);
        if (!inside && !asked) {
            const int answer = ask_erase_file(title.c_str(), named.c_str());
            if (answer == ASK_NO_TO_ALL) {
                noToAll = 1;
                return;
            }
            if (answer == ASK_YES_TO_ALL) yesToAll = 1;
            if (answer != ASK_YES && answer != ASK_YES_TO_ALL) continue;
        }
        if (std::remove(path.c_str()) == 0) undoProject->Close(project.get());
    }
}

int MAIN_WINDOW::AskSaveChanges(const char* titleKey) {
    if (!(project->Flags() & 1) || project->Mode() == ZPROJECT_NONE || project->Config().DirectUpdate()) return 1;
    switch (AskYesNo(titleKey, "DBM_SAVECHANGES", 2)) {
    case ZMB_YES: return SaveWorkzone();
    case ZMB_NO: return 1;
    default: return 0;
    }
}

int MAIN_WINDOW::Quit() {
    if (!project) return 1;
    if (!IsExecuting(0)) return AskSaveChanges("DBT_QUIT");
    bool lost = false;
    for (const ZWZ_ITEM* item = project->List().First(ZWZ_TOOLPATH); item && !lost; item = item->Next(ZWZ_TOOLPATH))
        lost = !item->AnyOperationHas(ZIS_SUBMITTED | ZIS_EXECUTING) && !item->InSync();
    // Nothing is saved while a run goes.
    return AskYesNo("DBT_QUIT", lost ? "DBM_QUITNC" : "DBM_QUIT", 0) == ZMB_YES ? 1 : 0;
}

void MAIN_WINDOW::StoreUserAndHost(ZONE_LOCK_INFO& info, const char* directory) {
    info.SetDirectory(directory);
    const char* user = Wgetenv("TVKUSER");
    std::string name = user ? user : "";
    if (name.empty())
        if (const passwd* owner = ::getpwuid(::geteuid()); owner && owner->pw_name)
            name = std::string(owner->pw_name).substr(0, kLoginMax);
    if (name.empty()) name = "<unknown>";
    char buffer[kExpandSize] = "";
    str_copy_clear(buffer, name.c_str(), sizeof buffer);
    expchaine_str(buffer, static_cast<int>(sizeof buffer));
    info.SetUser(buffer);
    const char* host = Wgetenv("TVKHOST");
    str_copy_clear(buffer, host ? host : "", sizeof buffer);
    expchaine_str(buffer, static_cast<int>(sizeof buffer));
    info.SetHost(buffer);
}

int MAIN_WINDOW::LockZone(const char* directory) {
    if (!env_switch_on("LOCKZONE")) return 1;
    const std::string wanted = directory ? directory : "";
    if (zoneLock && same_directory(lock_directory(*zoneLock), wanted)) return 1;
    ZONE_LOCK_INFO info;
    info.Clear();
    StoreUserAndHost(info, wanted.c_str());
    auto lock = std::make_unique<ZONE_LOCK>(info);
    switch (lock->State()) {
    case ZONE_LOCK_CREATED:
        // The lock of the zone before goes, and its file with it.
        zoneLock = std::move(lock);
        return 1;
    case ZONE_LOCK_EXISTS: {
        if (!lockWindow) lockWindow = std::make_unique<LOCK_WINDOW>();
        ZONE_LOCK_QUESTION question{lock.get(), 0};
        lockWindow->Set(&question);
        lockWindow->DoModal();
        lockWindow->Set(nullptr);
        lock.reset();
        return question.unlocked ? LockZone(directory) : 0;
    }
    default: DTUI_ErrorBox(this, "ERR_LOCKERROR", wanted); return 0;
    }
}

void MAIN_WINDOW::DestroyChosenWorkzone(const std::string& chosen) {
    if (DeferChoice(CMD_WZ_DESTROY_CHOSEN, chosen)) return;
    DestroyWorkzone(chosen.c_str(), 1);
}

void MAIN_WINDOW::DestroyWorkzone(const char* directory, int kind) {
    const std::string d = with_separator(directory ? directory : "");
    if (d.empty()) return;
    const int validity = workzone_is_valid(d.c_str());
    if (kind != 0 && kind != validity &&
        DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, kind == 1 ? "WRN_CONFDELNONZONE" : "WRN_CONFDELNONSEQ", d) != ZMB_YES)
        return;

    CollectRecord collected;
    walk_directory(d.c_str(), WALK_PRE_ORDER, collect_directory, &collected);
    std::string names = "\r\n";
    for (const std::string& name : collected.names) names += name + "\r\n";
    if (DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, kind == 1 ? "WRN_CONFIRMDELZONE" : "WRN_CONFIRMDELGAMME", names) !=
        ZMB_YES)
        return;

    // Nothing may stand in the tree: the process leaves it, and the open zone gives its lock back.
    std::string current = dir_current();
    if (current.compare(0, d.size(), d) == 0) {
        menu_debugf("Deleting current dir '%s'\n", current);
        dir_change((d + "..").c_str());
        current = dir_current();
    }
    const bool ownZone = !IsEmptyString(project->ZoneDir()) && same_directory(project->ZoneDir(), d);
    if (ownZone) {
        menu_debugf("Deleting current WZ '%s'\n", d);
        zoneLock.reset();
    }
    DeleteRecord record;
    record.main = this;
    walk_directory(d.c_str(), WALK_POST_ORDER, delete_directory, &record);
    if (dir_exists(d.c_str()) == 0) DTUI_ErrorBox(this, "ERR_DIRDELFAILED", d);
    if (!ownZone) return;
    if (itemView) itemView->Fill(nullptr);
    dir_change(current.c_str());
    project->Close(nullptr);
    if (UI_EVENT_MANAGER* events = event_manager()) {
        UI_EVENT start(CMD_START);
        start.target = this;
        events->Put(start, Q_END);
    }
}

void MAIN_WINDOW::WorkzoneInfo() {
    if (!(project->Flags() & 1) || project->Mode() == ZPROJECT_NONE) return;
    WZINFO_ARGS args;
    args.details = &project->Details();
    args.viewOnly = 0;
    args.workZone = project->Mode() == ZPROJECT_WORKZONE ? 1 : 0;
    if (!infoWindow) infoWindow = std::make_unique<WZINFO_WINDOW>();
    infoWindow->Set(&args);
    if (infoWindow->Run() == 1) infoWindow->Get(project->Details());
}

int MAIN_WINDOW::ChooserInfo(const char* path) {
    if (!path || file_missing_or_dir(zone_path(path, "zone.inf").c_str())) return 0;
    zone_set_dir(path);
    ZPROJECT_DETAILS details;
    details.Load(path);
    WZINFO_ARGS args;
    args.details = &details;
    args.viewOnly = 1;
    args.workZone = workzone_is_valid(path) == 1 ? 1 : 0;
    // The program's window, or one of its own when the chooser runs without the main window.
    MAIN_WINDOW* main = main_window();
    std::unique_ptr<WZINFO_WINDOW> own;
    WZINFO_WINDOW* window = nullptr;
    if (main) {
        if (!main->chooserInfoWindow) main->chooserInfoWindow = std::make_unique<WZINFO_WINDOW>();
        window = main->chooserInfoWindow.get();
    } else {
        own = std::make_unique<WZINFO_WINDOW>();
        window = own.get();
    }
    window->Set(&args);
    const int answer = window->Run();
    zone_reset_dir();
    return answer == 1 ? 1 : 0;
}

void MAIN_WINDOW::Configure() {
    if (project->Mode() == ZPROJECT_SERIES) {
        DTUI_ErrorBox(this, "ERR_CFGGAMME");
        return;
    }
    // Without a work zone there is no environ.cfg to write.
    if (!(project->Flags() & 1) || project->Mode() == ZPROJECT_NONE) {
        DTUI_ErrorBox(this, "ERR_NOWZLOADED");
        return;
    }
    if (!configWindow) configWindow = std::make_unique<CONFIG_WINDOW>();
    ZCONFIG& config = project->Config();
    configWindow->Set(config);
    if (!lastChosenDir.empty()) dir_change(lastChosenDir.c_str());
    if (configWindow->Run() != 1) return;
    configWindow->Get(config);
    config.Save();
    for (ZWZ_ITEM* item = project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
        if (ZM_TOOLPATH_DETAILS* details = item->ToolpathDetails())
            details->Evaluate(config.DefaultComment(), project->ZoneDir());
    Event(UI_EVENT(CMD_UPDATE_TITLE));
}
