/*
 * Builds the main window and turns event codes into method calls. The constructor makes the helper
 * objects, then labels and wires the children that the window resource supplies, so menus and
 * buttons send codes back to this window. Event tests two special inputs first, then its switch
 * passes a code to a command method, and codes without a case go to the base class. The methods
 * after it are shared by the commands: they redraw rows, fill the view and title from the project,
 * ask questions, show waiting windows and tell whether a computation is running. The open project
 * is the shared state, and UpdateTitle brings the display in line after it changes.
 */
#include "gui/main/mainwin.h"

#include <cstdint>
#include <cstdlib>
#include <strings.h>

#include "foundation/lock.h"
#include "gui/kit/paint.h"
#include "gui/kit/storage.h"
#include "gui/kit/window_manager.h"
#include "gui/main/execdaemon.h"
#include "gui/main/pgdialog.h"
#include "gui/main/worklist.h"
#include "gui/params/wop.h"
#include "gui/toolkit/dso.h"
#include "helpers/filefns.h"
#include "helpers/format.h"
#include "helpers/menulog.h"
#include "helpers/menutools.h"
#include "model/cfgdbase.h"
#include "model/project.h"
#include "model/toolpath.h"
#include "model/wzdata.h"
#include "model/zonelock.h"
#include "zonefiles/rw_seq.h"

using namespace zkit;

