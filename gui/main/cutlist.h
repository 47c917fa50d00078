// The cutter list: one header row per cutter number that the work zone's toolpaths use (the
// cutter's shape and size and how many toolpaths use it, flagged when they do not all use the
// same cutter), and, below an opened header, one row per toolpath of that number.
#pragma once

#include <string>

#include "gui/kit/lists.h"
#include "gui/kit/widgets.h"
#include "gui/toolkit/dtwindow.h"
#include "helpers/units.h"

class TOOLPATH_RECORD;
class ZM_TOOLPATH_DETAILS;
class ZWZ_LIST;

// The texts of the window and its rows.
inline constexpr const char* kCutterListGroup = "WIN_CUTTER_LIST";
// A header pressed (opened or closed).
inline constexpr int kCutterHeaderEvent = 20001;
// What a row answers to the right button: nothing happened.
inline constexpr int kCutterRowIgnored = 20002;

class CUTTER_LIST_ROW : public zkit::UIW_BUTTON {
public:
    enum Kind : int { kHeader = 1, kToolpath = 2, kText = 3 };

    // A header of a cutter number with the cutter values of its first toolpath.
    static std::unique_ptr<CUTTER_LIST_ROW> Header(int cutterNumber, const TOOLPATH_RECORD* cutter);
    static std::unique_ptr<CUTTER_LIST_ROW> Toolpath(const ZM_TOOLPATH_DETAILS* details);
    static std::unique_ptr<CUTTER_LIST_ROW> TextRow(const char* text);

    // The right button is swallowed: it neither selects nor opens.
    int Event(const zkit::UI_EVENT& event) override;
    void DrawItem(zkit::UI_PAINTER& painter, const zkit::UI_REGION& place) override;

    // The texts drawn at the columns 1, 15 and 35 of the row.
    std::string Column1() const;
    std::string Column15() const;
    std::string Column35() const;
    // The header's conflict: its column 15 is drawn in light red.
    bool Conflict() const { return kind == kHeader && differ; }
    bool Open() const { return woStatus & zkit::WOS_SELECTED; }

    // The text of a key of the window's group, else the generic one.
    static const char* Text(const char* key);

    Kind kind;
    const TOOLPATH_RECORD* cutter = nullptr;        // header: the cutter values, not owned
    const ZM_TOOLPATH_DETAILS* details = nullptr;   // toolpath row: its details, not owned
    int differ = 0;                                 // header: another toolpath has other values
    int cutterNumber = 0;
    int toolpathCount = 0;                          // header
    DIAMETER_INFO diameter;                         // follows the global radius or diameter display

private:
    explicit CUTTER_LIST_ROW(Kind rowKind);
};

// "Ball R", "Bull nose R/r" or "Flat R" of a cutter, R doubled in the diameter display (mode 2).
const char* cutter_description(const TOOLPATH_RECORD& cutter, int displayMode);
// Headers by cutter number, each before its toolpaths in number order; the text row last.
int cutter_row_compare(const zkit::UI_WINDOW_OBJECT& a, const zkit::UI_WINDOW_OBJECT& b);

class CUTTER_LIST_WINDOW : public DTUI_MODAL_DIALOG {
public:
    CUTTER_LIST_WINDOW();

    // cutterNumber < 0: the headers of the whole list again; else the toolpath rows of that number.
    void Fill(const ZWZ_LIST* items, int cutterNumber);
    // Opens (adds the rows of) or closes (removes the rows of) a header after it was pressed.
    void Toggle(CUTTER_LIST_ROW* header);
    int Event(const zkit::UI_EVENT& event) override;

    // The header of a cutter number, or null.
    CUTTER_LIST_ROW* Header(int cutterNumber) const;

    zkit::UIW_VT_LIST* list;          // in the group
    const ZWZ_LIST* items = nullptr;  // of the last full fill, not owned
};
