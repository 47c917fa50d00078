/*
 * Moves values between the widgets of three modal dialogs and the records behind them. Each
 * constructor looks its children up by number, keeps bare pointers to them and then lays the
 * texts, so Set can count on finished widgets. Set of the information dialog also reshapes the
 * window: fields leave the general group for a series, and a group of user data is inserted below
 * it. CanClose checks the description's length or the directories while the dialog is still open,
 * and Get trusts that check. The unit and the radius or diameter mode are not kept in the settings
 * record but go through program-wide defaults.
 */
#include "gui/main/wzinfo.h"

#include <cstring>

#include "gui/params/winhelp.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/objtable.h"
#include "gui/toolkit/znctools.h"
#include "helpers/filefns.h"
#include "helpers/units.h"
#include "model/cfgdbase.h"
#include "model/project.h"
#include "model/zonefns.h"

using namespace zkit;

namespace {

constexpr int kLoadFlags = DTW_WARN_ON_LOAD_ERROR | DTW_CENTER;

// States of ZSetState.
constexpr int kNormal = 1;
constexpr int kGreyed = 2;
constexpr int kViewOnly = 3;

// The shortcut buttons of the settings' directory choosers: start-up, previous, and the surface or
// block directories.
constexpr int kShortcuts[3] = {0x7, 0xB, 0x3};
// These tables, kShortcuts and the paths in CONFIG_WINDOW::Set share one index: 0 surfaces, 1
// output, 2 series. CheckDirectory takes the same index, so a change of order has to be made in
// all of them and in Get.
constexpr int kDirectoryIds[3] = {10, 12, 24};
constexpr const char* kEmptyKeys[3] = {"ERR_NOSURFACES", "ERR_NOPPOUT", "ERR_NOSERIES"};
constexpr const char* kMakeKeys[3] = {"WRN_MAKESURFACES", "WRN_MAKEPPOUT", "WRN_MAKESERIES"};

struct NumberedText {
    int id;
    const char* key;
};

void set_texts(DTUI_WINDOW& window, std::initializer_list<NumberedText> texts) {
    for (const NumberedText& t : texts) SetObjectText(window.Get(t.id), window.Text(t.key));
}

// A missing object reads as empty text, so the Get methods need no null checks. The pointer leads
// into the object's own string and holds only until that text changes.
const char* text_of(const UI_WINDOW_OBJECT* object) { return object ? object->text.c_str() : ""; }

void select(UI_WINDOW_OBJECT* button, bool on) { SetStatus(button, on ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED); }
bool selected(const UI_WINDOW_OBJECT* button) { return button && (button->woStatus & WOS_SELECTED); }

}  // namespace

// "a\nb\r\nc" becomes "a\r\nb\r\nc"; a text already converted passes through unchanged, so a
// second call does no harm. Null gives an empty string.
std::string with_crlf_line_ends(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        // The test for the first character comes before p[-1], which would otherwise read ahead of
        // the text.
        if (*p == '\n' && (p == text || p[-1] != '\r')) out += '\r';
        out += *p;
    }
    return out;
}

// --- WZINFO_WINDOW --------------------------------------------------------------------------------

WZINFO_WINDOW::WZINFO_WINDOW() : DTUI_MODAL_DIALOG("WIN_WZINFO", "WIN_WZINFO", kLoadFlags) {
    general = dynamic_cast<UIW_WINDOW*>(Get(1));
    directoryPrompt = Get(2);
    authorPrompt = Get(3);
    codePrompt = Get(4);
    description = Get(6);
    directory = Get(7);
    author = Get(8);
    code = Get(9);
    nextCode = Get(46);
    // This has to follow the lookups: SetTextGroups reads nextCode and may remove the button and
    // clear the pointer.
    SetTextGroups();
}

WZINFO_WINDOW::~WZINFO_WINDOW() = default;

void WZINFO_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    SetObjectText(this, Text("TTL_WIN_WZINFO"));
    set_texts(*this, {{1, "GRP_GENERAL"}, {2, "PMT_WZDIR"}, {3, "PMT_AUTHOR"}, {4, "PMT_ID"}, {5, "PMT_COMMENTS"}});
    if (!nextCode) return;
    // The button sends kWzinfoNextCode, which Event catches to fill in the code.
    SetObjectMessage(nextCode, "?", kWzinfoNextCode, 0);
    // The project codes are given out by themselves: nobody asks for the next one.
    if (zcfg_dbase().IsOn("AUTO ID")) {
        RemoveNumbered(46);
        // Set and a later SetTextGroups test this pointer, so it must not outlive the button's
        // place in the window.
        nextCode = nullptr;
    }
}