namespace {

// The longest zone name the title shows whole, and what is kept of a longer one.
constexpr std::size_t kTitleNameMax = 80;
// With the three dots a cut name has 77 characters, which is still below the limit: a name of 80
// stays whole, one of 81 becomes 74 + 3 = 77.
constexpr std::size_t kTitleNameKept = 74;

// A menu entry: its number, its text key and the event it sends (0: a sub-menu or a text only).
struct MenuEntry {
    // Looked up among the window's children, so it must match the number in the window resource;
    // the order of the table entries does not matter for the lookup.
    int id;
    const char* key;
    int event;
};

// S_CLOSE is the one event here that is not a command code of this window: it has no case in Event
// and so reaches the base class. The lock, cutter list and model-edit cancel items are missing
// from the table because SetUpMenus creates them itself.
constexpr MenuEntry kMenuEntries[] = {
    {MW_MENU_ZONE, "PDI_WZ", 0},
    {227, "PDI_WZ_CREATE", CMD_WZ_CREATE},
    {228, "PDI_WZ_CHANGE", CMD_WZ_CHANGE},
    {229, "PDI_WZ_SAVE", CMD_WZ_SAVE},
    {315, "PDI_WZ_DELETE", CMD_WZ_RESET},
    {MW_ITEM_WZ_DESTROY, "PDI_WZ_DESTROY", CMD_WZ_DESTROY},
    {332, "PDI_WZ_REFRESH", CMD_WZ_REFRESH},
    {316, "PDI_WZ_INFO", CMD_WZ_INFO},
    {232, "PDI_WZ_CONFIG", CMD_WZ_CONFIG},
    {234, "PDI_WZ_EXEC", CMD_WZ_EXEC},
    {236, "PDI_WZ_QUIT", S_CLOSE},
    {MW_MENU_EDIT, "PDI_EDIT", 0},
    {238, "PDI_EDIT_UNDO", CMD_EDIT_UNDO},
    {241, "PDI_EDIT_EDIT", CMD_EDIT_EDIT},
    {243, "PDI_EDIT_MOVE", CMD_EDIT_MOVE},
    {244, "PDI_EDIT_COPY", CMD_EDIT_COPY},
    {246, "PDI_EDIT_SELECTALL", CMD_EDIT_SELECTALL},
    {247, "PDI_EDIT_DESELECT", CMD_EDIT_DESELECT},
    {314, "PDI_EDIT_RENUM", CMD_EDIT_RENUM},
    {249, "PDI_EDIT_DELETE", CMD_EDIT_DELETE},
    {MW_MENU_OBJECTS, "PDI_OBJ", 0},
    {256, "PDI_OBJ_CMT", CMD_COMMENT},
    {MW_MENU_COLCHK, "PDI_OBJ_COLCHK", 0},
    {350, "PDI_OBJ_COLCHK_ACTIVATE", CMD_COLCHK_ACTIVATE},
    {352, "PDI_OBJ_COLCHK_REMOVE", CMD_COLCHK_REMOVE},
    {360, "PDI_OBJ_COLCHK_INFO", CMD_COLCHK_INFO},
    {MW_MENU_PP, "PDI_OBJ_PP", 0},
    {308, "PDI_OBJ_PPADD", CMD_PP_ADD},
    {309, "PDI_OBJ_PPDEL", CMD_PP_DELETE},
    {333, "PDI_OBJ_PPCOMP", CMD_PP_COMPOSITE},
    {MW_MENU_RDM, "PDI_OBJ_RDM", 0},
    {302, "PDI_OBJ_RDM_MAJADD", CMD_RDM_UPDATE_ADD},
    {303, "PDI_OBJ_RDM_MAJDEL", CMD_RDM_UPDATE_DELETE},
    {284, "PDI_OBJ_RDM_RST", CMD_RDM_RESET},
    {285, "PDI_OBJ_RDM_SMG", CMD_RDM_SMOOTH},
    {286, "PDI_OBJ_RDM_LIM", CMD_RDM_LIMIT},
    {MW_MENU_VDB, "PDI_OBJ_VDB", 0},
    {317, "PDI_OBJ_VDB_INI", CMD_VDB_INIT},
    {305, "PDI_OBJ_VDB_MAJADD", CMD_VDB_UPDATE_ADD},
    {307, "PDI_OBJ_VDB_MAJDEL", CMD_VDB_UPDATE_DELETE},
    {MW_MENU_MODEL_EDIT, "PDI_OBJ_MEADD", 0},
    {357, "PDI_OBJ_MEORIGIN", CMD_ME_ORIGIN},
    {359, "PDI_OBJ_MEMODIF", CMD_ME_ACCEPT},
    {MW_MENU_SERIES, "PDI_GAMME", 0},
    {319, "PDI_GAMME_NEW", CMD_SERIES_NEW},
    {321, "PDI_GAMME_OPEN", CMD_SERIES_OPEN},
    {322, "PDI_GAMME_SAVE", CMD_SERIES_SAVE},
    {324, "PDI_GAMME_IMPORT", CMD_SERIES_IMPORT},
    {325, "PDI_GAMME_EXPORT", CMD_SERIES_EXPORT},
    {327, "PDI_GAMME_ATTR", CMD_SERIES_ATTRIBUTES},
    {MW_ITEM_SERIES_DELETE, "PDI_GAMME_DELETE", CMD_SERIES_DELETE},
    {364, "PDI_GAMME_REPLACE", CMD_SERIES_REPLACE},
    {MW_MENU_UTILITY, "PDI_UTIL", 0},
    {MW_MENU_HELP, "PDI_HELP", 0},
    {27, "PDI_HELP_ABOUT", CMD_ABOUT},
};

// The texts of the work-zone panel and the events of the tool buttons.
constexpr MenuEntry kPanelEntries[] = {
    {MW_GROUP_ZONE, "GRP_WZ", 0},       {MW_GROUP_ITEMS, "GRP_TPDTLS", 0}, {177, "PMT_TPNO", 0},
    {171, "PMT_TPNAME", 0},             {172, "PMT_TPTYPE", 0},            {107, "PMT_TPSTATUS", 0},
    {MW_DIRECTORY_LINE, "UNKNOWN", 0},
};
// The buttons have codes of their own where a menu has the same command: CMD_EXEC shares its case
// in Event with CMD_WZ_EXEC, and CMD_CALC shares one with CMD_RECALC.
constexpr MenuEntry kButtons[] = {
    {274, "BTN_PATHVIEW", CMD_PATHVIEW}, {138, "BTN_OBJ_TP", CMD_OBJ_TP},  {176, "BTN_OBJ_PPADD", CMD_PP_BUTTON},
    {175, "BTN_CALC", CMD_CALC},         {144, "BTN_WZ_EXEC", CMD_EXEC},   {145, "BTN_WZ_QUIT", S_CLOSE},
};

// The drop cursor of a pending move or copy.
constexpr int kDropCursor = -1211;

// Takes an object out of the window or menu that holds it; null when nothing holds it.
std::unique_ptr<UI_WINDOW_OBJECT> take_out(UI_WINDOW_OBJECT* object) {
    // The Inherits test is what makes the static_cast below valid. The caller becomes the owner,
    // so a call whose result is ignored destroys the object.
    if (!object || !object->parent || !object->parent->Inherits(ID_WINDOW)) return nullptr;
    return static_cast<UIW_WINDOW*>(object->parent)->Subtract(object);
}

// Null both for a missing child and for a child that is not a menu item; add_item accepts that
// null.
UI_MENU_ITEM* menu_item(UI_WINDOW_OBJECT* window, int number) {
    return dynamic_cast<UI_MENU_ITEM*>(GetChildByNumber(window, number));
}

// Ownership passes in either case: without a menu the item is destroyed when this function
// returns, so callers need no test of their own.
void add_item(UI_MENU_ITEM* menu, std::unique_ptr<UI_MENU_ITEM> item) {
    if (menu) menu->Add(std::move(item));
}

// The configuration's entries for the configured menus.
std::pair<std::string, std::string> config_entry(const std::string& section, int n) {
    // The same index n is used for key and value, which keeps the pair together; build_config_menu
    // receives this function as its source of entries.
    std::string key = zcfg_dbase().KeyAt(n, section.c_str());
    std::string value = zcfg_dbase().ValueAt(n, section.c_str());
    return {std::move(key), std::move(value)};
}

}  // namespace

// Trailing separators go first, so "/zones/blade/" becomes "/zones/blade" and then "blade". The
// loop stops at one character, which keeps "/" as it is. Both slash kinds separate, and a null
// directory gives an empty name.
std::string title_zone_name(const char* directory) {
    std::string path = directory ? directory : "";
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    const std::size_t cut = path.find_last_of("/\\");
    // The size test is for the root: for "/" the separator is the last character, and the part
    // after it would be an empty name.
    std::string name = cut == std::string::npos || path.size() == 1 ? path : path.substr(cut + 1);
    if (name.size() > kTitleNameMax) name = name.substr(0, kTitleNameKept) + "...";
    return name;
}

