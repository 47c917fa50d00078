// Memory mode of the information files: the whole file read into an image that the accesses act
// on; with write-back, end_memory writes the changes to the file (infofile_writeback.cpp).

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "foundation/tvkerr.h"
#include "zonefiles/infofile_engine.h"
#include "zonefiles/rw_seq.h"

namespace tvk {

void InfoEngine::free_image() {
    image_.clear();
    image_file_.clear();
    image_name_ = InfoName{};
    image_count_ = 0;
    modified_ = recreate_ = false;
}

int InfoEngine::load(const InfoName& name) {
    if (state_ == State::kMemory && image_file_ == name.file) return kOk;
    return begin_image(name, State::kMemory);
}

int InfoEngine::read_image(const InfoName& name) {
    if (state_ == State::kReading && image_file_ == name.file) return kOk;
    return begin_image(name, State::kReading);
}

// Opens the file, keeps it open and locked, and reads its image for the mode; an image of
// another file, or of this one in the other mode, ends first.
int InfoEngine::begin_image(const InfoName& name, State mode) {
    if (image_loaded()) {
        int rc = end_memory();
        if (rc != kOk) return rc;
    }
    int rc = open_file(name, false, true, true);
    if (rc != kOk) return rc;
    image_name_ = name;
    rc = read_records();
    if (rc != kOk) {
        free_image();
        close_file();
        return rc;
    }
    image_file_ = name.file;
    move_to(mode);
    return kOk;
}

int InfoEngine::read_records() {
    const int count = fb_record_count(unit_);
    if (count == kBadUnit) return kBadUnit;
    image_.clear();
    image_count_ = count;
    // What the open wrote (a new file's header) reaches the file before its size and time are noted.
    fb_sync(unit_);
    struct stat st;
    if (::stat(open_name_.file.c_str(), &st) != 0) return kReadError;
    image_size_ = st.st_size;
    image_mtime_ = modified_ns(st);
    if (image_count_ == 0) return kOk;
    std::int64_t offset = 0;
    int length = 0;
    int rc = seq_locate(unit_, 1, offset, length);
    const bool foreign = fb_is_foreign(unit_);
    for (int k = 1; k <= image_count_; ++k) {
        if (k > 1 && rc == kOk) rc = seq_next(unit_, offset, length);
        if (rc != kOk) return kReadError;
        // The longest record the engine writes is a text of 239 characters: 260 bytes.
        if (length < 1 || length > 32767) return kReadError;
        std::string body(static_cast<std::size_t>(length), '\0');
        if (seq_read_bytes(unit_, offset + 4, body.data(), body.size()) != kOk) return kReadError;
        InfoEntry e;
        std::size_t d = body.find('\0');
        if (d == std::string::npos) return kReadError;
        e.capacity = length - static_cast<int>(d) - 4;
        std::string descriptor = body.substr(0, d);
        const auto* p = reinterpret_cast<const unsigned char*>(body.data()) + d + 1;
        std::size_t data_size = body.size() - d - 1;
        if (d != kDescriptorLength || data_size < 3) {
            e.opaque = true;
        } else if (is_deleted(p[0])) {
            e.deleted = true;
        } else {
            int position = -1;
            for (std::size_t i = 1; i + 1 < kind_.keys.size(); ++i)
                if (p[1] == kind_.keys[i].key[0] && p[2] == kind_.keys[i].key[1]) position = static_cast<int>(i);
            bool digits = p[1] >= '0' && p[1] <= '9' && p[2] >= '0' && p[2] <= '9';
            InfoShape shape = position > 0 ? kind_.keys[static_cast<std::size_t>(position)].shape
                                           : (digits ? InfoShape::kText : InfoShape::kNone);
            // A record of an unknown key or of another shape than its key's is kept as it stands.
            if (shape == InfoShape::kNone || descriptor != descriptor_of(shape)) {
                e.opaque = true;
            } else {
                e.code = position > 0 ? 100 + position : (p[1] - '0') * 10 + (p[2] - '0');
                const unsigned char* v = p + 3;
                std::size_t have = data_size - 3;
                auto word = [&](std::size_t i) {
                    unsigned char b[4];
                    std::memcpy(b, v + 4 * i, 4);
                    if (foreign) std::reverse(b, b + 4);
                    return std::string(reinterpret_cast<char*>(b), 4);
                };
                if (shape == InfoShape::kText) {
                    std::size_t n = have ? v[0] : 0;
                    if (have == 0 || 1 + n > have) return kDataFileError;
                    std::string text(reinterpret_cast<const char*>(v + 1), n);
                    if (!text.empty() && text[0] == '\x01') text.clear();
                    e.value = text;
                } else {
                    std::size_t size = static_cast<std::size_t>(info_value_size(shape));
                    if (have < size) return kDataFileError;
                    if (shape == InfoShape::kPP)
                        e.value = word(1) + word(2) + word(3) + word(4) + word(0);
                    else
                        for (std::size_t i = 0; i < size / 4; ++i) e.value += word(i);
                }
                e.has_value = true;
            }
        }
        image_.push_back(std::move(e));
    }
    return kOk;
}

bool InfoEngine::use_image(const InfoName& name, int& rec) {
    if (image_file_ == name.file) {
        keep_lock_alive();
        return true;
    }
    // The other file is taken into memory the way this one was.
    const State mode = state_;
    int rc = end_memory();
    if (rc == kOk) rc = begin_image(name, mode);
    if (rc != kOk) {
        rec = rc;
        return false;
    }
    return true;
}

// An image read where no lock could be made is for reading only.
bool InfoEngine::use_image_for_change(const InfoName& name, int& rec) {
    if (!use_image(name, rec)) return false;
    if (!read_only_) return true;
    rec = kBusy;
    return false;
}

void InfoEngine::mem_get(int& rec, const InfoTarget& t, std::string& value) const {
    value.clear();
    int code = memory_code(t);
    int from = std::max(rec, 0);
    if (!image_loaded() || from >= static_cast<int>(image_.size())) return void(rec = kEndOfFile);
    for (std::size_t i = static_cast<std::size_t>(from); i < image_.size(); ++i)
        if (!image_[i].opaque && !image_[i].deleted && image_[i].code == code && image_[i].has_value) {
            value = image_[i].value;
            rec = static_cast<int>(i) + 1;
            return;
        }
    rec = kEndOfFile;
}

void InfoEngine::mem_find(int& rec, const InfoTarget& t) const {
    std::string value;
    mem_get(rec, t, value);
}

void InfoEngine::mem_record_size(int& rec, int& size) const {
    std::size_t i = rec < 1 ? 0 : static_cast<std::size_t>(rec - 1);
    if (i >= image_.size()) return void(rec = size = kReadError);
    size = image_[i].capacity;
}

void InfoEngine::mem_set(int& rec, const InfoTarget& t, std::string_view value) {
    InfoShape shape = shape_of(t);
    if (shape == InfoShape::kNone || t.position == 0) return void(rec = kInvalidType);
    if (t.position == text_slot() && t.line < 0) return void(rec = kInvalidType);
    if (shape == InfoShape::kText && value.size() > kMaxText) return void(rec = kTooLong);
    if (shape != InfoShape::kText && value.size() != static_cast<std::size_t>(info_value_size(shape)))
        return void(rec = kOverrun);
    int s = needed_capacity(shape, value.size());
    int code = memory_code(t);
    std::size_t index = image_.size();
    if (rec < 0) {
        int wanted = -rec;
        for (std::size_t i = 0; i < image_.size(); ++i)
            if (!image_[i].opaque && image_[i].deleted && image_[i].capacity >= s && --wanted == 0) {
                index = i;
                break;
            }
    } else if (rec >= 1 && rec <= static_cast<int>(image_.size())) {
        index = static_cast<std::size_t>(rec - 1);
        if (image_[index].capacity < s) return void(rec = kOverrun);
    }
    if (index == image_.size()) {
        InfoEntry e;
        e.capacity = s;
        e.change = InfoChange::kAdded;
        image_.push_back(std::move(e));
    }
    InfoEntry& e = image_[index];
    e.code = code;
    e.deleted = e.opaque = false;
    // A rewritten record keeps the room it has in the file.
    e.capacity = std::max(e.capacity, s);
    mark_changed(e);
    e.value.assign(value);
    e.has_value = true;
    rec = static_cast<int>(index) + 1;
}

// An entry added since the image was read stays one to append, whatever happens to it after.
void InfoEngine::mark_changed(InfoEntry& e) {
    if (e.change != InfoChange::kAdded) e.change = InfoChange::kChanged;
    modified_ = true;
}

// A deleted entry keeps the code it held, so that write-back knows the record's key.
void InfoEngine::drop(InfoEntry& e) {
    e.deleted = true;
    e.has_value = false;
    e.value.clear();
    mark_changed(e);
}

void InfoEngine::mem_remove(int& rec, const InfoTarget& t) {
    int code = memory_code(t);
    if (rec == 0) {
        for (InfoEntry& e : image_)
            if (!e.opaque && !e.deleted && e.code == code) drop(e);
        return;
    }
    if (rec < 0) return void(rec = kEndOfFile);
    if (rec > static_cast<int>(image_.size())) return void(rec = kReadError);
    InfoEntry& e = image_[static_cast<std::size_t>(rec - 1)];
    if (e.opaque) return void(rec = kInvalidType);
    if (e.deleted) return void(rec = 0);
    if (e.code != code) return void(rec = kInvalidType);
    drop(e);
}

int InfoEngine::end_memory() {
    if (!image_loaded()) return unit_ ? kInvalidOperation : kNotOpen;
    int rc = kOk;
    if (modified_ && state_ == State::kMemory) rc = write_image_back();
    free_image();
    if (unit_) {
        int closed = close_file();
        if (rc == kOk) rc = closed;
    } else {
        release_lock();
        open_name_ = InfoName{};
        created_ = read_only_ = false;
    }
    move_to(State::kIdle);
    return rc;
}


}  // namespace tvk
