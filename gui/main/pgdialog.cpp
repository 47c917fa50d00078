/*
 * Lets the user edit a part geometry's source files, kind of machining, gap and scale, with
 * smaller dialogs for adding and editing one file. The main dialog works on copies: Set fills the
 * list rows from the geometry, the file commands change those rows, and Get writes the rows and
 * fields back through the pointers that Set kept. CanClose compares the rows with the geometry, so
 * it has to run while the geometry still holds the old values, before Get. The outcome of its lock
 * question and the mark for a changed comment travel back in the arguments of Get.
 */
#include "gui/main/pgdialog.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/sformat.h"
#include "foundation/wsystem.h"
#include "gui/kit/lists.h"
#include "gui/kit/loader.h"
#include "gui/kit/paint.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/menuitem.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/objtable.h"
#include "gui/toolkit/znctools.h"
#include "helpers/filefns.h"
#include "helpers/format.h"
#include "helpers/menutools.h"
#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "model/status.h"
#include "model/zconfig.h"

using namespace zkit;

namespace {

constexpr int kLoadFlags = DTW_WARN_ON_LOAD_ERROR | DTW_CENTER;
constexpr unsigned kRowButtonFlags = 81;
constexpr int kRowWidth = 50;
// The columns of a row's texts, after the bitmap.
constexpr int kNameColumn = 4, kTypeColumn = 24, kFormatColumn = 39, kStockColumn = 54;
// The chooser's shortcuts of the file field: start-up, previous and the surface directories.
constexpr long kFileShortcuts = 7;
constexpr int kViewOnly = 3;
// The answers of the lock question.
enum : int { kRecompute = 1, kLock = 2, kExplain = 3, kCancel = 4 };

struct NumberedText {
    int id;
    const char* key;
};

// Cuts the text at the region's right edge, which belongs to the region: with left 0, right 49 and
// column 39 there is room for 49 - 39 + 1 = 11 characters. A column beyond the edge gives a room
// of 0 or less and has to leave early, since the cast to an unsigned size would turn a negative
// room into a huge one.
void put_text(UI_PAINTER& painter, const UI_REGION& region, int column, std::string text, UI_STYLE style) {
    const int x = region.left + column;
    const int room = region.right - x + 1;
    if (room <= 0 || text.empty()) return;
    text.resize(std::min(text.size(), static_cast<std::size_t>(room)));
    painter.Grid().Text(x, region.top, text, style);
}

void select(UI_WINDOW_OBJECT* button, bool on) { SetStatus(button, on ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED); }

// Works for both kinds of field the dialogs may hold: a number field gives its value, another
// field its text read by atof, which is 0.0 for text that starts with no number. A missing field
// counts as 0.0.
double field_value(const UI_WINDOW_OBJECT* field) {
    if (const auto* number = dynamic_cast<const DTUI_NUMBER*>(field)) return number->GetValue();
    return field ? std::atof(field->text.c_str()) : 0.0;
}
void set_field_value(UI_WINDOW_OBJECT* field, double value) {
    // A plain text field gets six significant digits, so 12.345678 is shown, and later read back,
    // as 12.3457.
    if (auto* number = dynamic_cast<DTUI_NUMBER*>(field)) number->SetValue(value);
    else if (field) SetFieldText(field, tvk::sformat("%g", value).c_str());
}

// A combo entry that tells the dialog its value when chosen.
std::unique_ptr<UI_WINDOW_OBJECT> choice(const std::string& text, std::function<void()> chosen) {
    return std::make_unique<UIW_STRING>(0, 0, 20, text, 80, 0, WOF_VIEW_ONLY | 0x800,
                                        [chosen](UI_WINDOW_OBJECT&, const UI_EVENT&, int code) {
                                            // Other codes pass through untouched, and the code is
                                            // returned as it came so that the combo box goes on
                                            // handling it.
                                            if (code == L_SELECT) chosen();
                                            return code;
                                        });
}

}  // namespace

