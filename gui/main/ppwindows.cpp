/*
 * Runs the dialogs that choose a post-processor and prepare the post-processing of a list of
 * toolpaths. In the main window, Set loads a caller's record into rows and fields, Event sends
 * button and row events to the methods that change them, CanClose checks the result, and Get
 * writes it back. Set therefore has to come before Run, and Get is meant for a run that returned
 * 1. The main window also keeps a post-processor chooser, loaded along with it, and opens small
 * dialogs to add toolpaths and edit a cutter number. The caller's toolpath items, post-processor
 * list and record are used through pointers, so a chosen post-processor reaches the record at
 * once, while edited cutter numbers wait in the rows until Get.
 */
#include "gui/main/ppwindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

#include "foundation/crenom.h"
#include "foundation/dirfuns.h"
#include "gui/kit/lists.h"
#include "gui/kit/loader.h"
#include "gui/kit/paint.h"
#include "gui/kit/widgets.h"
#include "gui/main/wzitemlist.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/dso.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/objtable.h"
#include "gui/toolkit/znctools.h"
#include "model/cfgdbase.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zwzitem.h"
#include "model/zwzlist.h"

using namespace zkit;

namespace {

constexpr int kLoadFlags = DTW_WARN_ON_LOAD_ERROR | DTW_CENTER;
constexpr unsigned kRowButtonFlags = 81;
constexpr int kRowWidth = 50;
constexpr int kNormal = 1, kGreyed = 2;
// The columns of a toolpath row, and of a post-processor row's comment.
constexpr int kNumberColumn = 4, kCommandColumn = 10, kDescriptionColumn = 40, kCutterColumn = 60;
constexpr int kCommentColumn = 4;
// The description of a toolpath row: its cutter's shape and dimensions.
constexpr const char* kDescription = "&TP_CSHAPE (&TP_DIMS/.2[,]/)";
constexpr int kDescriptionSize = 64;

// Children of WIN_PP_COMP.
enum : int {
    // These numbers have to agree with the child numbers of the loaded window. The constructor and
    // the text tables look children up by them, and the constructor's dynamic_casts give null for
    // a child of another class.
    PPC_GROUP_PP = 2, PPC_PP_TEXT = 5, PPC_PP_BUTTON = 6, PPC_GROUP_TOOLPATHS = 25, PPC_LIST = 26,
    PPC_HEAD_NUMBER = 28, PPC_HEAD_TYPE = 29, PPC_HEAD_CUTNO = 30, PPC_HEAD_CUTTYPE = 31, PPC_BTN_ADD = 33,
    PPC_BTN_DEL = 34, PPC_BTN_UP = 35, PPC_BTN_DOWN = 36, PPC_GROUP_PARAMS = 38, PPC_PMT_Y = 40,
    PPC_PMT_X = 41, PPC_X = 42, PPC_Y = 43, PPC_ZABS = 44, PPC_FRAMES = 45, PPC_CHK_START = 47,
    PPC_CHK_FRAME = 49, PPC_LUBRICANT = 50, PPC_CHK_TIME = 51, PPC_TIME_FIELD = 52, PPC_CHK_LEVEL = 53,
    PPC_PMT_NAME = 58, PPC_NAME = 59, PPC_FORCE_RAPID = 60, PPC_Z = 62,
};
// The options' integers, in their order.
enum : int { OPT_START, OPT_FRAME, OPT_ZABS, OPT_LUBRICANT, OPT_TIME, OPT_LEVEL, OPT_RAPID, OPT_TIME_VALUE };

struct NumberedText {
    int id;
    const char* key;
};

// A missing button counts as not checked.
bool checked(const UI_WINDOW_OBJECT* button) { return button && (button->woStatus & WOS_SELECTED); }
void check(UI_WINDOW_OBJECT* button, bool on) { SetStatus(button, on ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED); }

void draw_glyph(UI_PAINTER& painter, const UI_REGION& place, const DTUI_BUTTON& row, const BUTTON_BITMAP* up,
                const BUTTON_BITMAP* down, UI_STYLE style) {
    // A selected row shows the down bitmap. Without a bitmap, or with one that has no glyph, the
    // first column stays as it is.
    const BUTTON_BITMAP* shown = row.State() ? down : up;
    if (shown && !shown->glyph.empty()) put_row_text(painter, place, 0, shown->glyph, style);
}

// Splits at white space, so repeated or trailing blanks give no empty words: "4  7 " gives "4" and
// "7". Null text gives an empty vector.
std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    std::istringstream in(text ? text : "");
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The first item of the accepted types with the toolpath number.
ZWZ_ITEM* toolpath_numbered(const ZWZ_LIST* items, int number, bool subToolpaths) {
    // Items without toolpath details are passed over, so a returned item has them;
    // PP_COMP_WINDOW::CanClose relies on this. Fill also accepts sub-toolpaths, while the add
    // dialog asks for plain toolpaths.
    for (ZWZ_ITEM* item = items ? items->First() : nullptr; item; item = item->Next()) {
        const bool wanted = item->Type() == ZWZ_TOOLPATH || (subToolpaths && item->Type() == ZWZ_SUB_TOOLPATH);
        if (wanted && item->ToolpathDetails() && item->ToolpathDetails()->Number() == number) return item;
    }
    return nullptr;
}

// An empty text counts as blank too, since all_of is true for an empty range. A tab does not count
// as a blank.
bool blank_text(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// A row taken out of its list and put back before another (at the end without one).
void move_before(ZDLIST& list, ZDLIST_ITEM* row, ZDLIST_ITEM* before) {
    // Subtract hands over ownership of the row and Insert gives it back, so the same row object,
    // with its state and cutter number, survives the move. The row must not itself be given as the
    // one to go before.
    auto taken = list.UIW_WINDOW::Subtract(row);
    list.UIW_WINDOW::Insert(std::move(taken), before ? before : list.EndItem());
}

template <typename List>
std::unique_ptr<UI_WINDOW_OBJECT> new_stored(const char* name, const UI_STORAGE* file, const StoredObject* stored,
                                             const UI_ITEM* objects, const UI_USER_TABLE* users) {
    // The stored object is first built as a stock list, then its place, flags and identifiers are
    // copied into a new List. The stock list is destroyed on return, so a further property of it
    // that matters has to be copied here as well.
    auto base = stored::NewVtList(name, file, stored, objects, users);
    const auto& kit = static_cast<const UIW_VT_LIST&>(*base);
    auto list = std::make_unique<List>(kit.region.left, kit.region.top, kit.region.Width(), kit.region.Height(),
                                       kit.wnFlags, kit.woFlags, kit.lsFlags);
    list->numberID = kit.numberID;
    list->stringID = kit.stringID;
    return list;
}

}  // namespace

// Two nulls are equal, but null and an empty string are not.
int StrEqualOrBothNull(const char* a, const char* b) {
    if (!a || !b) return !a && !b ? 1 : 0;
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

void register_post_processing_classes() {
    // The window constructors find their lists by dynamic_cast, which succeeds only if the loaded
    // object really is of these classes. Registration therefore belongs before the first of these
    // windows is made.
    ZRegisterObjectClass(3515, new_stored<PP_COMP_LIST>);
    ZRegisterObjectClass(3521, new_stored<PP_SELECT_LIST>);
}

// --- the post-processor choice ----------------------------------------------------------------------

PPSELECT_ITEM::PPSELECT_ITEM(const ZMPP_ENTRY* entry)
    : ZDLIST_ITEM(const_cast<ZMPP_ENTRY*>(entry), "bmpPostPro", "bmpPostProS", nullptr, -2, -2, kRowButtonFlags, 0, 0) {
    // The right edge is inclusive: a left edge of 0 gives 49, which is a width of 50.
    region.right = region.left + kRowWidth - 1;
}

void PPSELECT_ITEM::DrawItem(UI_PAINTER& painter, const UI_REGION& place) {
    const UI_STYLE style = painter.RowStyle(*this);
    draw_glyph(painter, place, *this, upBitmap, downBitmap, style);
    if (Entry()) put_row_text(painter, place, kCommentColumn, Entry()->Comment(), style);
}

PPSELECT_WINDOW::PPSELECT_WINDOW()
    : DTUI_MODAL_DIALOG("WIN_PPSELECT", "WIN_PPSELECT", kLoadFlags), own_(std::make_unique<ZMPP_LIST>()) {
    defaultField = Get(7);
    list = dynamic_cast<PP_SELECT_LIST*>(Get(10));
    fileField = Get(14);
    SetTextGroups();
    // Setting a default is not offered.
    if (UI_WINDOW_OBJECT* button = Get(19)) {
        SetObjectMessage(button, Text("BTN_SETDEFAULT"), PPS_SET_DEFAULT, 0);
        // The 0 takes the button out of its parent. Fill uses the same call with 0 and then 1 to
        // take its list out and put it back.
        AddSubtractObjectArgs(button->parent, 0, button);
    }
}

PPSELECT_WINDOW::~PPSELECT_WINDOW() = default;

void PPSELECT_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    SetObjectText(this, Text("TTL_PPSELECT"));
    const NumberedText texts[] = {{4, "GRP_PP"}, {5, "GRP_PPFILE"}, {6, "PMT_PPDEFAULT"}, {9, "PMT_PPAVAILABLE"}, {16, "PMT_PPFILE"}};
    for (const NumberedText& t : texts) SetObjectText(Get(t.id), Text(t.key));
}

// Shows the entries of a list after copying them into own_. The rows are built on the addresses of
// own_'s entries, so the old rows have to go before own_ is overwritten, and own_ must not change
// afterwards without another Fill. The list is out of its group while it is filled.
void PPSELECT_WINDOW::Fill(const ZMPP_LIST& from) {
    if (!list) return;
    UI_WINDOW_OBJECT* group = Get(4);
    AddSubtractObjectArgs(group, 0, static_cast<UI_WINDOW_OBJECT*>(list));
    while (ZDLIST_ITEM* row = list->First()) list->UIW_WINDOW::Subtract(row);
    list->SetDefaults(this, PPS_ROW_SELECTED, PPS_ROW_DOUBLE, 19902, 19903, "", "");
    // Given its own list, Fill skips the copy and just builds the rows again.
    if (&from != own_.get()) own_->CopyFrom(&from);
    for (const ZMPP_ENTRY& entry : own_->Entries()) list->Insert(std::make_unique<PPSELECT_ITEM>(&entry));
    AddSubtractObjectArgs(group, 1, static_cast<UI_WINDOW_OBJECT*>(list));
    list->Event(UI_EVENT(S_REDISPLAY));
}

// Selects each row whose entry equals the given one and clears the others, so equal entries are
// selected together and Get then takes the first. Null clears every row and shows "<NULL>".
void PPSELECT_WINDOW::Select(const ZMPP_ENTRY* entry) {
    for (ZDLIST_ITEM* r = list ? list->First() : nullptr; r; r = list->Next(r))
        r->SetState(entry && list->Row(r)->Entry()->Equals(entry) ? 1 : 0);
    SetFieldText(defaultField, entry ? entry->Comment() : "<NULL>");
}

// The loaded list is local, which works because Fill copies it into own_ and builds the rows on
// that copy. With a result other than 0 the rows and own_ stay as they were.
int PPSELECT_WINDOW::LoadList(const char* fileName) {
    ZMPP_LIST loaded;
    const int result = loaded.Load(fileName);
    if (result == 0) Fill(loaded);
    return result;
}

int PPSELECT_WINDOW::Set(const ZMPP_LIST* from, const ZMPP_ENTRY* entry) {
    // The entry may be one of the own list's, which the fills replace.
    ZMPP_ENTRY wanted;
    // Copied first, and the selection is made last: every Fill builds new rows, which would lose a
    // selection made earlier.
    wanted.CopyFrom(entry);
    if (from) Fill(*from);
    if (auto* file = dynamic_cast<ZBITMAP_BUTTON*>(fileField)) {
        // Shown without a notice: the list is loaded again below.
        file->SetMode(-2);
        file->Information(I_SET_TEXT, const_cast<char*>(own_->FileName()));
        file->SetTarget(this);
        // From here on a file chosen with the button is meant to arrive in Event as PPS_LIST_FILE.
        file->SetMode(PPS_LIST_FILE);
        file->requestMode = DSO_FILE_OLD;
        file->SetFilter("*.lis;*");
    }
    // A copy of the name, because LoadList overwrites own_, where the name comes from. If the file
    // cannot be loaded, the rows filled from the caller's list remain.
    const std::string name = own_->FileName();
    if (!name.empty()) LoadList(name.c_str());
    chosen_.CopyFrom(&wanted);
    Select(entry ? &wanted : nullptr);
    return 1;
}

// Takes the first selected row. With none selected the caller's entry is left untouched, so
// callers pass in a copy of the present entry and keep it in that case. The list is copied out
// either way.
int PPSELECT_WINDOW::Get(ZMPP_LIST* to, ZMPP_ENTRY* entry) {
    if (ZDLIST_ITEM* row = list ? list->First(1) : nullptr) {
        chosen_.CopyFrom(list->Row(row)->Entry());
        if (entry) entry->CopyFrom(&chosen_);
    }
    if (to) to->CopyFrom(own_.get());
    return 1;
}

int PPSELECT_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case PPS_LIST_FILE: {
        const auto* file = dynamic_cast<ZBITMAP_BUTTON*>(fileField);
        const std::string path = file ? file->Path() : std::string();
        // An empty path is ignored. Afterwards the first row becomes the selected one, since the
        // earlier choice may not be in the new list; an empty list clears the choice.
        if (!path.empty()) {
            LoadList(path.c_str());
            ZDLIST_ITEM* first = list ? list->First() : nullptr;
            Select(first ? list->Row(first)->Entry() : nullptr);
        }
        return event.type;
    }
    case PPS_ROW_DOUBLE: {
        // The event carries an untyped pointer, so it is first cast to the base class it is taken
        // to be stored as, then checked by dynamic_cast. Casting it straight to the row class
        // would skip that check.
        auto* row = dynamic_cast<PPSELECT_ITEM*>(static_cast<UI_WINDOW_OBJECT*>(event.data));
        if (!row || !row->Entry()) return event.type;
        SetFieldText(defaultField, row->Entry()->Comment());
        chosen_.CopyFrom(row->Entry());
        // The row chosen is the one the dialog answers.
        for (ZDLIST_ITEM* r = list->First(); r; r = list->Next(r)) r->SetState(r == row ? 1 : 0);
        // Posting lets this event finish before the dialog closes. If the post does not answer 1,
        // the OK event is handled on the spot instead.
        if (PostToWindow(this, DTUI_OK_EVENT) != 1) DTUI_MODAL_DIALOG::Event(UI_EVENT(DTUI_OK_EVENT));
        return event.type;
    }
    default: return DTUI_MODAL_DIALOG::Event(event);
    }
}