// D_ON and D_OFF switch the device and must not replace the image. Any other code is stored as the
// image, for example the drop cursor that MAIN_WINDOW::Event sends, and the base class then sees
// the event as well.
int MAIN_CURSOR_DEVICE::Event(const UI_EVENT& event) {
    if (event.type != D_ON && event.type != D_OFF) image = event.type;
    return UI_DEVICE::Event(event);
}

// The SetUp methods look for the window's children, so they run in the body, once the base class
// has been constructed from the WIN_MAIN resource. No work zone is opened here; CMD_START leads to
// Start for that.
MAIN_WINDOW::MAIN_WINDOW() : DTUI_WINDOW("WIN_MAIN", "WIN_MAIN", DTW_EXIT_ON_LOAD_ERROR | DTW_CENTER) {
    pasteList = std::make_unique<ZWZ_LIST>();
    chooser = std::make_unique<DSO_OBJECT>();
    project = std::make_unique<ZPROJECT>();
    undoProject = std::make_unique<ZPROJECT>();
    wildcard = std::make_unique<TPD_MASK>();
    envEditor = std::make_unique<ENV_EDIT_WINDOW>();
    lock_set_callbacks(lock_wait_trace, 0);
    if (menu_log_level() > 0) tvk::seq_set_lock_trace(1);
    // Must be read before SetUpMenus, because SetUpUtilityMenu decides by it whether the batch
    // menu stays.
    useBatch = env_switch_on("TVKUSEBATCH");

    SetUpMenus();
    SetUpPanel();

    // The tool bar of another platform is not shipped; a resource that still holds one loses it.
    take_out(Get(std::string("MY_TOOL_BAR")));

    // ChooserInfo is a static member, so its address serves as a plain callback without a window
    // object.
    if (env_switch_on("ENHANCEDSO")) chooser->SetInfoCallback(&MAIN_WINDOW::ChooserInfo);

    // Without an event manager there is neither timer nor cursor device, and the window then gets
    // no ticks from here. Both devices are added by raw pointer while the unique_ptr members keep
    // the ownership.
    if (UI_EVENT_MANAGER* events = event_manager()) {
        timer = std::make_unique<UI_TIMER>(kMainTimerMs);
        timer->Event(UI_EVENT(D_ON));
        // Names this window as the receiver of the timer's events, which arrive in Event as
        // kMainTimerEvent.
        timer->Event(UI_EVENT(S_ADD_OBJECT, this));
        events->Add(timer.get());
        // A mouse device that is already present is kept. The drop cursor works with either one,
        // since Event asks the manager for DEVICE_MOUSE and does not use the cursor member.
        if (!events->GetDevice(DEVICE_MOUSE)) {
            cursor = std::make_unique<MAIN_CURSOR_DEVICE>();
            cursor->Event(UI_EVENT(D_ON));
            cursor->Event(UI_EVENT(D_WAIT_CURSOR));
            events->Add(cursor.get());
        }
    }
}

MAIN_WINDOW::~MAIN_WINDOW() {
    // Windows that are gone leave the window manager by themselves.
    waitWindow.reset();
    // These resets run while the window itself is still whole; left to the automatic destruction,
    // the members would go later, in reverse order of declaration.
    cutterList.reset();
    waitMessage.reset();
    chooser.reset();
    project.reset();
    undoProject.reset();
    wildcard.reset();
    zoneLock.reset();
    pasteList.reset();
    envEditor.reset();
    // The chooser's lists are static pointers into this window's strings, which are destroyed
    // after this body. The comparison is by address, not by content, so a list that has meanwhile
    // been pointed at other text is left alone.
    for (const char** list : {&DSO_OBJECT::surfaceList, &DSO_OBJECT::blockList, &DSO_OBJECT::gammeList})
        if (*list == inputDirs_.c_str() || *list == outputDirs_.c_str() || *list == seriesDirs_.c_str()) *list = nullptr;
}

// The steps build on each other: the table labels what the resource holds, new items are then
// appended behind those, and unwanted items are taken out. The Utility menu has its own method
// because its content comes from the configuration.
void MAIN_WINDOW::SetUpMenus() {
    // Stays null when the window has no pull-down menu; MenuOpen and ToggleMenuLine test for that.
    menuLine = Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_PULL_DOWN_MENU); });
    for (const MenuEntry& entry : kMenuEntries) {
        if (entry.event) SetChildTextEvent(this, entry.id, Text(entry.key), entry.event);
        else SetChildText(this, entry.id, Text(entry.key), 0);
    }
    // Items made here, each after those of its menu.
    if (env_switch_on("TVK_MENU_LOCK_ITEMS")) {
        // The sub-menu is filled before it is moved into the Objects menu, because the local
        // pointer is empty afterwards. Its own event is 0, as it only holds the two commands.
        auto lock = new_popup_item(Text("PDI_OBJ_LOCK"), 0);
        lock->Add(new_popup_item(Text("PDI_OBJ_LOCK_LOCK"), CMD_LOCK));
        lock->Add(new_popup_item(Text("PDI_OBJ_LOCK_UNLOCK"), CMD_UNLOCK));
        add_item(menu_item(this, MW_MENU_OBJECTS), std::move(lock));
    }
    add_item(menu_item(this, MW_MENU_PP), new_popup_item(Text("PDI_OBJ_PP_CUTTERLIST"), CMD_PP_CUTTERLIST));
    add_item(menu_item(this, MW_MENU_MODEL_EDIT), new_popup_item(Text("PDI_OBJ_MEDEL"), CMD_ME_CANCEL));

    // Work zones and series cannot be destroyed from the menus when the site says "no".
    const char* destroy = std::getenv("TVK_MENU_DEL_WZ");
    // Only the word "no", in upper or lower case, removes the items. An unset variable or another
    // value, such as "0", leaves them in place.
    if (destroy && strcasecmp(destroy, "no") == 0) {
        take_out(GetChildByNumber(this, MW_ITEM_WZ_DESTROY));
        take_out(GetChildByNumber(this, MW_ITEM_SERIES_DELETE));
    }

    SetUpUtilityMenu();

    if (env_switch_on("TVKUSEHELP")) SetChildTextEvent(this, MW_ITEM_HELP_TOPICS, Text("PDI_HELP_TOPICS"), CMD_HELP_TOPICS);
    else take_out(GetChildByNumber(this, MW_ITEM_HELP_TOPICS));
}

