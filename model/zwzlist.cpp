#include "model/zwzlist.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "foundation/cfile.h"
#include "foundation/crenom.h"
#include "foundation/dirfuns.h"
#include "foundation/lock.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "model/cfgdbase.h"
#include "model/numtext.h"
#include "model/partgeom.h"
#include "model/ppcomp.h"
#include "model/rdmdata.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zonefns.h"
#include "model/zonerec.h"
#include "model/zwzbatch_entry.h"
#include "zonefiles/fileinfo.h"
#include "zonefiles/infofile.h"

namespace {

constexpr const char* kListFile = "workzone.dat";
constexpr const char* kStagingDir = kZwzStagingDir;

bool matches(const ZWZ_ITEM* item, int type, const void* data) {
    return (type == 0 || item->Type() == type) && (!data || item->Data() == data);
}

int number_of(const ZWZ_ITEM* item) {
    const ZM_TOOLPATH_DETAILS* details = item->IsToolpath() ? item->ToolpathDetails() : nullptr;
    return details ? details->Number() : 0;
}

// The type and the number of a workzone.dat line as far as they read ("2 : 17 ..."); 0 and 0 when
// they do not.
std::pair<int, int> line_type_and_number(const std::string& line) {
    std::size_t at = 0;
    int type = 0, number = 0;
    if (!numtext::scan_int(line, at, type)) return {0, 0};
    numtext::skip_space(line, at);
    if (at >= line.size() || line[at] != ':' || !numtext::scan_int(line, ++at, number)) return {type, 0};
    return {type, number};
}

// The zone's files named by the prefix and a number ("outil" 12 ".par", "batch" 3 ".inf").
int number_after_prefix(const char* name, const std::string& prefix) {
    if (std::strlen(name) <= prefix.size() || !std::isdigit(static_cast<unsigned char>(name[prefix.size()]))) return 0;
    return std::atoi(name + prefix.size());
}

// workzone.dat line by line, each exactly as it stands without its LF (a CR before it, blanks and
// binary bytes kept): false when the file cannot be read to its end.
bool read_raw_lines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    tvk::UniqueFile f = tvk::open_file(path.c_str(), "rb");
    if (!f) return false;
    std::string line;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    if (std::ferror(f.get())) return false;
    if (!line.empty()) lines.push_back(std::move(line));
    return true;
}

// A line of blanks only; it holds no item and is not kept.
bool blank_line(const std::string& line) { return line.find_first_not_of(" \t\r\f\v") == std::string::npos; }

// The line without its trailing blanks, as ZWZ_ITEM::Read takes it; none when it holds a control
// byte, which no line the list writes holds.
std::optional<std::string> item_text(const std::string& raw) {
    std::string text = raw.substr(0, raw.find_last_not_of(" \t\r\f\v") + 1);
    for (char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return std::nullopt;
    return text;
}

// The line for a message: control bytes as \xNN.
std::string shown(const std::string& raw) {
    std::string out;
    for (char c : raw) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) out += tvk::sformat("\\x%02X", u);
        else out += c;
    }
    return out;
}

// A toolpath that is stored at this save: its files are made in the staging directory.
bool needs_staging(const ZWZ_ITEM* item) {
    return !item->InSync() && item->IsToolpath() && item->ToolpathDetails();
}

// Every file of the staging directory (not "." and "..").
std::vector<std::string> staged_files(const std::string& staging) {
    std::vector<std::string> files;
    for (std::string& path : tvk::list_directory(staging + "*"))
        if (file_missing_or_dir(path.c_str()) == 0) files.push_back(std::move(path));
    return files;
}

}  // namespace

// ---- the list itself ----

ZWZ_LIST::ZWZ_LIST(const ZWZ_LIST* other) { CopyFrom(other); }

ZWZ_LIST::~ZWZ_LIST() { DeleteAll(); }

void ZWZ_LIST::DeleteAll() {
    while (ZWZ_ITEM* item = first_) {
        first_ = item->Next();
        delete item;
    }
}

int ZWZ_LIST::CopyFrom(const ZWZ_LIST* other) {
    if (other == this) return 0;
    DeleteAll();
    failed_lines_ = other ? other->failed_lines_ : std::vector<std::string>();
    failed_before_ = other ? other->failed_before_ : std::vector<int>();
    unreadable_ = other ? other->unreadable_ : 0;
    own_numbers_ = other ? other->own_numbers_ : std::set<int>();
    own_composites_ = other ? other->own_composites_ : std::set<int>();
    protected_numbers_ = other ? other->protected_numbers_ : std::set<int>();
    protected_composites_ = other ? other->protected_composites_ : std::set<int>();
    if (other) installed_ = other->installed_;
    for (const ZWZ_ITEM* item = other ? other->first_ : nullptr; item; item = item->Next()) {
        auto* copy = new ZWZ_ITEM(nullptr, 0, 1);
        copy->CopyConstruct(item);
        Append(copy);
    }
    return 0;
}