// --- the list view --------------------------------------------------------------------------------

const char* PG_FILE_VIEW_ITEM::UpBitmap(int status) {
    // A status other than calculated or failed takes the plain bitmap. DownBitmap follows the same
    // cases for a selected row, so a new status needs a line in both.
    return status == WS_CALCULATED ? "bmpGmFileAct" : status == WS_CALCERROR ? "bmpGmFileErr" : "bmpGmFile";
}
const char* PG_FILE_VIEW_ITEM::DownBitmap(int status) {
    return status == WS_CALCULATED ? "bmpGmFileActS" : status == WS_CALCERROR ? "bmpGmFileErrS" : "bmpGmFileS";
}

// The base is initialised before entry_, so entry still owns the file while the base arguments
// read it; the move comes after. A null entry takes the bitmaps of status 0.
PG_FILE_VIEW_ITEM::PG_FILE_VIEW_ITEM(std::unique_ptr<ZPGFILE> entry)
    : ZDLIST_ITEM(entry.get(), UpBitmap(entry ? entry->status : 0), DownBitmap(entry ? entry->status : 0), nullptr,
                  -2, -2, kRowButtonFlags, 0, 0),
      entry_(std::move(entry)) {
    // The right edge is inclusive, hence the 1 taken off for a width of 50.
    region.right = region.left + kRowWidth - 1;
}

PG_FILE_VIEW_ITEM::~PG_FILE_VIEW_ITEM() = default;

std::vector<std::pair<int, std::string>> PG_FILE_VIEW_ITEM::Columns() const {
    std::vector<std::pair<int, std::string>> columns;
    if (!entry_) return columns;
    columns.emplace_back(kNameColumn, path_part(entry_->SourcePath(), 3));
    columns.emplace_back(kTypeColumn, entry_->TypeText());
    columns.emplace_back(kFormatColumn, entry_->FormatText());
    if (entry_->type == PGFT_SURFACE || entry_->type == PGFT_CURVELMT) {
        const int unit = Unit();
        // The divisor turns the stored stock into the shown unit: 50.8 in unit 2 gives 50.8 / 25.4
        // = 2.0000 before the scale is applied. In a unit other than 1 or 2 the huge divisor makes
        // an ordinary stock print as 0.0000.
        const double factor = unit == 1 ? 1.0 : unit == 2 ? 25.4 : 1e20;
        columns.emplace_back(kStockColumn, tvk::sformat("%10.4f", entry_->stock.Value() / factor * set_default_scale(0)));
    }
    return columns;
}

void PG_FILE_VIEW_ITEM::DrawItem(UI_PAINTER& painter, const UI_REGION& place) {
    const UI_STYLE palette = painter.RowStyle(*this);
    const BUTTON_BITMAP* shown = State() ? downBitmap : upBitmap;
    if (shown && !shown->glyph.empty()) put_text(painter, place, 0, shown->glyph, palette);
    // Texts are cut at the row's right edge and not at the next column, so the drawing order
    // matters: a name that runs past column 23 is overdrawn by the type, which starts at 24.
    for (const auto& [column, text] : Columns()) put_text(painter, place, column, text, palette);
}

PG_FILE_VIEW_LIST::PG_FILE_VIEW_LIST(int left, int top, int width, int height, unsigned windowFlags, unsigned flags,
                                     unsigned listFlags)
    : ZDLIST(left, top, width, height, windowFlags, flags, listFlags) {
    userFlags = 0;  // a plain click selects the clicked row alone
}

PG_FILE_VIEW_LIST::~PG_FILE_VIEW_LIST() = default;

