// The toolpath record: every parameter of one toolpath operation in memory, with its per-type
// defaults, the limits the parameter windows accept and the wildcard mask used while several
// toolpaths are edited together. Lengths are held in millimetres whatever the record's unit;
// angles in degrees.
#pragma once

#include <string>

#include "helpers/units.h"
#include "model/values.h"

struct HOLDER_DATA;

// The wildcard real, text and integer of the mask.
inline constexpr float kWildcardReal = 99999.0f;
inline constexpr const char* kWildcardText = "**";
inline constexpr int kWildcardCode = 2000;

// Longest texts of the record's text fields (the formats give 80 and 200 with the terminator).
inline constexpr std::size_t kTpTextMax = 79;
inline constexpr std::size_t kTpCdescMax = 199;
inline constexpr std::size_t kTpCurveNameMax = 611;

// Bits of autoflags.
enum : int {
    TP_AUTOSTEPOVER = 1,
    TP_AUTOPKTW = 2,
    TP_AUTORAMPW = 4,
    TP_AUTOZSTEP = 8,
};

// The Z step of a toolpath: its kind (2 fixed, 3 variable, 1 neither), the step and the levels.
struct TP_ZSTEP {
    int type = 1;
    UNIT_VALUE step;
    TEXT_VALUE_LIST levels;
};

// Lead-in kind (LEADINTYPE), radius and ramp angle.
struct TP_LEADIN {
    int type = 1;
    UNIT_VALUE radius;
    UNIT_VALUE angle;
};

// Stock kind (STOCKFLAG: 1 block, 2 casting, 3 stock), thickness and a file name carried along.
struct TP_STOCK_MODEL {
    int type = 1;
    UNIT_VALUE thickness;
    TP_TEXT_HOLDER file{kTpCurveNameMax};
};

// One forced parameter value: written over the value at the index whenever the record is mapped
// to a parameter array.
struct TP_FORCED_VALUE {
    int index = 0;
    float value = 0.0f;
};

// Fields that MinValue and MaxValue know; every other field answers as TPF_OTHER.
enum class TPF : int {
    OTHER,
    APPROACH, CUTTER_BODY, CUTTER_CORNER, REF_BODY, REF_CORNER, TOL, ZSTEP_STEP,
    PAR105, LINK, MAXCUT, MAXPKTW, MAXPKTD, MINPKTW, MINRAMPW, MINSTOCK, HSM_ISLAND2,
    OPZ_SLOPE, STOCK_THICKNESS, FRRAPID, FRAPPROACH, FRCUT, SPINDLE, RETRACT, EDGE,
    PECK_LENGTH, EXTRAD, MAXSLOPE, SLOPELIMIT, STEP, LEADIN_RADIUS, LEADIN_ANGLE, BORE_CYCLE,
};

class TOOLPATH_RECORD : public UNITS_SCALED {
public:
    TOOLPATH_RECORD();
    TOOLPATH_RECORD(const TOOLPATH_RECORD& other) : UNITS_SCALED() { CopyFrom(other); }
    TOOLPATH_RECORD& operator=(const TOOLPATH_RECORD& other) {
        CopyFrom(other);
        return *this;
    }
    ~TOOLPATH_RECORD() override = default;

    // Family codes 200, 300, 400, 500, 600, 700 stand for 201, 301, 401, 502, 601, 710.
    virtual int SetType(int code);
    // Type defaults (or the wildcard for code 2000), unless a parameter file is named and reads.
    int SetDefaults(int code, const char* parPath, int unit, float wildcard, const char* wildcardText);
    virtual double MinValue(TPF field, int unit, double scale) const;
    virtual double MaxValue(TPF field, int unit, double scale) const;

    int UsesStockModel() const;
    int UsesRestMaterial() const { return remtype == 2 ? 1 : 0; }
    int IsSubToolpath() const { return sub_toolpath; }
    void SetSubToolpath(int flag) { sub_toolpath = flag; }
    // tol + stock + 0.05.
    UNIT_VALUE LengthWithMargin(UNIT_VALUE& out) const;
    int ColChkPredicate(int) const { return 0; }
    int Reserved() const { return 0; }

    // From the toolpath database.
    const char* CommandName() const;
    const char* TypeKey() const;
    const char* TypeName() const;

    int CopyFrom(const TOOLPATH_RECORD& other);
    void AssignToolpathRecord(const TOOLPATH_RECORD& other) { CopyFrom(other); }

