/*
 * Moves one toolpath's collision-check settings into a dialog's widgets and back, and checks them
 * before the dialog may close. Set copies the record into settings_ and fills the fields; Get and
 * CanClose read the fields again, and take from settings_ what has no input field: the holder
 * path, the scale, and the body and corner radii. Set therefore has to come before Get or
 * CanClose. Widget events reach Event, whose handlers grey fields or take children in and out of
 * their groups. The holder editor runs as a separate program and answers through a small reply
 * file.
 */
#include "gui/main/colchk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "gui/kit/fields.h"
#include "gui/main/mainhelp.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/procwin.h"
#include "gui/toolkit/znctools.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "helpers/menutools.h"
#include "model/cfgdbase.h"
#include "model/zonerec.h"

using namespace zkit;

namespace {

constexpr int kNormal = 1;
constexpr int kGreyed = 2;
constexpr int kViewOnly = 3;
constexpr int kRecordSize = 256;
constexpr int kEditorPollMs = 500;
constexpr const char* kReplyName = "shankpad.out";
// The message field of the results group.
constexpr int kMessageLeft = 10, kMessageTop = 2, kMessageWidth = 40, kMessageMax = 40;

// A null button counts as not selected, so a widget that the window definition lacks needs no
// check by the callers.
bool selected(const UI_WINDOW_OBJECT* button) { return button && (button->woStatus & WOS_SELECTED); }
void select(UI_WINDOW_OBJECT* button, bool on) { SetStatus(button, on ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED); }
void redraw(UI_WINDOW_OBJECT* object) {
    if (object) object->Event(UI_EVENT(S_REDISPLAY));
}
// A null field reads as 0.0, which the range checks in CanClose then treat like a typed zero.
double value_of(const DTUI_NUMBER* field) { return field ? field->GetValue() : 0.0; }
void show_value(DTUI_NUMBER* field, double value) {
    if (field) field->SetValue(value);
}

// A real of a journal text record; false when the record is missing or empty.
bool read_real(int fileNumber, int key, float& value) {
    // The zeroed buffer makes a read that writes nothing look the same as an empty record. Text
    // that is not a number still counts as read, because atof gives 0 for it.
    char text[kRecordSize] = {};
    zone_toolpath_record_read(fileNumber, 0, key, text, sizeof text);
    if (text[0] == '\0') return false;
    value = static_cast<float>(std::atof(text));
    return true;
}

// Appends a blank and the path between double quotes, so that a path with blanks stays one word: a
// b.hld becomes "a b.hld". A path holding a quote would end the word early, so it is refused and
// out stays as it was. The path must not be null.
bool quoted_word(const char* path, std::string& out) {
    if (std::strchr(path, '"')) return false;
    out += std::string(" \"") + path + "\"";
    return true;
}

}  // namespace

// A record that is missing leaves its member as it was, -1 in a fresh object, so each result can
// be told apart from a real 0.
int TOOL_LIMITS::Load(int fileNumber) {
    bool read = false;
    float touched = 0;
    if (read_real(fileNumber, 10, touched)) {
        shankTouched = static_cast<int>(touched);
        read = true;
    }
    // read_real stands left of the || so that it runs even when an earlier record was found; the
    // other way round, a found record 10 would keep 7 and 8 from being read.
    read = read_real(fileNumber, 7, maxDepth) || read;
    read = read_real(fileNumber, 8, minLength) || read;
    return read ? 0 : -1;
}

bool COLCHK_SETTINGS::SameSettings(const COLCHK_SETTINGS& o) const {
    return mode == o.mode && precision == o.precision && stockAllowance == o.stockAllowance && toolLength == o.toolLength &&
           holderRadius == o.holderRadius && overlap == o.overlap && shankRadius == o.shankRadius &&
           useHolderRadius == o.useHolderRadius && holderFile == o.holderFile;
}

// The editor's text goes in unquoted, so it may carry arguments of its own. With the editor
// shankpad, the reply /w/shankpad.out and no holder, the result is: shankpad -o "/w/shankpad.out".
std::string holder_editor_command(const char* editor, const char* reply, const char* holder) {
    std::string command = std::string(editor ? editor : "") + " -o";
    if (!quoted_word(reply ? reply : "", command)) return {};
    // A null or empty holder is left out altogether instead of being passed as an empty word.
    if (holder && *holder && !quoted_word(holder, command)) return {};
    return command;
}

// Ownership moves between the group and held, so the object outlives its removal and the raw
// pointers to it stay valid. Asking twice for the same state changes nothing: held is empty while
// the child is in the group and set while it is out.
void COLCHK_WINDOW::Optional::Show(bool on) {
    if (!object || !group) return;
    if (on && held) group->Add(std::move(held));
    else if (!on && !held && object->parent == group) held = group->Subtract(object);
}

