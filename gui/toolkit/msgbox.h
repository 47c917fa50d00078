// Message boxes: the box of standard buttons and an icon (MESSAGE_BOX, asked through ZMsgBox),
// the error system that shows its reports in such boxes, and the general box of up to ten buttons
// of any text and value. Each sizes itself to its text and buttons, centres itself and runs its
// own loop until a button is pressed.
#pragma once

#include <string>

#include "gui/kit/object.h"
#include "gui/toolkit/errsys.h"
#include "helpers/format.h"

namespace zkit {
class UI_WINDOW_MANAGER;
}

// Public button and icon bits of ZMsgBox.
enum : int {
    ZMB_OK = 1,
    ZMB_CANCEL = 2,
    ZMB_HELP = 4,
    ZMB_YES = 8,
    ZMB_NO = 16,
    ZMB_IGNORE = 32,
    ZMB_ABORT = 64,
    ZMB_RETRY = 128,
    ZMB_QUESTION = 0x100,
    ZMB_EXCLAMATION = 0x200,
    ZMB_ASTERISK = 0x400,
    ZMB_HAND = 0x800,
};

// Internal bits of MESSAGE_BOX: bit i is posted as event -2999 + i (HELP as the help event 1009).
enum : int {
    MSB_OK = 1,
    MSB_YES = 2,
    MSB_NO = 4,
    MSB_ABORT = 8,
    MSB_RETRY = 16,
    MSB_IGNORE = 32,
    MSB_CANCEL = 64,
    MSB_HELP = 128,
};

// The label of an internal bit: its "GENERIC" text while the string table is loaded, else the
// built-in label; empty for a bit outside the table.
const char* button_label(int internalBit);

class MESSAGE_BOX : public zkit::UIW_WINDOW {
public:
    // The message is formatted with printf rules (checked) to at most 1023 characters. A null
    // title: no title bar; a null icon: no icon.
    template <typename... Args>
    MESSAGE_BOX(const char* title, const char* icon, int buttons, int defaultButton, const char* format,
                const Args&... args)
        : MESSAGE_BOX(Formatted{toolkit::message_text(toolkit::format_text(format ? format : "", args...))}, title,
                      icon, buttons, defaultButton) {}

    // Shows the box and runs its loop: the code -2999 to -2000 that ended it, 0 when it was closed.
    int Run();

protected:
    struct Formatted {
        std::string text;
    };
    MESSAGE_BOX(Formatted message, const char* title, const char* icon, int buttons, int defaultButton);
};

// The public bit of the pressed button, 0 when the box was closed otherwise. The text is shown
// as it stands.
int ZMsgBox(const char* title, const char* text, int bits);
int ZObjectMsgBox(zkit::UI_WINDOW_OBJECT* owner, const char* title, const char* text, int bits);

class MSGBOX_ERROR_SYSTEM : public ERROR_SYSTEM {
public:
    explicit MSGBOX_ERROR_SYSTEM(const char* logFileName = nullptr, zkit::UI_WINDOW_MANAGER* windows = nullptr)
        : ERROR_SYSTEM(logFileName), windowManager(windows) {}
    // A box with ASTERISK for a warning, EXCLAMATION for an error, HAND for a critical report;
    // the console without a window manager.
    int Display(int flags, int buttons, const char* title, const char* text) override;

    zkit::UI_WINDOW_MANAGER* windowManager;  // not owned, may be null
};

class ZGP_MESSAGE_BOX : public zkit::UIW_WINDOW {
public:
    static constexpr int kMaxButtons = 10;
    static constexpr std::size_t kMaxButtonText = 39;

    template <typename... Args>
    ZGP_MESSAGE_BOX(const char* title, const char* icon, const char* format, const Args&... args)
        : ZGP_MESSAGE_BOX(toolkit::message_text(toolkit::format_text(format ? format : "", args...)), title, icon, 0) {}

    // 1 after taking the button (text cut to 39 characters); 0 for an eleventh, which is ignored.
    int AddButton(const char* text, int value, int isDefault = 0);
    // Lays the box out once, at the initialise event.
    int Event(const zkit::UI_EVENT& event) override;
    // The value of the pressed button (a button of value 0 leaves the box open), 0 when closed.
    int DoModal();

    struct Button {
        std::string text;
        int value = 0;
    };
    Button buttons[kMaxButtons];
    int buttonCount = 0;
    int defaultButton = -1;
    int hasIcon = 0;
    std::string text;   // the message, line ends as CR LF; grows as they are converted
    int laidOut = 0;

private:
    ZGP_MESSAGE_BOX(std::string message, const char* title, const char* icon, int);
    void Layout();
};
