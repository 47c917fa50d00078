// The daemon execution dialog: asks the batch queue server for its daemon hosts (starting the
// server when none answers and the user agrees), and lets the user choose the host, the start
// time and where the output goes. Its answer is an EXEC_OPTIONS record.
#pragma once

#include <memory>
#include <string>

#include "gui/toolkit/dtwindow.h"
#include "model/daemonjob.h"

struct batch_header;
namespace zkit {
class UIW_COMBO_BOX;
class UIW_STRING;
class UIW_TIME;
class UIW_BUTTON;
}  // namespace zkit

inline constexpr const char* kExecDaemonGroup = "WIN_EXEC_DAEMON";

// Children of WIN_EXEC_DAEMON.
enum : int {
    XD_GROUP_MACHINE = 4,
    XD_GROUP_TIME = 5,
    XD_MACHINES = 6,
    XD_PROMPT_MACHINE = 8,
    XD_TIME_NOW = 17,
    XD_TIME_LATER = 18,
    XD_TIME = 19,
    XD_GROUP_DISPLAY = 21,
    XD_DISPLAY_WINDOW = 22,
    XD_DISPLAY_ICON = 24,
    XD_DISPLAY_FILE = 25,
    XD_LOG_FILE = 26,
};

// The choice events.
enum : int {
    XD_CMD_NOW = 13001,
    XD_CMD_LATER = 13002,
    XD_CMD_WINDOW = 13003,
    XD_CMD_ICON = 13004,
    XD_CMD_FILE = 13005,
};

class EXEC_DAEMON_WINDOW : public DTUI_MODAL_DIALOG {
public:
    static constexpr int kPlainFieldLength = 20;
    static constexpr int kMaxRounds = 50;

    EXEC_DAEMON_WINDOW();
    ~EXEC_DAEMON_WINDOW() override;

    void SetTextGroups() override;
    int Event(const zkit::UI_EVENT& event) override;
    int CanClose() override;

    // 0 when the user declined to start the server, else 1 (the machine choice filled from the
    // server's answer).
    int QueryDaemons(const char* startup);
    // The machine choice from a host list reply.
    void FillMachines(const batch_header& reply);
    // 1.
    int Get(EXEC_OPTIONS& options);

    // The machine chosen: empty for any machine; `any` tells which.
    std::string SelectedMachine(bool* any = nullptr) const;
    bool PlainShown() const { return plainShown_; }
    zkit::UIW_STRING* PlainField() const { return plain_; }
    zkit::UIW_COMBO_BOX* Machines() const { return machines_; }

    // The sleep between two rounds of the query; the event loop goes on meanwhile (tests shorten it).
    int roundPauseMs = 1000;

private:
    zkit::UIW_BUTTON* Radio(int number) const;
    bool Selected(int number) const;
    void Choose(int on, int off1, int off2 = 0);
    // The plain field (true) or the list in the machine group.
    void ShowPlain(bool plain);

    zkit::UIW_COMBO_BOX* machines_ = nullptr;
    zkit::UIW_STRING* plain_ = nullptr;
    std::unique_ptr<zkit::UI_WINDOW_OBJECT> spare_;  // the one of the two not in the group
    bool plainShown_ = false;
    const zkit::UI_WINDOW_OBJECT* anyEntry_ = nullptr;
};