COLCHK_WINDOW::COLCHK_WINDOW() : DTUI_MODAL_DIALOG("WIN_COLCHK", "WIN_COLCHK", DTW_WARN_ON_LOAD_ERROR | DTW_CENTER) {
    SetTextGroups();
    SetObjectText(this, Text("TTL_WIN_COLCHK"));
    const std::pair<int, const char*> texts[] = {
        {6, "GRP_HLD_PARAM"},   {36, "GRP_HOLDER"},     {54, "GRP_OPTIONS"},      {78, "GRP_RESULT"},
        {13, "PRT_SUREP"},      {14, "PRT_PRECISION"},  {77, "PRT_TOOL_LEN"},     {32, "PRT_RECOUVR"},
        {73, "PRT_RAY_PC"},     {85, "CHK_RAY_PC"},     {42, "RAD_HLD_RADIUS"},   {43, "RAD_HLD_FILENAME"},
        {58, "CHK_COLCHK_LEN"}, {55, "CHK_COLCHK_SC"},  {56, "CHK_COLCHK_AC"},    {57, "CHK_COLCHK_TT"},
        {82, "PRT_MIN_TOOL_LEN_REQD"}, {80, "PRT_MAX_COLL_DEPTH"}, {86, "PRT_SHANK_TOUCHED"}};
    for (const auto& [id, key] : texts) SetObjectText(Get(id), Text(key));
    // The cast gives null for a missing widget as well as for one of another class, which is why
    // the fields are tested for null before use.
    const auto number = [this](int id) { return dynamic_cast<DTUI_NUMBER*>(Get(id)); };
    stock = number(69);
    precision = number(68);
    toolLength = number(76);
    overlap = number(67);
    holderRadius = number(65);
    shankRadius = number(72);
    minLength = number(81);
    maxDepth = number(79);
    for (DTUI_NUMBER* field : {stock, precision, toolLength, overlap, holderRadius, shankRadius, minLength, maxDepth})
        if (field) field->SetDecimals(3);
    show_value(holderRadius, 0);
    overlapPrompt = Get(32);
    useShank = Get(85);
    byRadius = Get(42);
    byFile = Get(43);
    holderButton = Get(45);
    shankText = Get(84);
    // The order of the ids is the order of the modes: modes[i] stands for mode i + 1 and sends
    // CCK_MODE_LEN + i, so modes[1] is widget 55, mode 2 and event 14008.
    const int modeIds[4] = {58, 55, 56, 57};
    for (int i = 0; i < 4; ++i) {
        modes[i] = Get(modeIds[i]);
        ZSetMessage(modes[i], CCK_MODE_LEN + i, 1);
    }
    ZSetMessage(useShank, CCK_SHANK, 1);
    ZSetMessage(byRadius, CCK_HOLDER_RADIUS, 1);
    ZSetMessage(byFile, CCK_HOLDER_FILE, 1);
    ZSetMessage(holderButton, CCK_HOLDER_EDITOR, 1);
    select(byRadius, true);
    select(modes[1], true);
    ZSetState(holderButton, kGreyed);

    auto* holder = dynamic_cast<UIW_WINDOW*>(Get(36));
    shankPrompt.Bind(Get(73), holder);
    shankField.Bind(shankRadius, holder);
    shankCheck.Bind(useShank, holder);
    // The dialog starts with the holder given by radius, where the shank widgets do not belong.
    // They are taken out after Bind, since Show needs both the child and its group.
    for (Optional* o : {&shankField, &shankPrompt, &shankCheck}) o->Show(false);

    auto* group = dynamic_cast<UIW_WINDOW*>(Get(78));
    const int resultIds[6] = {82, 81, 80, 79, 86, 84};
    for (int i = 0; i < 6; ++i) results[i].Bind(Get(resultIds[i]), group);
    if (group) {
        // The message field starts in held, outside the group, so it counts as not shown until Set
        // finds a reason to add it. The raw pointer taken first remains valid after the move.
        auto field = std::make_unique<UIW_STRING>(kMessageLeft, kMessageTop, kMessageWidth, "", kMessageMax);
        message = field.get();
        ZSetState(message, kViewOnly);
        messageField.Bind(message, group);
        messageField.held = std::move(field);
    }
}

COLCHK_WINDOW::~COLCHK_WINDOW() = default;

