/*
 * Keeps post-processing jobs in numbered record files and writes the one-line batch file that
 * starts each of them. An entry (name, file, comment) travels as a single text through the list
 * file, the tool path record and the job's own record, so Parse and Text must stay in step.
 * Writing a job replaces its records in the loaded file, ends that memory, and only then writes
 * the batch, which needs the entry to be in the installed list. Failures on a job's records go to
 * one replaceable question function, module state that the registered reset puts back.
 */
#include "model/ppcomp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/cfile.h"
#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "helpers/menulog.h"
#include "model/cfgdbase.h"
#include "model/zonefns.h"
#include "model/zonerec.h"
#include "zonefiles/fileinfo.h"
#include "foundation/modstate.h"

namespace {

constexpr int kEntryLine = 32;
// Zone record holding the bare file name of the list: TVKSave writes it, and Load prefers it to
// the PPLIST variable.
constexpr int kListRecord = 53;
// Tied to the %1024s widths in ZMPP_ENTRY::Parse; change both together or the buffers there no
// longer fit.
constexpr std::size_t kListLineMax = 1024;

// These codes are stored in the job files, so renumbering one makes existing jobs unreadable. The
// state record is handled on its own and is not touched by Read or Write.
enum : int {
    kStateRecord = 2,
    kToolpathsRecord = 3,
    kEntryRecord = 4,
    kNameRecord = 6,
    kStartRecord = 7,
    kOptionsRecord = 37,
    kOption8Record = 38,
    kOptionsTextRecord = 39,
};

// Answers 0 after reporting, so by default a critical error lets the program go on.
int default_question(const char* text) {
    tvk::report_error(text);
    return 0;
}

// Never null: ppcomp_set_question turns a null function into the default one.
ppcomp_question_fn question = default_question;


// The record file's prefix, and its name for messages.
std::string record_prefix() { return zcfg_dbase().Get("TVKFILE_BATCH"); }
std::string record_name(int id) { return tvk::sformat("%s%d.inf", record_prefix().c_str(), id); }

// Deletes the loaded file's record and adds the text anew: false when that fails.
bool rewrite(int id, int code, const std::string& text) {
    int rec = 0;
    fileinfo_delete(nullptr, id, rec, code);
    rec = -1;
    fileinfo_set_c(nullptr, id, rec, code, text.c_str());
    return rec > 0;
}

// Leaves the text unchanged when the record is absent. An empty record still counts as found,
// which is why Read tests the options text for emptiness itself.
bool read_record(int code, std::string& text) {
    char buffer[256] = "";
    int rec = 0;
    fileinfo_mem_get(rec, code, buffer, sizeof buffer);
    if (rec <= 0) return false;
    text = buffer;
    return true;
}

}  // namespace

void ppcomp_set_question(ppcomp_question_fn fn) { question = fn ? fn : default_question; }
void ppcomp_reset() { question = default_question; }

// Only the answer 1 ends the process, with exit code 1. After any other answer control returns, so
// callers must still hand back their own error code.
void ppcomp_critical_error(const char* path) {
    if (question(tvk::sformat("Critical error in file %s", path ? path : "").c_str()) == 1) std::exit(1);
}

// The cast matters where char is signed: without it, bytes from 0x80 up would be negative, compare
// below the blank and be refused. An empty text passes.
bool quotable_word(const std::string& text) {
    for (const char c : text)
        if (c == '"' || static_cast<unsigned char>(c) < ' ' || c == 0x7f) return false;
    return true;
}

// Quotes the text so that blanks stay inside one argument. On refusal the word is left as it was.
bool batch_word(const std::string& text, std::string& word) {
    if (!quotable_word(text)) {
        tvk::report_error(tvk::sformat("\"%s\" cannot be put into a batch line.", text.c_str()).c_str());
        return false;
    }
    word = "\"" + text + "\"";
    return true;
}

ZMPP_ENTRY::ZMPP_ENTRY(const char* name, const char* comment, const char* file) { Set(name, comment, file); }

void ZMPP_ENTRY::CopyFrom(const ZMPP_ENTRY* other) {
    name_ = other ? other->name_ : "";
    comment_ = other ? other->comment_ : "";
    file_ = other ? other->file_ : "";
}