PP_METHOD_WINDOW::PP_METHOD_WINDOW() : DTUI_MODAL_DIALOG("WIN_PP_METHOD", "WIN_PP_METHOD", kLoadFlags) { SetTextGroups(); }

void PP_METHOD_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    SetObjectText(this, Text("TTL_WIN_PP_METHOD"));
    SetObjectText(Get(5), Text("GRP_OPTIONS"));
    SetObjectMessage(Get(6), Text("BTN_CLASSIC"), PPM_CLASSIC, 0);
    SetObjectMessage(Get(7), Text("BTN_COMPOSITE"), PPM_COMPOSITE, 0);
}

int PP_METHOD_WINDOW::Event(const UI_EVENT& event) {
    if (event.type != PPM_CLASSIC && event.type != PPM_COMPOSITE) return DTUI_MODAL_DIALOG::Event(event);
    // Stored before the OK event goes out, so the choice is there once the dialog has ended: 1 for
    // classic, 2 for composite. Either button closes the dialog.
    choice_ = event.type == PPM_CLASSIC ? 1 : 2;
    if (PostToWindow(this, DTUI_OK_EVENT) != 1) DTUI_MODAL_DIALOG::Event(UI_EVENT(DTUI_OK_EVENT));
    return event.type;
}

// --- the toolpath rows -------------------------------------------------------------------------------

