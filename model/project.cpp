#include "model/project.h"

#include <cstring>
#include <utility>

#include "foundation/modstate.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "gui/toolkit/menulog.h"
#include "model/cfgdbase.h"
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

ZPROJECT_GENERATOR_HOOKS generator_hooks;

void reset_project() { generator_hooks = {}; }

const bool state_registered = tvk::register_module_state("model/project", reset_project, tvk::ResetOrder::program);

}  // namespace

ZPROJECT_GENERATOR_HOOKS zproject_set_generator_hooks(ZPROJECT_GENERATOR_HOOKS hooks) {
    return std::exchange(generator_hooks, std::move(hooks));
}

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