ZWZ_ITEM* ZWZ_LIST::First(int type, const void* data) const {
    if (!first_) return nullptr;
    return matches(first_, type, data) ? first_ : first_->Next(type, data);
}

ZWZ_ITEM* ZWZ_LIST::Last(int type, const void* data) const {
    ZWZ_ITEM* last = first_;
    while (last && last->Next()) last = last->Next();
    if (!last) return nullptr;
    return matches(last, type, data) ? last : last->Previous(type, data);
}

int ZWZ_LIST::Count() const {
    int count = 0;
    for (const ZWZ_ITEM* item = first_; item; item = item->Next()) ++count;
    return count;
}

ZWZ_ITEM* ZWZ_LIST::Get(int index) const {
    ZWZ_ITEM* item = index >= 0 ? first_ : nullptr;
    for (; item && index > 0; --index) item = item->Next();
    return item;
}

void ZWZ_LIST::Link(ZWZ_ITEM* before, ZWZ_ITEM* item) {
    if (before) {
        item->LinkBefore(before);
        if (before == first_) first_ = item;
    } else if (ZWZ_ITEM* last = Last()) {
        item->LinkAfter(last);
    } else {
        item->Unlink();
        first_ = item;
    }
}

ZWZ_ITEM* ZWZ_LIST::Append(ZWZ_ITEM* item) { return Insert(nullptr, item); }

ZWZ_ITEM* ZWZ_LIST::Insert(ZWZ_ITEM* before, ZWZ_ITEM* item) {
    if (!item) return nullptr;
    if (item == first_) first_ = item->Next();
    Link(before, item);
    item->AssignPpCompId();
    return item;
}

ZWZ_ITEM* ZWZ_LIST::Remove(ZWZ_ITEM* item) {
    if (!item) return nullptr;
    if (item == first_) first_ = item->Next();
    item->Unlink();
    item->SetCompositeId(0);
    return item;
}

// ---- composite ids and numbering ----

void ZWZ_ITEM::AssignPpCompId() {
    if (type_ != ZWZ_PP_COMPOSITE || composite_id_ != 0) return;
    int id = 1;
    for (const ZWZ_ITEM* at = Previous(); at; at = at->Previous())
        if (at->composite_id_ != 0) {
            id = at->composite_id_ + 1;
            break;
        }
    for (const ZWZ_ITEM* at = Next(); at; at = at->Next())
        if (at->composite_id_ == id) id = at->composite_id_ + 1;
    composite_id_ = id;
    if (id == 0 || id > 998) zwz_critical_error(tvk::sformat("%s %d assigned", "Bad PostProComp ItemID", id).c_str());
}

int ZWZ_ITEM::NumberAfterPrevious() {
    ZM_TOOLPATH_DETAILS* details = type_ == ZWZ_TOOLPATH ? ToolpathDetails() : nullptr;
    if (!details) return 0;
    const ZWZ_ITEM* previous = Previous(ZWZ_TOOLPATH);
    const int number = previous ? number_of(previous) + 1 : 1;
    details->SetNumber(number);
    return number;
}

int ZWZ_ITEM::ToolpathNumberChanged() const {
    if (!IsToolpath() || generated_ || !data_) return 0;
    const ZM_TOOLPATH_DETAILS* d = static_cast<const ZM_TOOLPATH_DETAILS*>(data_);
    return d->FileNumber() != 0 && d->FileNumber() != d->Number() ? 1 : 0;
}

int ZWZ_ITEM::StageToolpathFiles(const char* zone_dir, const char* staging) const {
    if (!needs_staging(this)) return 0;
    const ZM_TOOLPATH_DETAILS* d = static_cast<const ZM_TOOLPATH_DETAILS*>(data_);
    // A new toolpath starts from nothing: the files its number had belong to another one.
    if (d->FileNumber() == 0) return 0;
    int failures = 0;
    copy_toolpath_files(zone_dir, d->FileNumber(), staging, d->Number(), &failures);
    if (failures)
        tvk::report_error(tvk::sformat("%d file(s) of toolpath %s could not be copied to %s.", failures,
                                       tool_number_text(d->FileNumber()), staging)
                              .c_str());
    return failures;
}