PP_COMP_ITEM::PP_COMP_ITEM(ZWZ_ITEM* item)
    : ZDLIST_ITEM(item, "bmpGeneric", "bmpGenericS", nullptr, -2, -2, kRowButtonFlags, 0, 0),
      item_(item) {
    region.right = region.left + kRowWidth - 1;
    // A working copy of the toolpath's cutter number. The editor changes this copy, and
    // PP_COMP_WINDOW::Get stores it in the toolpath, so leaving the window without Get changes no
    // toolpath.
    if (item && item->ToolpathDetails()) cutterNumber = item->ToolpathDetails()->cppnum;
}

PP_COMP_ITEM::Texts PP_COMP_ITEM::RowTexts() const {
    Texts texts;
    ZM_TOOLPATH_DETAILS* details = item_ ? item_->ToolpathDetails() : nullptr;
    // A row without an item or without details shows empty texts.
    if (!details) return texts;
    texts.number = tool_number_text(details->Number());
    texts.command = details->TypeName();
    // Evaluate gets the buffer's size with it, so a longer description needs a larger
    // kDescriptionSize. The buffer starts empty, which leaves the column blank if nothing is
    // written.
    char description[kDescriptionSize] = "";
    const char* zone = std::getenv("TVKZONE");
    details->Evaluate(kDescription, zone ? zone : "", description, kDescriptionSize);
    texts.description = description;
    // Shows the row's own number rather than the toolpath's, so an edit is visible before it is
    // stored.
    texts.cutter = std::to_string(cutterNumber);
    return texts;
}