// Replaces the rows with new ones for the list; a null list leaves the view empty. Subtract hands
// back the ownership of a row, and dropping it deletes the row together with its entry. Each new
// row owns a copy, so edits in the view do not reach the list that was passed in.
int PG_FILE_VIEW_LIST::Fill(const ZPGFILE_LIST* list) {
    while (ZDLIST_ITEM* row = First()) UIW_WINDOW::Subtract(row);
    // The old scroll position belonged to the rows just removed.
    topRow = 0;
    if (list)
        for (const auto& entry : list->Files()) InsertRow(std::make_unique<PG_FILE_VIEW_ITEM>(std::make_unique<ZPGFILE>(entry.get())));
    Event(UI_EVENT(S_REDISPLAY));
    return 1;
}

void PG_FILE_VIEW_LIST::InsertRow(std::unique_ptr<PG_FILE_VIEW_ITEM> row) { Add(nullptr, std::move(row)); }

namespace {

// Has the kit read the stored list, then builds the program's own view with the same place and
// flags. The kit's list serves as a source of values and is destroyed on return.
std::unique_ptr<UI_WINDOW_OBJECT> NewFileView(const char* name, const UI_STORAGE* file, const StoredObject* stored,
                                              const UI_ITEM* objects, const UI_USER_TABLE* users) {
    auto base = stored::NewVtList(name, file, stored, objects, users);
    const auto& kit = static_cast<const UIW_VT_LIST&>(*base);
    auto view = std::make_unique<PG_FILE_VIEW_LIST>(kit.region.left, kit.region.top, kit.region.Width(),
                                                    kit.region.Height(), kit.wnFlags, kit.woFlags, kit.lsFlags);
    // The dialog looks its list up by number, so the new view must take over the identifiers.
    view->numberID = kit.numberID;
    view->stringID = kit.stringID;
    return view;
}

}  // namespace

// Has to run before a dialog with a list of this class is loaded; PG_WINDOW casts its list to
// PG_FILE_VIEW_LIST, which a plain kit list would not satisfy.
void register_pg_file_view_class() { ZRegisterObjectClass(3508, NewFileView); }

// --- the file dialogs -----------------------------------------------------------------------------

std::vector<std::pair<int, std::string>> import_formats_offered() {
    struct Offer {
        int order, number;
        std::string text;
    };
    std::vector<Offer> offers;
    ZCFG_DBASE& config = zcfg_dbase();
    // One key in the Import-order section is enough to make the order binding: a format that is
    // missing there then gets 0 and is not offered. Without such keys all formats count as 1 and
    // keep the order of the configuration.
    const bool ordered = !std::string(config.KeyAt(0, "Import-order")).empty();
    // The entries are numbered without gaps, and the first empty key ends them.
    for (int n = 0;; ++n) {
        const std::string key = config.KeyAt(n, "Import");
        if (key.empty()) break;
        const int number = std::atoi(config.ValueAt(n, "Import"));
        int order = 1;
        if (ordered) {
            const char* value = config.Get(key.c_str(), "Import-order");
            order = *value ? std::atoi(value) : 0;
        }
        if (order <= 0) continue;
        offers.push_back({order, number, string_table().Text("USZPGFT", key.c_str(), 1)});
    }
    // Higher orders come first, and the stable sort keeps equal ones as configured: A, B, C, D
    // with the orders 1, 5, 0, 5 come out as B, D, A, with C already dropped above.
    std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) { return a.order > b.order; });
    std::vector<std::pair<int, std::string>> result;
    for (Offer& o : offers) result.emplace_back(o.number, std::move(o.text));
    return result;
}

// The common part of the add and edit dialogs. The derived constructors call SetTextGroups
// themselves, when titleKey_ is already in place.
PGFILE_WINDOW::PGFILE_WINDOW(const char* resource, const char* group, const char* titleKey)
    : DTUI_MODAL_DIALOG(resource, group, kLoadFlags), titleKey_(titleKey) {
    stock = Get(std::string("DST_STOCK"));
    comments = Get(std::string("TXT_COMMENTS"));
}