void ZWZ_LIST::RenumberToolpaths() {
    for (ZWZ_ITEM* p = First(ZWZ_TOOLPATH); p; p = p->Next(ZWZ_TOOLPATH)) {
        ZM_TOOLPATH_DETAILS* details = p->ToolpathDetails();
        if (!details) continue;
        if (details->Number() == 0) p->NumberAfterPrevious();
        const int number = details->Number();
        ZWZ_ITEM* after = p->Next();
        if (after && after->Type() == ZWZ_SUB_TOOLPATH && after->ToolpathDetails() &&
            after->ToolpathDetails()->Number() != wz_secondary_item_key(number)) {
            after->ToolpathDetails()->SetNumber(wz_secondary_item_key(number));
            after->SetInSync(0);
        }
        ZWZ_ITEM* q = p->Next(ZWZ_TOOLPATH);
        if (q && q->ToolpathDetails() && number >= q->ToolpathDetails()->Number()) {
            q->ToolpathDetails()->SetNumber(number + 1);
            q->SetInSync(0);
            if (q->OperationEnabled(ZOT_TP_PP)) q->SetOperationState(ZOT_TP_PP, ZIS_TODO, 0);
            wz_data_touch(WDS_TP_PP_PARAMS, q);
        }
    }
}

// ---- list-wide states ----

int ZWZ_LIST::AnyItemHas(int op, int bits) const {
    for (const ZWZ_ITEM* item = first_; item; item = item->Next())
        if (item->HasOperationFlags(op, bits)) return 1;
    return 0;
}

void ZWZ_LIST::SetStateAll(int op, int bits) {
    for (ZWZ_ITEM* item = first_; item; item = item->Next()) item->SetOperationState(op, bits, 0);
}

void ZWZ_LIST::ClearBitsAll(int op, int bits) {
    for (ZWZ_ITEM* item = first_; item; item = item->Next()) item->ClearOperationBits(op, bits);
}

// ---- workzone.dat ----

void ZWZ_LIST::ProtectUnclaimed(const char* zone_dir) {
    for (const std::string& line : failed_lines_) {
        const auto [type, number] = line_type_and_number(line);
        if (number <= 0) continue;
        if (type == ZWZ_TOOLPATH || type == ZWZ_SUB_TOOLPATH) protected_numbers_.insert(number);
        if (type == ZWZ_PP_COMPOSITE) protected_composites_.insert(number);
    }
    // A line whose number cannot be read may be any number whose files no loaded item claims.
    for (const std::string& path : tvk::list_directory(zone_path(zone_dir, "outil*")))
        if (const int n = wz_tool_number_of_file(path_name_part(path.c_str())); n > 0 && !own_numbers_.count(n))
            protected_numbers_.insert(n);
    const std::string prefix = zcfg_dbase().Get("TVKFILE_BATCH");
    if (prefix.empty()) return;
    for (const std::string& path : tvk::list_directory(zone_path(zone_dir, (prefix + "*").c_str())))
        if (const int id = number_after_prefix(path_name_part(path.c_str()), prefix); id > 0 && !own_composites_.count(id))
            protected_composites_.insert(id);
}

void ZWZ_LIST::OwnItems() {
    for (const ZWZ_ITEM* item = first_; item; item = item->Next()) {
        if (const int n = number_of(item)) own_numbers_.insert(n);
        if (item->Type() == ZWZ_PP_COMPOSITE && item->CompositeId() > 0) own_composites_.insert(item->CompositeId());
    }
}

