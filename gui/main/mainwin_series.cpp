// The main window's series commands: new, open, save, delete, import, export, replace and the
// series attributes, and the rules that keep a series free of states and a work zone with one
// start of each model after an import.
//
// A series lies in a directory of its own, laid out as a work zone without part geometry: its
// attributes are the text (zone key CM and the second line of workzone.txt), the gap (the
// journal's gap line), the scale (zone key EC, 1.0 when absent) and the user data (its zone
// records).
#include "gui/main/mainwin.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "docgen/genrun.h"
#include "gui/kit/window_manager.h"
#include "gui/main/mainhelp.h"
#include "gui/main/seqdialog.h"
#include "gui/toolkit/dso.h"
#include "helpers/filefns.h"
#include "helpers/menutools.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/rdmdata.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zconfig.h"
#include "model/zonefns.h"
#include "model/zonerec.h"
#include "model/zwzitem.h"
#include "model/zwzlist.h"
#include "zonefiles/fileinfo.h"
#include "zonefiles/liunite.h"
#include "zonefiles/zone.h"

using namespace zkit;

namespace {

namespace fs = std::filesystem;

// The main window's texts, which the boxes of these commands take.
[[maybe_unused]] constexpr const char* kMainTexts = "WIN_MAIN";

// The chooser's start path holds at most this much.
constexpr std::size_t kChooserStartMax = 128;
// The chooser of a series offers the start-up, previous and series directories.
constexpr int kSeriesShortcuts = DSO_SHORTCUT_STARTUP | DSO_SHORTCUT_PREVIOUS | DSO_SHORTCUT_GAMME;
constexpr const char* kSeriesTextFile = "workzone.txt";
// A replace keeps the series' text and zone files; the lock file of a program that works on it stays too.
constexpr const char* kKeptByReplace[] = {".txt", "zone."};
constexpr const char* kLockFileName = "zonedesk.lck";
constexpr const char* kZoneFile = "zone.inf";

// What the items of an imported series carry as their import mark.
const int kImportMark = 1;

DTUI_WZITEM* as_row(ZDLIST_ITEM* row) { return static_cast<DTUI_WZITEM*>(row); }

// The chooser of a series directory, from the series directory of the settings (or the current
// directory), answering the main window with the event.
void run_series_chooser(MAIN_WINDOW& main, int event, int mode) {
    ChooserRequest request;
    request.requestor = &main;
    request.event = event;
    request.mode = mode;
    request.shortcuts = kSeriesShortcuts;
    const char* series = main.project->Config().SeriesDir();
    const std::string start = IsEmptyString(series) ? dir_current() : std::string(series);
    if (start.size() <= kChooserStartMax) request.path = start;
    main.chooser->Run(&request);
}

// The zone records and the numbered information files of another directory for the scope, those
// of TVKZONE again after it.
class RecordsOf {
public:
    explicit RecordsOf(const std::string& directory) {
        zone_set_dir(directory.c_str());
        fileinfo_set_dir(directory.c_str());
    }
    ~RecordsOf() {
        fileinfo_reset_dir();
        zone_reset_dir();
    }
    RecordsOf(const RecordsOf&) = delete;
    RecordsOf& operator=(const RecordsOf&) = delete;
};

// TVKZONE saved for the scope and put back after it: loading items points it at their directory.
class ZoneVariableKept {
public:
    ZoneVariableKept() { tvkzone_push(nullptr); }
    ~ZoneVariableKept() { tvkzone_pop(); }
    ZoneVariableKept(const ZoneVariableKept&) = delete;
    ZoneVariableKept& operator=(const ZoneVariableKept&) = delete;
};

// The series' scale: zone key EC of the records in use; 1.0 when there is none, or when it holds
// no scale above 0.
float read_scale() {
    int rec = 0;
    float scale = 1.0f;
    zone_ec_get(rec, scale);
    return rec > 0 && std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

// Every file of the directory, by the names its listing gives, except the series' text and zone
// files and a lock file; directories and what lies below them stay.
void delete_series_files(const std::string& directory) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(directory), ec)) {
        const std::string name = entry.path().filename().string();
        bool kept = name == kLockFileName;
        for (const char* part : kKeptByReplace) kept = kept || name.find(part) != std::string::npos;
        std::error_code kind;
        const fs::file_status status = entry.symlink_status(kind);
        if (kept || kind || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
        // The entry itself, in the directory: a link goes, never what it names.
        fs::remove(fs::path(directory) / name, kind);
    }
}

