// The main window of the work-zone manager: the frame with the menu line, the item list view, the
// tool buttons and the status bar. It owns the open work zone (or series) and is the hub of every
// command: each menu item, button and row sends it an event code, and Event hands the code to one
// method.
//
// Where each command's methods live. mainwin.cpp holds the construction, the menus, the dispatch,
// the title and the operations the commands share; every other file holds one group of commands,
// and its engineer edits that file and that group's block of declarations below, nothing else.
// Until a group lands, each of its methods is a stub marked "STUB" that says "not available" in
// the status bar.
//   mainwin_lifecycle.cpp  start, new / open / reset / destroy / save of a work zone, its information
//                          and settings, the save question, quit
//   mainwin_run.cpp        the run of the computations, the timer's watch, the stop button, the states
//                          read again
//   mainwin_items.cpp      undo, selection, edit of toolpaths, part geometry and items, lock
//   mainwin_renumber.cpp   renumbering of the toolpaths
//   mainwin_clipboard.cpp  move, copy, paste and its cancel, delete
//   mainwin_rdm.cpp        rest-material and stock items and updates
//   mainwin_post.cpp       model edit, post-processing, comments, recompute, batch monitor, help topics
//   mainwin_viewer.cpp     viewer, about box, post-processing button, cutter list
//   mainwin_colchk.cpp     collision check and its sub-toolpaths
//   mainwin_series.cpp     the series commands
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/wsystem.h"
#include "gui/kit/event_manager.h"
#include "gui/main/about.h"
#include "gui/main/colchk.h"
#include "gui/main/cutlist.h"
#include "gui/main/envedit.h"
#include "gui/main/mainhelp.h"
#include "gui/main/rdmdialog.h"
#include "gui/main/renumber.h"
#include "gui/main/statbar.h"
#include "gui/main/waitwin.h"
#include "gui/main/wzinfo.h"
#include "gui/main/wzitemlist.h"
#include "gui/main/zonelife.h"
#include "gui/params/wop.h"
#include "gui/toolkit/dtwindow.h"
#include "gui/toolkit/menuitem.h"

class DSO_OBJECT;
class PPCOMP_INFO;
class EXEC_DAEMON_WINDOW;
class WORKLIST_WINDOW;
class PG_WINDOW;
class PP_COMP_WINDOW;
class PP_METHOD_WINDOW;
class WOP;
class TPD_MASK;
class ZM_TOOLPATH_DETAILS;
class ZONE_LOCK;
class ZONE_LOCK_INFO;
class ZPROJECT;
class ZWZ_LIST;
namespace zkit {
struct StoredImage;
}