// Fixes the order of the Utility menu: configured items first, then the batch menu, then the debug
// items. Each is appended at the end, so swapping the blocks would change what the user sees.
void MAIN_WINDOW::SetUpUtilityMenu() {
    UI_MENU_ITEM* utility = menu_item(this, MW_MENU_UTILITY);
    // A result that tests false means that nothing was configured, and the menu then just gets the
    // later items.
    if (auto configured = build_config_menu("Utility", "WIN_MAIN", config_entry))
        for (auto& item : *configured) add_item(utility, std::move(item));
    // The batch queue's menu comes after the configured items, or goes.
    auto batch = take_out(GetChildByNumber(this, MW_MENU_BATCH));
    // The batch menu has already left its old place at this point. Unless it is handed on below,
    // the local pointer destroys it at the end of the method, which is how it disappears when the
    // queue is not used.
    if (useBatch && batch) {
        // The search starts at the batch menu itself and not at this window, because the menu is
        // no longer among the window's children.
        SetChildText(batch.get(), MW_MENU_BATCH, Text("PDI_UTIL_BATCH_MANAG"), 0);
        SetChildTextEvent(batch.get(), 356, Text("PDI_UTIL_CALC_RUNNING"), CMD_CALC_RUNNING);
        SetChildTextEvent(batch.get(), 354, Text("PDI_UTIL_QMONITOR"), CMD_QMONITOR);
        // The type is tested before the release: an object of another type stays with batch and is
        // destroyed with it. After the release the new unique_ptr is the single owner.
        if (auto* item = dynamic_cast<UI_MENU_ITEM*>(batch.get())) {
            batch.release();
            add_item(utility, std::unique_ptr<UI_MENU_ITEM>(item));
        }
    }
    if (env_switch_on("TVK_MENU_DEBUG")) {
        add_item(utility, new_popup_item("Recalc Deps", CMD_RECALC_DEPS));
        add_item(utility, new_popup_item("EnvEdit", CMD_ENV_EDIT));
    }
}

// Also fetches the two children that other methods use most, the item view and the status bar.
// Either may be missing from the resource, so later code tests the pointers before use.
void MAIN_WINDOW::SetUpPanel() {
    for (const MenuEntry& entry : kPanelEntries) SetChildText(this, entry.id, Text(entry.key), 0);
    for (const MenuEntry& entry : kButtons) SetChildTextEvent(this, entry.id, Text(entry.key), entry.event);

    itemView = dynamic_cast<DTUI_WZITEMLIST*>(GetChildByNumber(this, MW_ITEM_VIEW));
    if (itemView) {
        // The row messages come back to Event: a plain click and a click after the last row lead
        // to PasteItems, with the row or with null. The default double-click code has no case
        // there and falls through to the base class.
        itemView->SetDefaults(nullptr, CMD_ROW_CLICK_DEFAULT, CMD_ROW_DOUBLE_DEFAULT, CMD_END_ROW_CLICK, 19903, "", "");
        // A plain click deselects the other rows.
        itemView->userFlags = 0;
        // The keys go to the view at first.
        for (UI_WINDOW_OBJECT* o = itemView; o->parent && o->parent->Inherits(ID_WINDOW); o = o->parent)
            static_cast<UIW_WINDOW*>(o->parent)->SetCurrent(o);
    }
    statusBar = dynamic_cast<DTUI_TVKSTATBAR*>(GetChildByNumber(this, MW_STATUS_BAR));
    if (statusBar) {
        // A press of the stop button returns to Event as this code and ends in CancelRun.
        statusBar->SetStopEvent(CMD_STOP_RUN);
        statusBar->SetPrompt(DTUI_TVKSTATBAR::Text("PMT_RUNSTATUS"));
        statusBar->SetText("");
    }
}

void MAIN_WINDOW::Created() {
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->SetScreenWindow(this);
}

// The data pointer must be null or point to a UI_WINDOW_OBJECT, since it is cast to that type
// before the checked cast. Null or an object that is not a row gives null. An event that carries a
// number in data must not be passed here.
DTUI_WZITEM* MAIN_WINDOW::RowOf(const UI_EVENT& event) {
    return dynamic_cast<DTUI_WZITEM*>(static_cast<UI_WINDOW_OBJECT*>(event.data));
}