void PP_COMP_ITEM::DrawItem(UI_PAINTER& painter, const UI_REGION& place) {
    const UI_STYLE style = painter.RowStyle(*this);
    draw_glyph(painter, place, *this, upBitmap, downBitmap, style);
    const Texts t = RowTexts();
    put_row_text(painter, place, kNumberColumn, t.number, style);
    put_row_text(painter, place, kCommandColumn, t.command, style);
    put_row_text(painter, place, kDescriptionColumn, t.description, style);
    put_row_text(painter, place, kCutterColumn, t.cutter, style);
}

PP_COMP_LIST::PP_COMP_LIST(int left, int top, int width, int height, unsigned windowFlags, unsigned flags,
                           unsigned listFlags)
    : ZDLIST(left, top, width, height, windowFlags, flags, listFlags) {
    // PPC_ROW_DOUBLE is what PP_COMP_WINDOW::Event answers by opening the cutter-number editor for
    // the row.
    SetDefaults(nullptr, -2, PPC_ROW_DOUBLE, -2, -2, "", "");
}

// Compares item addresses, not toolpath numbers; null if no row holds the item.
PP_COMP_ITEM* PP_COMP_LIST::RowOf(const ZWZ_ITEM* item) const {
    for (ZDLIST_ITEM* r = First(); r; r = Next(r))
        if (Row(r)->Item() == item) return Row(r);
    return nullptr;
}

// --- the cutter-number editor ------------------------------------------------------------------------

CUTTER_NUMBER_EDIT_WINDOW& CUTTER_NUMBER_EDIT_WINDOW::Instance() {
    // Made at first use and never deleted, so one editor serves every row and keeps its last
    // value. SetValue therefore has to come before each Run.
    static CUTTER_NUMBER_EDIT_WINDOW* editor = new CUTTER_NUMBER_EDIT_WINDOW();
    return *editor;
}

// 40 by 6 cells inside the frame.
CUTTER_NUMBER_EDIT_WINDOW::CUTTER_NUMBER_EDIT_WINDOW()
    : DTUI_MODAL_DIALOG(0, 0, 40 + 2, 6 + 2, "WIN_CUTTER_NUMBER_EDIT", DTW_WARN_ON_LOAD_ERROR | DTW_CENTER) {
    stringID = "WIN_CUTTER_NUMBER_EDIT";
    if (UI_WINDOW_OBJECT* title = Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); }))
        title->text = Text("TITLE");
    auto* group = Add(std::make_unique<UIW_GROUP>(0, 0, 39, 2, Text("GRP_CUTTER_NO")));
    auto prompt = std::make_unique<UIW_PROMPT>(1, 1, Text("PMT_CUTNO"));
    // The edge is inclusive: starting at 1 the prompt ends at 20, clear of the field at 25.
    prompt->region.right = prompt->region.left + 20 - 1;
    group->Add(std::move(prompt));
    field = group->Add(std::make_unique<DTUI_NUMBER_INT>(25, 1, 10));
    // Selecting in the number field ends the dialog as the OK button would. The lambda holds this
    // window's address, and the field belongs to the window, so the two go together.
    field->userFunction = [this](UI_WINDOW_OBJECT&, const UI_EVENT&, int code) {
        if (code == L_SELECT) PostToWindow(this, DTUI_OK_EVENT);
        return code;
    };
    SetCurrent(Add(std::make_unique<DTUI_BTNOK>(3, 3, 14, DTUI_OK_EVENT)));
    Add(std::make_unique<DTUI_BTNCANCEL>(23, 3, 14, DTUI_CANCEL_EVENT));
    SetTextGroups();
}

void CUTTER_NUMBER_EDIT_WINDOW::SetValue(int value) {
    if (!field) return;
    field->SetValue(static_cast<double>(value));
    SelectAllText(field);
    // Makes Event select the text again once the field is on screen, because SetValue normally
    // runs before the dialog is shown.
    selected_ = false;
}

// The cast cuts off decimals; without a field the answer is 0.
int CUTTER_NUMBER_EDIT_WINDOW::GetValue() const { return field ? static_cast<int>(field->GetValue()) : 0; }

int CUTTER_NUMBER_EDIT_WINDOW::Event(const UI_EVENT& event) {
    if (!selected_ && field && field->OnScreen()) {
        // The flag is set before the selection, so an event raised by selecting would not start it
        // again. It also keeps later events from reselecting the text while the user types.
        selected_ = true;
        SelectAllText(field);
    }
    return DTUI_MODAL_DIALOG::Event(event);
}

// --- the add dialog ----------------------------------------------------------------------------------

PP_COMP_ADD_WINDOW::PP_COMP_ADD_WINDOW() : DTUI_MODAL_DIALOG("WIN_PP_COMP_ADD", "WIN_PP_COMP_ADD", kLoadFlags) {
    field = Get(5);
    SetTextGroups();
}

void PP_COMP_ADD_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    SetObjectText(this, Text("TTL_WIN_PP_COMP_ADD"));
    SetObjectText(Get(1), Text("GRP_TOOLPATHS"));
    SetObjectText(Get(6), Text("PMT_TOOLPATHS"));
}