int COLCHK_WINDOW::Set(const COLCHK_SETTINGS& s) {
    settings_ = s;
    // A mode outside 1 to 4 leaves all four buttons unselected, and Get then leaves the caller's
    // mode unchanged.
    for (int i = 0; i < 4; ++i) select(modes[i], s.mode == i + 1);
    // Mode 4 is open to subtoolpath 0, and to others when the environment switch is on.
    ZSetState(modes[3], s.subToolpath == 0 || env_switch_on("TVK_MENU_MULTI_COLCHK") ? kNormal : kGreyed);
    show_value(stock, s.stockAllowance);
    show_value(precision, s.precision);
    show_value(toolLength, s.toolLength);
    show_value(holderRadius, s.holderRadius);
    show_value(overlap, s.overlap);
    const char* shank = "STR_SHANK_TOUCHED_NA";
    // A negative shank radius means that no shank is used. The field then starts at the body
    // radius, the smallest value CanClose accepts: with -1 and a body radius of 5 it shows 5. This
    // must precede the holder choice below, because HolderByFile reads the check box.
    if (s.shankRadius >= 0) {
        select(useShank, true);
        shank = s.shankTouched ? "STR_SHANK_TOUCHED_YES" : "STR_SHANK_TOUCHED_NO";
    } else {
        settings_.shankRadius = s.bodyRadius;
        select(useShank, false);
    }
    SetObjectText(shankText, Text(shank));
    show_value(shankRadius, settings_.shankRadius);
    SetObjectText(holderButton, s.holderFile.empty() ? Text("STR_NONE") : s.holderFile.c_str());
    // Without a holder file the radius is chosen, whatever useHolderRadius says.
    if (s.useHolderRadius || s.holderFile.empty()) HolderByRadius();
    else HolderByFile();

    // The sign of maxDepth picks the view: -1 tells that there are no results, 0 that no collision
    // was found, and 2.5 shows the figures.
    const char* news = s.maxDepth < 0 ? "STR_NO_RESULTS_AVAILABLE" : s.maxDepth == 0 ? "STR_NO_COLLISION_DETECTED" : nullptr;
    if (!news) {
        show_value(maxDepth, s.maxDepth);
        if (s.minLength >= 0) show_value(minLength, s.minLength);
    } else if (message) {
        SetFieldText(message, Text(news));
    }
    // The message and the result fields share the group, so one of them is taken out whenever the
    // other is shown.
    messageField.Show(news != nullptr);
    for (Optional& r : results) r.Show(news == nullptr);
    ModeChanged();
    return 1;
}

// Members of s without a field here, such as the scale, the radii of the body and corner and the
// last results, keep the caller's values.
int COLCHK_WINDOW::Get(COLCHK_SETTINGS& s) const {
    if (selected(modes[1])) s.mode = 2;
    else if (selected(modes[2])) s.mode = 3;
    else if (selected(modes[3])) s.mode = 4;
    else if (selected(modes[0])) s.mode = 1;
    s.precision = value_of(precision);
    s.stockAllowance = value_of(stock);
    s.toolLength = value_of(toolLength);
    s.holderRadius = value_of(holderRadius);
    s.overlap = value_of(overlap);
    // -1 stands for no shank and is replaced only when the holder comes from a file and the shank
    // box is selected.
    s.shankRadius = -1;
    s.useHolderRadius = selected(byRadius) ? 1 : 0;
    if (selected(byFile)) {
        s.holderFile = settings_.holderFile;
        if (selected(useShank)) s.shankRadius = value_of(shankRadius);
    } else {
        s.holderFile.clear();
    }
    return 1;
}

// Reports the first problem found and returns 0; 1 means that the values may be taken. The holder
// file is tested again here because it may have been deleted since it was chosen.
int COLCHK_WINDOW::CanClose() {
    const double p = value_of(precision), stockValue = value_of(stock), length = value_of(toolLength), over = value_of(overlap);
    if (selected(byFile) && (settings_.holderFile.empty() || file_missing_or_dir(settings_.holderFile.c_str()))) {
        DTUI_ErrorBox(this, "ERR_COLCHK_HLD_FILE", settings_.holderFile);
        return 0;
    }
    const char* refused = nullptr;
    // The smallest precision is one unit of the scale: at scale 1000, 0.0005 is refused. Stock
    // allowance and overlap may be 0, but otherwise must reach the precision, which also catches
    // negative values. A shank radius equal to the body radius passes, while a holder radius must
    // be larger than it.
    if (p < 1.0 / settings_.scale) refused = "ERR_COLCHK_PRECISION_SMALL";
    else if (stockValue != 0 && stockValue < p) refused = "ERR_COLCHK_STKALL_NEG";
    else if (length < 0) refused = "ERR_COLCHK_TLEN_NEG";
    else if (length < settings_.cornerRadius) refused = "ERR_COLCHK_TLEN_INF_RAD";
    else if (over != 0 && over < p) refused = "ERR_COLCHK_OLDIST_NEG";
    else if (selected(useShank) && shankField.Shown() && value_of(shankRadius) < settings_.bodyRadius)
        refused = "ERR_COLCHK_MVRAD_LT_BRAD";
    else if (selected(byRadius) && !(value_of(holderRadius) > settings_.bodyRadius)) refused = "ERR_COLCHK_HLDRAD_LE_BRAD";
    if (!refused) return 1;
    DTUI_ErrorBox(this, refused);
    return 0;
}

