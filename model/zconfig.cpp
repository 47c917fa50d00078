/*
 * Gathers the settings of a work zone from built-in defaults, environment variables and the zone's
 * own scale record, and writes them back. Load and SetNewZoneDefaults both go through Read, which
 * resets all fields first and then lets each variable that is set replace its default. Setters
 * change only the object; Save copies the fields into the variables, stores these in the zone's
 * environ.cfg and then replaces the scale record. A failed save is reported and gives 23.
 */
#include "model/zconfig.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "helpers/strfns.h"
#include "model/cfgdbase.h"
#include "model/zonefns.h"
#include "zonefiles/zone.h"

namespace {

bool ends_with_separator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// The variable's value with its references expanded; empty when unset, empty, or when it cannot
// be expanded within a path field (reported).
std::string env_path(const char* name) {
    const char* value = Wgetenv(name);
    if (!value || !*value) return {};
    std::string text = value;
    const int code = tvk::expand_text(text, static_cast<int>(ZCONFIG::kPathSize), true);
    // An undefined reference is let through, and the text is used as the expansion leaves it.
    // After other errors the variable counts as unset, so Read falls back to its default.
    if (code != 0 && code != tvk::kUndefinedVariable) {
        tvk::report_error(tvk::sformat("The value of %s (\"%s\") cannot be expanded: %d.", name, value, code).c_str());
        return {};
    }
    return text;
}

// A new zone's data directory named without "." is made when it does not exist yet.
void create_data_dir(const std::string& zone_dir, const std::string& dir) {
    // A point anywhere in the name counts, so neither the default "./" nor a name such as
    // "../data" is made here.
    if (dir.empty() || dir.find('.') != std::string::npos) return;
    const std::string path = join_path_if_relative(zone_dir.c_str(), dir.c_str());
    // dir_exists gives 0 for a directory that is there.
    if (dir_exists(path.c_str()) == 0) return;
    if (dir_create(path.c_str()) != 0)
        tvk::report_error(tvk::sformat("The data directory %s cannot be created.", path.c_str()).c_str());
}

// A value other than 1 or 2 gives an empty word, which Save then writes as the variable's value.
const char* unit_word(int unit) { return unit == 1 ? "mm" : unit == 2 ? "inch" : ""; }
const char* diameter_word(int mode) { return mode == 1 ? "radius" : mode == 2 ? "diameter" : ""; }

}  // namespace

// Takes digits with at most one point, so a sign, an exponent or a blank is refused: "2.5" gives
// 2.5, while "-1", "1e3", "." and "off" return false and leave the value as it was.
bool can_scale_value(const char* text, float& value) {
    if (!text || std::strcmp(text, "off") == 0) return false;
    int digits = 0, points = 0;
    for (const char* p = text; *p; ++p) {
        if (std::isdigit(static_cast<unsigned char>(*p)))
            ++digits;
        else if (*p == '.')
            ++points;
        else
            return false;
    }
    if (digits == 0 || points > 1) return false;
    value = std::strtof(text, nullptr);
    return true;
}

// Null means back to the defaults. A new field has to be added to both branches, or it is lost in
// copies or survives a reset.
void ZCONFIG::CopyFrom(const ZCONFIG* other) {
    if (other) {
        zone_dir_ = other->zone_dir_;
        data_dir_ = other->data_dir_;
        data_in_dir_ = other->data_in_dir_;
        data_out_dir_ = other->data_out_dir_;
        series_dir_ = other->series_dir_;
        work_file_ = other->work_file_;
        default_comment_ = other->default_comment_;
        flags_ = other->flags_;
        direct_update_ = other->direct_update_;
        part_scale_ = other->part_scale_;
        return;
    }
    zone_dir_.clear();
    data_dir_.clear();
    data_in_dir_.clear();
    data_out_dir_.clear();
    series_dir_.clear();
    default_comment_.clear();
    work_file_.clear();
    SetWorkFile(zcfg_dbase().Get("WORKFILE"));
    set_default_unit(1);
    set_default_diameter_mode(1);
    set_default_scale(1.0f);
    flags_ = 0;
    direct_update_ = 0;
    part_scale_ = 1.0f;
}

// The flags are set after Read because its reset clears them, and they are set whatever the
// result. SetNewZoneDefaults leaves them at 0.
int ZCONFIG::Load(const char* zone_dir) {
    const int result = Read(zone_dir, false);
    flags_ |= 1 | 2;
    return result;
}

int ZCONFIG::SetNewZoneDefaults(const char* zone_dir) { return Read(zone_dir, true); }