int PP_COMP_ADD_WINDOW::Set(const PP_COMP_ADD_ARGS& args) {
    args_ = args;
    SetFieldText(field, "");
    return 1;
}

std::string PP_COMP_ADD_WINDOW::Get() const { return field ? field->text : std::string(); }

int PP_COMP_ADD_WINDOW::CanClose() {
    // Without the items and the row list from Set nothing can be checked, so the dialog stays
    // open.
    if (!args_.items || !args_.list) return 0;
    const std::string text = Get();
    if (text.empty()) {
        DTUI_ErrorBox(this, "ERR_NOINPUT");
        return 0;
    }
    // Digits, points and blanks pass: "3 5.1" goes on to the lookup, while "3,5" is refused here.
    if (text.find_first_not_of("0123456789. ") != std::string::npos) {
        DTUI_ErrorBox(this, "ERR_BADINPUT");
        return 0;
    }
    bool refused = false;
    for (const std::string& word : words(text.c_str())) {
        const int number = tool_number_of_text(word.c_str());
        // Words that give no positive number are skipped without a message, just as Fill skips
        // them later.
        if (number <= 0) continue;
        const ZWZ_ITEM* item = toolpath_numbered(args_.items, number, false);
        if (!item) {
            DTUI_ErrorBox(this, "ERR_TP_NOT_FOUND", word);
            refused = true;
            // The loop goes on after a bad word, so each one gets its own message before the
            // dialog refuses to close.
            continue;
        }
        for (ZDLIST_ITEM* r = args_.list->First(); r; r = args_.list->Next(r))
            if (args_.list->Row(r)->Item() == item) {
                DTUI_ErrorBox(this, "ERR_USEDTP", tool_number_text(number));
                refused = true;
            }
    }
    return refused ? 0 : 1;
}

// --- the post-processing window ----------------------------------------------------------------------

PP_COMP_WINDOW::PP_COMP_WINDOW(const char* resource)
    : DTUI_MODAL_DIALOG(resource, "WIN_PP_COMP", kLoadFlags), selectWindow(std::make_unique<PPSELECT_WINDOW>()) {
    list = dynamic_cast<PP_COMP_LIST*>(Get(PPC_LIST));
    ppText = Get(PPC_PP_TEXT);
    nameField = Get(PPC_NAME);
    namePrompt = Get(PPC_PMT_NAME);
    // Remembered now because Set can take the name field out of this group, and the group is
    // needed to put it back.
    nameGroup = nameField ? nameField->parent : nullptr;
    const int starts[] = {PPC_X, PPC_Y, PPC_Z};
    for (int i = 0; i < 3; ++i) {
        start[i] = dynamic_cast<DTUI_NUMBER*>(Get(starts[i]));
        if (start[i]) start[i]->SetDecimals(3);
    }
    time = dynamic_cast<DTUI_NUMBER*>(Get(PPC_TIME_FIELD));
    frames = dynamic_cast<UIW_COMBO_BOX*>(Get(PPC_FRAMES));
    SetTextGroups();
}

PP_COMP_WINDOW::~PP_COMP_WINDOW() = default;

void PP_COMP_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    const NumberedText texts[] = {{PPC_GROUP_TOOLPATHS, "GRP_TOOLPATHS"}, {PPC_HEAD_NUMBER, "PMT_TPNO"},
                                  {PPC_HEAD_TYPE, "PMT_TPTYPE"},        {PPC_HEAD_CUTTYPE, "PMT_CUTTYPE"},
                                  {PPC_HEAD_CUTNO, "PMT_CUTNO"},        {PPC_GROUP_PARAMS, "GRP_PARAMS"},
                                  {PPC_PMT_NAME, "PMT_FILE"},           {PPC_PMT_X, "PMT_START_X"},
                                  {PPC_PMT_Y, "PMT_START_Y"},           {PPC_ZABS, "CHK_ZABS"},
                                  {PPC_LUBRICANT, "CHK_LUBRIFIANT"},    {PPC_FORCE_RAPID, "CHK_FORCER_RAP"},
                                  {PPC_GROUP_PP, "GRP_PP"}};
    for (const NumberedText& t : texts) SetObjectText(Get(t.id), Text(t.key));
    // Each event here is a case of Event, so a new button needs both its row in this table and its
    // case there.
    const struct {
        int id;
        const char* key;
        int event;
    } buttons[] = {{PPC_BTN_ADD, "BTN_ADD", PPC_ADD},        {PPC_BTN_DEL, "BTN_DEL", PPC_DELETE},
                   {PPC_BTN_UP, "BTN_UP", PPC_UP},           {PPC_BTN_DOWN, "BTN_DOWN", PPC_DOWN},
                   {PPC_CHK_START, "CHK_START", PPC_START},  {PPC_CHK_FRAME, "CHK_REPERE", PPC_FRAME},
                   {PPC_CHK_TIME, "CHK_TMP_USI", PPC_TIME},  {PPC_CHK_LEVEL, "CHK_NIVEAU", PPC_LEVEL},
                   {PPC_PP_BUTTON, "BTN_PP", PPC_CHOOSE_PP}};
    for (const auto& b : buttons) SetObjectMessage(Get(b.id), Text(b.key), b.event, 0);
}

// The const_cast is needed because the child lookup is not const; the child is only read.
bool PP_COMP_WINDOW::Checked(int id) const { return checked(const_cast<PP_COMP_WINDOW*>(this)->Get(id)); }
void PP_COMP_WINDOW::Check(int id, bool on) { check(Get(id), on); }

void PP_COMP_WINDOW::ShowPostProcessor() {
    const ZMPP_ENTRY* entry = args_.record ? &args_.record->PpEntry() : nullptr;
    SetFieldText(ppText, !entry || entry->IsEmpty() ? Text("PP_NOTHING_SELECTED") : entry->Comment());
}