namespace {

// workzone.dat under a temporary name, renamed over the old one once complete: 0 or 7. The
// lines a load could not take go back, byte for byte, before the item that followed them.
int write_list_file(const std::string& path, const ZWZ_ITEM* first, const std::vector<std::string>& failed,
                    const std::vector<int>& failed_before) {
    const std::string temporary = path + ".tmp";
    tvk::UniqueFile f = tvk::open_file(temporary.c_str(), "w");
    if (!f) return 7;
    bool written = true;
    std::size_t next_failed = 0;
    auto write_failed = [&](int before, bool all) {
        for (; written && next_failed < failed.size() && (all || failed_before[next_failed] <= before); ++next_failed)
            written = std::fwrite(failed[next_failed].data(), 1, failed[next_failed].size(), f.get()) ==
                          failed[next_failed].size() &&
                      file_write_eol(f.get()) == 0;
    };
    int index = 0;
    for (const ZWZ_ITEM* item = first; item && written; item = item->Next(), ++index) {
        write_failed(index, false);
        if (written) written = file_write_line(f.get(), item->Write()) == 0;
    }
    write_failed(index, true);
    if (!tvk::close_file(f) || !written || file_move(temporary.c_str(), path.c_str()) != 0) {
        file_delete(temporary.c_str());
        return 7;
    }
    return 0;
}

// The journal locks (outil<N>.lck, N in plain decimal) of the toolpaths a save stages, held from
// the copy into the staging directory to the move back. A computation that records its state
// meanwhile (a daemon run, or a second local run) waits for the lock, and writes into the file that
// was moved in, never into the original that the move replaces. Each is kept fresh while held, so
// that a waiter does not take it for stale.
class StagedJournalLocks {
public:
    StagedJournalLocks(const char* zone_dir, const ZWZ_ITEM* first) {
        std::set<int> numbers;
        for (const ZWZ_ITEM* item = first; item; item = item->Next()) {
            if (!needs_staging(item)) continue;
            const ZM_TOOLPATH_DETAILS* d = item->ToolpathDetails();
            // The files copied, and those of the number that the staged files replace.
            if (d->FileNumber() != 0) numbers.insert(d->FileNumber());
            numbers.insert(d->Number());
        }
        for (int n : numbers) {
            std::string name = zone_path(zone_dir, tvk::sformat("outil%d.lck", n).c_str());
            int status = 0;
            lock_wait(name.c_str(), status);
            if (status == 0 || status == 1) held_.push_back(std::move(name));
            else tvk::report_error(tvk::sformat("The lock %s cannot be taken for the save.", name.c_str()).c_str());
        }
    }
    ~StagedJournalLocks() {
        for (const std::string& name : held_) {
            // One that a waiter took over is its own now.
            if (!lock_verify(name.c_str(), static_cast<unsigned long>(::getpid()))) continue;
            int status = 0;
            lock_remove(name.c_str(), status);
        }
    }
    StagedJournalLocks(const StagedJournalLocks&) = delete;
    StagedJournalLocks& operator=(const StagedJournalLocks&) = delete;

    void Touch() const {
        for (const std::string& name : held_) lock_touch(name.c_str());
    }

private:
    std::vector<std::string> held_;
};

// Copies the files of every toolpath to store into the empty staging directory under their
// new numbers: true when every copy was made.
bool stage_files(const char* zone_dir, const std::string& staging, const ZWZ_ITEM* first,
                 const StagedJournalLocks& locks) {
    menu_debugf(">Copying to temp directory...\n");
    bool whole = true;
    for (const ZWZ_ITEM* item = first; item; item = item->Next()) {
        if (item->StageToolpathFiles(zone_dir, staging.c_str()) != 0) whole = false;
        locks.Touch();
    }
    menu_debugf("<Finished copying to temp directory\n");
    return whole;
}

// The staging directory of a save that stores toolpaths or composite items goes through these states:
//   copies only       the copies of the files and what the items stored; the zone is untouched
//   committed         tvktemp/workzone.dat, the new list, is complete: the save must be finished
//   originals gone    the marker says the zone's files of the staged numbers are deleted: the
//                     staged files are the only copies and belong in the zone
// A save that stops in the last two states is finished by the next load (finish_staged_save).
constexpr const char* kDeletedMarker = "originals.deleted";

bool committed(const std::string& staging) {
    return file_exists((staging + kListFile).c_str()) || file_exists((staging + kDeletedMarker).c_str());
}

// Deletes the zone's files of the staged numbers (once), moves the staged files in and then the
// new list: the count left in the staging directory, which is deleted when that is 0.
int finish_staged_save(const char* zone_dir, const std::string& staging) {
    const std::string marker = staging + kDeletedMarker;
    if (!file_exists(marker.c_str())) {
        menu_debugf(">Removing old files from WZ\n");
        for (const std::string& path : tvk::list_directory(staging + "*.par"))
            delete_toolpath_files(zone_dir, wz_tool_number_of_file(path_name_part(path.c_str())));
        menu_debugf("<Finished removing old files from WZ\n");
        tvk::UniqueFile f = tvk::open_file(marker.c_str(), "w");
        if (!f || !tvk::close_file(f)) {
            tvk::report_error(tvk::sformat("The marker %s cannot be written; the save is finished later.", marker.c_str())
                                  .c_str());
            return 1;
        }
    }

    menu_debugf(">Copying from temp directory[%s] ...\n", staging.c_str());
    int left = 0;
    std::vector<std::string> sources;
    for (std::string& source : staged_files(staging)) {
        const std::string name = path_name_part(source.c_str());
        // A lock left in the staging directory guards nothing in the zone; it goes with the directory.
        if (name != kListFile && name != kDeletedMarker && !name.ends_with(".lck")) sources.push_back(std::move(source));
    }
    // The list goes in last: it names the toolpaths by their new numbers.
    if (file_exists((staging + kListFile).c_str())) sources.push_back(staging + kListFile);
    for (const std::string& source : sources) {
        const std::string destination = zone_path(zone_dir, path_name_part(source.c_str()));
        menu_debugf("Moving[%s, %s]\n", source.c_str(), destination.c_str());
        if (file_move(source.c_str(), destination.c_str()) == 0) continue;
        // A move that failed may still be made good by a copy; the staged file goes only then.
        if (file_copy(source.c_str(), destination.c_str()) == 0) {
            file_delete(source.c_str());
            continue;
        }
        tvk::report_error(tvk::sformat("%s could not be moved to %s; it is kept in %s.", source.c_str(),
                                       destination.c_str(), staging.c_str())
                              .c_str());
        ++left;
    }
    menu_debugf("<Finished copying from temp directory[%s] ...\n", staging.c_str());
    if (left == 0) {
        menu_debugf("Deleting temp dir [%s]\n", staging.c_str());
        file_delete(marker.c_str());
        dir_delete(staging.c_str());
    }
    return left;
}

// A save that stopped after its commit is finished before the zone is read.
void finish_earlier_save(const char* zone_dir) {
    const std::string staging = zone_path(zone_dir, kStagingDir);
    if (dir_exists(staging.c_str()) != 0 || !committed(staging)) return;
    tvk::report_error(tvk::sformat("An earlier save of %s did not finish; it is finished now.", zone_dir).c_str());
    finish_staged_save(zone_dir, staging);
}

}  // namespace

