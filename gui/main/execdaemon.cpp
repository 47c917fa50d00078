/*
 * Polls the batch server for its daemon hosts, offers them together with a start time and an
 * output target, and turns the choice into an EXEC_OPTIONS record. QueryDaemons repeats the
 * request and hands the answer to FillMachines; CanClose checks the choice and Get reads it out.
 * The machine choice has two widgets, a combo box and a plain field: one sits in the machine group
 * while spare_ owns the other, and plainShown_ tells which. SelectedMachine hides that difference
 * from CanClose and Get.
 */
#include "gui/main/execdaemon.h"

#include <strings.h>

#include <ctime>

#include "batch/batchcli.h"
#include "batch/batchfct.h"
#include "batch/batchsock.h"
#include "foundation/wsystem.h"
#include "gui/kit/fields.h"
#include "gui/kit/lists.h"
#include "gui/kit/window_manager.h"
#include "gui/main/mainhelp.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/managers.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/procwin.h"
#include "helpers/format.h"
#include "helpers/menulog.h"

using namespace zkit;

namespace {

constexpr const char* kDefaultLog = "qbatch.log";
constexpr const char* kDefaultServer = "qserver -a";
constexpr int kQuerySeconds = 5;

// localtime_r fills a local buffer, so no static one is shared with other callers.
UI_TIME time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace

EXEC_DAEMON_WINDOW::EXEC_DAEMON_WINDOW() : DTUI_MODAL_DIALOG("WIN_EXEC_DAEMON", kExecDaemonGroup, DTW_WARN_ON_LOAD_ERROR) {
    woAdvancedFlags |= WOAF_NO_DESTROY;
    machines_ = dynamic_cast<UIW_COMBO_BOX*>(GetChildByNumber(this, XD_MACHINES));
    // The plain field takes the combo box's place and width, so the two can be swapped. plain_
    // stays valid through the swaps, since only the ownership moves between spare_ and the group.
    // Without a combo box neither exists, hence the null tests further on.
    if (machines_) {
        const UI_REGION& at = machines_->region;
        auto plain = std::make_unique<UIW_STRING>(at.left, at.top, at.Width(), "", kPlainFieldLength);
        plain_ = plain.get();
        spare_ = std::move(plain);
    }
    SetTextGroups();
    if (auto* time = dynamic_cast<UIW_TIME*>(GetChildByNumber(this, XD_TIME))) time->DataSet(time_now());
    SetChildText(this, XD_LOG_FILE, kDefaultLog, 0);
    Choose(XD_TIME_NOW, XD_TIME_LATER);
    Choose(XD_DISPLAY_WINDOW, XD_DISPLAY_ICON, XD_DISPLAY_FILE);
    // Matches the defaults chosen above: Event gives the same state 2 to the time field for "now"
    // and to the log field for any output but the file.
    ZSetState(GetChildByNumber(this, XD_TIME), 2);
    ZSetState(GetChildByNumber(this, XD_LOG_FILE), 2);
}

EXEC_DAEMON_WINDOW::~EXEC_DAEMON_WINDOW() = default;

void EXEC_DAEMON_WINDOW::SetTextGroups() {
    SetButtons();
    SetObjectText(this, Text("TTL_WIN_EXEC_DAEMON"));
    static const struct {
        int number;
        const char* key;
        int event;
    } children[] = {
        {XD_GROUP_MACHINE, "GRP_MACHINE", 0},        {XD_PROMPT_MACHINE, "PMT_MACHINE", 0},
        {XD_GROUP_TIME, "GRP_TIME", 0},              {XD_TIME_NOW, "RAD_TIME_NOW", XD_CMD_NOW},
        {XD_TIME_LATER, "RAD_TIME_LATER", XD_CMD_LATER}, {XD_GROUP_DISPLAY, "GRP_DISPLAY", 0},
        {XD_DISPLAY_WINDOW, "RAD_DSP_WINDOW", XD_CMD_WINDOW}, {XD_DISPLAY_ICON, "RAD_DSP_ICON", XD_CMD_ICON},
        {XD_DISPLAY_FILE, "RAD_DSP_FILE", XD_CMD_FILE},
    };
    // A child with event 0 is a label or a frame and gets a text only; the radios also get the
    // command that Event answers.
    for (const auto& c : children) {
        if (c.event) SetChildTextEvent(this, c.number, Text(c.key), c.event);
        else SetChildText(this, c.number, Text(c.key), 0);
    }
}

UIW_BUTTON* EXEC_DAEMON_WINDOW::Radio(int number) const {
    return dynamic_cast<UIW_BUTTON*>(GetChildByNumber(const_cast<EXEC_DAEMON_WINDOW*>(this), number));
}

bool EXEC_DAEMON_WINDOW::Selected(int number) const {
    const UIW_BUTTON* radio = Radio(number);
    return radio && (radio->woStatus & WOS_SELECTED);
}

// Makes `on` the only selected radio of its group by setting the status bits directly. For a pair,
// off2 stays 0, which is none of the XD_ numbers. A radio that is missing is skipped, and one not
// yet on screen is changed without drawing, which lets the constructor use this.
void EXEC_DAEMON_WINDOW::Choose(int on, int off1, int off2) {
    for (int number : {on, off1, off2})
        if (UIW_BUTTON* radio = Radio(number)) {
            if (number == on) radio->woStatus |= WOS_SELECTED;
            else radio->woStatus &= ~static_cast<unsigned>(WOS_SELECTED);
            if (radio->OnScreen()) radio->Event(UI_EVENT(S_REDISPLAY));
        }
}

int EXEC_DAEMON_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case XD_CMD_NOW:
    case XD_CMD_LATER:
        Choose(event.type == XD_CMD_NOW ? XD_TIME_NOW : XD_TIME_LATER, event.type == XD_CMD_NOW ? XD_TIME_LATER : XD_TIME_NOW);
        ZSetState(GetChildByNumber(this, XD_TIME), event.type == XD_CMD_NOW ? 2 : 1);
        return event.type;
    case XD_CMD_WINDOW: Choose(XD_DISPLAY_WINDOW, XD_DISPLAY_ICON, XD_DISPLAY_FILE); break;
    case XD_CMD_ICON: Choose(XD_DISPLAY_ICON, XD_DISPLAY_WINDOW, XD_DISPLAY_FILE); break;
    case XD_CMD_FILE: Choose(XD_DISPLAY_FILE, XD_DISPLAY_WINDOW, XD_DISPLAY_ICON); break;
    default: return DTUI_WINDOW::Event(event);
    }
    // Only the three display commands get here; the log name can be edited just while the output
    // goes to a file.
    ZSetState(GetChildByNumber(this, XD_LOG_FILE), event.type == XD_CMD_FILE ? 1 : 2);
    return event.type;
}

