#include "model/project.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/crenom.h"
#include "foundation/dirfuns.h"
#include "foundation/environ.h"
#include "foundation/modstate.h"
#include "foundation/reperes.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "model/cfgdbase.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "model/zonefns.h"
#include "model/zonelock.h"
#include "model/zonerec.h"

namespace {

// Zone keys of the details, by the zone library's codes.
constexpr int kKeyPJ = 101;
constexpr int kKeyPG = 102;
constexpr int kKeyCM = 103;

// The key's text read into the field: false when there is none or it does not fit.
bool read_key(int key, std::string& field, std::size_t size) {
    std::string buffer(size + 1, '\0');
    if (zone_record_read(0, key, buffer.data(), static_cast<int>(buffer.size())) <= 0) return false;
    field = buffer.c_str();
    return true;
}

// The key's records deleted, then the text added: false when it cannot be written.
bool rewrite_key(int key, const std::string& text) {
    zone_record_delete(0, key);
    return zone_record_write(-1, key, text.c_str()) > 0;
}

// Installed by the generator while the programs start: held where its first use builds it.
ZPROJECT_GENERATOR_HOOKS& generator_hooks() {
    static ZPROJECT_GENERATOR_HOOKS hooks;
    return hooks;
}
zproject_save_hook_fn save_hook = nullptr;

void save_step(const char* step) {
    if (save_hook) save_hook(step);
}

void reset_project() {
    generator_hooks() = {};
    save_hook = nullptr;
}

const bool state_registered = tvk::register_module_state("model/project", reset_project, tvk::ResetOrder::program);

}  // namespace

ZPROJECT_GENERATOR_HOOKS zproject_set_generator_hooks(ZPROJECT_GENERATOR_HOOKS hooks) {
    return std::exchange(generator_hooks(), std::move(hooks));
}

zproject_save_hook_fn zproject_set_save_hook(zproject_save_hook_fn hook) { return std::exchange(save_hook, hook); }

// ---- PROJECT_TEXT ----

int PROJECT_TEXT::Set(const char* text) {
    const char* value = text ? text : "";
    if (std::strlen(value) > kRecordMax) {
        tvk::report_error(
            tvk::sformat("The project text is longer than the %zu characters a work zone keeps.", kRecordMax).c_str());
        return tvk::kTooLong;
    }
    text_ = value;
    return 0;
}

int PROJECT_TEXT::Read() {
    std::string text;
    if (!read_key(kKeyCM, text, 255)) return 23;
    text_ = text;
    return 0;
}

int PROJECT_TEXT::Write() const { return rewrite_key(kKeyCM, text_) ? 0 : 23; }

// ---- ZPROJECT_DETAILS ----

void ZPROJECT_DETAILS::CopyFrom(const ZPROJECT_DETAILS* other) {
    if (other) {
        directory_ = other->directory_;
        flags_ = other->flags_;
        short_text_ = other->short_text_;
        code_ = other->code_;
        text_ = other->text_;
        user_data_.CopyFrom(&other->user_data_);
        return;
    }
    directory_.clear();
    flags_ = 0;
    short_text_.clear();
    code_.clear();
    text_ = PROJECT_TEXT();
    user_data_.DestroyAll();
}

void ZPROJECT_DETAILS::SetNewZoneDefaults(const char* directory) {
    CopyFrom(nullptr);
    set_bounded_text(directory_, directory, kDirectorySize, "work-zone directory");
    user_data_.SetNewZoneDefaults(zcfg_dbase());
}

int ZPROJECT_DETAILS::Load(const char* directory) {
    CopyFrom(nullptr);
    set_bounded_text(directory_, directory, kDirectorySize, "work-zone directory");
    read_key(kKeyPJ, code_, kCodeSize - 1);
    text_.Read();
    const int result = user_data_.Read();
    const bool short_text = read_key(kKeyPG, short_text_, kShortTextSize - 1);
    flags_ |= 1 | 2;
    return short_text ? result : 23;
}