// The text taken into the record: false, after saying so, for one longer than the record holds
// (the record keeps its own).
bool take_text(MAIN_WINDOW& main, SERIES_ATTRIBUTES& attributes, const char* text) {
    if (series_set_text(attributes, text) == 0) return true;
    DTUI_ErrorBox(&main, DTUI_WINDOW::GroupText("WIN_SEQ_ATTRIBUTES", "ERR_SEQTEXTTOOLONG"),
                  static_cast<int>(std::strlen(text)), static_cast<int>(SERIES_ATTRIBUTES::kTextMax));
    return false;
}

}  // namespace

// --- new, open, save, delete ----------------------------------------------------------------------

void MAIN_WINDOW::NewSeries() {
    if (!AskSaveChanges("DBT_GAMME_NEW")) return;
    run_series_chooser(*this, CMD_SERIES_NEW_CHOSEN, DSO_DIRECTORY_ANY);
}

void MAIN_WINDOW::NewSeriesInDir(const std::string& chosen) {
    if (DeferChoice(CMD_SERIES_NEW_CHOSEN, chosen)) return;
    const std::string d = chosen;
    if (dir_exists(d.c_str()) == 0) {
        DTUI_ErrorBox(this, "ERR_DIREXISTS", d);
        return;
    }
    if (dir_can_create(d.c_str()) != 0) {
        DTUI_ErrorBox(this, "ERR_CANTCREATEDIR", d);
        return;
    }
    const std::string back = dir_current();
    lastChosenDir = d;
    ForgetPaste();
    if (itemView) itemView->Fill(nullptr);
    // A directory too long for the zone's files is refused by the model, which says why; the
    // project open before stays open.
    project->Create(d.c_str(), ZPROJECT_SERIES);
    if (project->Mode() == ZPROJECT_SERIES && dir_exists(d.c_str()) == 0) {
        undoAvailable = 0;
        dir_change(d.c_str());
        LockZone(d.c_str());
        if (controlPanel)
            if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(controlPanel.get());
    }
    UpdateTitle();
    dir_change(back.c_str());
}

void MAIN_WINDOW::OpenSeries() {
    if (!AskSaveChanges("DBT_GAMME_OPEN")) return;
    run_series_chooser(*this, CMD_SERIES_OPEN_CHOSEN, DSO_DIRECTORY_OLD);
}

void MAIN_WINDOW::OpenSeriesInDir(const std::string& chosen) {
    if (DeferChoice(CMD_SERIES_OPEN_CHOSEN, chosen)) return;
    const std::string d = chosen;
    if (workzone_is_valid(d.c_str()) != 2) {
        DTUI_ErrorBox(this, "ERR_NOTGAMME", d);
        return;
    }
    const std::string back = dir_current();
    dir_change(d.c_str());
    lastChosenDir = d;
    // The snapshot of the zone before is not undone into the series.
    undoAvailable = 0;
    LoadWorkzone(d.c_str(), 2);
    ClearSeriesStates();
    dir_change(back.c_str());
}

void MAIN_WINDOW::SaveSeries() {
    if ((project->Flags() & 1) && project->Mode() == ZPROJECT_SERIES) SaveWorkzone();
    else DTUI_ErrorBox(this, "ERR_NOGAMMELOADED");
}

void MAIN_WINDOW::DeleteSeries() { run_series_chooser(*this, CMD_SERIES_DELETE_CHOSEN, DSO_DIRECTORY_ANY); }

void MAIN_WINDOW::DeleteSeriesInDir(const std::string& chosen) {
    if (DeferChoice(CMD_SERIES_DELETE_CHOSEN, chosen)) return;
    DestroyWorkzone(chosen.c_str(), 2);
}

// --- import ---------------------------------------------------------------------------------------

void MAIN_WINDOW::ImportSeries() {
    if (!(project->Flags() & 1)) return;
    if (!NotWhileExecuting() || !ViewerCheck()) return;
    run_series_chooser(*this, CMD_SERIES_IMPORT_CHOSEN, DSO_DIRECTORY_OLD);
}