// All three texts are checked in local copies first, so a refused one leaves the entry wholly
// unchanged.
int ZMPP_ENTRY::Set(const char* name, const char* comment, const char* file) {
    std::string n, c, f;
    if (const int code = set_bounded_text(n, name, kNameSize, "post-processor name")) return code;
    if (const int code = set_bounded_text(c, comment, kCommentSize, "post-processor comment")) return code;
    if (const int code = set_bounded_text(f, file, kFileSize, "post-processor file")) return code;
    name_ = n;
    comment_ = c;
    file_ = f;
    return 0;
}

// Returns 1 for success, the reverse of Set. The comment is all that follows the first colon:
// "mill3 mill3.pp :Three axes" gives the name "mill3", the file "mill3.pp" and the comment "Three
// axes".
int ZMPP_ENTRY::Parse(const char* text) {
    if (!text || !*text) return 0;
    const char* colon = std::strchr(text, ':');
    if (!colon) return 0;
    char name[kListLineMax + 1] = "", file[kListLineMax + 1] = "";
    if (std::strlen(text) > kListLineMax) return 0;
    std::sscanf(text, "%1024s %1024s", name, file);
    return Set(name, colon + 1, file) == 0 ? 1 : 0;
}

std::string ZMPP_ENTRY::Text() const {
    return tvk::sformat("%s %s :%s", name_.c_str(), file_.c_str(), comment_.c_str());
}

// Trailing blanks and control characters are cut, which also drops the carriage return of a line
// ended the Windows way. Blank lines are skipped; at the end of the file the empty line fails to
// parse and gives 23.
int ZMPP_ENTRY::Read(std::FILE* stream) {
    std::string line;
    for (;;) {
        line.clear();
        int c;
        while ((c = std::fgetc(stream)) != EOF && c != '\n') line += static_cast<char>(c);
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
        if (!line.empty() || c == EOF) break;
    }
    return Parse(line.c_str()) ? 0 : 23;
}

int ZMPP_ENTRY::ReadFromToolpath(int number) {
    char text[256] = "";
    if (zone_toolpath_record_read(number, 0, kEntryLine, text, sizeof text) <= 0) return 23;
    return Parse(text) ? 0 : 23;
}

int ZMPP_ENTRY::WriteToToolpath(int number) const {
    zone_toolpath_record_delete(number, 0, kEntryLine);
    return zone_toolpath_record_write(number, -1, kEntryLine, Text().c_str()) > 0 ? 0 : 23;
}

int ZMPP_ENTRY::Equals(const ZMPP_ENTRY* other) const {
    return other && name_ == other->name_ && comment_ == other->comment_ && file_ == other->file_ ? 1 : 0;
}

void ZMPP_LIST::CopyFrom(const ZMPP_LIST* other) {
    entries_ = other ? other->entries_ : std::vector<ZMPP_ENTRY>();
    path_ = other ? other->path_ : "";
    flags_ = other ? other->flags_ : 0;
}

// Without a path, the name comes from the zone record or else from PPLIST, and is searched for
// under "?PP/". A given path is used as it stands. The old entries are gone even when the result
// is 7.
int ZMPP_LIST::Load(const char* path) {
    entries_.clear();
    char found[611] = "";
    if (!path) {
        char name[256] = "";
        if (zone_record_read(0, kListRecord, name, sizeof name) <= 0 || !name[0]) {
            const char* value = Wgetenv("PPLIST");
            std::snprintf(name, sizeof name, "%s", value ? value : "");
        }
        // A name from the work zone stays a name in the list's folder.
        if (std::strstr(name, "..") || std::strchr(name, '/') || std::strchr(name, '\\')) {
            tvk::report_error(tvk::sformat("The post-processor list \"%s\" is no plain file name.", name).c_str());
            name[0] = '\0';
        }
        std::snprintf(found, sizeof found, "?PP/%s", name);
        find_in_path(found, sizeof found);
    } else if (set_bounded_text(path_, path, sizeof found, "post-processor list path") == 0) {
        std::snprintf(found, sizeof found, "%s", path);
    }
    path_ = found;
    tvk::UniqueFile f = tvk::open_file(found, "r");
    if (!f) return 7;
    // A line that does not parse is skipped and does not fail the load. This also absorbs the 23
    // that Read returns at the end of the file.
    while (!std::feof(f.get())) {
        ZMPP_ENTRY entry;
        if (entry.Read(f.get()) == 0) entries_.push_back(entry);
    }
    flags_ |= 1 | 2;
    return 0;
}