// The start coordinates and the absolute-Z box can be used only with the start box checked.
// Switching it off also clears absolute Z, but leaves the numbers in their fields; Get then stores
// zeros for them.
void PP_COMP_WINDOW::StartChanged() {
    const bool on = Checked(PPC_CHK_START);
    for (DTUI_NUMBER* field : start) ZSetState(field, on ? kNormal : kGreyed);
    ZSetState(Get(PPC_ZABS), on ? kNormal : kGreyed);
    if (!on) Check(PPC_ZABS, false);
}

void PP_COMP_WINDOW::FrameChanged() {
    if (!frames) return;
    // Checking the box reads the frame files afresh; clearing it empties the list and the text, so
    // Get stores no frame name.
    if (Checked(PPC_CHK_FRAME)) {
        ZSetState(frames, kNormal);
        FillFrames();
        return;
    }
    frames->List().Destroy();
    frames->text.clear();
    ZSetState(frames, kGreyed);
    frames->Event(UI_EVENT(S_REDISPLAY));
}

void PP_COMP_WINDOW::TimeChanged() { ZSetState(time, Checked(PPC_CHK_TIME) ? kNormal : kGreyed); }

void PP_COMP_WINDOW::FillFrames() {
    if (!frames) return;
    frames->List().Destroy();
    const char* zone = std::getenv("TVKZONE");
    // One blank stands for "no file found". CanClose treats it as blank and refuses the window
    // while the frame box is checked.
    std::string last = " ";
    DIR_LIST* found = dir_list_open((std::string(zone ? zone : "") + "*.ref").c_str());
    while (const char* path = dir_list_next(found)) {
        const char* slash = std::strrchr(path, '/');
        last = slash ? slash + 1 : path;
        frames->AddEntry(std::make_unique<UIW_STRING>(0, 0, 20, last, 80, 0, WOF_VIEW_ONLY));
    }
    // The last name is a string of its own, so it can still be used after the file list is freed.
    dir_list_free(found);
    frames->Information(I_SET_TEXT, const_cast<char*>(last.c_str()));
    frames->text = last;
    frames->Event(UI_EVENT(S_REDISPLAY));
}

// Adds rows after those already there; clearing them is left to the caller. A number without a
// toolpath is reported on the error stream and gets no row, so it also drops out of the record
// when Get rebuilds the list from the rows.
void PP_COMP_WINDOW::Fill(const char* text, int selected) {
    if (!list) return;
    for (const std::string& word : words(text)) {
        const int number = tool_number_of_text(word.c_str());
        if (number <= 0) continue;
        ZWZ_ITEM* item = toolpath_numbered(args_.items, number, true);
        if (!item) {
            std::cerr << "No corresponding toolpath for: " << number << "\n";
            continue;
        }
        ZDLIST_ITEM* row = list->Insert(std::make_unique<PP_COMP_ITEM>(item));
        row->SetState(selected ? 1 : 0);
    }
}

int PP_COMP_WINDOW::Set(const PP_COMP_ARGS& args, int mode) {
    composite = mode ? 1 : 0;
    // Cleared first, so that a call without a record does not show the boxes of the one before.
    for (int id : {PPC_CHK_START, PPC_ZABS, PPC_CHK_FRAME, PPC_LUBRICANT, PPC_CHK_TIME, PPC_CHK_LEVEL, PPC_FORCE_RAPID})
        Check(id, false);
    SetObjectText(this, Text(composite ? "TTL_WIN_PP_COMP" : "TTL_WIN_PP_SIMPLE"));
    for (int id : {PPC_BTN_ADD, PPC_BTN_DEL, PPC_BTN_UP, PPC_BTN_DOWN, PPC_NAME, PPC_PMT_NAME})
        ZSetState(Get(id), composite ? kNormal : kGreyed);
    // In simple mode the name prompt and field are taken out of their group, and in composite mode
    // they are put back.
    AddSubtractObjectArgs(nameGroup, composite, namePrompt, nameField);

    args_ = args;
    if (list)
        while (ZDLIST_ITEM* row = list->First()) list->UIW_WINDOW::Subtract(row);
    PPCOMP_INFO* record = args_.record;
    if (!record) return 1;
    Fill(record->ToolpathList(), 0);
    if (list) list->Event(UI_EVENT(S_REDISPLAY));

    // A record without a post-processor gets the first one of the list. This goes into the record
    // right away, not at Get.
    if (record->PpEntry().IsEmpty() && args_.postProcessors && args_.postProcessors->First())
        record->SetPpEntry(args_.postProcessors->First());
    ShowPostProcessor();
    // The chooser is loaded even though it is not shown, because Get reads the entry and the list
    // back from it whether or not it was ever opened.
    selectWindow->Set(args_.postProcessors, &record->PpEntry());

    std::string name = record->Name();
    // A record without a name is offered a beginning to complete: base "part" and no configured
    // separator, or an empty one, give "part_".
    if (name.empty()) {
        const char* separator = zcfg_dbase().Get("COMPOSITE_PP_NAME_SEPARATOR");
        name = args_.nameBase + (separator && *separator ? separator : "_");
    }
    SetFieldText(nameField, name.c_str());

    const PP_OPTIONS& o = record->options;
    Check(PPC_CHK_START, o.options[OPT_START] != 0);
    // Has to run before the absolute-Z box is set from the record below, because it clears that
    // box when the start is off.
    StartChanged();
    const float xyz[] = {o.x, o.y, o.z};
    for (int i = 0; i < 3; ++i)
        if (start[i]) start[i]->SetValue(xyz[i]);
    Check(PPC_ZABS, o.options[OPT_ZABS] != 0);
    Check(PPC_CHK_FRAME, o.options[OPT_FRAME] != 0);
    FrameChanged();
    // FrameChanged has just put the last file found, or nothing, into the field, so the record's
    // own name is written over it here.
    if (frames) {
        frames->Information(I_SET_TEXT, const_cast<char*>(o.text.c_str()));
        frames->text = o.text;
    }
    Check(PPC_LUBRICANT, o.options[OPT_LUBRICANT] != 0);
    Check(PPC_CHK_TIME, o.options[OPT_TIME] != 0);
    TimeChanged();
    if (time) time->SetValue(o.options[OPT_TIME_VALUE]);
    Check(PPC_CHK_LEVEL, o.options[OPT_LEVEL] != 0);
    Check(PPC_FORCE_RAPID, o.options[OPT_RAPID] != 0);
    return 1;
}

