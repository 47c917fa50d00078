// The settings of one work zone: the variables of its own environ.cfg (section [var]), the
// recompute batch file, the part-geometry scale (zone key EC) and the direct-update switch.
//
// environ.cfg of the work zone, section [var]:
//   TVKDATA     data directory, relative to the zone or absolute; "." when unset
//   TVKDATAIN   input data directory; the zone itself when unset
//   TVKDATAOUT  output data directory; the zone itself when unset
//   TVKDATAGAM  series directory
//   TVKUNITS    "mm" or "inch": the process-wide unit while the zone is open
//   TVKUSERAD   "radius" or "diameter": the process-wide display of cutter sizes
//   TVKDEFCOM   the comment expression of a toolpath that has none
// The environment chain reads this file only while its ENV path list names the zone ($TVKZONE).
#pragma once

#include <cstddef>
#include <string>

#include "helpers/units.h"

class ZCONFIG : public UNITS_SCALED, public DIAMETER_INFO {
public:
    static constexpr std::size_t kPathSize = 611;
    static constexpr std::size_t kCommentSize = 200;

    explicit ZCONFIG(const ZCONFIG* other = nullptr) { CopyFrom(other); }
    ~ZCONFIG() override = default;
    ZCONFIG(const ZCONFIG&) = delete;
    ZCONFIG& operator=(const ZCONFIG&) = delete;

    // With none the directories and the comment are emptied, the work file is WORKFILE alone, and
    // the process-wide unit, diameter mode and scale go back to millimetre, radius and 1.0.
    void CopyFrom(const ZCONFIG* other);

    // The settings of an open zone: 0. New-zone defaults also create the data directories that
    // are named without a "." and do not exist yet.
    int Load(const char* zone_dir);
    int SetNewZoneDefaults(const char* zone_dir);
    // Into the environment and the zone's environ.cfg, the scale into key EC: 0, or 23 (reported)
    // when environ.cfg or key EC cannot be written.
    int Save();
    // Key EC deleted, then the scale added: 0, or 23 (reported).
    int SavePartScale() const;

    const char* ZoneDir() const { return zone_dir_.c_str(); }
    // Ends with a separator.
    const char* DataDir() const { return data_dir_.c_str(); }
    const char* DataInDir() const { return data_in_dir_.c_str(); }
    const char* DataOutDir() const { return data_out_dir_.c_str(); }
    const char* SeriesDir() const { return series_dir_.c_str(); }
    const char* WorkFile() const { return work_file_.c_str(); }
    const char* DefaultComment() const { return default_comment_.c_str(); }
    // Each 0, or -42 (reported, unchanged) for a text longer than its field.
    int SetDataInDir(const char* path);
    int SetDataOutDir(const char* path);
    int SetSeriesDir(const char* path);
    int SetWorkFile(const char* path);
    int SetDefaultComment(const char* text);

    float PartScale() const { return part_scale_; }
    void SetPartScale(float scale) { part_scale_ = scale; }
    int DirectUpdate() const { return direct_update_; }
    int Flags() const { return flags_; }

    // "?CFG/" and DEFPARFILE found along the path list; "" when it is not found (static buffer).
    static const char* FilePath();

private:
    int Read(const char* zone_dir, bool new_zone);

    std::string zone_dir_;
    std::string data_dir_;         // TVKDATA, with a trailing separator
    std::string data_in_dir_;      // TVKDATAIN
    std::string data_out_dir_;     // TVKDATAOUT
    std::string series_dir_;       // TVKDATAGAM
    std::string work_file_;        // the recompute batch file
    std::string default_comment_;  // TVKDEFCOM
    int flags_ = 0;                // load: 1 | 2; save: 2
    float part_scale_ = 1.0f;      // zone key EC
    int direct_update_ = 0;        // DIRECT UPDATE is on
};

// The digits of TVK_CAN_SCALE ("off" or anything but digits with at most one "." gives no scale):
// true with the value.
bool can_scale_value(const char* text, float& value);