bool WZINFO_WINDOW::InGroup(const UI_WINDOW_OBJECT* object) const { return object && general && object->parent == general; }

void WZINFO_WINDOW::Grow(int lines) {
    if (!general || lines == 0) return;
    const int below = general->region.bottom;
    for (auto* o = First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next())) {
        if (o == general || o == userGroup || o->region.top <= below) continue;
        o->region.top += lines;
        o->region.bottom += lines;
    }
    region.bottom += lines;
}

// Without args or details the widgets stay as they are, and the result is still 1. It may be
// called again on the same window, since the earlier user group is taken out first.
int WZINFO_WINDOW::Set(const WZINFO_ARGS* args) {
    if (!args || !args->details) return 1;
    const ZPROJECT_DETAILS& details = *args->details;
    const int state = args->viewOnly ? kViewOnly : kNormal;
    for (UI_WINDOW_OBJECT* field : {author, code, description}) ZSetState(field, state);
    ZSetState(nextCode, args->viewOnly ? kGreyed : kNormal);
    SetFieldText(directory, details.Directory());
    ZSetState(directory, kViewOnly);

    // The list ends at its first null. nextCode stands last, so a removed button merely ends the
    // list one entry earlier and the four others are still handled.
    UI_WINDOW_OBJECT* optional[] = {authorPrompt, codePrompt, author, code, nextCode, nullptr};
    if (!nextCode) optional[4] = nullptr;
    SetObjectText(directoryPrompt, Text(args->workZone ? "PMT_WZDIR" : "PMT_SQDIR"));
    AddSubtractObjects(general, args->workZone ? 1 : 0, optional);
    if (args->workZone) {
        SetFieldText(author, details.ShortText());
        SetFieldText(code, details.Code());
    }
    // Get does not take the added carriage returns out again, and CanClose counts them in the
    // length.
    SetFieldText(description, with_crlf_line_ends(details.Text()).c_str());
    if (general) general->Event(UI_EVENT(S_REDISPLAY));

    // The user data of the details shown before go with their group.
    if (userGroup) {
        // The height is read while the group is still in the window, and the pointer is cleared
        // before Grow, which compares objects with it.
        const int height = userGroup->region.Height();
        Subtract(userGroup);
        userGroup = nullptr;
        Grow(-height);
    }
    const ZUSER_DATA& users = details.UserData();
    if (users.Count() > 0 && general) {
        // Three user data give a height of 5: the group starts on the line after the general
        // group, and everything below moves down by 5. Grow runs before Add so that the new group
        // is not moved along.
        const int height = users.Count() + 2;
        auto group = std::make_unique<DTUI_USER_GROUP>(&users, general->region.left, general->region.bottom + 1,
                                                       general->region.Width(), height, Text("GRP_USER"));
        Grow(height);
        userGroup = Add(std::move(group));
        for (auto* o = userGroup->First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next()))
            if (o->Inherits(ID_STRING)) ZSetState(o, state);
    }
    return 1;
}

// For a series the author and code are outside the general group, so the record gets empty strings
// for both, whatever the widgets still hold.
int WZINFO_WINDOW::Get(ZPROJECT_DETAILS& details) {
    details.SetShortText(InGroup(author) ? text_of(author) : "");
    details.SetCode(InGroup(code) ? text_of(code) : "");
    details.SetText(text_of(description));
    if (userGroup) userGroup->GetData(&details.UserData());
    return 1;
}

// The length is counted in bytes, and a text of exactly kRecordMax still passes.
int WZINFO_WINDOW::CanClose() {
    const std::size_t length = std::strlen(text_of(description));
    if (length <= PROJECT_TEXT::kRecordMax) return 1;
    DTUI_ErrorBox(this, "ERR_DESCRIPTIONTOOLONG", static_cast<int>(length), static_cast<int>(PROJECT_TEXT::kRecordMax));
    return 0;
}

// Only the field changes here; the record receives the number when Get runs.
int WZINFO_WINDOW::Event(const UI_EVENT& event) {
    if (event.type != kWzinfoNextCode) return DTUI_MODAL_DIALOG::Event(event);
    SetFieldText(code, ZPROJECT_DETAILS::NextProjectNumber());
    return event.type;
}

// --- CONFIG_WINDOW --------------------------------------------------------------------------------

CONFIG_WINDOW::CONFIG_WINDOW() : DTUI_MODAL_DIALOG("WIN_CONFIG", "WIN_CONFIG", kLoadFlags) {
    for (int i = 0; i < 3; ++i) {
        directories[i] = dynamic_cast<ZBITMAP_BUTTON*>(Get(kDirectoryIds[i]));
        if (directories[i]) directories[i]->requestShortcuts = kShortcuts[i];
    }
    millimetre = Get(14);
    inch = Get(15);
    radius = Get(27);
    diameter = Get(26);
    comment = Get(29);
    SetTextGroups();
}