void PGFILE_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    SetObjectText(this, Text(titleKey_));
    // Each key names the child in the resource and its text alike, so the two must stay the same.
    for (const char* key : {"GRP_DETAILS", "PMT_FILENAME", "PMT_FILETYPE", "PMT_FILEFORMAT", "PMT_STOCK", "PMT_COMMENTS"})
        SetObjectText(Get(std::string(key)), Text(key));
}

int PGFILE_WINDOW::Set(const PGFILE_ARGS& args) {
    // This keeps the pointer and not a copy of the entry, which therefore has to outlive the run
    // of the dialog.
    args_ = args;
    if (!args.entry) return 1;
    set_field_value(stock, args.entry->stock.Value());
    ZSetState(stock, args.curves ? 2 : 1);
    SetFieldText(comments, args.entry->StockText());
    return 1;
}

int PGFILE_WINDOW::Get(ZPGFILE& entry) {
    entry.stock.SetDouble(field_value(stock));
    // A comment the entry refuses is replaced by an empty one. The callers compare the comment
    // before and after, so losing an old one this way counts as a change.
    if (comments && entry.SetStockText(comments->text.c_str()) != 0) entry.SetStockText("");
    return 1;
}

PGFILEADD_WINDOW::PGFILEADD_WINDOW() : PGFILE_WINDOW("WIN_PGFILEADD", "WIN_PGFILE", "TTL_WIN_PGFILEADD") {
    file = dynamic_cast<ZBITMAP_BUTTON*>(Get(std::string("FILE_FILENAME")));
    types = dynamic_cast<UIW_COMBO_BOX*>(Get(std::string("CMB_FILETYPE")));
    formats = dynamic_cast<UIW_COMBO_BOX*>(Get(std::string("CMB_FILEFORMAT")));
    SetTextGroups();
    if (file) {
        file->SetLongValue(1);
        file->requestShortcuts = kFileShortcuts;
    }
    offered = import_formats_offered();
    // The number is captured by value because the entry's function runs long after this loop has
    // ended.
    if (formats)
        for (const auto& [number, text] : offered) formats->AddEntry(choice(text, [this, n = number] { ChooseFormat(n); }));
    // The first format offered is the starting choice. PG_WINDOW keeps the window between runs, so
    // format_ later holds the user's last choice.
    if (!offered.empty()) format_ = offered.front().first;
}

// The file filter comes from the entry, so this has to follow a change of its type or format.
void PGFILEADD_WINDOW::Refilter() {
    if (file && args_.entry) file->SetFilter(args_.entry->OpenFilter());
}

void PGFILEADD_WINDOW::ChooseType(int type) {
    if (!args_.entry) return;
    args_.entry->type = type;
    Refilter();
}

void PGFILEADD_WINDOW::ChooseFormat(int format) {
    // Remembered before the entry is tested, so that Set can give the same format to the next
    // file.
    format_ = format;
    if (!args_.entry) return;
    args_.entry->format = format;
    Refilter();
}

int PGFILEADD_WINDOW::Set(const PGFILE_ARGS& args) {
    PGFILE_WINDOW::Set(args);
    if (types) {
        // The window is reused and the kind of machining may have changed since the last run, so
        // the types are built anew.
        types->List().Destroy();
        if (args.curves) {
            // Curves have a single type, which AddFile has already put into the entry; choosing it
            // has nothing to do.
            types->AddEntry(choice(ZPGFILE().TypeText(PGFT_CURVE), [] {}));
        } else {
            for (int type : {PGFT_SURFACE, PGFT_CURVELMT})
                types->AddEntry(choice(ZPGFILE().TypeText(type), [this, type] { ChooseType(type); }));
        }
    }
    if (!args.entry) return 1;
    // Must come before Refilter, which otherwise would filter for the format the entry had before.
    if (!offered.empty()) args.entry->format = format_;
    if (file && *args.entry->SourcePath()) file->SetPath(args.entry->SourcePath());
    Refilter();
    return 1;
}

