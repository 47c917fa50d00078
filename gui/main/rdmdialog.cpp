/*
 * Four modal dialogs that edit rest-material and stock settings. A caller hands the current values
 * to Set, runs the dialog, and collects the result with Get; in between, buttons and fields report
 * back as messages that Event turns into actions, and CanClose refuses to finish without the file
 * a choice needs. The windows come from resources and look their fields up by number, with null
 * checks where a field is used. The stock init dialog owns the stock files dialog, whose rows hold
 * the file list until Get copies them into the item's stock record.
 */
#include "gui/main/rdmdialog.h"

#include <string>

#include "gui/kit/window_manager.h"
#include "gui/main/pgdialog.h"
#include "gui/params/winhelp.h"
#include "gui/params/zonefile.h"
#include "gui/toolkit/dso.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/znctools.h"
#include "helpers/filefns.h"
#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "model/rdmdata.h"
#include "model/status.h"
#include "model/zwzitem.h"

using namespace zkit;

namespace {

constexpr int kLoadFlags = DTW_WARN_ON_LOAD_ERROR | DTW_CENTER;
constexpr int kNormal = 1, kGreyed = 2;

struct NumberedText {
    int id;
    const char* key;
};

bool checked(const UI_WINDOW_OBJECT* button) { return button && (button->woStatus & WOS_SELECTED); }
void check(UI_WINDOW_OBJECT* button, bool on) { SetStatus(button, on ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED); }

void set_texts(DTUI_WINDOW& window, const char* titleKey, std::initializer_list<NumberedText> texts) {
    SetObjectText(&window, window.Text(titleKey));
    for (const NumberedText& t : texts) SetObjectText(window.Get(t.id), window.Text(t.key));
}

// The configured file patterns ("*.cur;*.crv") as the extensions of a zone-file box ("cur|crv").
std::string box_extensions(const char* patterns) {
    std::string out, word;
    const std::string all = patterns ? patterns : "";
    for (std::size_t i = 0; i <= all.size(); ++i) {
        // One ';' is supplied past the end, so the last word goes through the same branch as the
        // others.
        const char c = i < all.size() ? all[i] : ';';
        if (c != ';' && c != '|' && c != ',' && c != ' ') {
            word += c;
            continue;
        }
        // Only the text after the last dot is kept. For "*.cur, *.*" the first word gives "cur",
        // the blank after the comma gives an empty word that is skipped, and "*.*" gives "*",
        // which is dropped, so the result is "cur".
        const std::size_t dot = word.rfind('.');
        if (dot != std::string::npos) word.erase(0, dot + 1);
        if (!word.empty() && word != "*") out += (out.empty() ? "" : "|") + word;
        word.clear();
    }
    return out;
}

}  // namespace

// --- the rest-material update ---------------------------------------------------------------------

RDM_MAJ_WINDOW::RDM_MAJ_WINDOW() : DTUI_MODAL_DIALOG("WIN_RDM_MAJ", "WIN_RDM_MAJ", kLoadFlags) {
    stock = dynamic_cast<DTUI_NUMBER*>(Get(7));
    automatic = Get(8);
    SetTextGroups();
    // Ticked before the first Set, which therefore shows the automatic value.
    check(automatic, true);
    if (stock)
        stock->userFunction = [this](UI_WINDOW_OBJECT&, const UI_EVENT&, int code) {
            // The check is posted so that it does not run inside the field's own callback. If the
            // post does not return 1, the event is handled on the spot, so that leaving the field
            // is not missed.
            if (code == S_LEAVE_FIELD && PostToWindow(this, RDM_FIELD_LEFT) != 1) Event(UI_EVENT(RDM_FIELD_LEFT));
            return code;
        };
}

void RDM_MAJ_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    set_texts(*this, "TTL_WIN_RDM_MAJ", {{4, "GRP_PARAMS"}, {5, "PMT_STOCK"}});
    SetObjectMessage(automatic, Text("Auto"), RDM_AUTO_TOGGLED, 0);
}

bool RDM_MAJ_WINDOW::AutoChecked() const { return checked(automatic); }

int RDM_MAJ_WINDOW::Set(const RDM_MAJ_PAIR* pair) {
    if (!pair) return 0;
    pair_ = *pair;
    if (!stock) return 1;
    // With the box off, a stored stock of 0 leaves the field showing what it had.
    if (AutoChecked()) stock->SetValue(pair_.automatic.Value());
    else if (pair_.stock.Value() != 0.0) stock->SetValue(pair_.stock.Value());
    return 1;
}