void MAIN_WINDOW::ImportSeriesFromDir(const std::string& chosen) {
    if (DeferChoice(CMD_SERIES_IMPORT_CHOSEN, chosen)) return;
    const std::string d = chosen;
    const int validity = workzone_is_valid(d.c_str());
    if (validity != 1 && validity != 2) {
        DTUI_ErrorBox(this, "ERR_NOTGAMME", d);
        return;
    }
    // A drop that waits ends first; the items of a move go back where they were.
    CancelPaste();
    int loaded = 0;
    {
        const ZoneVariableKept kept;
        loaded = pasteList->Load(d.c_str(), &kImportMark);
    }
    if (loaded != 0) {
        pasteList->Clear();
        DTUI_ErrorBox(this, "ERR_GAMMELOADERROR", d);
        return;
    }

    SERIES_ATTRIBUTES attributes;
    const auto userData = std::make_unique<ZUSER_DATA>();
    {
        const RecordsOf records(d);
        PROJECT_TEXT text;
        text.Read();
        // A text the record cannot hold is not carried: the project keeps its own.
        if (!take_text(*this, attributes, text.Text())) attributes.textFlag = 0;
        float gap = 0.0f;
        tvk::read_gap(gap);
        attributes.gap = gap;
        attributes.scale = read_scale();
        userData->Read();
    }
    attributes.userData = userData.get();
    {
        SEQ_IPXP_WINDOW question(attributes);
        if (question.DoModal() != 1) attributes.ClearFlags();
    }

    ZPARTGM* geometry = project->PartGeometry();
    ZWZ_ITEM* part = project->List().First(ZWZ_PART_GEOMETRY);
    if (attributes.textFlag) project->Details().SetText(attributes.text);
    if (attributes.gapFlag && geometry && geometry->gap.Value() != attributes.gap.Value()) {
        geometry->gap = attributes.gap;
        if (part) part->SetInSync(0);
    }
    if (attributes.scaleFlag && project->Config().PartScale() != attributes.scale) {
        project->Config().SetPartScale(attributes.scale);
        if (statusBar) statusBar->SetScale(attributes.scale);
        if (part) {
            wz_data_touch(WDS_PART_GEOMETRY_PARAMS, part);
            part->SetInSync(0);
            part->SetOperationState(ZOT_PG_ACTIVATE, ZIS_TODO, 1);
        }
    }
    if (attributes.userDataFlag) project->Details().UserData().CopyFrom(userData.get());

    // A series never brings a part geometry.
    if (ZWZ_ITEM* brought = pasteList->First(ZWZ_PART_GEOMETRY)) delete pasteList->Remove(brought);

    const std::string session = geninfo_begin(d.c_str());
    for (ZWZ_ITEM* item = pasteList->First(); item; item = item->Next()) {
        if (ZM_TOOLPATH_DETAILS* details = item->IsToolpath() ? item->ToolpathDetails() : nullptr) {
            details->Evaluate(project->Config().DefaultComment(), d.c_str());
            details->SetFileNumber(0);
            wz_data_invalidate(WDS_TP_PATH_PARAMS, item);
            for (int op = 1; op < ZOT_LAST; ++op)
                if (item->OperationEnabled(op)) item->SetOperationState(op, ZIS_INVALID, 0);
        } else if (item->MainOperation() != ZOT_NONE) {
            item->SetOperationState(item->MainOperation(), ZIS_TODO, 0);
        }
    }
    geninfo_end(session.c_str());

    if (env_switch_on("IMPORTHELP")) ShowWaitMessage(Text("DBM_IMPORTHELP"));
    BeginPaste(2);
}