int ZPROJECT_DETAILS::Save() {
    int result = 0;
    if (!rewrite_key(kKeyPJ, code_) || text_.Write() != 0) result = 23;
    const bool short_text = rewrite_key(kKeyPG, short_text_);
    if (user_data_.Write() != 0) result = 23;
    flags_ |= 2;
    if (!short_text) result = 23;
    if (result != 0) tvk::report_error("The project details cannot be written to the work zone.");
    return result;
}

const char* ZPROJECT_DETAILS::SetDefaultDir() {
    code_ = NextProjectNumber();
    return code_.c_str();
}

const char* ZPROJECT_DETAILS::NextProjectNumber() { return next_project_number(); }

int ZPROJECT_DETAILS::SetCode(const char* code) { return set_bounded_text(code_, code, kCodeSize, "project code"); }

int ZPROJECT_DETAILS::SetShortText(const char* text) {
    return set_bounded_text(short_text_, text, kShortTextSize, "short text");
}

// ---- ZPROJECT ----

namespace {

// The longest names of files that the work zone keeps in its directory and opens as information
// files: a sub-toolpath's journal and lock, a composite record, the zone description.
std::string longest_zone_file_name() {
    const std::string prefix = zcfg_dbase().Get("TVKFILE_BATCH");
    // A save stores toolpath and composite files in the staging directory first.
    const std::string staged = kZwzStagingDir;
    const std::string names[] = {staged + tool_file_name(19999, ".inf"), staged + "outil19999.lck",
                                 staged + prefix + "999.inf", staged + prefix + "999.lck", "zone.inf", "tvkbatch.inf"};
    std::string longest;
    for (const std::string& name : names)
        if (name.size() > longest.size()) longest = name;
    return longest;
}

// A file that must be there for the zone to be opened: true when it can be read.
bool readable_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool readable = std::fgetc(f) != EOF || std::feof(f);
    std::fclose(f);
    return readable;
}

}  // namespace

int zproject_check_zone_path(const char* directory, std::string& message) {
    message.clear();
    if (!directory || !*directory) {
        message = "No work-zone directory is given.";
        return tvk::kInvalidFilename;
    }
    const std::string name = longest_zone_file_name();
    // As the data files name theirs: the directory as TVKZONE gives it, "/" and the name, in at
    // most 126 characters before their expansion.
    const std::string path = std::string(directory) + "/" + name;
    if (path.size() + 2 > ZPROJECT::kDataFileNameSize) {
        message = tvk::sformat("The work-zone directory %s is too long: the name of its file %s would exceed the %zu "
                               "characters of the work-zone data files.",
                               directory, name.c_str(), ZPROJECT::kDataFileNameSize);
        return tvk::kTooLong;
    }
    if (std::strlen(directory) >= ZPROJECT_DETAILS::kDirectorySize) {
        message = tvk::sformat("The work-zone directory %s is too long.", directory);
        return tvk::kTooLong;
    }
    return 0;
}

int ZPROJECT::Close(const ZPROJECT* other) {
    series_part_.reset();
    part_geometry_ = nullptr;
    if (!other) {
        flags_ = 0;
        read_only_ = 0;
        mode_ = ZPROJECT_NONE;
        env_text_ = "TVKZONE=";
        list_.Clear();
        pp_list_.CopyFrom(nullptr);
        details_.CopyFrom(nullptr);
        config_.CopyFrom(nullptr);
        list_.SetPostProcessors(&pp_list_);
        return 1;
    }
    flags_ = other->flags_;
    read_only_ = other->read_only_;
    mode_ = other->mode_;
    env_text_ = other->env_text_;
    list_.CopyFrom(&other->list_);
    if (mode_ == ZPROJECT_WORKZONE) {
        const ZWZ_ITEM* item = list_.First(ZWZ_PART_GEOMETRY);
        part_geometry_ = item ? item->PartGeometry() : nullptr;
    } else if (mode_ == ZPROJECT_SERIES) {
        // A copy of the series' own part geometry: a default one would be saved over its records.
        series_part_ = std::make_unique<ZPARTGM>(other->part_geometry_);
        part_geometry_ = series_part_.get();
    }
    pp_list_.CopyFrom(&other->pp_list_);
    details_.CopyFrom(&other->details_);
    config_.CopyFrom(&other->config_);
    list_.SetPostProcessors(&pp_list_);
    return 1;
}

