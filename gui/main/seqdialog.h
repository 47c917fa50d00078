// The attributes of a series (its text, gap, scale and user data) and the two dialogs that show
// them: SEQ_ATTRIBUTES_WINDOW edits those of the open series; SEQ_IPXP_WINDOW asks whether an
// import or export carries them (Yes and No).
#pragma once

#include <cstddef>

#include "gui/toolkit/dtwindow.h"
#include "helpers/units.h"

class DTUI_BIGNUM;
class DTUI_NUMBER;
class DTUI_USER_GROUP;
class ZUSER_DATA;

// What the series commands hand to the dialogs. The flags say which attributes a transfer
// carries; the user-data list is not owned.
struct SERIES_ATTRIBUTES {
    static constexpr std::size_t kTextMax = 200;
    int textFlag = 1;
    UNIT_VALUE gap;
    int gapFlag = 1;
    float scale = 0.0f;
    int scaleFlag = 1;
    ZUSER_DATA* userData = nullptr;
    int userDataFlag = 1;
    char text[kTextMax + 1] = {};

    // No transfer: every flag cleared.
    void ClearFlags() { textFlag = gapFlag = scaleFlag = userDataFlag = 0; }
};

// The text copied into the record: 0; -42 when it is longer than the record holds (the record
// keeps its text). A null text empties it.
int series_set_text(SERIES_ATTRIBUTES& attributes, const char* text);

class SEQ_ATTRIBUTES_WINDOW : public DTUI_MODAL_DIALOG {
public:
    using DTUI_MODAL_DIALOG::Get;
    SEQ_ATTRIBUTES_WINDOW(const SERIES_ATTRIBUTES& attributes, const char* resource = "WIN_SEQ_ATTRIBUTES");
    ~SEQ_ATTRIBUTES_WINDOW() override;
    // The title, the texts of the groups and prompts, and the buttons.
    void SetTextGroups() override;
    // The text, the gap and scale whose fields are shown, and the user data rebuilt from the
    // user-data fields; the flags stay. A text longer than the record holds is refused with a
    // message, and the record keeps its own. 1.
    int Get(SERIES_ATTRIBUTES& attributes);

    zkit::UI_WINDOW_OBJECT* ok = nullptr;
    zkit::UI_WINDOW_OBJECT* cancel = nullptr;
    zkit::UI_WINDOW_OBJECT* help = nullptr;
    zkit::UI_WINDOW_OBJECT* textField = nullptr;  // 3
    zkit::UI_WINDOW_OBJECT* modifiers = nullptr;  // 2, null once removed
    zkit::UI_WINDOW_OBJECT* gapPrompt = nullptr;  // 5, and the fields below: null once removed
    DTUI_NUMBER* gapField = nullptr;              // 7
    zkit::UI_WINDOW_OBJECT* scalePrompt = nullptr;  // 6
    DTUI_BIGNUM* scaleField = nullptr;            // 8
    DTUI_USER_GROUP* userGroup = nullptr;         // null without user data

private:
    // The window's bottom edge and its buttons move down by the lines (up when negative).
    void Grow(int lines);
};

class SEQ_IPXP_WINDOW : public SEQ_ATTRIBUTES_WINDOW {
public:
    explicit SEQ_IPXP_WINDOW(const SERIES_ATTRIBUTES& attributes);
    ~SEQ_IPXP_WINDOW() override;
    // The question's title, its explanation and the buttons Yes and No.
    void SetTextGroups() override;
};