// Looks at the direct children of the menu line and stops at the first open one. A missing menu
// line, or one that is not a window, counts as closed.
bool MAIN_WINDOW::MenuOpen() const {
    if (!menuLine || !menuLine->Inherits(ID_WINDOW)) return false;
    const auto* line = static_cast<const UIW_WINDOW*>(menuLine);
    for (auto* o = line->First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next()))
        if (auto* item = dynamic_cast<UI_MENU_ITEM*>(o); item && item->MenuOpen()) return true;
    return false;
}

// The first call remembers the current child and moves to the menu line. A call while the menu
// line is current closes its menus and moves back.
void MAIN_WINDOW::ToggleMenuLine() {
    if (!menuLine) return;
    if (Current() != menuLine) {
        beforeMenu_ = Current();
        SetCurrent(menuLine);
        return;
    }
    auto* line = static_cast<UIW_WINDOW*>(menuLine);
    for (auto* o = line->First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next()))
        if (auto* item = dynamic_cast<UI_MENU_ITEM*>(o)) item->CloseMenu();
    // The remembered child must still belong directly to this window to become current again;
    // otherwise MoveFocus takes over.
    if (beforeMenu_ && beforeMenu_->parent == this) SetCurrent(beforeMenu_);
    else MoveFocus(true);
}