int ZPROJECT::SetZoneEnv(const char* directory) {
    env_text_ = std::string("TVKZONE=") + (directory ? directory : "");
    ::setenv("TVKZONE", ZoneDir(), 1);
    // The next lookup reads the chain again, now with the zone's own environ.cfg, and works out
    // the zone's temporary directory again.
    free_environment();
    reset_temp_directory();
    return tvk::frame_get(2, "MACHINE");
}

int ZPROJECT::Create(const char* directory, int mode) {
    std::string message;
    if (const int refused = zproject_check_zone_path(directory, message); refused != 0) {
        tvk::report_error(message.c_str());
        return refused;
    }
    // Saving a new zone over an old one would drop its items and delete their files.
    if (workzone_is_valid(directory) != 0) {
        tvk::report_error(
            tvk::sformat("%s already holds a work zone; no new work zone is created there.", directory).c_str());
        return 23;
    }
    Close(nullptr);
    dir_create(directory);
    SetZoneEnv(directory);
    mode_ = mode;
    config_.SetNewZoneDefaults(ZoneDir());
    pp_list_.CopyFrom(nullptr);
    pp_list_.Load(nullptr);
    details_.SetNewZoneDefaults(ZoneDir());
    list_.Clear();
    auto part = std::make_unique<ZPARTGM>();
    part_geometry_ = part.get();
    if (mode_ == ZPROJECT_WORKZONE)
        list_.Append(new ZWZ_ITEM(part.release(), ZWZ_PART_GEOMETRY, 1));
    else
        series_part_ = std::move(part);
    const int result = Save();
    flags_ |= 1;
    return result;
}

int ZPROJECT::Open(const void* context1, const void* context2, const char* directory, int mode) {
    (void)context1;
    (void)context2;
    std::string message;
    if (const int refused = zproject_check_zone_path(directory, message); refused != 0) {
        tvk::report_error(message.c_str());
        return refused;
    }
    Close(nullptr);
    SetZoneEnv(directory);
    mode_ = mode;

    // An open that could not read the zone must not look like an empty work zone: saving that
    // would write over workzone.dat and delete the files of every toolpath.
    auto fail = [&](const std::string& what) {
        tvk::report_error(
            tvk::sformat("The work zone %s cannot be opened: %s cannot be read.", directory, what.c_str()).c_str());
        Close(nullptr);
        return 23;
    };
    // A list that is there but cannot be read opens the zone read-only (below).
    const std::string list_path = zone_path(directory, "workzone.dat");
    if (!file_exists(list_path.c_str())) return fail(list_path);
    if (!readable_file(zone_path(directory, "zone.inf"))) return fail(zone_path(directory, "zone.inf"));
    if (wz_zone_begin() < 0) return fail(zone_path(directory, "zone.inf"));

    config_.Load(ZoneDir());
    pp_list_.Load(nullptr);
    details_.Load(ZoneDir());
    list_.Load(ZoneDir(), nullptr);
    if (mode_ == ZPROJECT_WORKZONE) {
        const ZWZ_ITEM* item = list_.First(ZWZ_PART_GEOMETRY);
        part_geometry_ = item ? item->PartGeometry() : nullptr;
    } else if (mode_ == ZPROJECT_SERIES) {
        series_part_ = std::make_unique<ZPARTGM>();
        series_part_->Load();
        part_geometry_ = series_part_.get();
    }
    wz_zone_end();
    // Lines that could not be taken leave the rest open (their lines and files are kept). A list
    // that could not be read at all, or a work zone's list without a single item, is all the zone
    // has of its items: the zone opens read-only and is never saved over.
    if (list_.Unreadable() || (mode_ == ZPROJECT_WORKZONE && list_.First() == nullptr)) {
        read_only_ = 1;
        tvk::report_error(tvk::sformat("The work-zone list %s cannot be read; the work zone %s is opened read-only "
                                       "and nothing is saved over it.",
                                       list_path.c_str(), directory)
                              .c_str());
    }

    EvaluateComments();
    flags_ |= 1 | 2;
    return 0;
}