// Command codes of the main window, and the row messages of the item list view.
enum : int {
    CMD_WZ_CREATE = 11001,          // PDI_WZ_CREATE, the control panel's new
    CMD_WZ_CREATE_CHOSEN = 11002,   // the chooser's answer
    CMD_WZ_CHANGE = 11003,          // PDI_WZ_CHANGE
    CMD_WZ_CHANGE_CHOSEN = 11004,
    CMD_WZ_SAVE = 11005,
    CMD_WZ_RESET = 11006,           // PDI_WZ_DELETE
    CMD_WZ_DESTROY = 11007,
    CMD_WZ_DESTROY_CHOSEN = 11008,
    CMD_WZ_RESET_CHOSEN = 11009,
    CMD_WZ_REFRESH = 11010,
    CMD_WZ_INFO = 11011,
    CMD_WZ_CONFIG = 11012,
    CMD_WZ_EXEC = 11013,
    CMD_EDIT_UNDO = 11016,
    CMD_EDIT_EDIT = 11017,
    CMD_EDIT_MOVE = 11018,
    CMD_EDIT_COPY = 11019,
    CMD_PASTE_COPY = 11020,         // queued by the copy command
    CMD_PASTE_SERIES = 11021,
    CMD_EDIT_SELECTALL = 11022,
    CMD_EDIT_DESELECT = 11023,
    CMD_EDIT_DELETE = 11024,
    CMD_EDIT_RENUM = 11025,
    CMD_EDIT_PART_GEOMETRY = 11027,
    CMD_EDIT_ITEM = 11029,
    CMD_APPLY_EDITS = 11031,        // data: the change level
    CMD_PP_ADD = 11032,
    CMD_PP_DELETE = 11033,
    CMD_PP_COMPOSITE = 11034,
    CMD_PP_CUTTERLIST = 11035,
    CMD_RDM_INIT = 11036,
    CMD_RDM_UPDATE_ADD = 11037,
    CMD_RDM_UPDATE_DELETE = 11038,
    CMD_RDM_RESET = 11039,
    CMD_RDM_SMOOTH = 11040,
    CMD_RDM_LIMIT = 11041,
    CMD_VDB_INIT = 11042,
    CMD_VDB_UPDATE_ADD = 11043,
    CMD_VDB_UPDATE_DELETE = 11044,
    CMD_ME_ORIGIN = 11045,
    CMD_ME_ACCEPT = 11046,
    CMD_ME_CANCEL = 11047,
    CMD_COMMENT = 11048,
    CMD_RECALC = 11049,
    CMD_CALC_RUNNING = 11051,
    CMD_QMONITOR = 11052,
    CMD_COLCHK_REMOVE = 11053,
    CMD_COLCHK_ACTIVATE = 11057,
    CMD_COLCHK_INFO = 11059,
    CMD_LOCK = 11060,
    CMD_UNLOCK = 11061,
    CMD_SERIES_NEW = 11062,
    CMD_SERIES_NEW_CHOSEN = 11063,
    CMD_SERIES_OPEN = 11064,
    CMD_SERIES_OPEN_CHOSEN = 11065,
    CMD_SERIES_SAVE = 11066,
    CMD_SERIES_DELETE = 11067,
    CMD_SERIES_DELETE_CHOSEN = 11068,
    CMD_SERIES_IMPORT = 11069,
    CMD_SERIES_IMPORT_CHOSEN = 11070,
    CMD_SERIES_EXPORT = 11071,
    CMD_SERIES_EXPORT_CHOSEN = 11072,
    CMD_SERIES_REPLACE = 11073,
    CMD_SERIES_REPLACE_CHOSEN = 11074,
    CMD_SERIES_ATTRIBUTES = 11075,
    CMD_RECALC_DEPS = 11077,        // debug menu
    CMD_ENV_EDIT = 11078,           // debug menu: the environment editor
    CMD_HELP_TOPICS = 11079,
    CMD_ABOUT = 11080,
    CMD_ROW_DOUBLE_DEFAULT = 11081, // the view's default double-click: nothing
    CMD_ROW_CLICK_DEFAULT = 11082,  // the view's default click: a drop before the row
    CMD_END_ROW_CLICK = 11083,      // a click after the last row: a drop at the end
    CMD_CANCEL_PASTE = 11084,       // the Escape key
    CMD_PATHVIEW = 11085,
    CMD_OBJ_TP = 11086,
    CMD_CALC = 11087,
    CMD_EXEC = 11088,
    CMD_PP_BUTTON = 11090,
    CMD_STOP_RUN = 11091,           // the status bar's stop button
    CMD_START = 11092,              // sent once start-up has made the window
    CMD_UPDATE_TITLE = 11093,
    CMD_MENU_ITEM = kMenuItemRunEvent,  // a configured menu item, carrying itself
    CMD_ROW_CLICK = 12000,          // a row clicked; 12000 + its type double-clicked
    CMD_ROW_PART_GEOMETRY = 12001,
    CMD_ROW_TOOLPATH = 12002,
    CMD_ROW_RDM_INIT = 12003,
    CMD_ROW_RDM_RESET = 12004,
    CMD_ROW_RDM_SMOOTH = 12005,
    CMD_ROW_RDM_LIMIT = 12006,
    CMD_ROW_VDB_INIT = 12007,
    CMD_ROW_PP_COMPOSITE = 12008,
    CMD_ROW_COMMENT = 12009,
    CMD_SUB_TOOLPATH_EDIT = 12010,
};

// Numbers of the main window's children and menus.
enum : int {
    MW_ITEM_VIEW = 104,
    MW_STATUS_BAR = 221,
    MW_GROUP_ZONE = 99,
    MW_GROUP_ITEMS = 103,
    MW_DIRECTORY_LINE = 301,
    MW_MENU_ZONE = 224,
    MW_MENU_EDIT = 225,
    MW_MENU_OBJECTS = 226,
    MW_MENU_PP = 255,
    MW_MENU_RDM = 253,
    MW_MENU_VDB = 304,
    MW_MENU_MODEL_EDIT = 312,
    MW_MENU_COLCHK = 349,
    MW_MENU_SERIES = 318,
    MW_MENU_UTILITY = 184,
    MW_MENU_BATCH = 353,
    MW_MENU_HELP = 23,
    MW_ITEM_WZ_DESTROY = 361,
    MW_ITEM_SERIES_DELETE = 362,
    MW_ITEM_HELP_TOPICS = 330,
};