// A command that is handled returns its own code. The two tests before the switch need more than
// the event type: one reads the raw code and the pending paste, the other the key.
int MAIN_WINDOW::Event(const UI_EVENT& event) {
    const int code = event.type;
    // Returning here keeps the base class from handling the cursor request while a drop is
    // pending. With pasteKind 0 the event goes on to the switch.
    if (code == E_SYSTEM && event.rawCode == SM_SETCURSOR && pasteKind != 0) {
        if (auto* mouse = event_manager() ? event_manager()->GetDevice(DEVICE_MOUSE) : nullptr)
            mouse->Event(UI_EVENT(kDropCursor));
        return code;
    }
    if (code == E_KEY && event.key == K_F10) {
        ToggleMenuLine();
        return code;
    }
    // Only the row messages carry a row; 11031 carries a number.
    const auto row = [&event] { return RowOf(event); };
    // Menu commands pass null where a row is expected, and the CMD_ROW_ codes pass the row that
    // was double-clicked, so one method serves both ways in. row() is called inside the cases, so
    // the cast happens only for events that carry a row.
    switch (code) {
    case kMainTimerEvent: TimerTick(); return code;
    case S_CREATE: {
        // The base class handles the creation first; the icon is looked up afterwards.
        const int result = DTUI_WINDOW::Event(event);
        // The small icon: the image of the first icon child. The terminal shows no window icons;
        // the window keeps it for the windows it starts.
        const UI_WINDOW_OBJECT* icon = Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_ICON); });
        // Without an icon child or a default storage smallIcon keeps its null. The pointer is not
        // owned by the window.
        if (icon && default_storage()) smallIcon = default_storage()->Icon(static_cast<const UIW_ICON*>(icon)->name);
        return result;
    }
    case L_EXIT: {
        // The log is closed last, so that anything the base class writes while it handles the exit
        // still reaches it.
        const int result = DTUI_WINDOW::Event(event);
        menu_log_close();
        return result;
    }

    // The work-zone lifecycle.
    case CMD_WZ_CREATE: ChooseWorkzoneDir(1); return code;
    // Commands that need a directory run in two steps: the first event opens the chooser, and its
    // answer comes back as the matching _CHOSEN code with the path in event.text. The 1 or 0 must
    // agree in both steps, here 1 for a new zone and 0 for a reset.
    case CMD_WZ_CREATE_CHOSEN: CreateOrOpenWorkzone(1, event.text); return code;
    case CMD_WZ_CHANGE: ChangeWorkzoneAsk(); return code;
    case CMD_WZ_CHANGE_CHOSEN: OpenChosenWorkzone(event.text); return code;
    case CMD_WZ_SAVE: SaveCommand(); return code;
    case CMD_WZ_RESET: ChooseWorkzoneDir(0); return code;
    case CMD_WZ_DESTROY: DestroyWorkzoneAsk(); return code;
    case CMD_WZ_DESTROY_CHOSEN: DestroyChosenWorkzone(event.text); return code;
    case CMD_WZ_RESET_CHOSEN: CreateOrOpenWorkzone(0, event.text); return code;
    case CMD_WZ_INFO: WorkzoneInfo(); return code;
    case CMD_WZ_CONFIG: Configure(); return code;
    case CMD_START: Start(); return code;

    // Running computations.
    case CMD_WZ_REFRESH: RefreshStatus(); return code;
    case CMD_WZ_EXEC:
    case CMD_EXEC: ExecuteQuery(); return code;
    case CMD_STOP_RUN: CancelRun(); return code;

    // Item editing.
    case CMD_EDIT_UNDO:
        PutBackMovedItems();  // the moved items are in the list the undo replaces
        Undo();
        return code;
    case CMD_EDIT_EDIT: EditToolpath(); return code;
    case CMD_EDIT_SELECTALL: SelectAll(); return code;
    case CMD_EDIT_DESELECT: DeselectAll(); return code;
    case CMD_EDIT_PART_GEOMETRY: EditPartGeometry(nullptr); return code;
    case CMD_ROW_PART_GEOMETRY: EditPartGeometry(row()); return code;
    case CMD_EDIT_ITEM:
    case CMD_OBJ_TP: EditItem(nullptr); return code;
    case CMD_ROW_TOOLPATH: EditItem(row()); return code;
    // The data field holds the level itself and not an address: the value 5 arrives as the pointer
    // value 5. The step through intptr_t is needed because a pointer does not convert directly to
    // a narrower int.
    case CMD_APPLY_EDITS: ApplyEdits(static_cast<int>(reinterpret_cast<std::intptr_t>(event.data))); return code;
    case CMD_LOCK: LockToolpaths(2, 1); return code;
    case CMD_UNLOCK: LockToolpaths(2, 0); return code;
    case CMD_EDIT_RENUM: Renumber(); return code;

    // Move, copy, paste and delete.
    case CMD_EDIT_MOVE: MoveItems(); return code;
    case CMD_EDIT_COPY: CopyItems(); return code;
    case CMD_PASTE_COPY: BeginPaste(1); return code;
    case CMD_PASTE_SERIES: BeginPaste(2); return code;
    case CMD_EDIT_DELETE: DeleteItems(); return code;
    // Both codes mean a single click on a row and drop before it. The end-of-list click below has
    // no row, and its null means at the end.
    case CMD_ROW_CLICK_DEFAULT:
    case CMD_ROW_CLICK: PasteItems(row()); return code;
    case CMD_END_ROW_CLICK: PasteItems(nullptr); return code;
    case CMD_CANCEL_PASTE: CancelPaste(); return code;

    // Rest material and stock.
    case CMD_RDM_INIT: AddRestInit(nullptr); return code;
    case CMD_ROW_RDM_INIT: AddRestInit(row()); return code;
    case CMD_RDM_UPDATE_ADD: AddRestUpdate(); return code;
    case CMD_RDM_UPDATE_DELETE: RemoveRestUpdate(); return code;
    case CMD_RDM_RESET: AddRestReset(nullptr); return code;
    case CMD_ROW_RDM_RESET: AddRestReset(row()); return code;
    case CMD_RDM_SMOOTH: AddRestSmooth(nullptr); return code;
    case CMD_ROW_RDM_SMOOTH: AddRestSmooth(row()); return code;
    case CMD_RDM_LIMIT: AddRestLimit(nullptr); return code;
    case CMD_ROW_RDM_LIMIT: AddRestLimit(row()); return code;
    case CMD_VDB_INIT: AddStockInit(nullptr); return code;
    case CMD_ROW_VDB_INIT: AddStockInit(row()); return code;
    case CMD_VDB_UPDATE_ADD: AddStockUpdate(); return code;
    case CMD_VDB_UPDATE_DELETE: RemoveStockUpdate(); return code;

    // Model edit, post-processing, comments, recompute.
    case CMD_ME_ORIGIN: RestoreOriginal(); return code;
    case CMD_ME_ACCEPT: AcceptModification(); return code;
    case CMD_ME_CANCEL: CancelModification(); return code;
    // The first argument picks the kind, 0 simple and 1 composite; only the composite kind also
    // has a row message.
    case CMD_PP_ADD: PostProcess(0, nullptr); return code;
    case CMD_PP_COMPOSITE: PostProcess(1, nullptr); return code;
    case CMD_ROW_PP_COMPOSITE: PostProcess(1, row()); return code;
    case CMD_PP_DELETE: RemovePostProcessing(); return code;
    case CMD_COMMENT: AddComment(nullptr); return code;
    case CMD_ROW_COMMENT: AddComment(row()); return code;
    case CMD_RECALC:
    case CMD_CALC: Recalculate(); return code;
    case CMD_QMONITOR: BatchMonitor(); return code;
    case CMD_HELP_TOPICS: HelpTopics(); return code;

    // Viewer, about box, post-processing button, cutter list.
    case CMD_PATHVIEW: StartViewer(); return code;
    case CMD_ABOUT: About(); return code;
    case CMD_PP_BUTTON: PostProcessButton(); return code;
    case CMD_PP_CUTTERLIST: CutterList(); return code;

    // Collision check.
    case CMD_COLCHK_REMOVE: RemoveCollisionCheck(); return code;
    case CMD_COLCHK_ACTIVATE: CollisionCheck(1); return code;
    case CMD_COLCHK_INFO: CollisionCheck(0); return code;

    // Series.
    case CMD_SERIES_NEW: NewSeries(); return code;
    case CMD_SERIES_NEW_CHOSEN: NewSeriesInDir(event.text); return code;
    case CMD_SERIES_OPEN: OpenSeries(); return code;
    case CMD_SERIES_OPEN_CHOSEN: OpenSeriesInDir(event.text); return code;
    case CMD_SERIES_SAVE: SaveSeries(); return code;
    case CMD_SERIES_DELETE: DeleteSeries(); return code;
    case CMD_SERIES_DELETE_CHOSEN: DeleteSeriesInDir(event.text); return code;
    case CMD_SERIES_IMPORT: ImportSeries(); return code;
    case CMD_SERIES_IMPORT_CHOSEN: ImportSeriesFromDir(event.text); return code;
    case CMD_SERIES_EXPORT: ExportSeries(0); return code;
    case CMD_SERIES_EXPORT_CHOSEN: ExportSeriesToDir(0, event.text); return code;
    case CMD_SERIES_REPLACE: ExportSeries(1); return code;
    case CMD_SERIES_REPLACE_CHOSEN: ExportSeriesToDir(1, event.text); return code;
    case CMD_SERIES_ATTRIBUTES: SeriesAttributes(); return code;

    // The window's own.
    case CMD_CALC_RUNNING: return code;
    case CMD_RECALC_DEPS:
        // An empty list has no first item, so the dump is left out, but the view is still redrawn.
        if (ZWZ_ITEM* first = project->List().First()) DependencyDump(first);
        Refresh();
        return code;
    case CMD_ENV_EDIT:
        // The manager gets a raw pointer and envEditor keeps the ownership, so the same editor
        // object serves each time the command is given.
        if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Add(envEditor.get());
        return code;
    case CMD_UPDATE_TITLE: UpdateTitle(); return code;
    case CMD_MENU_ITEM:
        // Only the item that sent it runs it; an event without one has nothing to run.
        if (!event.data) return code;
        // The item's own result is returned, not the code, so the sender sees what the item
        // answered.
        return static_cast<UI_WINDOW_OBJECT*>(event.data)->Event(event);
    case CMD_SUB_TOOLPATH_EDIT: DTUI_WarningBox(this, "WRN_SUBTPEDIT"); return code;
    default: return DTUI_WINDOW::Event(event);
    }
}

