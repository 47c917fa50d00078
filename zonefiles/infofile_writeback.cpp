// Write-back of a memory image: the image goes to a copy of the file that is renamed over it, after
// a check that the file did not change since the image was read.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "foundation/cfile.h"
#include "foundation/lock.h"
#include "foundation/openmode.h"
#include "foundation/recfile.h"
#include "foundation/tvkerr.h"
#include "zonefiles/infofile_engine.h"

namespace tvk {
namespace {

// Waits until what is written to the file is on the disk.
void sync_to_disk(const std::string& path) {
    if (UniqueFile f = open_file(path.c_str(), "rb")) ::fsync(fileno(f.get()));
}

// A value of the shape that fills a record of the capacity (texts: 0x01 bytes, read as the empty text).
std::string filler(InfoShape shape, int capacity) {
    if (shape != InfoShape::kText) return std::string(static_cast<std::size_t>(info_value_size(shape)), '\0');
    int room = std::clamp(capacity - 1, 80, 240);
    return std::string(static_cast<std::size_t>(room - 80), '\x01');
}

void (*write_back_hook)(const char*) = nullptr;

void write_back_step(const char* step) {
    if (write_back_hook) write_back_hook(step);
}

}  // namespace

// Writes the image to a copy of the file and renames the copy over it.
int InfoEngine::write_image_back() {
    const InfoName name = image_name_;
    // Whoever took the lock over meanwhile may have changed the file: then nothing is written.
    if (!still_locked()) {
        if (unit_) close_unit_lost();
        bool read_only = false;
        int rc = take_lock(name, read_only);
        if (rc != kOk || read_only) return kBusy;
    }
    struct stat st;
    bool exists = ::stat(name.file.c_str(), &st) == 0;
    bool unchanged = exists && st.st_size == image_size_ && modified_ns(st) == image_mtime_;
    // A file removed meanwhile has changed too, unless the image is to remove it anyway.
    if (!unchanged && (exists || !recreate_ || !image_.empty())) return kBusy;
    if (read_only_) return kBusy;

    // The original stays untouched until the rename.
    if (unit_) close_unit();
    created_ = false;
    if (recreate_ && image_.empty()) {
        if (exists && std::remove(name.file.c_str()) != 0) return kInvalidFilename;
        return kOk;
    }
    const std::string temp = name.file + "~";
    OpenMode mode = OpenMode::create;
    if (!recreate_ && exists) {
        std::ifstream in(name.file, std::ios::binary);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        out.flush();
        if (!in || !out) {
            std::remove(temp.c_str());
            return kWriteError;
        }
        mode = OpenMode::update;
    }
    int unit = 0, status = 0;
    fb_open_sequential(unit, temp, mode_value(mode), status);
    if (status != kOk) {
        std::remove(temp.c_str());
        return status;
    }
    unit_ = unit;
    read_only_ = false;
    int first = kOk;
    // Entry i is record i + 1, in the file and in the image alike: the numbers handed out in memory hold.
    for (std::size_t i = 0; i < image_.size(); ++i) {
        InfoEntry& e = image_[i];
        const bool in_file = !recreate_ && static_cast<int>(i) < image_count_;
        if (in_file && e.change == InfoChange::kUnchanged) continue;
        const bool live = e.has_value && !e.deleted;
        // A deleted entry still names the key it held.
        const int code = std::max(e.code, 0);
        const InfoTarget t = code >= 100 ? InfoTarget{code - 100, -1} : InfoTarget{text_slot(), code};
        int rec = in_file ? static_cast<int>(i) + 1 : 0;
        int rc;
        if (live) {
            rc = do_set(rec, t, e.value);
        } else if (in_file) {
            // The record is deleted whatever key it carries now: the image says what it is.
            rc = delete_record(rec);
        } else {
            // Added and deleted again before it reached the file: it goes there deleted, as in file mode.
            rc = do_set(rec, t, filler(shape_of(t), e.capacity));
            if (rc == kOk) rc = delete_record(rec);
        }
        if (rc != kOk && first == kOk) first = rc;
    }
    status = close_unit();
    if (status != kOk) {
        std::remove(temp.c_str());
        return first != kOk ? first : status;
    }
    // The copy reaches the disk before it replaces the original.
    sync_to_disk(temp);
    write_back_step("written");
    if (std::rename(temp.c_str(), name.file.c_str()) != 0) {
        std::remove(temp.c_str());
        return first != kOk ? first : kWriteError;
    }
    write_back_step("renamed");
    return first;
}

void info_set_write_back_hook(void (*hook)(const char* step)) { write_back_hook = hook; }

}  // namespace tvk