void MAIN_WINDOW::CheckSingletonItems() {
    ZWZ_LIST& list = project->List();
    bool removed = false;
    for (int type : {ZWZ_PART_GEOMETRY, ZWZ_RST_INIT, ZWZ_STK_INIT}) {
        ZWZ_ITEM* first = list.First(type);
        ZWZ_ITEM* last = list.Last(type);
        if (!first || first == last) continue;
        if (DTUI_WZITEM* row = RowOfItem(last)) {
            const std::unique_ptr<UI_WINDOW_OBJECT> gone = itemView->UIW_WINDOW::Subtract(row);
        }
        delete list.Remove(last);
        removed = true;
    }

    bool rest = false, stock = false;
    for (const ZWZ_ITEM* item = list.First(); item; item = item->Next()) {
        if (const ZM_TOOLPATH_DETAILS* details = item->IsToolpath() ? item->ToolpathDetails() : nullptr) {
            stock = stock || details->more_option1 == 1;
            rest = rest || details->more_option2 == 1;
        }
        const int type = item->Type();
        rest = rest || type == ZWZ_RST_RESET || type == ZWZ_RST_SMOOTH || type == ZWZ_RST_LIMIT;
    }
    if (rest && !list.First(ZWZ_RST_INIT)) {
        InfoBox("DBT_RDMINI", "DBM_RDMINIADD");
        AddRestInit(nullptr);
    }
    if (stock && !list.First(ZWZ_STK_INIT)) {
        InfoBox("DBT_VDBINI", "DBM_VDBINIADD");
        AddStockInit(nullptr);
    }
    if (removed && itemView) {
        itemView->Event(UI_EVENT(S_CHANGED));
        if (DTUI_WZITEM* lastRow = as_row(itemView->Last())) ShowRow(lastRow);
    }
}

void MAIN_WINDOW::ClearSeriesStates() {
    if (project->Mode() != ZPROJECT_SERIES) return;
    for (ZWZ_ITEM* item = project->List().First(); item; item = item->Next()) {
        for (int op = 0; op < ZOT_LAST; ++op) item->ClearOperationFlags(op);
        item->SetOperationEnabled(ZOT_TP_MODEDIT, 0);
    }
    Refresh();
}

// --- export and replace ---------------------------------------------------------------------------

void MAIN_WINDOW::ExportSeries(int replace) {
    if (!itemView || !CurrentRow()) {
        DTUI_ErrorBox(this, "ERR_EXPORTNOSELECT");
        return;
    }
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        const ZWZ_ITEM* item = as_row(r)->Item();
        const int type = item ? item->Type() : 0;
        ZDLIST_ITEM* before = type == ZWZ_SUB_TOOLPATH ? itemView->Previous(r) : nullptr;
        if (type == ZWZ_PART_GEOMETRY || (type == ZWZ_SUB_TOOLPATH && (!before || !before->State()))) {
            DTUI_ErrorBox(this, "ERR_EXPORTBADSELECT");
            return;
        }
    }
    run_series_chooser(*this, replace ? CMD_SERIES_REPLACE_CHOSEN : CMD_SERIES_EXPORT_CHOSEN, DSO_DIRECTORY_ANY);
}