// --- shared operations ----------------------------------------------------------------------------

void MAIN_WINDOW::Refresh() {
    if (itemView) itemView->Event(UI_EVENT(S_REDISPLAY));
}

DTUI_WZITEM* MAIN_WINDOW::RowOfItem(const ZWZ_ITEM* item) const { return itemView ? itemView->RowOf(item) : nullptr; }

void MAIN_WINDOW::RefreshRow(DTUI_WZITEM* row) {
    if (row) row->Event(UI_EVENT(S_REDISPLAY));
}

// Accepts an item that has no row: RowOfItem then gives null, and RefreshRow does nothing with it.
void MAIN_WINDOW::RefreshItem(const ZWZ_ITEM* item) { RefreshRow(RowOfItem(item)); }

void MAIN_WINDOW::ShowRow(DTUI_WZITEM* row) {
    // Only a direct child of the view can become its current row, so a row from elsewhere or one
    // already taken out is ignored.
    if (!row || !itemView || row->parent != itemView) return;
    itemView->SetCurrent(row);
    // Acts on the current row, so SetCurrent has to come first; the redraw follows once the view
    // stands at its new place.
    itemView->Event(UI_EVENT(S_SHOW_CURRENT));
    itemView->Event(UI_EVENT(S_REDISPLAY));
}

void MAIN_WINDOW::FillView() {
    // The view receives the address of the project's own list, so the list must outlive the view's
    // use of it.
    if (itemView) itemView->Fill(&project->List());
}

// Called after another zone or series has been opened, or its settings have changed, to bring the
// whole display in line with the project. It also moves the current row to the last one.
void MAIN_WINDOW::UpdateTitle() {
    const char* directory = project->ZoneDir();
    const std::string name = IsEmptyString(directory) ? std::string(Text("UNKNOWN")) : title_zone_name(directory);
    // For the directory "/zones/blade" the title is the TARVEK text followed by " - [blade]". The
    // panel's directory line below shows the full path instead.
    const std::string title = toolkit::format_text("%s - [%s]", Text("TARVEK"), name);
    if (UI_WINDOW_OBJECT* line = Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); }))
        line->Information(I_SET_TEXT, const_cast<char*>(title.c_str()));

    // A series uses other captions for the two groups. A caption is set only when it differs from
    // the one shown.
    const bool series = project->Mode() == ZPROJECT_SERIES;
    const std::pair<int, const char*> groups[] = {{MW_GROUP_ZONE, series ? "GRP_WZGAMME" : "GRP_WZ"},
                                                  {MW_GROUP_ITEMS, series ? "GRP_TPDTLSGAMME" : "GRP_TPDTLS"}};
    for (const auto& [number, key] : groups)
        if (UI_WINDOW_OBJECT* group = GetChildByNumber(this, number); group && group->text != Text(key))
            group->Information(I_SET_TEXT, const_cast<char*>(Text(key)));
    SetChildText(this, MW_DIRECTORY_LINE, IsEmptyString(directory) ? Text("UNKNOWN") : directory, 0);

    FillView();
    // The rows were made anew by FillView, so the last one is fetched after it. ShowRow already
    // redraws the view, and the plain Refresh is for a view without rows.
    if (DTUI_WZITEM* last = itemView ? static_cast<DTUI_WZITEM*>(itemView->Last()) : nullptr) ShowRow(last);
    else Refresh();

    if (statusBar) {
        statusBar->SetUnits(set_default_unit(0));
        statusBar->SetScale(project->Config().PartScale());
    }
    // Copied into members because the chooser's static lists hold bare character pointers. An
    // assignment can move a string's storage, so the pointers must be set again after each one, as
    // the lines below do.
    inputDirs_ = project->Config().DataInDir();
    outputDirs_ = project->Config().DataOutDir();
    seriesDirs_ = project->Config().SeriesDir();
    DSO_OBJECT::surfaceList = inputDirs_.c_str();
    DSO_OBJECT::blockList = outputDirs_.c_str();
    DSO_OBJECT::gammeList = seriesDirs_.c_str();
}