// Takes just the path here and leaves stock and comment to the base. Type and format are in the
// entry already, written as they were chosen.
int PGFILEADD_WINDOW::Get(ZPGFILE& entry) {
    if (file) entry.SetFromEnv(file->Path().c_str());
    return PGFILE_WINDOW::Get(entry);
}

int PGFILEADD_WINDOW::CanClose() {
    // Part 3 of the path is its file name, so a path that names no file is turned down and the
    // dialog stays open.
    if (!file || !*path_part(file->Path().c_str(), 3)) {
        DTUI_ErrorBox(this, "ERR_IPFILE");
        return 0;
    }
    return 1;
}

PGFILEEDIT_WINDOW::PGFILEEDIT_WINDOW() : PGFILE_WINDOW("WIN_PGFILEEDIT", "WIN_PGFILE", "TTL_WIN_PGFILEEDIT") { SetTextGroups(); }

// Path, type and format are put in for display; the inherited Get reads back the stock and the
// comment and nothing else.
int PGFILEEDIT_WINDOW::Set(const PGFILE_ARGS& args) {
    PGFILE_WINDOW::Set(args);
    if (!args.entry) return 1;
    SetFieldText(DTUI_MODAL_DIALOG::Get(std::string("STR_FILENAME")), args.entry->SourcePath());
    SetFieldText(DTUI_MODAL_DIALOG::Get(std::string("STR_FILETYPE")), args.entry->TypeText());
    SetFieldText(DTUI_MODAL_DIALOG::Get(std::string("STR_FILEFORMAT")), args.entry->FormatText());
    return 1;
}

// --- the part-geometry dialog ---------------------------------------------------------------------

PG_WINDOW::PG_WINDOW() : DTUI_MODAL_DIALOG("WIN_PG", "WIN_PG", kLoadFlags), scratch_(std::make_unique<ZPGFILE>()) {
    files = dynamic_cast<PG_FILE_VIEW_LIST*>(Get(6));
    info = Get(20);
    gapPrompt = Get(34);
    gap = Get(35);
    scalePrompt = Get(23);
    // The scale is a number of the program's own in the place of the resource's field.
    if (UI_WINDOW_OBJECT* stored = Get(25)) {
        // Place and width are copied now, because the stored field is gone once it is subtracted.
        auto number = std::make_unique<DTUI_NUMBER>(stored->region.left, stored->region.top, stored->region.Width());
        // With the old number the new field is still found as object 25.
        number->numberID = 25;
        number->SetDecimals(4);
        // The parent is needed after the field has been removed, so it is fetched first. If it is
        // no window, the exchange does not take place.
        UI_WINDOW_OBJECT* holder = stored->parent;
        if (holder && holder->Inherits(ID_WINDOW)) {
            auto* group = static_cast<UIW_WINDOW*>(holder);
            group->Subtract(stored);
            scale = static_cast<DTUI_NUMBER*>(group->Add(std::move(number)));
        }
    }
    SetTextGroups();
}

PG_WINDOW::~PG_WINDOW() = default;

void PG_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    SetObjectText(this, Text("TTL_WIN_PG"));
    const NumberedText texts[] = {{20, "GRP_PGINFO"},  {30, "GRP_MACHINING"}, {1, "GRP_PGFILES"},  {22, "PMT_ACTIVATED"},
                                  {36, "PMT_SHELL"},   {34, "PMT_GAP"},       {7, "PMT_FILENAME"}, {8, "PMT_FILETYPE"},
                                  {33, "PMT_FILEFMT"}, {9, "PMT_FILESTOCK"},  {23, "PMT_SCALE"}};
    for (const NumberedText& t : texts) SetObjectText(Get(t.id), Text(t.key));
    const NumberedText buttons[] = {{3, "BTN_FILEADD"}, {4, "BTN_FILEEDIT"}, {5, "BTN_FILEDEL"}, {29, "BTN_SHELL"},
                                    {31, "RAD_NORMAL"}, {32, "RAD_CURVES"}};
    // Matched to the buttons by position: button 31 stands fifth and sends PGW_SURFACES, the fifth
    // event. A new button needs its event at the same place and a higher bound in the loop below.
    const int events[] = {PGW_FILE_ADD, PGW_FILE_EDIT, PGW_FILE_DELETE, PGW_SHELL, PGW_SURFACES, PGW_CURVES};
    for (int i = 0; i < 6; ++i) SetObjectMessage(Get(buttons[i].id), Text(buttons[i].key), events[i], 0);
}