int ZWZ_LIST::Load(const char* zone_dir, const void* mark) {
    DeleteAll();
    failed_lines_.clear();
    failed_before_.clear();
    unreadable_ = 0;
    own_numbers_.clear();
    own_composites_.clear();
    protected_numbers_.clear();
    protected_composites_.clear();
    finish_earlier_save(zone_dir);
    const std::string path = zone_path(zone_dir, kListFile);
    if (!file_exists(path.c_str())) return 0;
    std::vector<std::string> lines;
    if (!read_raw_lines(path, lines)) {
        // Saving a list that holds only part of the file would lose the rest.
        unreadable_ = 1;
        tvk::report_error(tvk::sformat("The work-zone list %s cannot be read.", path.c_str()).c_str());
        return 23;
    }
    int result = 0;
    int index = 0;  // among the lines that are not blank, from 0
    for (const std::string& raw : lines) {
        if (blank_line(raw)) continue;
        auto item = std::make_unique<ZWZ_ITEM>(nullptr, 0, 1);
        item->SetImportMark(mark);
        const std::optional<std::string> text = item_text(raw);
        const int read = text ? item->Read(text->c_str(), zone_dir) : 23;
        if (read == 0) {
            // Loaded ids stay as they are.
            Link(nullptr, item.release());
        } else if (read != 2) {
            menu_logf(3, "Error loading from file '%s' line %d\n", path.c_str(), index);
            tvk::report_error(tvk::sformat("Error loading from file '%s' line %d: \"%s\"; the item is left out, and "
                                           "the line and its files are kept.",
                                           path.c_str(), index, shown(raw).c_str())
                                  .c_str());
            failed_lines_.push_back(raw);
            failed_before_.push_back(Count());
            result = 23;
        }
        ++index;
    }
    OwnItems();
    if (failed_lines_.empty()) return result;
    ProtectUnclaimed(zone_dir);
    if (first_ == nullptr) {
        // Not one line could be taken: this is no list to save over.
        unreadable_ = 1;
        tvk::report_error(tvk::sformat("The work-zone list %s holds no line that can be read.", path.c_str()).c_str());
    }
    return result;
}

