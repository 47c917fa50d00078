// The kit's entry fields: the string field with its edit model (caret, selection, scroll), and the
// real, integer, big-number and time fields that edit their value as text.
#pragma once

#include <string>

#include "gui/kit/object.h"

namespace zkit {

// A double truncated to an int, held inside the int range (NaN gives 0).
int truncate_to_int(double value);
// A double narrowed to a float, held inside the float range (NaN stays NaN).
float narrow_to_float(double value);

class UIW_STRING : public UI_WINDOW_OBJECT {
public:
    UIW_STRING(int left, int top, int width, std::string value, int maxLength, unsigned stringFlags = 0,
               unsigned flags = 0, USER_FUNCTION function = {});
    const char* ClassName() const override { return "UIW_STRING"; }
    bool Inherits(int typeId) const override { return typeId == ID_STRING || UI_WINDOW_OBJECT::Inherits(typeId); }
    // I_SET_TEXT edits the text as typing would (cut at maxLength, marked changed).
    void* Information(int request, void* data, int objectId = 0) override;
    // Characters, Backspace, Delete, Left, Right, Home and End edit; Enter and L_SELECT accept the
    // text (the user function gets L_SELECT); losing the focus accepts it too (S_LEAVE_FIELD).
    int Event(const UI_EVENT& event) override;

    // The data-set operation: the text (cut at maxLength), caret at its end, not changed.
    void DataSet(const char* value);
    const char* DataGet() const { return text.c_str(); }
    // Selects the whole text and scrolls so that the caret (at its end) is shown.
    void SelectAll();

    int maxLength;            // characters the field holds at most
    unsigned stFlags;         // string flags, kept for the painter
    int caret = 0;            // insertion point, 0..text size
    int selectionStart = 0;   // selected characters [start, end); empty when equal
    int selectionEnd = 0;
    int scroll = 0;           // first character shown

protected:
    // Takes the edited text as the field's data (numeric fields read their value from it).
    virtual void Accept() {}
    void SetEditText(std::string value);

private:
    void Insert(char c);
    void EraseSelection();
    void ScrollToCaret();
};

// A single-precision real; its text is written with `decimals` places ("%g" when negative).
class UIW_REAL : public UIW_STRING {
public:
    UIW_REAL(int left, int top, int width, float value, int decimals = -1, unsigned flags = 0,
             USER_FUNCTION function = {});
    const char* ClassName() const override { return "UIW_REAL"; }
    bool Inherits(int typeId) const override { return typeId == ID_REAL || UI_WINDOW_OBJECT::Inherits(typeId); }
    void* Information(int request, void* data, int objectId = 0) override;
    void DataSet(float newValue);
    float DataGet() const { return value_; }

    int decimals;

protected:
    // A text that is not a number leaves the value and shows it again.
    void Accept() override;

private:
    float value_;
};

class UIW_INTEGER : public UIW_STRING {
public:
    UIW_INTEGER(int left, int top, int width, int value, unsigned flags = 0, USER_FUNCTION function = {});
    const char* ClassName() const override { return "UIW_INTEGER"; }
    bool Inherits(int typeId) const override { return typeId == ID_INTEGER || UI_WINDOW_OBJECT::Inherits(typeId); }
    void* Information(int request, void* data, int objectId = 0) override;
    void DataSet(int newValue);
    int DataGet() const { return value_; }

protected:
    void Accept() override;

private:
    int value_;
};

// The number object of a big-number field.
class UI_BIGNUM {
public:
    UI_BIGNUM() = default;
    explicit UI_BIGNUM(double v) : value_(v) {}
    void Import(double v) { value_ = v; }
    void Import(int v) { value_ = v; }
    void Export(double* out) const { if (out) *out = value_; }
    // Truncated, within the int range.
    void Export(int* out) const { if (out) *out = truncate_to_int(value_); }
    bool operator==(const UI_BIGNUM&) const = default;

private:
    double value_ = 0.0;
};

class UIW_BIGNUM : public UIW_STRING {
public:
    UIW_BIGNUM(int left, int top, int width, UI_BIGNUM value, int decimals = -1, unsigned flags = 0,
               USER_FUNCTION function = {});
    const char* ClassName() const override { return "UIW_BIGNUM"; }
    bool Inherits(int typeId) const override { return typeId == ID_BIGNUM || UI_WINDOW_OBJECT::Inherits(typeId); }
    void* Information(int request, void* data, int objectId = 0) override;
    void DataSet(const UI_BIGNUM& newValue);
    // The field's own number object; DataSet shows a change made through it.
    UI_BIGNUM* DataGet() { return &number_; }

    int decimals;

protected:
    void Accept() override;

private:
    UI_BIGNUM number_;
};

struct UI_TIME {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const UI_TIME&) const = default;
};

// A time of day written "HH:MM:SS"; typed "H:MM" or "H:MM:SS".
class UIW_TIME : public UIW_STRING {
public:
    UIW_TIME(int left, int top, int width, UI_TIME value, unsigned flags = 0, USER_FUNCTION function = {});
    const char* ClassName() const override { return "UIW_TIME"; }
    bool Inherits(int typeId) const override { return typeId == ID_TIME || UI_WINDOW_OBJECT::Inherits(typeId); }
    void DataSet(const UI_TIME& newValue);
    UI_TIME DataGet() const { return value_; }

protected:
    void Accept() override;

private:
    UI_TIME value_;
};

}  // namespace zkit