int MAIN_WINDOW::AskYesNo(const char* titleKey, const char* textKey, int flags) {
    // The text goes through "%s" so that a percent sign in a translated message is not read as a
    // format.
    ZGP_MESSAGE_BOX box(Text(titleKey), "QUESTION", "%s", Text(textKey));
    box.AddButton(Text("BTN_YES"), ZMB_YES, 1);
    box.AddButton(Text("BTN_NO"), ZMB_NO);
    // Tested as a bit: flags 0 gives two buttons and flags 2 gives three.
    if (flags & 2) box.AddButton(Text("BTN_CANCEL"), ZMB_CANCEL);
    return box.DoModal();
}

int MAIN_WINDOW::InfoBox(const char* titleKey, const char* textKey) {
    ZGP_MESSAGE_BOX box(Text(titleKey), "ASTERISK", "%s", Text(textKey));
    box.AddButton(Text("BTN_OK"), ZMB_OK, 1);
    return box.DoModal();
}

void MAIN_WINDOW::ShowWait(const char* titleKey, const char* textKey) {
    // The object stays after HideWait and is used again, so a null key keeps the text of the
    // previous use and not only that of the same command.
    if (!waitWindow) waitWindow = std::make_unique<WAIT_WINDOW>("", "");
    waitWindow->Set(titleKey ? Text(titleKey) : nullptr, textKey ? Text(textKey) : nullptr);
}

void MAIN_WINDOW::StepWait() {
    if (waitWindow) waitWindow->Progress(0);
}

void MAIN_WINDOW::HideWait() {
    // Only takes the window off the manager; the object lives on for the next ShowWait, unlike the
    // wait message, which is destroyed when hidden.
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(waitWindow.get());
}

void MAIN_WINDOW::ShowWaitMessage(const char* text) {
    // An older message has to leave the window manager first, since the assignment below destroys
    // it.
    HideWaitMessage();
    waitMessage = std::make_unique<WAIT_MESSAGE_WINDOW>(text, this);
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Add(waitMessage.get());
}

void MAIN_WINDOW::HideWaitMessage() {
    if (!waitMessage) return;
    // Taken off the manager before the reset, while the pointer it holds is still valid.
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(waitMessage.get());
    waitMessage.reset();
}

// Each item is judged as a whole: one slot with a command number makes it a daemon run, even if
// another slot is the one executing. An executing item with the numbers -1, -1, 42 therefore
// counts in modes 0 and 2, but not in mode 1.
int MAIN_WINDOW::IsExecuting(int mode) const {
    for (const ZWZ_ITEM* item = project->List().First(); item; item = item->Next()) {
        // Items without a submitted or executing slot are passed over, so a command number left on
        // a finished item does not count.
        if (!item->AnyOperationHas(ZIS_SUBMITTED | ZIS_EXECUTING)) continue;
        bool daemon = false;
        for (int op = 0; op < ZOT_LAST; ++op) daemon = daemon || item->OperationCommand(op) != -1;
        if (mode == 0 || (mode == 1 && !daemon) || (mode == 2 && daemon)) return 1;
    }
    return 0;
}

int MAIN_WINDOW::AnyItemHas(int bits) const {
    for (const ZWZ_ITEM* item = project->List().First(); item; item = item->Next())
        if (item->AnyOperationHas(bits)) return 1;
    return 0;
}

// Mode 0 covers local and daemon runs alike. The user has already been told when 0 comes back, so
// a caller just stops.
int MAIN_WINDOW::NotWhileExecuting() {
    if (!IsExecuting(0)) return 1;
    DTUI_ErrorBox(this, "ERR_NOTWHILSTEXEC");
    return 0;
}

// The tests run from silent to visible, and the question appears only when the check is on and the
// running file exists. Any answer other than Yes, including a closed box, gives 0.
int MAIN_WINDOW::ViewerCheck() {
    if (!zcfg_dbase().IsOn("VISU CHECK")) return 1;
    if (file_missing_or_dir(viewer_running_file(project->ZoneDir()))) return 1;
    return DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, "WRN_EDITVISU") == ZMB_YES ? 1 : 0;
}

// Direct update saves without a question and ends there. Otherwise the question appears only when
// SAVE EDIT is on, and with it off the edit stays unsaved in memory.
void MAIN_WINDOW::SaveEdits() {
    if (project->Config().DirectUpdate()) {
        SaveWorkzone();
        return;
    }
    if (zcfg_dbase().IsOn("SAVE EDIT") && AskYesNo("DBT_SAVEEDIT", "DBM_SAVEEDIT", 0) == ZMB_YES) SaveWorkzone();
}

void MAIN_WINDOW::NotAvailable(const char* command) {
    // A null command becomes an empty name in the message. The log line is written even when the
    // window has no status bar.
    const std::string text = toolkit::format_text(Text("MESS_NOT_AVAILABLE"), command ? command : "");
    menu_debugf("MAIN_WINDOW: %s\n", text);
    if (statusBar) statusBar->SetMessage(text.c_str());
}