// Set adds the gap and scale fields to the info group or takes them out of it, so the parent tells
// whether a field is in use. Get and CanClose must not read a field that was taken out, as its
// content is not that of the geometry.
bool PG_WINDOW::Shown(const UI_WINDOW_OBJECT* field) const { return field && info && field->parent == info; }

// Incomplete arguments leave the dialog as it was. Otherwise the pointers are kept for CanClose
// and Get, so geometry and configuration must live until those have run.
int PG_WINDOW::Set(const PG_ARGS* args) {
    if (!args || !args->geometry || !args->config) return 1;
    args_ = *args;
    // The two results start at 0 for each run, whatever the caller's arguments held.
    args_.commentChanged = 0;
    args_.lock = 0;
    curves = args->geometry->CurveFlag() ? 1 : 0;

    const float scaleValue = args->config->PartScale();
    // A scale other than 1.0 is shown even without the switch, so 2.0 can be seen and changed
    // while 1.0 stays hidden. The gap follows the same rule around 0.
    const bool showScale = scaleValue != 1.0f || env_switch_on("TVK_CAN_SCALE");
    AddSubtractObjectArgs(info, showScale ? 1 : 0, scalePrompt, static_cast<UI_WINDOW_OBJECT*>(scale));
    if (showScale && scale) scale->SetValue(scaleValue);
    const bool showGap = args->geometry->gap.Value() != 0.0 || env_switch_on("TVK_USE_GAP");
    AddSubtractObjectArgs(info, showGap ? 1 : 0, gapPrompt, gap);
    if (showGap) set_field_value(gap, args->geometry->gap.Value());

    select(Get(32), curves != 0);
    select(Get(31), curves == 0);
    select(Get(21), args->done == 1);
    if (files) {
        files->SetDefaults(this, -2, PGW_FILE_EDIT, 19902, 19903, "", "");
        files->Fill(&args->geometry->files);
    }
    return 1;
}

// Rebuilds the list from copies of the rows' entries, in row order; the rows keep their own.
// Without a list view the result is empty.
void PG_WINDOW::RowsInto(ZPGFILE_LIST& list) const {
    list.Clear();
    for (ZDLIST_ITEM* r = files ? files->First() : nullptr; r; r = files->Next(r))
        if (const ZPGFILE* entry = files->Row(r)->Entry()) list.Add(std::make_unique<ZPGFILE>(entry));
}

// Writes the edited state into the geometry and configuration that Set received; args carries back
// just the two results. A hidden gap or scale keeps its stored value.
int PG_WINDOW::Get(PG_ARGS& args) {
    if (!args_.geometry || !args_.config) return 1;
    args_.geometry->zone_integer = curves;
    RowsInto(args_.geometry->files);
    if (Shown(gap)) args_.geometry->gap.SetDouble(field_value(gap));
    if (Shown(scale)) args_.config->SetPartScale(static_cast<float>(scale->GetValue()));
    args.commentChanged = args_.commentChanged;
    args.lock = args_.lock;
    return 1;
}

