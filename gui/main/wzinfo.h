// The dialogs of a work zone's own records: its information (directory, author, identification,
// description and user data, WIN_WZINFO), its settings (data and series directories, unit, radius
// or diameter, the default toolpath comment, WIN_CONFIG) and the text of a comment item
// (WIN_WZCMT). Each works on a record its caller owns: Set fills the widgets, Run shows the dialog
// modally, and Get writes the widgets back; the record changes only in Get.
#pragma once

#include <cstddef>
#include <string>

#include "gui/toolkit/dtwindow.h"

class DTUI_USER_GROUP;
class ZBITMAP_BUTTON;
class ZCONFIG;
class ZPROJECT_DETAILS;

// The "?" button of the information dialog: the next project code.
inline constexpr int kWzinfoNextCode = 11000;

struct WZINFO_ARGS {
    ZPROJECT_DETAILS* details = nullptr;
    int viewOnly = 0;  // non-zero: everything shown, nothing edited
    int workZone = 1;  // 1 a work zone, 0 a series
};

class WZINFO_WINDOW : public DTUI_MODAL_DIALOG {
public:
    WZINFO_WINDOW();
    ~WZINFO_WINDOW() override;
    // The children by number, beside the record's Get.
    using DTUI_MODAL_DIALOG::Get;

    // The texts, then the dialog's buttons (each dialog sets them so after its construction).
    void SetTextGroups() override;
    // 1 (nothing without args).
    int Set(const WZINFO_ARGS* args);
    int Run() { return DoModal(); }
    // 1.
    int Get(ZPROJECT_DETAILS& details);
    // 11000 shows the next project code; the rest goes to the dialog.
    int Event(const zkit::UI_EVENT& event) override;
    // A description longer than a zone record holds is refused, and the dialog stays.
    int CanClose() override;

    zkit::UIW_WINDOW* general = nullptr;         // child 1
    zkit::UI_WINDOW_OBJECT* directoryPrompt = nullptr;  // 2
    zkit::UI_WINDOW_OBJECT* authorPrompt = nullptr;     // 3
    zkit::UI_WINDOW_OBJECT* codePrompt = nullptr;       // 4
    zkit::UI_WINDOW_OBJECT* description = nullptr;      // 6
    zkit::UI_WINDOW_OBJECT* directory = nullptr;        // 7
    zkit::UI_WINDOW_OBJECT* author = nullptr;           // 8
    zkit::UI_WINDOW_OBJECT* code = nullptr;             // 9
    zkit::UI_WINDOW_OBJECT* nextCode = nullptr;         // 46, null when AUTO ID is on
    DTUI_USER_GROUP* userGroup = nullptr;               // made by Set, null without user data

private:
    // The window and the objects below the general group move by the lines (up when negative).
    void Grow(int lines);
    bool InGroup(const zkit::UI_WINDOW_OBJECT* object) const;
};

class CONFIG_WINDOW : public DTUI_MODAL_DIALOG {
public:
    CONFIG_WINDOW();
    using DTUI_MODAL_DIALOG::Get;

    void SetTextGroups() override;
    int Set(const ZCONFIG& config);
    int Run() { return DoModal(); }
    // The three directories, in order; the dialog agrees only when all pass.
    int CanClose() override;
    int Get(ZCONFIG& config);

    ZBITMAP_BUTTON* directories[3] = {};  // children 10 (input data), 12 (output data), 24 (series)
    zkit::UI_WINDOW_OBJECT* millimetre = nullptr;  // 14
    zkit::UI_WINDOW_OBJECT* inch = nullptr;        // 15
    zkit::UI_WINDOW_OBJECT* radius = nullptr;      // 27
    zkit::UI_WINDOW_OBJECT* diameter = nullptr;    // 26
    zkit::UI_WINDOW_OBJECT* comment = nullptr;     // 29

private:
    // 1 when the directory is given and exists, or was created on the user's word.
    int CheckDirectory(int which);
    std::string zoneDir_;  // relative directories lie in it
};

class WZCMT_WINDOW : public DTUI_MODAL_DIALOG {
public:
    static constexpr std::size_t kTextSize = 256;

    WZCMT_WINDOW();
    using DTUI_MODAL_DIALOG::Get;

    void SetTextGroups() override;
    int Set(const char* text);
    int Run() { return DoModal(); }
    // At most 255 characters and the terminator into the buffer of kTextSize.
    int Get(char* buffer);

    zkit::UI_WINDOW_OBJECT* text = nullptr;  // child 2
};

// The text with each line feed that no carriage return precedes turned into both.
std::string with_crlf_line_ends(const char* text);