void CONFIG_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    SetObjectText(this, Text("TTL_CONFIG"));
    set_texts(*this, {{8, "GRP_DIRS"},
                      {13, "GRP_UNITS"},
                      {25, "GRP_USERADIUS"},
                      {28, "GRP_TPCMT"},
                      {9, "PMT_SURFACES"},
                      {11, "PMT_PPOUT"},
                      {23, "PMT_GAMME"},
                      {14, "RAD_MM"},
                      {15, "RAD_INCHES"},
                      {27, "RAD_USERADIUS"},
                      {26, "RAD_USEDIAMETER"}});
}

// Keeps the zone directory as well, because CanClose has no access to the record and needs it to
// resolve relative paths.
int CONFIG_WINDOW::Set(const ZCONFIG& config) {
    zoneDir_ = config.ZoneDir();
    SetFieldText(comment, config.DefaultComment());
    // An argument of 0 asks for the current unit; Get passes 1 or 2 to change it. The diameter
    // mode below works the same way.
    const int unit = set_default_unit(0);
    select(millimetre, unit == 1);
    select(inch, unit == 2);
    const int mode = set_default_diameter_mode(0);
    select(radius, mode == 1);
    select(diameter, mode == 2);
    const char* paths[3] = {config.DataInDir(), config.DataOutDir(), config.SeriesDir()};
    for (int i = 0; i < 3; ++i)
        if (directories[i]) directories[i]->Information(I_SET_TEXT, const_cast<char*>(paths[i]));
    return 1;
}

// A missing chooser counts as an empty path and is refused with the same message.
int CONFIG_WINDOW::CheckDirectory(int which) {
    const std::string given = directories[which] ? directories[which]->Path() : std::string();
    if (given.empty()) {
        DTUI_ErrorBox(this, kEmptyKeys[which]);
        return 0;
    }
    // A relative directory lies in the work zone, an absolute one where it says.
    const std::string path = join_path_if_relative(zoneDir_.c_str(), given.c_str());
    // Both directory helpers answer 0 for success, so 0 here means the directory is there.
    if (dir_exists(path.c_str()) == 0) return 1;
    // Any answer but yes refuses the close without a further message and creates nothing.
    if (DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, kMakeKeys[which], path) != ZMB_YES) return 0;
    if (dir_create(path.c_str()) == 0) return 1;
    DTUI_ErrorBox(this, "ERR_CANTCREATEDIR", path);
    return 0;
}

int CONFIG_WINDOW::CanClose() {
    // Both data directories are asked about whatever the first answered; the series comes last.
    const int input = CheckDirectory(0);
    const int output = CheckDirectory(1);
    // The series is checked only when both data directories passed. A directory created on the way
    // stays, even if a later check keeps the dialog open.
    return input && output && CheckDirectory(2) ? 1 : 0;
}

// The paths are stored as the choosers give them, not joined with the zone directory, so a
// relative one stays relative. If neither button of a pair is selected, that default is left
// alone.
int CONFIG_WINDOW::Get(ZCONFIG& config) {
    config.SetDefaultComment(text_of(comment));
    if (selected(millimetre)) set_default_unit(1);
    if (selected(inch)) set_default_unit(2);
    if (selected(radius)) set_default_diameter_mode(1);
    if (selected(diameter)) set_default_diameter_mode(2);
    // Each setter named: the sanitizer's bounds check misreads a call through an array of
    // member-function pointers.
    if (directories[0]) config.SetDataInDir(directories[0]->Path().c_str());
    if (directories[1]) config.SetDataOutDir(directories[1]->Path().c_str());
    if (directories[2]) config.SetSeriesDir(directories[2]->Path().c_str());
    return 1;
}

// --- WZCMT_WINDOW ---------------------------------------------------------------------------------

WZCMT_WINDOW::WZCMT_WINDOW() : DTUI_MODAL_DIALOG("WIN_WZCMT", "WIN_WZCMT", kLoadFlags) {
    text = Get(2);
    SetTextGroups();
}

void WZCMT_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    SetObjectText(this, Text("TTL_WIN_WZCMT"));
    set_texts(*this, {{1, "GRP_WZCMT"}});
}

int WZCMT_WINDOW::Set(const char* value) {
    SetFieldText(text, value ? value : "");
    return 1;
}

// A null buffer also answers 1, so the result does not tell whether anything was written.
int WZCMT_WINDOW::Get(char* buffer) {
    if (!buffer) return 1;
    str_copy_clear(buffer, text_of(text), kTextSize);
    return 1;
}