// The zone name of the title: the directory's last component, an over-long one cut to 74
// characters and "...".
std::string title_zone_name(const char* directory);

// The start of a local run: the console's place and size from CALCSIZE ("%d*%d@%d,%d", else 300 by
// 100 at 10, 10), and the command started from the directory (the process id, or -1).
void calc_console_hook(const char* command, tvk::StartupRecord& record);
int run_in_directory(const char* directory, const char* command, const char* title, int flags);

// The timer's period and its event.
inline constexpr int kMainTimerMs = 5000;
inline constexpr int kMainTimerEvent = zkit::E_TIMER;

// The mouse device of the event manager: here only the cursor image it shows (the drop cursor
// while a move or copy waits for its place); the terminal's input brings the clicks.
class MAIN_CURSOR_DEVICE final : public zkit::UI_DEVICE {
public:
    MAIN_CURSOR_DEVICE() : UI_DEVICE(zkit::DEVICE_MOUSE) {}
    // D_ON / D_OFF as every device; other codes are cursor images.
    int Event(const zkit::UI_EVENT& event) override;
    void Poll(zkit::UI_EVENT_MANAGER&, std::int64_t) override {}

    int image = zkit::D_NORMAL_CURSOR;
};

class MAIN_WINDOW : public DTUI_WINDOW {
public:
    MAIN_WINDOW();
    ~MAIN_WINDOW() override;

    int Event(const zkit::UI_EVENT& event) override;
    // The main window becomes the window whose close asks to end the program.
    void Created() override;

    // --- operations the commands share (mainwin.cpp) ---------------------------------------------
    // Sends the item view -17.
    void Refresh();
    DTUI_WZITEM* RowOfItem(const ZWZ_ITEM* item) const;
    void RefreshRow(DTUI_WZITEM* row);
    void RefreshItem(const ZWZ_ITEM* item);
    // A row of the view becomes its current row, shown and drawn.
    void ShowRow(DTUI_WZITEM* row);
    // The view filled again from the project's item list.
    void FillView();
    // The title, the panel's texts, the view, the units of the status bar and the chooser's
    // shortcuts from the project.
    void UpdateTitle();
    // A question of two text keys: 8 Yes (the default), 16 No, and 2 Cancel with flags bit 2; 0
    // when the box was closed.
    int AskYesNo(const char* titleKey, const char* textKey, int flags);
    // A notice of two text keys with one OK button: 1, or 0 when closed.
    int InfoBox(const char* titleKey, const char* textKey);
    // The wait window, made on first use; a null key leaves that text as it is.
    void ShowWait(const char* titleKey, const char* textKey);
    void StepWait();
    void HideWait();
    // The wait message inside the window's upper left corner, in place of any shown before.
    void ShowWaitMessage(const char* text);
    void HideWaitMessage();
    // 1 while an operation is submitted or executing: mode 0 any; 1 only an item whose slots all
    // have the command number -1 (a local run); 2 only an item with a command number (a daemon run).
    int IsExecuting(int mode) const;
    // 1 when some item has a slot with any of the bits.
    int AnyItemHas(int bits) const;
    // 0 after the error box ERR_NOTWHILSTEXEC while a computation runs, else 1.
    int NotWhileExecuting();
    // 1 when the edit may go on though the viewer may be running (VISU CHECK off, no running file,
    // or Yes to WRN_EDITVISU), else 0.
    int ViewerCheck();
    // After an edit: saved at once with direct update, else on Yes when SAVE EDIT is on.
    void SaveEdits();
    // The status bar's news that a command is not built yet.
    void NotAvailable(const char* command);
    // True while a menu of the menu line is open.
    bool MenuOpen() const;