void ZWZ_LIST::RemoveOrphanFiles(const char* zone_dir) {
    for (const std::string& path : tvk::list_directory(zone_path(zone_dir, "outil*.par"))) {
        const int n = wz_tool_number_of_file(path_name_part(path.c_str()));
        if (n <= 0 || protected_numbers_.count(n)) continue;
        const ZWZ_ITEM* owner = nullptr;
        for (const ZWZ_ITEM* item = first_; item && !owner; item = item->Next())
            if (item->IsToolpath() && number_of(item) == n) owner = item;
        if (!owner) {
            // Only what this list loaded or stored is its own to delete.
            if (own_numbers_.erase(n)) delete_toolpath_files(zone_dir, n);
        } else if (!owner->HasOperationFlags(ZOT_TP_CALC, ZIS_SUBMITTED | ZIS_EXECUTING | ZIS_DONE | ZIS_LOCKED)) {
            delete_toolpath_extensions(zone_dir, n, kOrphanResultExtensions);
        }
    }

    const std::string prefix = zcfg_dbase().Get("TVKFILE_BATCH");
    if (prefix.empty()) return;
    const std::string extension = zcfg_dbase().Get("FLT_INF");
    for (const std::string& path : tvk::list_directory(zone_path(zone_dir, (prefix + "*" + extension).c_str()))) {
        const int id = number_after_prefix(path_name_part(path.c_str()), prefix);
        if (id <= 0 || protected_composites_.count(id)) continue;
        bool owned = false;
        for (const ZWZ_ITEM* item = first_; item && !owned; item = item->Next())
            owned = item->Type() == ZWZ_PP_COMPOSITE && item->CompositeId() == id;
        if (!owned && own_composites_.erase(id))
            file_delete(zone_path(zone_dir, tvk::sformat("%s%d.*", prefix.c_str(), id).c_str()).c_str());
    }
}

// ---- storing an item ----

namespace {

enum : int {
    kKeptRecord1 = 20,
    kKeptRecord2 = 21,
    kPpDataRecord = 30,
    kTypeNameRecord = 31,
    kPpEntryRecord = 32,
    kGeneratedRecord = 36,
};

// The toolpath's information file, loaded: records 20 and 21 survive a computation to redo.
void keep_only_kept_records(int n) {
    char first[1024] = "", second[1024] = "";
    const bool has_first = zone_toolpath_record_read(n, 0, kKeptRecord1, first, sizeof first) > 0;
    const bool has_second = zone_toolpath_record_read(n, 0, kKeptRecord2, second, sizeof second) > 0;
    zone_toolpath_record_delete(n, 0, -1);
    if (has_first) zone_toolpath_record_write(n, -1, kKeptRecord1, first);
    if (has_second) zone_toolpath_record_write(n, -1, kKeptRecord2, second);
}

// The records of a toolpath item that is not in sync, its files and its information file made in
// the directory given (the zone's or its staging directory): 0 or 23.
int store_toolpath(ZWZ_ITEM& item, const char* files_dir, const char* zone_dir) {
    ZM_TOOLPATH_DETAILS* d = item.ToolpathDetails();
    if (!d) return 0;
    const int n = d->Number();
    int result = 0;
    if (d->Write(n, files_dir, 0, zone_dir) != 0) result = 23;
    if (d->FileNumber() != 0 && d->FileNumber() != n) file_delete(zone_path(files_dir, tool_file_name(n, ".jou")).c_str());
    d->SetFileNumber(n);
    if (tp_journal_open(n) == 0) {
        if (item.HasOperationFlags(ZOT_TP_CALC, ZIS_TODO)) keep_only_kept_records(n);
        if (item.IsGeneratedSubItem()) zone_toolpath_record_delete(n, 0, kGeneratedRecord);
        if (item.OperationEnabled(ZOT_TP_PP)) {
            if (d->PpEntry()->WriteToToolpath(n) != 0 || d->WritePpData() != 0) result = 23;
        } else {
            zone_toolpath_record_delete(n, 0, kPpDataRecord);
            zone_toolpath_record_delete(n, 0, kPpEntryRecord);
        }
        d->WriteLockFlag(item.HasOperationFlags(ZOT_TP_CALC, ZIS_LOCKED) ? 1u : 0u);
        zone_toolpath_record_delete(n, 0, kTypeNameRecord);
        zone_toolpath_record_write(n, -1, kTypeNameRecord, d->TypeName());
        item.StoreAllOperationStates();
        d->Holder().Save(n, files_dir);
        if (tp_journal_close() != 0) result = 23;
    } else {
        result = 23;
    }
    item.SetGeneratedSubItem(0);
    return result;
}

std::string without_trailing_separator(std::string dir) {
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return dir;
}

// A record library (the journals with zone.inf, or the numbered information files) works in
// the directory given while this lives; the directory chosen before is given back after.
class ScopedRecordDir {
public:
    ScopedRecordDir(const char* (*get)(), void (*set)(const char*), void (*reset)(), const std::string& dir)
        : before_(get()), set_(set), reset_(reset) {
        was_default_ = without_trailing_separator(before_) == without_trailing_separator(tvk::info_directory(""));
        set_(without_trailing_separator(dir).c_str());
    }
    ~ScopedRecordDir() {
        if (was_default_) reset_();
        else set_(before_.c_str());
    }
    ScopedRecordDir(const ScopedRecordDir&) = delete;
    ScopedRecordDir& operator=(const ScopedRecordDir&) = delete;

private:
    std::string before_;
    void (*set_)(const char*);
    void (*reset_)();
    bool was_default_ = false;
};

}  // namespace