int PP_COMP_WINDOW::Get(PP_COMP_ARGS& args) {
    PPCOMP_INFO* record = args_.record;
    // Without a record there is nothing to store, and the caller's arguments stay as they were.
    if (!record) return 1;
    std::string text;
    for (ZDLIST_ITEM* r = list ? list->First() : nullptr; r; r = list->Next(r)) {
        PP_COMP_ITEM* row = list->Row(r);
        ZWZ_ITEM* item = row->Item();
        ZM_TOOLPATH_DETAILS* details = item ? item->ToolpathDetails() : nullptr;
        if (!details) continue;
        // The blank after each number is what Fill splits at when the record is loaded again. The
        // numbers follow the order of the rows, so moving rows changes the stored order.
        text += std::string(tool_number_text(details->Number())) + " ";
        // An unchanged cutter number leaves the toolpath's states alone. A changed one is stored
        // and marked as touched, its ZOT_TP_PP operation goes back to ZIS_TODO if enabled, and the
        // item is no longer in sync.
        if (row->cutterNumber == details->cppnum) continue;
        details->cppnum = row->cutterNumber;
        wz_data_touch(WDS_TP_PP_PARAMS, item);
        if (item->OperationEnabled(ZOT_TP_PP)) item->SetOperationState(ZOT_TP_PP, ZIS_TODO, 1);
        item->SetInSync(0);
    }
    record->SetToolpathList(text.c_str());
    ZMPP_ENTRY entry;
    // Starts as the record's present entry, because the chooser writes to it only when one of its
    // rows is selected.
    entry.CopyFrom(&record->PpEntry());
    selectWindow->Get(args_.postProcessors, &entry);
    record->SetPpEntry(&entry);
    if (nameField) record->SetName(nameField->text.c_str());

    PP_OPTIONS& o = record->options;
    o.options[OPT_START] = Checked(PPC_CHK_START) ? 1 : 0;
    // Without the start option the coordinates are stored as 0, whatever the greyed fields still
    // show.
    o.x = o.options[OPT_START] && start[0] ? static_cast<float>(start[0]->GetValue()) : 0.0f;
    o.y = o.options[OPT_START] && start[1] ? static_cast<float>(start[1]->GetValue()) : 0.0f;
    o.z = o.options[OPT_START] && start[2] ? static_cast<float>(start[2]->GetValue()) : 0.0f;
    o.options[OPT_ZABS] = Checked(PPC_ZABS) ? 1 : 0;
    o.options[OPT_FRAME] = Checked(PPC_CHK_FRAME) ? 1 : 0;
    // A name longer than the field is refused with its message, the one before kept.
    if (frames) o.SetText(frames->text.c_str());
    o.options[OPT_LUBRICANT] = Checked(PPC_LUBRICANT) ? 1 : 0;
    o.options[OPT_TIME] = Checked(PPC_CHK_TIME) ? 1 : 0;
    // Whole units only: 12.7 in the field is stored as 12, and an unchecked box stores 0.
    o.options[OPT_TIME_VALUE] = o.options[OPT_TIME] && time ? static_cast<int>(time->GetValue()) : 0;
    o.options[OPT_LEVEL] = Checked(PPC_CHK_LEVEL) ? 1 : 0;
    o.options[OPT_RAPID] = Checked(PPC_FORCE_RAPID) ? 1 : 0;
    args = args_;
    return 1;
}

int PP_COMP_WINDOW::CanClose() {
    // Stays open without a message if Set was not given all three.
    if (!args_.items || !args_.postProcessors || !args_.record) return 0;
    if (!list || !list->First()) {
        DTUI_ErrorBox(this, "ERR_NOTOOLPATHS");
        return 0;
    }
    if (Checked(PPC_CHK_FRAME) && (!frames || blank_text(frames->text))) {
        DTUI_ErrorBox(this, "NO_REF_FILE_SPECIFIED");
        return 0;
    }
    if (composite) {
        for (ZDLIST_ITEM* a = list->First(); a; a = list->Next(a)) {
            const ZM_TOOLPATH_DETAILS* first = list->Row(a)->Item()->ToolpathDetails();
            for (ZDLIST_ITEM* b = list->Next(a); b; b = list->Next(b)) {
                const ZM_TOOLPATH_DETAILS* later = list->Row(b)->Item()->ToolpathDetails();
                // Rows that share a cutter number must have the same cutter. Two rows numbered 5
                // with bodies of 10 and corners of 1 and 2 are refused; numbered 5 and 6 they are
                // not compared. The inner loop starts after the outer row, so each pair is looked
                // at once.
                if (list->Row(a)->cutterNumber != list->Row(b)->cutterNumber) continue;
                if (first->cutter.body.Float() == later->cutter.body.Float() &&
                    first->cutter.corner.Float() == later->cutter.corner.Float())
                    continue;
                DTUI_ErrorBox(this, "ERR_BADCUTTER", std::string(tool_number_text(first->Number())),
                              std::string(tool_number_text(later->Number())));
                return 0;
            }
        }
        const std::string name = nameField ? nameField->text : std::string();
        // The name is checked in composite mode only, where its field is shown.
        if (name.empty() || name.find(' ') != std::string::npos) {
            DTUI_ErrorBox(this, "ERR_BADFILE");
            return 0;
        }
    }
    if (args_.record->PpEntry().IsEmpty()) {
        DTUI_ErrorBox(this, "ERR_NOPOSTPROCESSOR");
        return 0;
    }
    return 1;
}