void MAIN_WINDOW::ExportSeriesToDir(int replace, const std::string& chosen) {
    if (DeferChoice(replace ? CMD_SERIES_REPLACE_CHOSEN : CMD_SERIES_EXPORT_CHOSEN, chosen)) return;
    const std::string d = chosen;
    if (d.empty() || !itemView) return;
    // The paste list carries the series: a drop that waits ends first.
    CancelPaste();
    const std::string back = dir_current();
    lastChosenDir = d;
    const auto stop = [&](const char* key) {
        DTUI_ErrorBox(this, key, d);
        dir_change(back.c_str());
        pasteList->Clear();
    };

    if (dir_exists(d.c_str()) != 0) {
        if (replace) return stop("ERR_NOTGAMME");
        if (dir_create(d.c_str()) != 0) return stop("ERR_CANTCREATEDIR");
        pasteList->Clear();
        dir_change(d.c_str());
    } else {
        dir_change(d.c_str());
        if (workzone_is_valid(d.c_str()) != 2) return stop("ERR_NOTGAMME");
        if (replace) {
            pasteList->Clear();
            delete_series_files(d);
        } else {
            // The export adds to the series' own items.
            const ZoneVariableKept kept;
            pasteList->Load(d.c_str(), nullptr);
        }
    }

    bool restInit = false, stockInit = false;
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        const ZWZ_ITEM* item = as_row(r)->Item();
        restInit = restInit || (item && item->Type() == ZWZ_RST_INIT);
        stockInit = stockInit || (item && item->Type() == ZWZ_STK_INIT);
    }
    if (restInit && pasteList->First(ZWZ_RST_INIT)) return stop("ERR_EXPORT2RDMINI");
    if (stockInit && pasteList->First(ZWZ_STK_INIT)) return stop("ERR_EXPORT2VDBINI");

    AppendCopiesOfSelection([](ZWZ_ITEM& copy, ZM_TOOLPATH_DETAILS* details) {
        // A copy brings no files into the series: it is numbered and written there afresh.
        if (details) {
            if (copy.Type() == ZWZ_TOOLPATH) details->SetNumber(0);
            details->SetFileNumber(0);
        }
        copy.SetInSync(0);
        for (int op = 0; op < ZOT_LAST; ++op) copy.ClearOperationFlags(op);
        copy.SetOperationEnabled(ZOT_TP_MODEDIT, 0);
    });
    pasteList->RenumberToolpaths();

    // The open project's attributes, its user data as a copy that the question cannot change.
    SERIES_ATTRIBUTES attributes;
    if (!take_text(*this, attributes, project->Details().Text())) attributes.textFlag = 0;
    if (const ZPARTGM* geometry = project->PartGeometry()) attributes.gap = geometry->gap;
    attributes.scale = project->Config().PartScale();
    ZUSER_DATA userData(&project->Details().UserData());
    attributes.userData = &userData;
    {
        SEQ_IPXP_WINDOW question(attributes);
        if (question.DoModal() == 1) question.Get(attributes);
        else attributes.ClearFlags();
    }

    {
        const RecordsOf records(d);
        pasteList->Save(d.c_str(), 1);
        // A series is opened through its zone description, which its items need not write: a new
        // one gets the scale it has without one.
        if (!attributes.scaleFlag && file_missing_or_dir(zone_path(d.c_str(), kZoneFile).c_str())) {
            int rec = -1;
            zone_ec_set(rec, 1.0f);
        }
        if (attributes.textFlag) {
            PROJECT_TEXT text;
            if (text.Set(attributes.text) == 0) text.Write();
        }
        if (attributes.gapFlag) tvk::write_gap(attributes.gap.Float());
        if (attributes.scaleFlag) {
            int rec = 0;
            zone_ec_delete(rec);
            rec = -1;
            zone_ec_set(rec, attributes.scale);
        }
        if (attributes.userDataFlag && attributes.userData) attributes.userData->Write();
    }
    if (attributes.textFlag) write_two_line_file(d.c_str(), ZPROJECT_SERIES, attributes.text, kSeriesTextFile, "Workzone", "Series");
    if (file_missing_or_dir(zone_path(d.c_str(), kSeriesTextFile).c_str()))
        write_two_line_file(d.c_str(), ZPROJECT_SERIES, "", kSeriesTextFile, "Workzone", "Series");

    dir_change(back.c_str());
    pasteList->Clear();
}

// --- attributes -----------------------------------------------------------------------------------

void MAIN_WINDOW::SeriesAttributes() {
    if (!(project->Flags() & 1) || project->Mode() != ZPROJECT_SERIES) {
        DTUI_ErrorBox(this, "ERR_NOGAMMELOADED");
        return;
    }
    ZPARTGM* geometry = project->PartGeometry();
    SERIES_ATTRIBUTES attributes;
    const bool textTaken = take_text(*this, attributes, project->Details().Text());
    if (geometry) attributes.gap = geometry->gap;
    attributes.scale = project->Config().PartScale();
    attributes.userData = &project->Details().UserData();

    SEQ_ATTRIBUTES_WINDOW dialog(attributes, "WIN_SEQ_ATTRIBUTES");
    if (dialog.DoModal() != 1) return;
    dialog.Get(attributes);
    // A text too long for the dialog stays unless one was typed in its place.
    if (textTaken || attributes.text[0]) project->Details().SetText(attributes.text);
    bool changed = false;
    if (geometry && geometry->gap.Value() != attributes.gap.Value()) {
        geometry->gap = attributes.gap;
        changed = true;
    }
    if (project->Config().PartScale() != attributes.scale) {
        project->Config().SetPartScale(attributes.scale);
        if (statusBar) statusBar->SetScale(attributes.scale);
        changed = true;
    }
    if (changed) Refresh();
}