// Clears the shank choice but keeps the path in settings_, so going back to the file brings the
// same holder.
void COLCHK_WINDOW::HolderByRadius() {
    select(byRadius, true);
    select(byFile, false);
    ZSetState(holderRadius, kNormal);
    ZSetState(holderButton, kGreyed);
    select(useShank, false);
    for (Optional* o : {&shankField, &shankPrompt, &shankCheck}) o->Show(false);
    redraw(Get(36));
}

void COLCHK_WINDOW::HolderByFile() {
    select(byFile, true);
    select(byRadius, false);
    ZSetState(holderRadius, kGreyed);
    ZSetState(holderButton, kNormal);
    for (Optional* o : {&shankCheck, &shankPrompt, &shankField}) o->Show(true);
    // All three shank widgets were just added; this takes the prompt and field out again when the
    // box is not selected.
    ShankChanged();
    // With no editor configured there is nothing for the button to run. This has to follow the
    // line that enables it.
    if (IsEmptyString(zcfg_dbase().Get("SHANKPAD"))) ZSetState(holderButton, kGreyed);
    redraw(Get(36));
}

// The field keeps its value while it is out of the group, so selecting the box again shows the
// same radius.
void COLCHK_WINDOW::ShankChanged() {
    const bool on = selected(useShank);
    shankPrompt.Show(on);
    shankField.Show(on);
    redraw(Get(36));
}

// The overlap can be edited in modes 3 and 4. Greying does not exempt its value: CanClose still
// checks it and Get still returns it.
void COLCHK_WINDOW::ModeChanged() {
    const int state = selected(modes[3]) || selected(modes[2]) ? kNormal : kGreyed;
    ZSetState(overlapPrompt, state);
    ZSetState(overlap, state);
}

void COLCHK_WINDOW::RunHolderEditor() {
    const char* zone = std::getenv("TVKZONE");
    // No separator is added, so TVKZONE has to end with one: /w/ gives /w/shankpad.out. When it is
    // unset, the reply lies in the current directory.
    const std::string reply = toolkit::format_text("%s%s", zone ? zone : "", kReplyName);
    const std::string command = holder_editor_command(zcfg_dbase().Get("SHANKPAD"), reply.c_str(), settings_.holderFile.c_str());
    if (command.empty()) {
        DTUI_ErrorBox(this, "ERR_COLCHK_HLD_FILE", settings_.holderFile);
        return;
    }
    // A reply left by an earlier run would otherwise be taken for the answer when the editor ends
    // without writing one.
    file_delete(reply.c_str());
    ProcessWindow run(0, 0, 0, 0, Text("TITLE_SHANKPAD"), Text("INFO_SHANKPAD"), kEditorPollMs);
    run.SetFlags(0);
    if (!*run.SetCommand(command.c_str()) || run.Run() != 0) return;
    std::ifstream in(reply);
    std::string line;
    if (!in || !std::getline(in, line)) {
        menu_debugf("file '%s' does not exist\n", line);
        return;
    }
    // Trailing blanks and control characters go, including the carriage return of a DOS line end.
    // The unsigned cast keeps bytes above 127 from counting as negative and being stripped.
    if (line.size() > 256) line.resize(256);
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.pop_back();
    if (line.empty() || file_missing_or_dir(line.c_str())) {
        menu_debugf("file '%s' does not exist\n", line);
        return;
    }
    // Stored for Get, CanClose and the next editor run; every earlier return leaves the former
    // holder in place.
    settings_.holderFile = line;
    SetObjectText(holderButton, line.c_str());
}

int COLCHK_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case CCK_HOLDER_RADIUS: HolderByRadius(); return event.type;
    case CCK_HOLDER_FILE: HolderByFile(); return event.type;
    case CCK_HOLDER_EDITOR: RunHolderEditor(); return event.type;
    case CCK_MODE_LEN:
    case CCK_MODE_SC:
    case CCK_MODE_AC:
    case CCK_MODE_TT: ModeChanged(); return event.type;
    case CCK_SHANK: ShankChanged(); return event.type;
    default: return DTUI_MODAL_DIALOG::Event(event);
    }
}