// The field's value goes into the stock whether or not the box is ticked; the automatic value of
// the caller's pair is not touched.
int RDM_MAJ_WINDOW::Get(RDM_MAJ_PAIR& pair) {
    if (stock) pair.stock.SetDouble(stock->GetValue());
    return 1;
}

int RDM_MAJ_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case RDM_AUTO_TOGGLED:
        // Both values come from the pair kept by Set, so a number typed since then is replaced
        // when the box is toggled.
        if (stock) stock->SetValue(AutoChecked() ? pair_.automatic.Value() : pair_.stock.Value());
        return event.type;
    // A value that differs from the automatic one unticks the box. The narrowing matters: an
    // automatic 0.1 held in 4 bytes is about 0.1000000015 as a double and would never equal a
    // typed 0.1, but as floats the two match.
    case RDM_FIELD_LEFT:
        // Compared as the record's 4-byte reals, which the automatic value is.
        if (AutoChecked() && stock && static_cast<float>(stock->GetValue()) != pair_.automatic.Float())
            check(automatic, false);
        return event.type;
    default: return DTUI_MODAL_DIALOG::Event(event);
    }
}

// --- the rest-material limit ----------------------------------------------------------------------

RDM_LIMIT_WINDOW::RDM_LIMIT_WINDOW() : DTUI_MODAL_DIALOG("WIN_RDM_LIMIT", "WIN_RDM_LIMIT", kLoadFlags) {
    files = dynamic_cast<ZoneFileComboBox*>(Get(10));
    SetTextGroups();
}

void RDM_LIMIT_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    set_texts(*this, "TTL_WIN_RDM_LIMIT", {{4, "GRP_PARAMS"}});
}

int RDM_LIMIT_WINDOW::Set(const RDM_LIMIT_ARGS* args) {
    if (!args) return 0;
    args_ = *args;
    dataDir_ = args->dataDir;
    const RDMLIM_INFO* limit = args->item ? args->item->RestLimitFile() : nullptr;
    // Kept as the reference against which Get decides whether the limit changed.
    atSet_ = limit ? limit->Name() : "";
    if (!files) return 1;
    files->SetExtensions(box_extensions(zcfg_dbase().Get("FLT_RDMLIMCURVE")).c_str());
    // The two parts are joined without a separator, so they must bring their own. A result of
    // kDirectoryMax characters or more is not passed on, and the box keeps its earlier directory.
    const std::string directory = args->zoneDir + args->dataDir;
    if (directory.size() < kDirectoryMax) files->SetDirectory(directory.c_str());
    // The refill comes after the extensions and the directory, which it depends on, and before the
    // selection, which needs the names in the box.
    files->Event(UI_EVENT(ZFB_REFILL));
    if (!atSet_.empty()) files->SelectName(path_part(atSet_.c_str(), 3));
    return 1;
}

int RDM_LIMIT_WINDOW::CanClose() {
    const char* chosen = files ? files->SelectedName() : nullptr;
    if (!chosen || !*chosen) {
        DTUI_ErrorBoxEx(this, ZMB_CANCEL, "ERR_NEEDFILE");
        return 0;
    }
    return 1;
}

int RDM_LIMIT_WINDOW::Get(RDM_LIMIT_ARGS& args) {
    const char* chosen = files ? files->SelectedName() : nullptr;
    // The data directory from Set is put back in front, so the name has the same form as the
    // stored one and the two can be compared. Without a choice the name is empty.
    const std::string name = chosen && *chosen ? dataDir_ + path_part(chosen, 3) : std::string();
    RDMLIM_INFO* limit = args.item ? args.item->RestLimitFile() : nullptr;
    // When the record refuses the name, the function still returns 1 but leaves args.changed as
    // the caller had it.
    if (limit && limit->SetName(name.c_str()) != 0) return 1;
    args.changed = name != atSet_ ? 1 : 0;
    return 1;
}

// --- the stock files ------------------------------------------------------------------------------

VDB_FILES_WINDOW::VDB_FILES_WINDOW() : DTUI_MODAL_DIALOG("WIN_VDB_FILES", "WIN_VDB_FILES", kLoadFlags) {
    files = dynamic_cast<PG_FILE_VIEW_LIST*>(Get(2));
    SetTextGroups();
    if (files) files->SetDefaults(this, 19900, 19901, 19902, 19903, "", "");
}