void PP_COMP_WINDOW::ChoosePostProcessor() {
    if (!args_.record) return;
    // Kept as a copy to compare with after Get has overwritten the list.
    const std::string before = args_.postProcessors ? args_.postProcessors->FileName() : "";
    ZMPP_ENTRY entry;
    entry.CopyFrom(&args_.record->PpEntry());
    selectWindow->Set(args_.postProcessors, &entry);
    // Leaving the chooser without OK changes neither the record nor the caller's list.
    if (selectWindow->Run() != 1) return;
    selectWindow->Get(args_.postProcessors, &entry);
    // Saved only when another list file was chosen; a different entry of the same file does not
    // save it.
    if (args_.postProcessors && before != args_.postProcessors->FileName()) args_.postProcessors->TVKSave();
    args_.record->SetPpEntry(&entry);
    ShowPostProcessor();
}

void PP_COMP_WINDOW::AddRows() {
    if (!list) return;
    // Made at first use and then kept; Set empties its field for each new use.
    if (!addWindow) addWindow = std::make_unique<PP_COMP_ADD_WINDOW>();
    addWindow->Set({args_.items, list, ""});
    if (addWindow->Run() != 1) return;
    // The new rows arrive selected, ready to be moved as a block. The add dialog has already
    // refused numbers that are unknown or in the list.
    Fill(addWindow->Get().c_str(), 1);
    list->Event(UI_EVENT(S_CHANGED));
    if (ZDLIST_ITEM* last = list->Last()) list->SetCurrent(last);
    list->Event(UI_EVENT(S_SHOW_CURRENT));
    list->Event(UI_EVENT(S_REDISPLAY));
}

void PP_COMP_WINDOW::DeleteRows() {
    // The loop below asks for the first selected row anew each time, because the row just taken
    // out is destroyed. The toolpaths themselves are not touched.
    if (!list || !list->First(1)) {
        DTUI_ErrorBox(this, "ERR_NOSELECTION");
        return;
    }
    while (ZDLIST_ITEM* row = list->First(1)) list->UIW_WINDOW::Subtract(row);
    list->Event(UI_EVENT(S_REDISPLAY));
}

void PP_COMP_WINDOW::MoveUp() {
    if (!list || !list->First(1)) {
        DTUI_ErrorBox(this, "ERR_NOSELECTION");
        return;
    }
    // The unselected row just above a selected block goes below the block.
    for (ZDLIST_ITEM* r = list->First(); r; r = list->Next(r)) {
        ZDLIST_ITEM* next = list->Next(r);
        // With B and C selected in A B C D, the search stops at A, runs past B and C to D, and
        // puts A before D: B C A D. A block at the very top has no row above it and stays.
        if (r->State() || !next || !next->State()) continue;
        ZDLIST_ITEM* after = next;
        while (after && after->State()) after = list->Next(after);
        move_before(*list, r, after);
        // One row is moved per click, and the loop must stop here because the order it was walking
        // has changed.
        break;
    }
    list->Event(UI_EVENT(S_REDISPLAY));
}

void PP_COMP_WINDOW::MoveDown() {
    ZDLIST_ITEM* first = list ? list->First(1) : nullptr;
    if (!first) {
        DTUI_ErrorBox(this, "ERR_NOSELECTION");
        return;
    }
    // The first unselected row below the first selected one goes above it.
    ZDLIST_ITEM* below = list->Next(first);
    while (below && below->State()) below = list->Next(below);
    // With B and C selected in A B C D, D goes before B: A D B C. With A and C selected, B goes
    // before A, giving B A C D, so gaps in a selection close first. Nothing moves if no unselected
    // row follows.
    if (below) move_before(*list, below, first);
    list->Event(UI_EVENT(S_REDISPLAY));
}

void PP_COMP_WINDOW::EditCutterNumber(PP_COMP_ITEM* row) {
    // Null when the event did not carry a toolpath row.
    if (!row) return;
    CUTTER_NUMBER_EDIT_WINDOW& editor = CUTTER_NUMBER_EDIT_WINDOW::Instance();
    editor.SetValue(row->cutterNumber);
    if (editor.Run() != 1) return;
    // Only the row changes here; Get carries the number to the toolpath.
    row->cutterNumber = editor.GetValue();
    row->Event(UI_EVENT(S_REDISPLAY));
}

int PP_COMP_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case PPC_CHOOSE_PP: ChoosePostProcessor(); return event.type;
    case PPC_ADD: AddRows(); return event.type;
    case PPC_DELETE: DeleteRows(); return event.type;
    case PPC_UP: MoveUp(); return event.type;
    case PPC_DOWN: MoveDown(); return event.type;
    case PPC_ROW_DOUBLE:
        EditCutterNumber(dynamic_cast<PP_COMP_ITEM*>(static_cast<UI_WINDOW_OBJECT*>(event.data)));
        return event.type;
    case PPC_START: StartChanged(); return event.type;
    case PPC_FRAME: FrameChanged(); return event.type;
    case PPC_TIME: TimeChanged(); return event.type;
    // No other field depends on this box, so there is nothing to update; Get reads its state.
    case PPC_LEVEL: return event.type;
    default: return DTUI_MODAL_DIALOG::Event(event);
    }
}