    // --- the work-zone lifecycle (mainwin_lifecycle.cpp) -----------------------------------------
    void Start();
    // newZone 1: a new work zone (11001); 0: a reset (11006).
    void ChooseWorkzoneDir(int newZone);
    void CreateOrOpenWorkzone(int newZone, const std::string& chosen);
    void ChangeWorkzoneAsk();
    void OpenChosenWorkzone(const std::string& chosen);
    void SaveCommand();
    void DestroyWorkzoneAsk();
    void DestroyChosenWorkzone(const std::string& chosen);
    void WorkzoneInfo();
    void Configure();
    // 1 when saved.
    int SaveWorkzone();
    // 1 to go on, 0 to stop.
    int AskSaveChanges(const char* titleKey);
    // 1 when the program may end now.
    virtual int Quit();
    // The chooser's information button (ENHANCEDSO): 1 when its dialog ended with OK.
    static int ChooserInfo(const char* path);
    // validity: workzone_is_valid's answer. 1 when loaded.
    int LoadWorkzone(const char* directory, int validity);
    void ReportPrjLoadErrors();
    void ReportSaveErrors(const ZPROJECT& project);
    // 1 when the work zone may be used: locked by this program, or LOCKZONE off.
    int LockZone(const char* directory);
    static void StoreUserAndHost(ZONE_LOCK_INFO& info, const char* directory);
    // kind 1 a work zone, 2 a series, 0 no check.
    void DestroyWorkzone(const char* directory, int kind);
    // The files that the toolpath's post-processing wrote, offered for deletion; the two flags
    // carry the answers "to all" from one toolpath of a command to the next.
    void DeletePostedFiles(const char* directory, int number, int fileNumber, int& yesToAll, int& noToAll);
    // A chooser's answer arrives while the chooser is still on the screen, which puts its
    // directories back once the answer is handled: true after queueing the answer again, to be
    // handled once the chooser has gone.
    bool DeferChoice(int code, const std::string& chosen);

    // --- running computations (mainwin_run.cpp) --------------------------------------------------
    void ExecuteQuery();
    // A local run: non-zero when it was started or its start was tried.
    int Execute(int useQueue);
    int MayStart(int mode);
    // A run through the batch queue: 1 when submitted.
    int ExecuteByDaemon();
    void RefreshStatus();
    void RereadItem(ZWZ_ITEM* item);
    void CancelRun();
    // The 5000 ms tick: nothing while the window manager holds a second window.
    void TimerTick();
    // The run status shown; 2 and 3 also end the run and read everything back.
    void SetTvktravExecuteStatus(int status);
    // Each 1 when something changed.
    int PollRunningCalc();
    int CheckEditedToolpaths();
    int CheckGeometryChanged();
    void LockComputedToolpaths();

    std::unique_ptr<WORKLIST_WINDOW> workList;
    std::unique_ptr<EXEC_DAEMON_WINDOW> execDaemon;
    int runStatus = 3;       // shown in the status bar: 1 running, 2 interrupted, 3 idle
    int newErrorFlag = 0;    // a poll saw an operation fail; asked about at the end of the run

    // --- item editing (mainwin_items.cpp) --------------------------------------------------------
    void Undo();
    void SelectAll();
    void DeselectAll();
    void EditToolpath();
    void ApplyEdits(int level);
    // row null: the selected rows.
    void EditItem(DTUI_WZITEM* row);
    void EditPartGeometry(DTUI_WZITEM* row);
    // kind 2 (toolpaths); lock 1 / 0.
    void LockToolpaths(int kind, int lock);
    // The change level of an edit turned into the item's operation states (5: no longer valid).
    void ObjTpChanged(ZWZ_ITEM* item, int level);
    // The edit command of the row's item type.
    void EditByType(DTUI_WZITEM* row);
    // The undo project becomes a copy of the project.
    void TakeUndoSnapshot();
    // The last selected row, or null.
    DTUI_WZITEM* CurrentRow() const;
    int CountSelectedToolpathsWith(int bits) const;
    // The operation window, made on first use.
    WOP& OperationWindow();
    static constexpr int kLevelInvalid = 5;
    std::unique_ptr<WOP> operationWindow;
    std::unique_ptr<TPD_MASK> changeMask;      // the mask of a multiple edit
    std::unique_ptr<PG_WINDOW> partGeometryWindow;

    // --- renumbering (mainwin_renumber.cpp) ------------------------------------------------------
    void Renumber();
    std::unique_ptr<RENUMBER_WINDOW> renumberWindow;