// Asks until a host count other than 0 arrives or kMaxRounds is used up. A server that answers
// with no hosts costs one round and a pause, so with the default pause the wait ends after about
// 50 seconds. Running out of rounds still returns 1; CanClose then refuses an empty machine.
int EXEC_DAEMON_WINDOW::QueryDaemons(const char* startup) {
    if (machines_) machines_->List().Destroy();
    int rounds = 0;
    int count = 0;
    while (count == 0 && rounds < kMaxRounds) {
        const int sent = batch_send_listhosts(kQuerySeconds);
        const batch_header* reply = batch_header_get();
        if (sent == 0) {
            // A reply of another type counts as no hosts, so the polling goes on.
            count = reply && reply->type == TVK_REPLY_LISTHOSTS ? reply->count : 0;
            ++rounds;
            menu_debugf("%d: Server lists %d daemons\n", rounds, count);
            // The wait goes on in the event loop, so the screen stays alive.
            if (count == 0) ZPumpEvents(window_manager(), roundPauseMs);
            continue;
        }
        // The request could not be sent. The user is asked at each such failure, and "no" ends the
        // query before the machine choice is filled.
        if (DTUI_ErrorBoxEx(this, ZMB_YES | ZMB_NO, "ERR_NODAEMON") != ZMB_YES) return 0;
        ProcessWindow server(0, 0, 0, 0, Text("TTL_BATCH_SERVER"), Text("STARTING_SERVER"), 500);
        server.SetCommand(IsEmptyString(startup) ? kDefaultServer : startup);
        server.SetFlags(tvk::kExecWait);
        server.Run();
        // Starting the server uses two rounds, so repeated failures also reach the limit, after at
        // most 25 starts.
        rounds += 2;
    }
    if (const batch_header* reply = batch_header_get(); reply && reply->type == TVK_REPLY_LISTHOSTS) FillMachines(*reply);
    return 1;
}