// Stores only the last path component, because Load refuses a name with a separator:
// "/work/pp/list.txt" is kept as "list.txt". With no path the existing zone record stays.
int ZMPP_LIST::TVKSave() const {
    if (path_.empty()) return 0;
    const std::size_t slash = path_.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    menu_debugf("ZMPP_LIST::TVKSave - file(%s)\n", base.c_str());
    zone_record_delete(0, kListRecord);
    return zone_record_write(-1, kListRecord, base.c_str()) > 0 ? 0 : 23;
}

// The comment is ignored here, unlike in Equals, so an entry still matches after its description
// was edited. The pointer refers into the list and is lost when the list is loaded again or copied
// over.
const ZMPP_ENTRY* ZMPP_LIST::Find(const ZMPP_ENTRY& entry) const {
    for (const ZMPP_ENTRY& mine : entries_)
        if (mine.Name() == std::string(entry.Name()) && mine.File() == std::string(entry.File())) return &mine;
    return nullptr;
}

int PP_OPTIONS::SetText(const char* value) { return set_bounded_text(text, value, kTextSize, "post-processing text"); }

std::string PP_OPTIONS::StartText() const { return tvk::sformat("%f %f %f", x, y, z); }

// Seven options with a fixed 0 in second place: options 1 to 7 give "1 0 2 3 4 5 6 7". The eighth
// has a record of its own.
std::string PP_OPTIONS::OptionsText() const {
    const auto& o = options;
    return tvk::sformat("%d %d %d %d %d %d %d %d", o[0], 0, o[1], o[2], o[3], o[4], o[5], o[6]);
}

std::string PP_OPTIONS::Option8Text() const { return tvk::sformat("%d", options[7]); }

void PP_OPTIONS::ReadStart(const std::string& value) { std::sscanf(value.c_str(), "%f %f %f", &x, &y, &z); }

// All or nothing: the skipped %*d is not counted, so a complete text yields 7, and a shorter one
// leaves the options as they were.
void PP_OPTIONS::ReadOptions(const std::string& value) {
    int o[7] = {};
    // The second number is not an option.
    if (std::sscanf(value.c_str(), "%d %*d %d %d %d %d %d %d", &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6]) == 7)
        std::copy(o, o + 7, options.begin());
}

void PP_OPTIONS::ReadOption8(const std::string& value) { options[7] = std::atoi(value.c_str()); }

void PPCOMP_INFO::CopyFrom(const PPCOMP_INFO* other) {
    toolpaths_ = other ? other->toolpaths_ : "";
    name_ = other ? other->name_ : "";
    entry_.CopyFrom(other ? &other->entry_ : nullptr);
    options = other ? other->options : PP_OPTIONS();
}

int PPCOMP_INFO::SetToolpathList(const char* list) {
    return set_bounded_text(toolpaths_, list, kRecordMax + 1, "toolpath list");
}

int PPCOMP_INFO::SetName(const char* name) { return set_bounded_text(name_, name, kRecordMax + 1, "output name"); }

int PPCOMP_INFO::Read(int id) {
    const std::string prefix = record_prefix();
    int err = 0;
    fileinfo_load(prefix.c_str(), id, err);
    int result = err < 0 ? 23 : 0;
    if (result == 0) {
        std::string toolpaths, name, entry, start, text;
        // These four records are required. They are read into locals first, so a missing one gives
        // 23 with the job's fields unchanged; the option records further down are optional and
        // keep the present values when absent.
        if (!read_record(kToolpathsRecord, toolpaths) || !read_record(kNameRecord, name) ||
            !read_record(kEntryRecord, entry) || !read_record(kStartRecord, start)) {
            result = 23;
        } else {
            toolpaths_ = toolpaths;
            name_ = name;
            ZMPP_ENTRY parsed;
            if (parsed.Parse(entry.c_str())) entry_ = parsed;
            options.ReadStart(start);
            if (read_record(kOptionsRecord, text)) options.ReadOptions(text);
            if (read_record(kOptionsTextRecord, text) && !text.empty()) options.SetText(text.c_str());
            if (read_record(kOption8Record, text)) options.ReadOption8(text);
        }
        // Reached after a missing record too, since memory that was loaded must be ended on either
        // path.
        fileinfo_end_memory(err);
        if (err < 0) result = 23;
    }
    if (result != 0) ppcomp_critical_error(record_name(id).c_str());
    return result;
}

