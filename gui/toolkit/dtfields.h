// String and numeric fields: the string field with its choice list and the popup calculator, and
// the numeric fields that hold a double, show it in a display unit with a number of decimals,
// take whatever is typed as an arithmetic expression, and know the "no value" state of the
// multiple edit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "helpers/units.h"

class PopupList;

// Process-wide entry modes.
enum : int {
    ENTRY_NORMAL = 1,
    ENTRY_MULTIPLE = 2,   // several toolpaths edited at once: the no-value marker is shown and taken
    ENTRY_OPERATION = 3,  // set by the operation window; treated like 1 here
};

// The information request that sets the entry mode (data: const int*).
inline constexpr int I_SET_ENTRY_MODE = 30022;
// Requests of the unit-scaled fields: the field's own unit code (data: const int*) and scale
// (data: const float*); 0 leaves either as it is.
inline constexpr int I_SET_UNIT = 30015;
inline constexpr int I_SET_SCALE = 30017;

int field_entry_mode();
// Replaces the marker when the text is not null; returns the current one.
const char* SetNoValueMarker(const char* text);
// Replaces the no-value real when x is not 0; returns the current one.
double RememberNonZeroReal(double x);
// Back to mode 1, "**" and 99999.0 (tests).
void reset_field_settings();

// Logical events of the fields.
enum : int {
    L_CALCULATOR = 1152,   // Shift with a left click, or F2
    L_CHOICE_LIST = 1155,  // Ctrl with a left click, or F4
};

class DTUI_STRING : public zkit::UIW_STRING, public UNITS_OBSERVER {
public:
    DTUI_STRING(int left, int top, int width, std::string text, int maxLength, unsigned stringFlags = 0,
                unsigned windowFlags = 0, zkit::USER_FUNCTION function = {});
    ~DTUI_STRING() override;

    void* Information(int request, void* data, int objectId = 0) override;
    int Event(const zkit::UI_EVENT& event) override;

    // Hands the text to the kit's field unless it is the current text or, outside entry mode 2,
    // the no-value marker; a null text is always handed on.
    void SetText(const char* text);
    // Keeps copies of a null-terminated list (a null list only frees); answers the list or null.
    const std::vector<std::string>* SetChoices(const char* const* list);
    // Choices separated by "|"; a null text answers the current list unchanged.
    const std::vector<std::string>* SetChoicesText(const char* text);
    const std::vector<std::string>* Choices() const { return hasChoices_ ? &choices_ : nullptr; }
    PopupList* ChoiceList() const { return popupList_.get(); }

    int numeric = 0;   // kind flag: 0 string field, 1 numeric field

protected:
    // The kit's logical event of an input event.
    static int Logical(const zkit::UI_EVENT& event);

private:
    void OpenCalculator();
    void OpenChoiceList();

    std::vector<std::string> choices_;
    bool hasChoices_ = false;
    std::unique_ptr<PopupList> popupList_;  // made on first use
    bool chord_ = false;                    // both mouse buttons went down together
};

// Format word bits.
enum : unsigned short {
    NMF_EXPONENT = 0x20,          // "%e"
    NMF_DECIMALS_SHIFT = 8,       // bits 8..15: decimals + 1, 0 = no fixed decimals
};

class DTUI_NUMBER : public DTUI_STRING {
public:
    DTUI_NUMBER(int left, int top, int width, const double* value = nullptr, unsigned short format = 0,
                unsigned windowFlags = 0, zkit::USER_FUNCTION function = {});

    const char* ClassName() const override { return "DTUI_NUMBER"; }
    void* Information(int request, void* data, int objectId = 0) override;
    int Event(const zkit::UI_EVENT& event) override;

    virtual double GetValue() const;
    virtual void SetValue(double value);
    virtual void SetValue(const double* value);
    virtual void SetDecimals(int decimals);
    virtual void SetPrecision(double precision);
    virtual double DisplayFactor() const { return 1.0; }
    // The display factor changed: the text is built again from the value.
    void UnitsUpdated() override;

    unsigned short Format() const { return format_; }
    double Precision() const { return precision_; }
    // The text the value is shown with (entry mode, marker and display factor applied).
    std::string ValueText() const;

protected:
    // The text built again from the value.
    void ShowValue() { SetText(ValueText().c_str()); }
    // The precision 0.001 and the text, in the display factor of the class being made.
    void StartInDisplayUnit();
    // The precision applied again in the display unit now in force (decimals set directly stay).
    void ApplyPrecisionAgain();

    unsigned short format_ = 0;   // format word
    double value_ = 0.0;          // internal units (millimetres for lengths)
    double precision_ = 0.0;      // -1 when the decimals were set directly
};

class DTUI_NUMBER_ALT : public DTUI_NUMBER {
public:
    using DTUI_NUMBER::DTUI_NUMBER;
};

// Whole numbers: no decimals.
class DTUI_NUMBER_INT : public DTUI_NUMBER {
public:
    DTUI_NUMBER_INT(int left, int top, int width, const double* value = nullptr, unsigned short format = 0,
                    unsigned windowFlags = 0, zkit::USER_FUNCTION function = {});
};

// Lengths in the display unit: the unit factor of the field's unit times its scale (each the
// process-wide default unless the field has its own). The decimals follow the unit: a change of
// unit applies the precision again.
class DTUI_NUMBER_UNITS : public DTUI_NUMBER {
public:
    DTUI_NUMBER_UNITS(int left, int top, int width, const double* value = nullptr, unsigned short format = 0,
                      unsigned windowFlags = 0, zkit::USER_FUNCTION function = {});

    void* Information(int request, void* data, int objectId = 0) override;
    using DTUI_NUMBER::SetValue;
    void SetValue(const double* value) override;
    double DisplayFactor() const override;

    const UNITS_SCALED& Units() const { return units_; }

protected:
    // After a setting of the field's own changed its display factor: the decimals and the text in
    // the new factor, since the text shown is taken back in it when the field is left.
    void FollowFactor(double before);

private:
    UNITS_SCALED units_;
};

// The same field under a second stored class identifier.
class DTUI_NUMBER_UNITS2 : public DTUI_NUMBER_UNITS {
public:
    using DTUI_NUMBER_UNITS::DTUI_NUMBER_UNITS;
};

// Cutter sizes: a stored radius, shown (and typed) as a diameter in diameter mode.
class DTUI_NUMBER_DIAMETER : public DTUI_NUMBER_UNITS {
public:
    DTUI_NUMBER_DIAMETER(int left, int top, int width, const double* value = nullptr, unsigned short format = 0,
                         unsigned windowFlags = 0, zkit::USER_FUNCTION function = {});

    using DTUI_NUMBER_UNITS::SetValue;
    void SetValue(const double* value) override;
    double DisplayFactor() const override;

    const DIAMETER_INFO& Diameter() const { return diameter_; }
    // The field's own mode (0 leaves it); the value is shown in it at once. Answers the mode.
    int SetDiameterMode(int mode);

private:
    DIAMETER_INFO diameter_;
};