// Returns 0 to keep the dialog open and 1 to let it close. The errors and questions come one after
// the other, and the first one not settled stops the closing. Nothing is written to the geometry
// or the configuration here.
int PG_WINDOW::CanClose() {
    if (!args_.geometry || !args_.config) return 1;
    ZPGFILE_LIST rows;
    RowsInto(rows);
    if (!curves) {
        const auto& all = rows.Files();
        // Normal machining needs a surface among its files, so an empty list is refused too. In
        // curve mode the list is not checked.
        if (std::none_of(all.begin(), all.end(), [](const auto& e) { return e->type == PGFT_SURFACE; })) {
            DTUI_ErrorBox(this, "ERR_NOPGSURFACE");
            return 0;
        }
    }
    // The question concerns a geometry that is already activated (done is 1); for another one a
    // new gap is accepted without asking.
    if (args_.done == 1 && Shown(gap) && field_value(gap) != args_.geometry->gap.Value() &&
        DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, "WRN_GAPCHANGE") != ZMB_YES)
        return 0;
    // Set hides the field for a scale of 1.0, so a hidden field stands for that value.
    const double newScale = Shown(scale) ? scale->GetValue() : 1.0;
    if (newScale <= 0.0) {
        DTUI_ErrorBox(this, "ERR_SCALE_MUST_BE_POSITIVE");
        return 0;
    }
    // The geometry still has its old files here, since Get has not run, and that is what makes a
    // changed list visible.
    if (args_.done == 1 && (!rows.Equals(args_.geometry->files) || newScale != set_default_scale(0))) {
        if (env_switch_on("TVK_MENU_LOCK_ITEMS")) {
            // Explaining the lock is no decision: it shows its box and the question comes again.
            // Recompute and lock store their choice for Get and leave the loop, while cancel keeps
            // the dialog open.
            for (;;) {
                ZGP_MESSAGE_BOX box(Text("DBT_GEOM_CHANGED"), "EXCLAMATION", "%s\n%s", Text("DBM_USER_CHANGED_GEOM"),
                                    Text("DBM_CHOOSE_LOCK"));
                box.AddButton(Text("BTN_TPRECALC"), kRecompute, 1);
                box.AddButton(Text("BTN_TPLOCK"), kLock);
                box.AddButton(Text("BTN_EXPLAIN_LOCK"), kExplain);
                box.AddButton(Text("BTN_CANCEL"), kCancel);
                const int answer = box.DoModal();
                if (answer == kRecompute) args_.lock = 0;
                if (answer == kLock) args_.lock = 1;
                if (answer == kCancel) return 0;
                if (answer != kExplain) break;
                ZGP_MESSAGE_BOX explain(Text("DBT_EXPLAIN_LOCK"), "ASTERISK", "%s", Text("DBM_EXPLAIN_LOCK"));
                explain.AddButton(Text("BTN_ISEE"), 1, 1);
                explain.DoModal();
            }
        } else if (DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, "WRN_PGCHANGE") != ZMB_YES) {
            return 0;
        }
    }
    return 1;
}

void PG_WINDOW::AddFile() {
    scratch_->CopyFrom(nullptr);
    ZDLIST_ITEM* last = files ? files->Last() : nullptr;
    // The chooser starts where the last file of the list lies, which suits several files from one
    // place; with an empty list it starts in the configured input directory.
    std::string start = last && files->Row(last)->Entry() ? path_part(files->Row(last)->Entry()->SourcePath(), 1)
                                                          : std::string(args_.config ? args_.config->DataInDir() : "");
    // A start path that the entry does not accept is given up for an empty one.
    if (scratch_->SetFromEnv(start.c_str()) != 0) scratch_->SetFromEnv("");
    // The type has to fit the kind of machining before the dialog opens, as the add dialog does
    // not set it for curves.
    scratch_->type = curves ? PGFT_CURVE : PGFT_SURFACE;
    if (!addWindow) addWindow = std::make_unique<PGFILEADD_WINDOW>();
    const std::string before = scratch_->StockText();
    addWindow->Set({scratch_.get(), curves});
    if (addWindow->Run() != 1) return;
    addWindow->Get(*scratch_);
    if (before != scratch_->StockText()) args_.commentChanged = 1;
    if (files) {
        // The row gets a copy because scratch_ is used again for the next file.
        files->InsertRow(std::make_unique<PG_FILE_VIEW_ITEM>(std::make_unique<ZPGFILE>(scratch_.get())));
        files->Event(UI_EVENT(S_REDISPLAY));
    }
}

