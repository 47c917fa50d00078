// The file and directory buttons: a path on the button's face, the chooser opened when pressed,
// and a notice to the owner when the path changed.
#pragma once

#include <functional>
#include <string>

#include "gui/kit/widgets.h"

// Events of the file buttons.
enum : int {
    FILEBUTTON_OPEN = 10100,      // pressing the button: open the chooser
    FILEBUTTON_ANSWERED = 10101,  // the chooser's answer: the path in the event's text
};

// Chooser modes of the request.
enum : int {
    FILE_OLD = 1,
    FILE_ANY = 3,
    DIRECTORY_ANY = 6,
};

inline constexpr std::size_t kButtonPathMax = 610;
inline constexpr std::size_t kEmptyTextMax = 20;
inline constexpr std::size_t kFilterMax = 100;

class ZBITMAP_BUTTON : public zkit::UIW_BUTTON {
public:
    ZBITMAP_BUTTON(int left, int top, int width, const char* text, unsigned buttonFlags = zkit::BTF_NO_TOGGLE,
                   unsigned flags = 0, zkit::USER_FUNCTION function = {}, int value = 0, const char* bitmapName = "");

    // 10100 opens the chooser; 10101 takes its answer; the rest is the kit button's.
    int Event(const zkit::UI_EVENT& event) override;
    // 11 answers the path; 12 applies the text given.
    void* Information(int request, void* data, int objectId = 0) override;
    // Pressing posts 10100 to the button itself.
    int Select() override;

    virtual void OpenChooser();
    const std::string& Path() const { return path; }
    virtual int ApplyPath(const char* text);
    virtual int Acceptable(const char* text) const;
    int ChooserAnswered(const char* answer);
    int Notify();

    void SetLongValue(long value);
    void SetTarget(zkit::UI_WINDOW_OBJECT* object) { target = object; }
    void SetMode(int noticeEvent) { event = noticeEvent; }
    // Each answers 0, changing nothing, for a text longer than its limit.
    int SetEmptyText(const char* text);
    int SetFilter(const char* text);
    int SetPath(const char* text);

    // What the chooser is asked.
    int requestEvent = FILEBUTTON_ANSWERED;
    int requestMode = FILE_ANY;
    int requestShortcuts = 0xF;   // startup, previous, surface, block
    std::string requestFilter;
    std::string requestPath;
    // Runs the request: the chooser answers with 10101 to the button. Empty: nothing is opened.
    std::function<void(ZBITMAP_BUTTON&)> chooser;

    zkit::UI_WINDOW_OBJECT* target = nullptr;  // the notice; null: the button's window
    int event = -2;                            // notice event, -2 none
    std::string path;
    std::string emptyText;                     // the face of an empty path
    int fullPath = 1;                          // the whole path on the face, else its last part
    int mustExist = 0;

protected:
    // Shows a face text and fits it to the button.
    void ShowFace(const std::string& face);
    void FitText();
};

class ZDIR_BUTTON : public ZBITMAP_BUTTON {
public:
    ZDIR_BUTTON(int left, int top, int width, const char* text, unsigned buttonFlags = zkit::BTF_NO_TOGGLE,
                unsigned flags = 0, zkit::USER_FUNCTION function = {}, int value = 0, const char* bitmapName = "");

    void OpenChooser() override;
    int ApplyPath(const char* text) override;
    int Acceptable(const char* text) const override;
};