VDB_FILES_WINDOW::~VDB_FILES_WINDOW() = default;

void VDB_FILES_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    set_texts(*this, "TTL_WIN_VDB_FILES", {{1, "GRP_FILES"}});
    // Buttons and events are paired by index, so the two arrays must keep the same order.
    const NumberedText buttons[] = {{3, "BTN_FILEADD"}, {10, "BTN_FILEEDIT"}, {5, "BTN_FILEDEL"}};
    const int events[] = {VDB_FILES_BUTTON, VDB_FILE_EDIT, VDB_FILE_DELETE};
    for (int i = 0; i < 3; ++i) SetObjectMessage(Get(buttons[i].id), Text(buttons[i].key), events[i], 0);
}

int VDB_FILES_WINDOW::Set(const ZPGFILE_LIST& list) {
    if (files) files->Fill(&list);
    return 1;
}

int VDB_FILES_WINDOW::Get(ZPGFILE_LIST& list) const {
    // The list is emptied first, so it ends up with exactly the entries of the rows. Each is a new
    // object owned by the list, and the rows keep their own.
    list.Clear();
    for (ZDLIST_ITEM* r = files ? files->First() : nullptr; r; r = files->Next(r))
        if (const ZPGFILE* entry = files->Row(r)->Entry()) list.Add(std::make_unique<ZPGFILE>(entry));
    return 1;
}

int VDB_FILES_WINDOW::CanClose() {
    if (!files || !files->First()) {
        DTUI_ErrorBox(this, "ERR_NOBRUTFILES");
        return 0;
    }
    return 1;
}

void VDB_FILES_WINDOW::AddFile(const char* path) {
    auto entry = std::make_unique<ZPGFILE>();
    // A path that SetFromEnv does not accept adds no row and shows no message here.
    if (entry->SetFromEnv(path) != 0) return;
    entry->type = PGFT_BRUT;
    if (!files) return;
    files->InsertRow(std::make_unique<PG_FILE_VIEW_ITEM>(std::move(entry)));
    files->Event(UI_EVENT(S_REDISPLAY));
}

void VDB_FILES_WINDOW::DeleteFiles() {
    if (!files) return;
    bool computed = false;
    for (ZDLIST_ITEM* r = files->First(1); r;) {
        // Fetched before the row may be taken out, because a removed row can no longer lead to the
        // next one.
        ZDLIST_ITEM* next = files->Next(r, 1);
        const ZPGFILE* entry = files->Row(r)->Entry();
        // Entries already calculated stay in the list. They are only noted here, so one message
        // after the loop covers them however many there are.
        if (entry && entry->status == WS_CALCULATED) computed = true;
        else files->UIW_WINDOW::Subtract(r);
        r = next;
    }
    if (computed) DTUI_ErrorBox(this, "ERR_DELACTBRT");
    files->Event(UI_EVENT(S_CHANGED));
    files->Event(UI_EVENT(S_REDISPLAY));
}

int VDB_FILES_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case VDB_FILES_BUTTON: {
        // Made on the first press and kept for later ones. The chosen path arrives as a
        // VDB_FILE_CHOSEN event, in its text, and not as a result of Run.
        if (!chooser) chooser = std::make_unique<DSO_OBJECT>();
        ChooserRequest request;
        request.requestor = this;
        request.event = VDB_FILE_CHOSEN;
        request.mode = DSO_FILE_OLD;
        request.shortcuts = DSO_SHORTCUT_STARTUP | DSO_SHORTCUT_PREVIOUS | DSO_SHORTCUT_SURFACE | DSO_SHORTCUT_BLOCK;
        request.filter = "*.tvk;*.*";
        chooser->Run(&request);
        return event.type;
    }
    case VDB_FILE_CHOSEN: AddFile(event.text.c_str()); return event.type;
    case VDB_FILE_EDIT: return event.type;
    case VDB_FILE_DELETE: DeleteFiles(); return event.type;
    default: return DTUI_MODAL_DIALOG::Event(event);
    }
}

// --- the stock init -------------------------------------------------------------------------------

VDB_INIT_WINDOW::VDB_INIT_WINDOW() : DTUI_MODAL_DIALOG("WIN_VDB_INIT", "WIN_VDB_INIT", kLoadFlags) {
    for (int i = 0; i < 3; ++i) radios[i] = Get(11 + i);
    filesButton = Get(14);
    offset = dynamic_cast<DTUI_NUMBER*>(Get(15));
    SetTextGroups();
}