void EXEC_DAEMON_WINDOW::FillMachines(const batch_header& reply) {
    char own[256] = {};
    sock_host_name(own, sizeof own);
    if (machines_) machines_->List().Destroy();
    if (plain_) plain_->DataSet("");
    // Pointed into the list that was just emptied, so it must not survive the refill.
    anyEntry_ = nullptr;
    UI_WINDOW_OBJECT* preferred = nullptr;
    const int count = reply.count;
    // Bounded by the reply's count and by the size of its array, so a count larger than the array
    // reads nothing beyond it.
    for (int i = 0; i < count && i < static_cast<int>(reply.host_zones.size()); ++i) {
        const char* host = reply.host_zones[static_cast<std::size_t>(i)].host;
        UI_WINDOW_OBJECT* entry = nullptr;
        if (machines_) entry = machines_->AddEntry(std::make_unique<UIW_STRING>(0, 0, 30, host, 31, 0, WOF_VIEW_ONLY));
        if (plain_) plain_->DataSet(host);
        // The last host that is not this machine wins, whatever the case of the names: on "alpha",
        // a reply of Alpha, beta, gamma preselects gamma.
        if (strcasecmp(host, own) != 0) preferred = entry;
    }
    if (machines_ && (count < 0 || count > 1))
        anyEntry_ = machines_->AddEntry(std::make_unique<UIW_STRING>(0, 0, 30, Text("ANY_MACHINE"), 31, 0, WOF_VIEW_ONLY));
    if (machines_ && preferred) machines_->Choose(preferred);
    ZSetState(machines_, 3);
    // No host or a single one leaves nothing to choose, so the plain field is shown; it holds the
    // last host set in the loop, here the only one.
    ShowPlain(count < 2);
}

void EXEC_DAEMON_WINDOW::ShowPlain(bool plain) {
    auto* group = dynamic_cast<UIW_WINDOW*>(GetChildByNumber(this, XD_GROUP_MACHINE));
    // Asking for the widget already shown must do nothing, or the swap would subtract one that is
    // not in the group.
    if (!group || !plain_ || !machines_ || plain == plainShown_) return;
    UI_WINDOW_OBJECT* out = plain ? static_cast<UI_WINDOW_OBJECT*>(machines_) : plain_;
    // The spare is taken out first because the next line stores the removed widget in the same
    // pointer.
    std::unique_ptr<UI_WINDOW_OBJECT> in = std::move(spare_);
    spare_ = group->Subtract(out);
    group->Add(std::move(in));
    plainShown_ = plain;
    if (OnScreen()) Event(UI_EVENT(S_REDISPLAY));
}

std::string EXEC_DAEMON_WINDOW::SelectedMachine(bool* any) const {
    if (any) *any = false;
    if (plainShown_ || !machines_) return plain_ ? plain_->DataGet() : "";
    const UI_WINDOW_OBJECT* current = machines_->CurrentEntry();
    // The entry's text is a translated label and not a host name, so it is reported as an empty
    // name with `any` set.
    if (current && current == anyEntry_) {
        if (any) *any = true;
        return "";
    }
    return current ? current->text : "";
}

// Checks in order that a machine is chosen, that a server answers for it and that the log name is
// usable; the first failure shows its box and returns 0.
int EXEC_DAEMON_WINDOW::CanClose() {
    bool any = false;
    const std::string machine = SelectedMachine(&any);
    if (!any && machine.empty()) {
        DTUI_ErrorBox(this, "ERR_NOHOSTSEL");
        return 0;
    }
    if (batch_server_running(machine.c_str(), kQuerySeconds) != 1) {
        const UI_WINDOW_OBJECT* current = machines_ ? machines_->CurrentEntry() : nullptr;
        // For "any machine" the name is empty, so the message shows the entry's label instead.
        DTUI_WarningBox(this, "WRN_NODAEMON", any && current ? current->text : machine);
        return 0;
    }
    if (Selected(XD_DISPLAY_FILE)) {
        const UI_WINDOW_OBJECT* log = GetChildByNumber(this, XD_LOG_FILE);
        const std::string name = log ? log->text : "";
        // Only a bare file name passes: "qbatch.log" is accepted, "logs/run.log" and "my log" are
        // not.
        if (name.empty() || name.find_first_of(" \\/:") != std::string::npos) {
            DTUI_ErrorBox(this, "ERR_INVLDLOG");
            return 0;
        }
    }
    return 1;
}

int EXEC_DAEMON_WINDOW::Get(EXEC_OPTIONS& options) {
    options.machine = SelectedMachine();
    // Stays 0 for an immediate start. For a later one the chosen time is written as text, 9:05 as
    // "09:05:00", and batch_delay_from_time turns that into the value stored.
    options.start_time = 0;
    if (Selected(XD_TIME_LATER))
        if (auto* time = dynamic_cast<UIW_TIME*>(GetChildByNumber(this, XD_TIME))) {
            const UI_TIME t = time->DataGet();
            const std::string text = toolkit::format_text("%02d:%02d:%02d", t.hour, t.minute, t.second);
            options.start_time = static_cast<int>(batch_delay_from_time(text.c_str()));
        }
    // 0 is the window, 1 the icon and 2 the file. Only 2 takes the log name as its text; the
    // others take the display id.
    options.display = Selected(XD_DISPLAY_WINDOW) ? 0 : Selected(XD_DISPLAY_ICON) ? 1 : 2;
    const UI_WINDOW_OBJECT* log = GetChildByNumber(this, XD_LOG_FILE);
    options.display_text = options.display == 2 ? (log ? log->text : "") : tvk::display_id();
    return 1;
}