int PPCOMP_INFO::Write(int id, const ZMPP_LIST& installed) {
    const std::string prefix = record_prefix();
    int err = 0;
    fileinfo_load(prefix.c_str(), id, err);
    int result = err < 0 ? 23 : 0;
    if (result == 0) {
        const std::string records[][2] = {
            {std::to_string(kToolpathsRecord), toolpaths_},
            {std::to_string(kEntryRecord), entry_.Text()},
            {std::to_string(kNameRecord), name_},
            {std::to_string(kStartRecord), options.StartText()},
            {std::to_string(kOptionsRecord), options.OptionsText()},
            {std::to_string(kOption8Record), options.Option8Text()},
            {std::to_string(kOptionsTextRecord), options.text},
        };
        // Stops at the first failure, but the memory is still ended below and the batch is not
        // written.
        for (const auto& record : records)
            if (!rewrite(id, std::stoi(record[0]), record[1])) {
                result = 23;
                break;
            }
        fileinfo_end_memory(err);
        if (err < 0) result = 23;
    }
    if (result != 0) {
        ppcomp_critical_error(record_name(id).c_str());
        return result;
    }
    return WriteBatch(id, installed);
}

int PPCOMP_INFO::WriteBatch(int id, const ZMPP_LIST& installed) const {
    std::string dir = fileinfo_get_dir() ? fileinfo_get_dir() : "";
    if (dir.empty()) {
        const char* zone = Wgetenv("TVKZONE");
        dir = zone ? zone : "";
    }
    if (dir.empty()) return 23;
    const std::string path = zone_path(dir.c_str(), tvk::sformat("%s%d.bat", record_prefix().c_str(), id).c_str());
    // The old batch goes before any check, so a refusal further down cannot leave the previous
    // job's command in place.
    std::remove(path.c_str());
    tvk::UniqueFile f = tvk::open_file(path.c_str(), "w");
    if (!f) return 7;
    if (entry_.File()[0] == '\0') return 23;
    // The entry may come from a stored record, so its name and file must both match an installed
    // one before the file reaches the command line.
    if (!installed.Find(entry_)) {
        tvk::report_error(tvk::sformat("The post-processor \"%s %s\" is not in the list %s.", entry_.Name(),
                                       entry_.File(), installed.FileName()).c_str());
        return 23;
    }
    std::string interpreter, command, number, file;
    if (!batch_word(zcfg_dbase().Get("INTERPRETER"), interpreter) || !batch_word(zcfg_dbase().Get("PPCOMP"), command) ||
        !batch_word(std::to_string(id), number) || !batch_word(entry_.File(), file))
        return 23;
    // For job 12 with file "mill3.pp" the line ends in "12" "mill3.pp", each word in quotes. The
    // call keyword lets the batch continue if the interpreter is itself a batch file.
    const bool written =
        std::fprintf(f.get(), "call %s %s %s %s\n", interpreter.c_str(), command.c_str(), number.c_str(), file.c_str()) > 0;
    // Closing comes first because buffered output may fail only then, and the file must be closed
    // even when the print failed.
    return tvk::close_file(f) && written ? 0 : 23;
}

// A job without a state record yields 998, the lowest state in the order of worse_calc_state, so
// it does not worsen a combined state.
int PPCOMP_INFO::ReadState(int id) {
    char text[64] = "";
    int rec = 0;
    fileinfo_get(record_prefix().c_str(), id, rec, kStateRecord, text, sizeof text);
    return rec > 0 ? std::atoi(text) : 998;
}

// Works by prefix and number, without loading the file first. The old record must be gone before
// the new one is added, or the job could hold two states.
int PPCOMP_INFO::StoreState(int id, int state) {
    const std::string prefix = record_prefix();
    int rec = 0;
    fileinfo_delete(prefix.c_str(), id, rec, kStateRecord);
    if (!record_gone(rec)) return 23;
    rec = -1;
    fileinfo_set_c(prefix.c_str(), id, rec, kStateRecord, std::to_string(state).c_str());
    return rec > 0 ? 0 : 23;
}

namespace {
// The constant exists for its initializer, which registers the reset during static initialization.
const bool state_registered =
    tvk::register_module_state("model/ppcomp", ppcomp_reset, tvk::ResetOrder::program);
}  // namespace