    // --- move, copy, paste, delete (mainwin_clipboard.cpp) ---------------------------------------
    void MoveItems();
    void CopyItems();
    // kind 1 copy, 2 series import, 3 move.
    void BeginPaste(int kind);
    // row null: at the end.
    void PasteItems(DTUI_WZITEM* row);
    void CancelPaste();
    void DeleteItems();
    // A pending move ends with its items back where they were: a cancel, a save or an undo never
    // leaves them only in the paste list.
    void PutBackMovedItems();
    // The zone goes: a pending drop ends and its items with it.
    void ForgetPaste();
    // The sub-rows of the selected rows selected too.
    void SelectSubRows();
    // A deep copy of each selected row's item, in view order, shaped by `adjust` (its details given
    // for a toolpath or sub-toolpath, else null) and appended to the paste list.
    void AppendCopiesOfSelection(const std::function<void(ZWZ_ITEM&, ZM_TOOLPATH_DETAILS*)>& adjust);
    // False when the selection holds the part geometry, a start of the rest material or of the
    // stock, or a sub-toolpath without its toolpath.
    bool SelectionMovable() const;
    // 1 when rows are selected and may be moved or copied; else 0 after the box (no selection: a
    // warning with warnNone, else an error; a bad selection: badKey).
    int SelectionTaken(bool warnNone, const char* badKey);
    // The list's order before the pending move, with each item's composite id.
    std::vector<std::pair<ZWZ_ITEM*, int>> movedFrom;

    // --- rest material and stock (mainwin_rdm.cpp) -----------------------------------------------
    void AddRestInit(DTUI_WZITEM* row);
    void AddRestUpdate();
    void RemoveRestUpdate();
    void AddRestReset(DTUI_WZITEM* row);
    void AddRestSmooth(DTUI_WZITEM* row);
    void AddRestLimit(DTUI_WZITEM* row);
    void AddStockInit(DTUI_WZITEM* row);
    void AddStockUpdate();
    void RemoveStockUpdate();
    // The update operation (rest material or stock) taken off the selected toolpaths.
    void RemoveUpdates(int op);
    // A reset or smoothing item (row null: a new one at the end).
    void AddRestItem(DTUI_WZITEM* row, int type);
    // An init item before the item at index 1 (index 0 in a series), its row at the same place.
    void InsertInitItem(ZWZ_ITEM* item);
    void AppendRestItem(ZWZ_ITEM* item);
    // Without a rest-material init item: the notice, and the init added.
    void EnsureRestInit();
    void SaveWhenDirect();
    // The dialogs, each made on first use.
    std::unique_ptr<RDM_MAJ_WINDOW> restUpdateWindow;
    std::unique_ptr<RDM_LIMIT_WINDOW> restLimitWindow;
    std::unique_ptr<VDB_INIT_WINDOW> stockInitWindow;

    // --- model edit, post-processing, comments, recompute (mainwin_post.cpp) ---------------------
    void RestoreOriginal();
    void AcceptModification();
    void CancelModification();
    // composite 0 simple, 1 composite; row null: the selected rows.
    void PostProcess(int composite, DTUI_WZITEM* row);
    void RemovePostProcessing();
    void AddComment(DTUI_WZITEM* row);
    void Recalculate();
    void BatchMonitor();
    void HelpTopics();
    // After every post-processing command: one cutter number with two cutters asks to show the
    // cutter list.
    void CheckCutterNumbers();
    // The post-processing window run on the record, simple or composite: 1 OK. A test may put
    // runPpWindow in its place.
    int RunPpWindow(PPCOMP_INFO& record, int composite);
    std::function<int(PPCOMP_INFO& record, int composite)> runPpWindow;
    std::unique_ptr<PP_COMP_WINDOW> ppCompWindow;
    std::unique_ptr<WZCMT_WINDOW> commentWindow;

    // --- viewer, about, post-processing button, cutter list (mainwin_viewer.cpp) -----------------
    void StartViewer();
    void About();
    void PostProcessButton();
    void CutterList();
    // The process id of the last viewer started here, 0 before the first.
    int viewerProcessId = 0;
    std::unique_ptr<ABOUT_WINDOW> aboutBox;
    // The post-processing method dialog: 1 simple, 2 composite, else nothing. A test may put
    // askPpMethod in its place.
    int AskPpMethod();
    std::function<int()> askPpMethod;
    std::unique_ptr<PP_METHOD_WINDOW> ppMethodWindow;

    // --- collision check (mainwin_colchk.cpp) ----------------------------------------------------
    // activate 1: check; 0: the settings.
    void CollisionCheck(int activate);
    void RemoveCollisionCheck();
    // 1 when the check was applied to the row's toolpath.
    int CollisionCheckOn(DTUI_WZITEM* row, int activate);
    // The settings given to the row's toolpath, its sub-toolpath made or removed.
    void TVKSubtract(DTUI_WZITEM* row, const COLCHK_SETTINGS& settings);
    std::unique_ptr<COLCHK_WINDOW> colchkWindow;

