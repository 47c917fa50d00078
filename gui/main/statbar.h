// The main window's status bar (run status, length unit, work-zone scale, the stop button and a
// line of news) and
// the big-number field with a single-precision value, both made from stored windows through the
// object table (3517 and 3516).
#pragma once

#include <memory>

#include "gui/kit/fields.h"
#include "gui/kit/widgets.h"

class DTUI_NUMBER;

// The texts of the bar: the section of its name.
inline constexpr const char* kStatusBarGroup = "DTUI_TVKSTATBAR";

class DTUI_TVKSTATBAR : public zkit::UIW_STATUS_BAR {
public:
    explicit DTUI_TVKSTATBAR(int height = 1, unsigned flags = 0);

    void SetPrompt(const char* text);
    // The run status.
    void SetText(const char* text);
    void SetStopEvent(int event);
    // The stop button is on the bar while a run is active: it resets a run that failed to start.
    void ShowStop(int show);
    // 0 no unit shown, 2 inch, any other millimetre.
    void SetUnits(int unit);
    // A scale of 1 is not shown.
    void SetScale(float scale);
    // A line of news after the scale (what a command answered); empty clears it.
    void SetMessage(const char* text);

    int Unit() const { return unit_; }
    float Scale() const { return scale_; }
    // Whether an object of the bar is shown on it.
    bool Shows(const zkit::UI_WINDOW_OBJECT* object) const { return object && object->parent == this; }

    // The bar's own text of a key, else the generic one.
    static const char* Text(const char* key);

    // Widgets, owned by the bar (on it, or kept while taken off).
    zkit::UIW_PROMPT* prompt;
    zkit::UIW_STRING* statusText;
    zkit::UIW_BUTTON* stopButton;
    zkit::UIW_PROMPT* unitsPrompt;
    zkit::UIW_STRING* unitsText;
    zkit::UIW_PROMPT* scalePrompt;
    DTUI_NUMBER* scaleField;
    zkit::UIW_PROMPT* message;

private:
    // Puts an object on the bar or takes it off (kept), and draws the bar again when it changed.
    void Place(zkit::UI_WINDOW_OBJECT* object, bool shown);

    int unit_ = 0;
    float scale_ = 0.0f;
};

class DTUI_BIGNUM : public zkit::UIW_BIGNUM {
public:
    // The range text and the number flags are the stored field's; a range is not enforced here.
    DTUI_BIGNUM(int left, int top, int width, float value, const char* range = "", int decimals = -1,
                unsigned flags = 0, zkit::USER_FUNCTION function = {});

    // Changes the field only when its value differs.
    virtual void SetValue(float value);
    virtual double GetValue();
};

// Gives the object table's rows 3516 and 3517 these classes, and 3524 the item list view.
void register_main_window_classes();
