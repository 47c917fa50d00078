// The open work zone as one object, and the project details kept in its zone.inf:
//   key PJ   the project code
//   key CM   the project text
//   key PG   the short text of the work-zone information window
//   text records 52   the user data (ZUSER_DATA)
// A zone text holds at most 239 characters: a longer project text is refused, never cut.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "model/partgeom.h"
#include "model/ppcomp.h"
#include "model/rdmdata.h"
#include "model/zconfig.h"
#include "model/zwzlist.h"

class PROJECT_TEXT {
public:
    static constexpr std::size_t kTextSize = 512;
    // The longest text a zone record holds.
    static constexpr std::size_t kRecordMax = 239;

    const char* Text() const { return text_.c_str(); }
    // 0, or -42 (reported, unchanged) for a text that a zone record cannot hold.
    int Set(const char* text);
    // Zone key CM: 0, or 23 when it cannot be read or written.
    int Read();
    int Write() const;

private:
    std::string text_;
};

class ZPROJECT_DETAILS {
public:
    static constexpr std::size_t kCodeSize = 64;
    static constexpr std::size_t kDirectorySize = 611;
    static constexpr std::size_t kShortTextSize = 20;

    explicit ZPROJECT_DETAILS(const ZPROJECT_DETAILS* other = nullptr) { CopyFrom(other); }
    ZPROJECT_DETAILS(const ZPROJECT_DETAILS&) = delete;
    ZPROJECT_DETAILS& operator=(const ZPROJECT_DETAILS&) = delete;

    // Everything copied (the user data entry by entry); with none all empty and flags 0.
    void CopyFrom(const ZPROJECT_DETAILS* other);
    // Reset, the directory, and the user data of the configuration section "User Info".
    void SetNewZoneDefaults(const char* directory);
    // 0; 23 when the short text cannot be read; otherwise the user data's result.
    int Load(const char* directory);
    // Keys PJ, CM and PG rewritten and the user data written: 0, or 23 when one fails.
    int Save();

    // The next project code becomes the code, and is returned ("" when there is none).
    const char* SetDefaultDir();
    static const char* NextProjectNumber();

    const char* Code() const { return code_.c_str(); }
    int SetCode(const char* code);
    const char* Text() const { return text_.Text(); }
    int SetText(const char* text) { return text_.Set(text); }
    const char* ShortText() const { return short_text_.c_str(); }
    int SetShortText(const char* text);
    const char* Directory() const { return directory_.c_str(); }
    int Flags() const { return flags_; }
    ZUSER_DATA& UserData() { return user_data_; }
    const ZUSER_DATA& UserData() const { return user_data_; }

private:
    std::string code_;        // zone key PJ
    PROJECT_TEXT text_;       // zone key CM
    ZUSER_DATA user_data_;
    int flags_ = 0;           // load: 1 | 2; save: 2
    std::string directory_;
    std::string short_text_;  // zone key PG
};

// Project modes.
enum : int {
    ZPROJECT_NONE = 0,
    ZPROJECT_WORKZONE = 1,  // workzone.dat whose first item is the part geometry
    ZPROJECT_SERIES = 2,    // toolpaths without a part-geometry item, for exchange between zones
};

// The open work zone: the item list, the post-processor list, the details, the configuration and
// the part geometry. A failed open leaves it closed, and a closed project saves nothing, so a zone
// that could not be read is never written over.
class ZPROJECT {
public:
    // The work zone's file names must fit the 128 characters of its data files.
    static constexpr std::size_t kDataFileNameSize = 128;

    ZPROJECT() { Close(nullptr); }
    ~ZPROJECT() = default;
    ZPROJECT(const ZPROJECT&) = delete;
    ZPROJECT& operator=(const ZPROJECT&) = delete;

    // Empties the project (none), or makes it an independent copy of the other: 1.
    int Close(const ZPROJECT* other);
    // A new work zone (mode 1) or series (mode 2) in the directory, saved at once: 0, -42 for a
    // directory too long for the zone's files, 23 when the directory already holds a work zone,
    // or the save's result.
    int Create(const char* directory, int mode);
    // The context values are handed on to the comment evaluation. 0; -42 for a directory too long
    // for the zone's files; 23 (reported, the project closed) when workzone.dat is missing or
    // zone.inf cannot be read. Lines of workzone.dat that could not be taken are in
    // List().FailedLines(); a workzone.dat that cannot be read at all, or a work zone's that holds
    // no item, opens the zone read-only (reported, 0).
    int Open(const void* context1, const void* context2, const char* directory, int mode);
    // 0; 23 when no work zone is open, it is open read-only, or a step failed (reported); the
    // list's Save result when it failed.
    int Save();
    // 1 when the open could not read the item list: the zone is shown but never saved.
    int ReadOnly() const { return read_only_; }

    // TVKZONE of the process becomes the directory and the environment chain is read again with
    // it; the frame "MACHINE" is fetched into slot 2: its result.
    int SetZoneEnv(const char* directory);
    // 1 when the first part-geometry item's activation is done.
    int PartGeometryDone() const;
    const char* ZoneDir() const { return env_text_.c_str() + std::strlen("TVKZONE="); }
    const char* EnvText() const { return env_text_.c_str(); }

    int Mode() const { return mode_; }
    int Flags() const { return flags_; }
    ZPARTGM* PartGeometry() const { return part_geometry_; }
    ZWZ_LIST& List() { return list_; }
    const ZWZ_LIST& List() const { return list_; }
    ZMPP_LIST& PpList() { return pp_list_; }
    const ZMPP_LIST& PpList() const { return pp_list_; }
    ZPROJECT_DETAILS& Details() { return details_; }
    const ZPROJECT_DETAILS& Details() const { return details_; }
    ZCONFIG& Config() { return config_; }
    const ZCONFIG& Config() const { return config_; }

private:
    void EvaluateComments();

    ZPARTGM* part_geometry_ = nullptr;      // mode 1: the first part-geometry item's record
    std::unique_ptr<ZPARTGM> series_part_;  // mode 2: the project's own
    ZWZ_LIST list_;
    ZMPP_LIST pp_list_;
    ZPROJECT_DETAILS details_;
    ZCONFIG config_;
    int flags_ = 0;  // create: 1; open: 1 | 2
    int read_only_ = 0;  // 1: opened without a readable item list
    int mode_ = ZPROJECT_NONE;
    std::string env_text_ = "TVKZONE=";
};

// 0 when every file name the work zone derives from the directory fits the work-zone data
// files; else -42 with the message naming the directory and the file.
int zproject_check_zone_path(const char* directory, std::string& message);

// Called after each step of ZPROJECT::Save with the step's name ("begin", "details",
// "configuration", "batch file" or "part geometry", "list", "zone", "workzone.txt"), so that a
// test can stop the process there. Null removes it; the previous one is returned.
using zproject_save_hook_fn = void (*)(const char* step);
zproject_save_hook_fn zproject_set_save_hook(zproject_save_hook_fn hook);

// The document generator's context around the comment evaluation of an open: begin gets the zone
// directory. The generator installs them; unset ones do nothing.
struct ZPROJECT_GENERATOR_HOOKS {
    std::function<int(const std::string& zone)> begin;
    std::function<void()> end;
};
// Installs the hooks and returns the previous ones.
ZPROJECT_GENERATOR_HOOKS zproject_set_generator_hooks(ZPROJECT_GENERATOR_HOOKS hooks);