void ZPROJECT::EvaluateComments() {
    if (const auto& hooks = generator_hooks(); hooks.begin) hooks.begin(ZoneDir());
    for (int type : {ZWZ_TOOLPATH, ZWZ_SUB_TOOLPATH})
        for (ZWZ_ITEM* item = list_.First(type); item; item = item->Next(type))
            if (ZM_TOOLPATH_DETAILS* details = item->ToolpathDetails())
                details->Evaluate(config_.DefaultComment(), ZoneDir());
    if (const auto& hooks = generator_hooks(); hooks.end) hooks.end();
}

int ZPROJECT::Save() {
    if (mode_ == ZPROJECT_NONE) {
        tvk::report_error("No work zone is open; nothing is saved.");
        return 23;
    }
    if (read_only_) {
        tvk::report_error(tvk::sformat("The work zone %s is open read-only; nothing is saved.", ZoneDir()).c_str());
        return 23;
    }
    save_step("begin");
    if (wz_zone_begin() < 0) {
        tvk::report_error(tvk::sformat("The work zone %s cannot be saved: its zone.inf cannot be read.", ZoneDir()).c_str());
        return 23;
    }
    int failed = 0;
    if (pp_list_.TVKSave() != 0) failed = 23;
    if (details_.Save() != 0) failed = 23;
    save_step("details");
    if (mode_ == ZPROJECT_WORKZONE) {
        if (part_geometry_) part_geometry_->files.StoreInDataDir(ZoneDir(), config_.DataDir());
        if (const ZWZ_ITEM* stock = list_.First(ZWZ_STK_INIT); stock && stock->StockInfo()->mode == 3)
            stock->StockInfo()->files.StoreInDataDir(ZoneDir(), config_.DataDir());
        if (config_.Save() != 0) failed = 23;
        save_step("configuration");
        if (list_.WriteBatchFile(config_.WorkFile()) != 0) failed = 23;
        save_step("batch file");
    } else {
        if (part_geometry_ && part_geometry_->Save() != 0) failed = 23;
        if (config_.SavePartScale() != 0) failed = 23;
        save_step("part geometry");
    }
    const int listed = list_.Save(ZoneDir(), 0);
    save_step("list");
    if (wz_zone_end() < 0) failed = 23;
    save_step("zone");
    if (write_two_line_file(ZoneDir(), mode_, details_.Text(), "workzone.txt", "Workzone", "Series") != 0) {
        tvk::report_error(tvk::sformat("%s cannot be written.", zone_path(ZoneDir(), "workzone.txt").c_str()).c_str());
        failed = 23;
    }
    save_step("workzone.txt");
    if (listed != 0) return listed;
    if (failed != 0) tvk::report_error(tvk::sformat("The work zone %s was not saved whole.", ZoneDir()).c_str());
    return failed;
}

int ZPROJECT::PartGeometryDone() const {
    const ZWZ_ITEM* item = list_.First(ZWZ_PART_GEOMETRY);
    return item && item->HasOperationFlags(ZOT_PG_ACTIVATE, ZIS_DONE) ? 1 : 0;
}
