// The collision-check dialog of one toolpath (WIN_COLCHK): the check's mode, precision, stock
// allowance, tool length and overlap, the holder (a radius, or a holder file that the holder
// editor SHANKPAD chooses) with an optional shank radius, and the results of the last check.
#pragma once

#include <memory>
#include <string>

#include "gui/toolkit/dtwindow.h"

class DTUI_NUMBER;

// Events of the dialog's widgets.
enum : int {
    CCK_HOLDER_RADIUS = 14001,
    CCK_HOLDER_FILE = 14002,
    CCK_HOLDER_EDITOR = 14004,
    CCK_MODE_LEN = 14007,
    CCK_MODE_SC = 14008,
    CCK_MODE_AC = 14009,
    CCK_MODE_TT = 14010,
    CCK_SHANK = 14011,
};

// The results of the toolpath's last collision check, from its journal: records 10 (shank
// touched), 7 (maximum collision depth) and 8 (minimum tool length required).
struct TOOL_LIMITS {
    int shankTouched = -1;
    float maxDepth = -1.0f;
    float minLength = -1.0f;
    // 0 when a result was read, -1 when none.
    int Load(int fileNumber);
};

struct COLCHK_SETTINGS {
    int mode = 1;
    double precision = 1.0, stockAllowance = 0, toolLength = 0, holderRadius = 50.0, overlap = 1.0, shankRadius = 0;
    int useHolderRadius = 1;
    int shankTouched = 0;
    double minLength = 0, maxDepth = 0;
    int subToolpath = 0;
    float scale = 1.0f;
    double bodyRadius = 0, cornerRadius = 0;
    std::string holderFile;
    // The settings a user edits (results, scale and radii left out), reals exactly.
    bool SameSettings(const COLCHK_SETTINGS& other) const;
};

// The holder editor's command: SHANKPAD -o "<reply>" ["<holder>"], each path one quoted word.
// Empty when a path holds a double quote.
std::string holder_editor_command(const char* editor, const char* reply, const char* holder);

class COLCHK_WINDOW : public DTUI_MODAL_DIALOG {
public:
    COLCHK_WINDOW();
    ~COLCHK_WINDOW() override;
    using DTUI_MODAL_DIALOG::Get;

    int Set(const COLCHK_SETTINGS& settings);
    int Run() { return DoModal(); }
    int CanClose() override;
    int Get(COLCHK_SETTINGS& settings) const;
    int Event(const zkit::UI_EVENT& event) override;

    // A child that the dialog puts into its group or takes out of it.
    struct Optional {
        zkit::UI_WINDOW_OBJECT* object = nullptr;
        zkit::UIW_WINDOW* group = nullptr;
        std::unique_ptr<zkit::UI_WINDOW_OBJECT> held;
        void Bind(zkit::UI_WINDOW_OBJECT* child, zkit::UIW_WINDOW* in) {
            object = child;
            group = in;
        }
        void Show(bool on);
        bool Shown() const { return object && !held; }
    };

    DTUI_NUMBER* stock = nullptr;        // 69
    DTUI_NUMBER* precision = nullptr;    // 68
    DTUI_NUMBER* toolLength = nullptr;   // 76
    DTUI_NUMBER* overlap = nullptr;      // 67
    DTUI_NUMBER* holderRadius = nullptr; // 65
    DTUI_NUMBER* shankRadius = nullptr;  // 72
    DTUI_NUMBER* minLength = nullptr;    // 81
    DTUI_NUMBER* maxDepth = nullptr;     // 79
    zkit::UI_WINDOW_OBJECT* overlapPrompt = nullptr;  // 32
    zkit::UI_WINDOW_OBJECT* useShank = nullptr;       // 85
    zkit::UI_WINDOW_OBJECT* byRadius = nullptr;       // 42
    zkit::UI_WINDOW_OBJECT* byFile = nullptr;         // 43
    zkit::UI_WINDOW_OBJECT* holderButton = nullptr;   // 45
    zkit::UI_WINDOW_OBJECT* modes[4] = {};            // 58, 55, 56, 57: modes 1 to 4
    zkit::UI_WINDOW_OBJECT* shankText = nullptr;      // 84
    zkit::UI_WINDOW_OBJECT* message = nullptr;        // made here, in the results group
    Optional shankPrompt, shankField, shankCheck;     // 73, 72, 85 in the holder group
    Optional results[6];                              // 82, 81, 80, 79, 86, 84
    Optional messageField;

private:
    void HolderByRadius();
    void HolderByFile();
    void ShankChanged();
    void ModeChanged();
    void RunHolderEditor();
    COLCHK_SETTINGS settings_;
};