int ZCONFIG::Read(const char* zone_dir, bool new_zone) {
    CopyFrom(nullptr);
    zone_dir_ = zone_dir ? zone_dir : "";
    SetWorkFile(zone_path(zone_dir_.c_str(), zcfg_dbase().Get("WORKFILE")).c_str());

    data_dir_ = env_path("TVKDATA");
    // Unset, the directory becomes "." and then gets its separator, giving a path relative to the
    // zone.
    if (data_dir_.empty()) data_dir_.assign(1, '.');
    if (!ends_with_separator(data_dir_)) data_dir_ += kPathSeparator;
    if (new_zone) create_data_dir(zone_dir_, data_dir_);

    // Unset, the input and output data live in the zone itself.
    for (auto [name, field] : {std::pair{"TVKDATAIN", &data_in_dir_}, std::pair{"TVKDATAOUT", &data_out_dir_}}) {
        *field = env_path(name);
        if (field->empty()) {
            *field = zone_dir_;
        } else if (new_zone) {
            // Only a directory named by the variable is made; the zone's own directory, used as
            // the default, is not.
            create_data_dir(zone_dir_, *field);
        }
    }
    if (std::string series = env_path("TVKDATAGAM"); !series.empty()) series_dir_ = series;

    if (const char* units = Wgetenv("TVKUNITS")) {
        // An unknown word keeps the unit set by the reset, 1 for mm. Case is ignored here but
        // counts for TVKUSERAD below.
        if (str_icmp(units, "mm") == 0) set_default_unit(1);
        if (str_icmp(units, "inch") == 0) set_default_unit(2);
    }
    if (const char* display = Wgetenv("TVKUSERAD")) {
        if (std::strcmp(display, "radius") == 0) set_default_diameter_mode(1);
        if (std::strcmp(display, "diameter") == 0) set_default_diameter_mode(2);
    }
    if (const char* comment = Wgetenv("TVKDEFCOM")) SetDefaultComment(comment);

    int rec = 0;
    float scale = 1.0f;
    // A positive record number means that the zone has its own scale, which wins over
    // TVK_CAN_SCALE. With neither, the 1.0 of the reset stays.
    zone_ec_get(rec, scale);
    if (rec > 0)
        part_scale_ = scale;
    else if (can_scale_value(Wgetenv("TVK_CAN_SCALE"), scale))
        part_scale_ = scale;

    direct_update_ = zcfg_dbase().IsOn("DIRECT UPDATE") ? 1 : 0;
    return 0;
}

int ZCONFIG::Save() {
    // Wputenv writes into the loaded catalogue only.
    Wgetenv("TVKZONE");
    // The pairs point into the fields, so these must not change before the loop ends. The
    // directories were expanded when read, so a reference in the original variable is saved as its
    // expanded text.
    const std::pair<const char*, const char*> values[] = {
        {"TVKDATA", data_dir_.c_str()},           {"TVKDATAIN", data_in_dir_.c_str()},
        {"TVKDATAOUT", data_out_dir_.c_str()},    {"TVKDATAGAM", series_dir_.c_str()},
        {"TVKUNITS", unit_word(Unit())},          {"TVKUSERAD", diameter_word(Mode())},
        {"TVKDEFCOM", default_comment_.c_str()},
    };
    int result = 0;
    for (auto [name, value] : values)
        if (Wputenv(name, value) != 0) result = 23;

    const std::string file = zone_path(zone_dir_.c_str(), "environ.cfg");
    // One variable that could not be set keeps the whole file from being stored, but the scale
    // below is still saved.
    if (result != 0 || store_environment_file(file.c_str()) != 0) {
        tvk::report_error(tvk::sformat("The work-zone settings cannot be written to %s.", file.c_str()).c_str());
        result = 23;
    }

    if (SavePartScale() != 0) result = 23;
    flags_ |= 2;
    menu_debugf("ZCONFIG::Save [%s] %d\n", zone_dir_.c_str(), result);
    return result;
}

int ZCONFIG::SavePartScale() const {
    int rec = 0;
    zone_ec_delete(rec);
    // A positive number after zone_ec_set is the only sign of success, so the variable must not be
    // positive going in.
    rec = -1;
    zone_ec_set(rec, part_scale_);
    if (rec > 0) return 0;
    tvk::report_error("The part-geometry scale cannot be written to the work zone.");
    return 23;
}

int ZCONFIG::SetDataInDir(const char* path) { return set_bounded_text(data_in_dir_, path, kPathSize, "input data directory"); }
int ZCONFIG::SetDataOutDir(const char* path) {
    return set_bounded_text(data_out_dir_, path, kPathSize, "output data directory");
}
int ZCONFIG::SetSeriesDir(const char* path) { return set_bounded_text(series_dir_, path, kPathSize, "series directory"); }
int ZCONFIG::SetWorkFile(const char* path) { return set_bounded_text(work_file_, path, kPathSize, "work file"); }
int ZCONFIG::SetDefaultComment(const char* text) {
    return set_bounded_text(default_comment_, text, kCommentSize, "default comment");
}

// The text lies in one static buffer shared by all objects and lasts until the next call. It is
// empty when the file is not found or its name is too long.
const char* ZCONFIG::FilePath() {
    static char path[kPathSize];
    const std::string name = std::string("?CFG/") + zcfg_dbase().Get("DEFPARFILE");
    // A name that passes leaves a spare byte after its terminator.
    if (name.size() >= sizeof path - 1) return "";
    std::strcpy(path, name.c_str());
    if (find_in_path(path, static_cast<int>(sizeof path)) != 0) path[0] = '\0';
    return path;
}