int ZWZ_ITEM::Store(const char* zone_dir, const ZMPP_LIST* installed) {
    if (in_sync_) return 0;
    int result = 0;
    switch (type_) {
    case ZWZ_PART_GEOMETRY:
        if (PartGeometry() && PartGeometry()->Save() != 0) result = 23;
        break;
    case ZWZ_TOOLPATH:
    case ZWZ_SUB_TOOLPATH: result = store_toolpath(*this, zone_dir, zone_dir); break;
    case ZWZ_STK_INIT:
        if (StockInfo() && StockInfo()->Save() != 0) result = 23;
        break;
    case ZWZ_PP_COMPOSITE:
        if (PpCompInfo()) {
            const ZMPP_LIST none;
            if (PpCompInfo()->Write(composite_id_, installed ? *installed : none) != 0) result = 23;
        }
        break;
    default: break;
    }
    if (!IsToolpath()) StoreAllOperationStates();
    in_sync_ = 1;
    return result;
}

namespace {

// What storing into the staging changes of an item, put back when the save stops before its commit.
struct StagedItem {
    ZWZ_ITEM* item;
    int file_number;
    int generated;
};

// Stored into the staging directory: the toolpaths (their files and information files are named
// by their numbers) and the composite post-processing items (their record and batch files are
// named by their ids).
bool staged_store(const ZWZ_ITEM* item) {
    return needs_staging(item) || (!item->InSync() && item->Type() == ZWZ_PP_COMPOSITE && item->PpCompInfo());
}

// The files of the composite item's id, copied into the staging directory first: its record
// file keeps what the computation wrote there.
bool stage_composite_files(const char* zone_dir, const std::string& staging, int id) {
    const std::string name = tvk::sformat("%s%d.", zcfg_dbase().Get("TVKFILE_BATCH"), id);
    bool whole = true;
    for (const std::string& path : tvk::list_directory(zone_path(zone_dir, (name + "*").c_str()))) {
        const char* file = path_name_part(path.c_str());
        // The pattern's wildcards match no case; the id's own files only.
        if (std::strncmp(file, name.c_str(), name.size()) != 0 || std::string_view(file).ends_with(".lck")) continue;
        if (file_copy(path.c_str(), (staging + file).c_str()) != 0) whole = false;
    }
    return whole;
}

// Every item stored into the staging writes its files and records there: true when all of them
// were written. Those items are then in sync.
bool store_into_staging(ZWZ_ITEM* first, const char* zone_dir, const std::string& staging,
                        const ZMPP_LIST* installed, std::vector<StagedItem>& staged) {
    const ScopedRecordDir journals(::zone_dir, zone_set_dir, zone_reset_dir, staging);
    const ScopedRecordDir records(fileinfo_get_dir, fileinfo_set_dir, fileinfo_reset_dir, staging);
    bool whole = true;
    for (ZWZ_ITEM* item = first; item; item = item->Next()) {
        if (!staged_store(item)) continue;
        int written = 0;
        if (item->IsToolpath()) {
            staged.push_back({item, item->ToolpathDetails()->FileNumber(), item->IsGeneratedSubItem()});
            written = store_toolpath(*item, staging.c_str(), zone_dir);
            item->SetInSync(1);
        } else {
            staged.push_back({item, 0, 0});
            written = stage_composite_files(zone_dir, staging, item->CompositeId()) ? item->Store(zone_dir, installed) : 23;
        }
        if (written != 0) {
            tvk::report_error(tvk::sformat("The files of the item \"%s\" cannot be written to %s; the work zone is not "
                                           "saved.",
                                           item->Write(), staging.c_str())
                                  .c_str());
            whole = false;
        }
    }
    return whole;
}

// The save stopped before its commit: the items are to store again at the next save.
void unstage(const std::vector<StagedItem>& staged) {
    for (const StagedItem& s : staged) {
        if (s.item->IsToolpath()) {
            s.item->ToolpathDetails()->SetFileNumber(s.file_number);
            s.item->SetGeneratedSubItem(s.generated);
        }
        s.item->SetInSync(0);
    }
}

}  // namespace