VDB_INIT_WINDOW::~VDB_INIT_WINDOW() = default;

void VDB_INIT_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    set_texts(*this, "TTL_WIN_VDB_INIT", {{10, "GRP_BRUT"}, {4, "GRP_PARAMS"}, {5, "PMT_STOCK"}});
    SetObjectMessage(filesButton, Text("BTN_CADFILES"), VDB_FILES_BUTTON, 0);
    const char* keys[] = {"RAD_BRTSURFACE", "RAD_BRTOFFSET", "RAD_BRTCAD"};
    // The event is computed from the index, so the three VDB_MODE_ values must be consecutive and
    // in the order of the radio buttons.
    for (int i = 0; i < 3; ++i) SetObjectMessage(radios[i], Text(keys[i]), VDB_MODE_SURFACES + i, 0);
}

VDB_FILES_WINDOW& VDB_INIT_WINDOW::FilesWindow() {
    if (!filesWindow) filesWindow = std::make_unique<VDB_FILES_WINDOW>();
    return *filesWindow;
}

// The file button and the offset exclude each other: mode 3 takes its stock from files, the other
// two use the offset.
void VDB_INIT_WINDOW::ShowMode(int shown) {
    ZSetState(filesButton, shown == 3 ? kNormal : kGreyed);
    ZSetState(offset, shown == 3 ? kGreyed : kNormal);
}

// Reads the buttons, not the mode member, which keeps what Set found. Button index 0 to 2 gives
// mode 1 to 3, and mode 1 is the answer when none is selected.
int VDB_INIT_WINDOW::SelectedMode() const {
    for (int i = 0; i < 3; ++i)
        if (checked(radios[i])) return i + 1;
    return 1;
}

int VDB_INIT_WINDOW::Set(ZWZ_ITEM* item) {
    const VDBINI_INFO* info = item ? item->StockInfo() : nullptr;
    mode = info ? info->mode : 1;
    // A stored mode outside 1 to 3, such as 0 or 7, is shown as mode 1, so one radio button is
    // always chosen.
    if (mode < 1 || mode > 3) mode = 1;
    for (int i = 0; i < 3; ++i) check(radios[i], i + 1 == mode);
    ShowMode(mode);
    if (offset) offset->SetValue(info ? info->offset.Value() : 0.0);
    const VDBINI_FILE_LIST none;
    // Refilled even without a stock record, with an empty list, so that files of an item edited
    // earlier do not remain.
    FilesWindow().Set(info ? info->files : none);
    return 1;
}

void VDB_INIT_WINDOW::EditFiles() {
    VDB_FILES_WINDOW& dialog = FilesWindow();
    // The files dialog edits its rows directly, so a copy is taken first and put back when Run
    // ends with anything but 1.
    VDBINI_FILE_LIST before;
    dialog.Get(before);
    if (dialog.Run() != 1) dialog.Set(before);
}

int VDB_INIT_WINDOW::CanClose() {
    // A files window that was never made counts as having no files.
    if (SelectedMode() == 3 && !(filesWindow && filesWindow->files && filesWindow->files->First())) {
        DTUI_ErrorBox(this, "ERR_NOBRUTFILES");
        return 0;
    }
    return 1;
}

int VDB_INIT_WINDOW::Get(ZWZ_ITEM* item) {
    VDBINI_INFO* info = item ? item->StockInfo() : nullptr;
    if (!info) return 1;
    info->mode = SelectedMode();
    // In modes 1 and 2 the record's file list is left as it was, so it is still there if mode 3 is
    // chosen later.
    if (info->mode == 3) FilesWindow().Get(info->files);
    // Mode 3 stores an offset of 0, whatever the greyed field still shows.
    info->offset.SetDouble(info->mode == 3 || !offset ? 0.0 : offset->GetValue());
    return 1;
}

int VDB_INIT_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case VDB_FILES_BUTTON: EditFiles(); return event.type;
    case VDB_MODE_SURFACES:
    case VDB_MODE_OFFSET:
    // Modes 1 and 2 enable the same controls, so 1 stands for both here.
    case VDB_MODE_FILES: ShowMode(event.type == VDB_MODE_FILES ? 3 : 1); return event.type;
    default: return DTUI_MODAL_DIALOG::Event(event);
    }
}