    // --- series (mainwin_series.cpp) -------------------------------------------------------------
    void NewSeries();
    void NewSeriesInDir(const std::string& chosen);
    void OpenSeries();
    void OpenSeriesInDir(const std::string& chosen);
    void SaveSeries();
    void DeleteSeries();
    void DeleteSeriesInDir(const std::string& chosen);
    void ImportSeries();
    void ImportSeriesFromDir(const std::string& chosen);
    // replace 0 export, 1 replace.
    void ExportSeries(int replace);
    void ExportSeriesToDir(int replace, const std::string& chosen);
    void SeriesAttributes();
    // In an open series no operation carries a state: every state cleared and model edits
    // disabled, then repainted. Nothing in a work zone.
    void ClearSeriesStates();
    // After a series was dropped into the list: one part geometry, one start of the rest material
    // and one of the stock (the last of a second one goes), and the starts the toolpaths need.
    void CheckSingletonItems();

    // --- state -----------------------------------------------------------------------------------
    // Paste (mainwin_clipboard.cpp): the items moved or copied, the pending kind (0 none, 1 copy,
    // 2 series import, 3 move), undo available, a multiple edit pending.
    std::unique_ptr<ZWZ_LIST> pasteList;
    int pasteKind = 0;
    int undoAvailable = 0;
    int multiEditPending = 0;
    // 0 no local run; the started run's process id; -1 a run not started here, or failed to start.
    int runProcessId = 0;

    // The work-zone lifecycle (mainwin_lifecycle.cpp): the control panel, the lock window and the
    // dialogs of the information (also the chooser's) and the settings, each made on first use;
    // the directory the chooser gave last; the chooser's answer queued again; the check of one
    // toolpath that a load with TVK_MENU_MULTICHECK makes (3: it holds errors): the operation
    // window's (CheckToolpath) unless one is put here.
    std::unique_ptr<CTRLPNL_WINDOW> controlPanel;
    std::unique_ptr<LOCK_WINDOW> lockWindow;
    std::unique_ptr<WZINFO_WINDOW> infoWindow;
    std::unique_ptr<WZINFO_WINDOW> chooserInfoWindow;
    std::unique_ptr<CONFIG_WINDOW> configWindow;
    std::string lastChosenDir;
    int deferredChoice = 0;
    std::function<int(ZM_TOOLPATH_DETAILS& details, ZPROJECT& project, int number)> checkToolpath;
    // CheckToolpath loads the toolpath into the operation window unseen and gives its validation's
    // answer.
    int CheckToolpath(ZM_TOOLPATH_DETAILS& details, ZPROJECT& project, int number);

    std::unique_ptr<DSO_OBJECT> chooser;
    std::unique_ptr<WAIT_WINDOW> waitWindow;
    std::unique_ptr<WAIT_MESSAGE_WINDOW> waitMessage;
    std::unique_ptr<CUTTER_LIST_WINDOW> cutterList;
    std::unique_ptr<ENV_EDIT_WINDOW> envEditor;
    DTUI_WZITEMLIST* itemView = nullptr;   // child 104, null when the resource lacks it
    std::unique_ptr<ZPROJECT> project;     // the open work zone or series, empty when none
    std::unique_ptr<ZPROJECT> undoProject;
    DTUI_TVKSTATBAR* statusBar = nullptr;  // child 221, null when the resource lacks it
    std::unique_ptr<TPD_MASK> wildcard;
    std::unique_ptr<ZONE_LOCK> zoneLock;   // of the open work zone, when this program took it
    int useBatch = 0;                      // TVKUSEBATCH at construction
    const zkit::StoredImage* smallIcon = nullptr;  // the first icon child's image, once created

    std::unique_ptr<zkit::UI_TIMER> timer;  // 70 every 5000 ms to this window
    std::unique_ptr<MAIN_CURSOR_DEVICE> cursor;  // made when the event manager has no mouse device
    int ticksWatched = 0;                   // timer ticks that were not skipped
    zkit::UI_WINDOW_OBJECT* menuLine = nullptr;  // the pull-down menu, null without one

private:
    void SetUpMenus();
    void SetUpUtilityMenu();
    void SetUpPanel();
    // The row an event carries, or null.
    static DTUI_WZITEM* RowOf(const zkit::UI_EVENT& event);
    // F10: the menu line current, and back.
    void ToggleMenuLine();

    zkit::UI_WINDOW_OBJECT* beforeMenu_ = nullptr;  // current before F10
    // The chooser's shortcut directories of the open project.
    std::string inputDirs_, outputDirs_, seriesDirs_;
};