void PG_WINDOW::EditFile() {
    // With several rows selected, the first of them is edited.
    ZDLIST_ITEM* row = files ? files->First(1) : nullptr;
    ZPGFILE* entry = row ? files->Row(row)->Entry() : nullptr;
    if (!entry) {
        DTUI_ErrorBox(this, "ERR_NOSELECTION");
        return;
    }
    if (!editWindow) editWindow = std::make_unique<PGFILEEDIT_WINDOW>();
    const std::string before = entry->StockText();
    // The dialog works on the row's own entry. Cancelling leaves it alone, since the edit dialog
    // writes to it in Get, which is then not called.
    editWindow->Set({entry, curves});
    if (editWindow->Run() != 1) return;
    editWindow->Get(*entry);
    if (before != entry->StockText()) args_.commentChanged = 1;
    files->Event(UI_EVENT(S_REDISPLAY));
}

// The loop asks for the first selected row each time, because subtracting a row destroys it and it
// could not lead to the next one.
void PG_WINDOW::DeleteFiles() {
    if (!files) return;
    while (ZDLIST_ITEM* row = files->First(1)) files->UIW_WINDOW::Subtract(row);
    files->Event(UI_EVENT(S_CHANGED));
    files->Event(UI_EVENT(S_REDISPLAY));
}

void PG_WINDOW::RunShell() {
    RUN_OPTIONS run;
    run.input = zcfg_dbase().Get("PGSHELL");
    // A PGSHELL setting that cannot be parsed or names no command makes the button do nothing.
    if (!parse_run_options(run) || run.command.empty()) return;
    const std::string back = dir_current();
    const char* zone = std::getenv("TVKZONE");
    // The command starts in the directory of TVKZONE when that is set; the program's own directory
    // is put back right after the start.
    if (zone && *zone) dir_change(zone);
    tvk::TVKexec(run.command.c_str(), run.title.c_str(), run.flags);
    dir_change(back.c_str());
}

// Switches between surfaces (0) and curves (1) and keeps the two radio buttons in step with the
// value of curves.
void PG_WINDOW::ChooseKind(int wantCurves) {
    UI_WINDOW_OBJECT* pressed = Get(wantCurves ? 32 : 31);
    UI_WINDOW_OBJECT* other = Get(wantCurves ? 31 : 32);
    if (wantCurves == curves) {
        // Pressing the button of the present kind must not leave it switched off, so it is
        // selected again.
        select(pressed, true);
        return;
    }
    // The files in the list have types of the present kind, so it can change only while the list
    // is empty. Both buttons go back before the error is shown.
    if (files && files->First()) {
        select(pressed, false);
        select(other, true);
        DTUI_ErrorBox(this, "ERR_MTCHANGE");
        return;
    }
    select(other, false);
    select(pressed, true);
    curves = wantCurves;
}

// The dialog's own commands are answered with their event type and do not reach the base, which
// handles the rest.
int PG_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case PGW_FILE_ADD: AddFile(); return event.type;
    case PGW_FILE_EDIT: EditFile(); return event.type;
    case PGW_FILE_DELETE: DeleteFiles(); return event.type;
    case PGW_SHELL: RunShell(); return event.type;
    case PGW_SURFACES: ChooseKind(0); return event.type;
    case PGW_CURVES: ChooseKind(1); return event.type;
    default: return DTUI_MODAL_DIALOG::Event(event);
    }
}