int ZWZ_LIST::Save(const char* zone_dir, int keep) {
    if (unreadable_) {
        tvk::report_error("The work-zone list was not read whole when it was loaded; it is not saved over the file.");
        return kNotSaved;
    }
    const std::string path = zone_path(zone_dir, kListFile);
    const std::string staging = zone_path(zone_dir, kStagingDir);

    bool staging_used = false;
    for (const ZWZ_ITEM* item = first_; item; item = item->Next()) {
        if (staged_store(item)) staging_used = true;
        if (item->InSync()) continue;
        // Storing it would write over the files of an item that could not be loaded.
        if (const int number = number_of(item); number && protected_numbers_.count(number)) {
            tvk::report_error(tvk::sformat("Toolpath number %d may belong to a toolpath that could not be loaded; the "
                                           "work zone is not saved.",
                                           number)
                                  .c_str());
            return kNotSaved;
        }
        if (item->Type() == ZWZ_PP_COMPOSITE && protected_composites_.count(item->CompositeId())) {
            tvk::report_error(tvk::sformat("The composite id %d may belong to an item that could not be loaded; the "
                                           "work zone is not saved.",
                                           item->CompositeId())
                                  .c_str());
            return kNotSaved;
        }
    }
    std::vector<StagedItem> staged;
    std::optional<StagedJournalLocks> locks;
    if (staging_used) {
        locks.emplace(zone_dir, first_);
        if (dir_exists(staging.c_str()) == 0) {
            // After its commit a save's staged files may be the only copies.
            if (committed(staging)) {
                tvk::report_error(tvk::sformat("%s holds the files of a save that did not finish; they are kept and "
                                               "the work zone is not saved.",
                                               staging.c_str())
                                      .c_str());
                return kStagingFailed;
            }
            file_delete((staging + "*").c_str());
        } else if (dir_create(staging.c_str()) != 0) {
            tvk::report_error(tvk::sformat("The directory %s cannot be created.", staging.c_str()).c_str());
            return kStagingFailed;
        }
        // Only copies so far, and the stored files beside them: the zone is untouched when one of
        // them fails.
        if (!stage_files(zone_dir, staging, first_, *locks)) {
            dir_delete(staging.c_str());
            return kStagingFailed;
        }
        if (!store_into_staging(first_, zone_dir, staging, installed_, staged)) {
            unstage(staged);
            dir_delete(staging.c_str());
            return 23;
        }
    }

    if (file_exists(path.c_str())) file_copy(path.c_str(), (path + ".bak").c_str());
    // With toolpaths to store, the new list in the staging directory is the commit.
    if (write_list_file(staging_used ? staging + kListFile : path, first_, failed_lines_, failed_before_) != 0) {
        tvk::report_error(tvk::sformat("The work-zone list %s cannot be written.", path.c_str()).c_str());
        if (staging_used) {
            unstage(staged);
            dir_delete(staging.c_str());
        }
        return 7;
    }

    int result = 0;
    if (staging_used) {
        locks->Touch();
        if (finish_staged_save(zone_dir, staging) != 0) result = kStagingFailed;
        locks.reset();
    }

    // The toolpaths and composite items are stored already; the others write into zone.inf,
    // which is shared by all of them and written back whole by the project.
    for (ZWZ_ITEM* item = first_; item; item = item->Next()) {
        if (item->Store(zone_dir, installed_) != 0 && result == 0) result = 23;
        item->SetImportMark(nullptr);
    }

    // What is stored is the list's own from now on, also after a failure.
    OwnItems();
    // After a failure the zone may miss files; nothing more is deleted then.
    if (keep == 0 && result == 0) {
        RemoveOrphanFiles(zone_dir);
        bool running = false;
        for (const ZWZ_ITEM* item = first_; item && !running; item = item->Next())
            running = item->AnyOperationHas(ZIS_SUBMITTED | ZIS_EXECUTING) != 0;
        if (!running) zwz_command_reset_by_status(2);
    }
    return result;
}