    // The parameter file and the companion files (toolpath files). Unit 0 and scale 0 stand for
    // the record's own; another unit than 1 or 2, or a scale not above 0, is refused with 9 and
    // the file on disk stays as it was. The failed-path buffer names the file that failed.
    virtual int ReadParFile(const char* path, HOLDER_DATA* holder);
    virtual int LoadPar(int number, HOLDER_DATA* holder, const char* directory);
    virtual int WriteParFile(const char* path, const char* curveDirectory, int number, int unit, float scale,
                             const HOLDER_DATA* holder, std::string* failedPath);
    virtual int SavePar(int number, const char* directory, const char* curveDirectory, int storedNumber, int unit,
                        float scale, const HOLDER_DATA* holder, std::string* failedPath);
    int WriteMachiningFiles(int number, const char* directory, const char* curveDirectory, int unit, float scale,
                            const HOLDER_DATA* holder, std::string* failedPath);
    int LoadMachiningFiles(int number, const char* directory, HOLDER_DATA* holder, std::string* failedPath);

    // Fields in declaration order (the copy order).
    int spare_int = 0;
    std::string comment;
    std::string note2;
    std::string note3;
    int type = 0;
    int cppnum = 0;
    int par35_value = 0;
    CUTTER_RADII cutter;
    CUTTER_RADII ref_cutter;
    std::string cdesc;
    UNIT_VALUE frrapid, frapproach, frcut, spindle;
    UNIT_VALUE tol, stock, approach, retract, par105_value, link, step, edge, maxcut;
    UNIT_VALUE maxpktw, maxpktd, minpktw, minrampw, minstock, details_value, peck_length;
    UNIT_VALUE bore_cycle_value, bore_phase_value, bore_entry_value, ebc_jet_value, hsm_rough_value;
    UNIT_VALUE hsm_island_value1, hsm_island_value2;
    int tapping_option = 0;
    float tapping_value = 0.0f;
    UNIT_VALUE c3d_hilo_angle, c3d_hilo_value1, c3d_hilo_value2;
    UNIT_VALUE flats_allowance1, flats_allowance2, increment_value;
    UNIT_VALUE totaldepth, extrad, dzblock, drill_start_z;
    int zblock = 0;
    int stktrim = 0;
    int invert_option = 0;
    int more_option1 = 0;  // used in the stock model
    int more_option2 = 0;  // used in the rest material
    int centre_pass_option = 0;
    int curve_mach_option = 0;
    int autoflags = 0;
    UNIT_VALUE mangle, maxslope, slopelimit, opz_slope_angle;
    TP_FRAME_SET frame_set;
    int approach_option = 0, retract_option = 0, hsm_island_option = 0, curve_or_points_option = 0;
    int mdir = 0, mpat = 0, c3d_hilo_option = 0, cside = 0, morder = 0, startpt = 0;
    int machining_option = 0, drivedir = 0, zstep_details_option = 0, bore_phase_option = 0;
    int rpz_optimise_option = 0, tapping_direction_option = 0, tapping_method_option = 0;
    int entry_source_option = 0, flats_areas_option = 0;
    LINE_VALUE_LIST entry_points;
    int entry_point_count_mark = 0;  // -1: the mask's "several values" for the entry points
    TP_ZSTEP zstep;
    TP_TEXT_HOLDER drive_curve{kTpCurveNameMax};
    int remtype = 0;
    TP_TEXT_HOLDER drive_curve2{kTpCurveNameMax};
    TP_LEADIN leadin;
    int stepvar = 0;
    int steptype = 0;
    TP_STOCK_MODEL stock_model;
    int spare_int2 = 0;
    TP_FORCED_VALUE forced_values[10];
    int sub_toolpath = 0;
};

// A record of wildcards: the fields in which several selected toolpaths differ.
class TPD_MASK : public TOOLPATH_RECORD {
public:
    explicit TPD_MASK(const TOOLPATH_RECORD* record = nullptr) { Reset(record); }
    void Reset(const TOOLPATH_RECORD* record = nullptr);
};

// 1 when a matrix is given, the record's view mode is 1 and an element of its frame matrix differs
// from the matrix's by more than kTransformTolerance; else 0.
inline constexpr double kTransformTolerance = 1e-6;
int transform_changed(const TOOLPATH_RECORD& record, const float* matrix);

// The names the parameter windows give the record's fields, and the fields they stand for.
struct TP_FIELD_ALIAS {
    const char* window_name;
    const char* field;
};
// The field of a window name, or null.
const char* tp_field_for_window_name(const char* windowName);
