// Unit-scaled lengths. Every length is held in millimetres; an object that shows or writes lengths
// carries a unit code and a scale, each of which may be left unset (0) so that the process-wide
// default applies. Unit codes: 0 not set, 1 millimetre, 2 inch; any other code is invalid.
//
// Below both the work-zone model and the GUI toolkit, whose numeric fields show lengths in these
// units: it needs nothing but the standard library and the foundation.
#pragma once

// Millimetres per display unit: 1 for code 1, 25.4 for code 2, 1e20 for any other code.
double unit_factor(int unit);

// Process-wide settings. Each setter returns the setting after the call; 0 only asks.
// An effective change of the default unit or scale increments the unit change counter.
int set_default_unit(int unit);
float set_default_scale(float scale);
// Replaces the mode and counts on every non-zero argument, also when the mode is unchanged.
int set_default_diameter_mode(int mode);

// Back to unit 1, scale 1.0, diameter mode 1 and both counters 0 (tests).
void reset_units_for_tests();

class UNITS_SCALED {
public:
    virtual ~UNITS_SCALED() = default;
    // The object's setting changes; the counters are not touched.
    virtual int SetUnit(int unit);
    virtual float SetScale(float scale);

    // The object's unit, else the default unit, else 1.
    int Unit() const;
    // The object's scale, else the default scale, else 1.0.
    float Scale() const;
    // 1 when the default unit or scale changed since the object last acknowledged, else 0;
    // a non-zero flag acknowledges (after the comparison).
    int UnitsChanged(int acknowledge);

private:
    int unit_ = 0;      // unit code, 0 = not set
    float scale_ = 0;   // scale, 0 = not set
    int seen_ = 0;      // unit change counter last acknowledged
};

// Radius (1) or diameter (2) display of cutter sizes; 0 = use the default mode.
class DIAMETER_INFO {
public:
    virtual ~DIAMETER_INFO() = default;
    int Mode() const;
    int SetMode(int mode);
    // 1 when the diameter mode was set since the object last acknowledged; a non-zero flag
    // raises the seen counter to the current one.
    int ModeChanged(int acknowledge);

private:
    int mode_ = 0;  // 0 = not set
    int seen_ = 0;  // diameter change counter last acknowledged
};

// Base of the widgets that follow unit changes. Every live observer is told after each effective
// change of the default unit or scale and after each setting of the default diameter mode, so a
// field never shows (nor takes back what it shows) in a unit that is no longer in force.
class UNITS_OBSERVER {
public:
    UNITS_OBSERVER();
    UNITS_OBSERVER(const UNITS_OBSERVER&);
    UNITS_OBSERVER& operator=(const UNITS_OBSERVER&) { return *this; }
    virtual ~UNITS_OBSERVER();

    // Called after the change; the counters already hold it.
    virtual void UnitsUpdated() {}
};

// One single-precision real: the type of every real toolpath parameter.
class UNIT_VALUE {
public:
    UNIT_VALUE() = default;
    UNIT_VALUE(float v) : value_(v) {}
    UNIT_VALUE(double v) : value_(static_cast<float>(v)) {}

    void Clear() { value_ = 0.0f; }
    void SetFloat(float v) { value_ = v; }
    void CopyFloat(float v) { value_ = v; }
    // Narrowed to the nearest single-precision real.
    void SetDouble(double v) { value_ = static_cast<float>(v); }
    void InitDouble(double v) { value_ = static_cast<float>(v); }

    double Value() const { return value_; }
    double Value2() const { return value_; }
    float Float() const { return value_; }

private:
    float value_ = 0.0f;
};

class INT_VALUE {
public:
    INT_VALUE() = default;
    INT_VALUE(int v) : value_(v) {}
    void Set(int v) { value_ = v; }
    void Assign(int v) { value_ = v; }
    int Value() const { return value_; }

private:
    int value_ = 0;
};
