// Information files: keyed records of a sequential typed record file (see rw_seq.cpp for the
// record heads and foundation/recfile.cpp for the 160-byte file header), guarded by a lock file
// of the same name with ".lck" (foundation/lock.h).
//
// Every record, in the file's byte order:
//   OFFSET SIZE DESCRIPTION
//        0    2 int16 L: 16 + 3 + payload size
//        2    2 int16 L of the record before it
//        4   15 descriptor, one of
//                 "001C 002C 001S " text      "001C 002C 001I " one int   "001C 002C 001R " one real
//                 "001C 002C 002I " two ints  "003C 001I 004R " plunge point (PP)
//       19    1 NUL
//       20    1 status: ' ' live, 'X' deleted (its room may be reused), 'x' deleted and claimed by a
//               set about to rewrite it (never offered again)
//       21    2 key: two upper-case letters for a typed key, two digits "00"-"99" for a text line
//       23    * payload:
//                 text   length byte n, then the text and 0x01 bytes up to its room of
//                        80 * (n / 80 + 1) characters (80, 160 or 240; 240 characters or more are
//                        refused); a stored text that begins with 0x01 is the empty text
//                 int    int32 · real float32 · two ints int32 int32
//                 PP     int32 type, float32 X, Y, Zmax, Zmin (callers see X, Y, Zmax, Zmin, type)
// L is 100, 180 or 260 for a text, 23 for an int or a real, 27 for two ints and 39 for PP. A
// record's capacity is L less 19. Deleting a record overwrites its status byte and nothing else.
// The file holds no index: finding record k in a file just opened walks the heads before it.
// While it stays open a walk goes on from the last record found, and an append goes after the
// header's last record (foundation/recplace.cpp).
//
// The lock is held from the open to the close of the file, and for as long as the file is kept
// open or in memory mode; every access touches it, and an access that finds it lost waits for it
// again before it touches the file. A memory image is written back to a copy of the file that is
// renamed over it, after a check that the file did not change since the image was read. Entry i of
// the image is record i + 1 of the file written back, so the numbers handed out in memory mode
// hold: an entry added and deleted again goes to the file as a deleted record.
//
// The engine is in one of these modes (InfoEngine::State); move_to is the only way from one to another.
//   idle        No file open, no lock held, no image. An operation moves to "operation" for its time.
//   operation   The file named is open and locked for one get, set, delete, find or record size;
//               at its end the file is closed (a file this open created and that holds nothing is
//               removed again) and the lock released: back to idle.
//   kept open   After open: the file stays open and locked between operations. An operation on
//               the same file works at once after the lock test; one on another file closes this
//               one and keeps the other open instead. close and the exit handler go back to idle.
//   memory      After load: kept open, with the image loaded. Every access acts on the image; an
//               access naming another file writes this image back and loads that file.
//               end_memory writes the changes back to the file and goes back to idle.
//   reading     After read_image: kept open, with an image of the file as it was read. Gets,
//               finds and record sizes act on the image; sets and deletes act on the file as in
//               kept open, and the image does not follow them. A delete of the whole file frees the
//               image and removes the file as in file mode (idle). An access naming another file
//               frees the image and reads that file the same way. end_memory frees the image and
//               writes nothing.
// Moves: idle -> operation | kept open; operation -> idle; kept open -> kept open (another file,
// or the same one reopened after its lock was lost) | memory | reading. Every mode may go to idle:
// that is how a close, end_memory, the exit handler and a failed load leave.
//
// The parts: infofile_file.cpp (file mode), infofile_lock.cpp (the lock and the open file),
// infofile_memory.cpp (the image), infofile_writeback.cpp, infofile_dump.cpp and infofile_exit.cpp.
// The record-file slot of the unit is reached only through the handle functions of recfile.h.

#include "zonefiles/infofile.h"


#include <cassert>
#include <cstdlib>
#include <cstring>

#include "foundation/expand.h"
#include "foundation/tvkerr.h"
#include "zonefiles/infofile_engine.h"

namespace tvk {

int info_value_size(InfoShape shape) {
    switch (shape) {
    case InfoShape::kInt:
    case InfoShape::kReal: return 4;
    case InfoShape::kPair: return 8;
    case InfoShape::kPP: return 20;
    default: return 0;
    }
}

void InfoEngine::move_to(State to) {
    bool allowed = false;
    switch (to) {
    case State::kIdle: allowed = true; break;
    case State::kOperation: allowed = state_ == State::kIdle; break;
    case State::kKeptOpen: allowed = state_ == State::kIdle || state_ == State::kKeptOpen; break;
    case State::kMemory:
    case State::kReading: allowed = state_ == State::kKeptOpen; break;
    }
    assert(allowed && "information file: a move between modes that does not exist");
    static_cast<void>(allowed);
    state_ = to;
}

InfoShape InfoEngine::shape_of(const InfoTarget& t) const {
    if (t.position < 0 || t.position >= static_cast<int>(kind_.keys.size())) return InfoShape::kNone;
    return kind_.keys[static_cast<std::size_t>(t.position)].shape;
}

int InfoEngine::memory_code(const InfoTarget& t) const {
    if (t.position == text_slot()) return t.line >= 0 ? t.line : kNoCode;
    return 100 + t.position;
}

void InfoEngine::write_slot(const InfoTarget& t) {
    if (t.position == text_slot() && t.line >= 0) {
        slot_digits_[0] = static_cast<char>('0' + t.line / 10 % 10);
        slot_digits_[1] = static_cast<char>('0' + t.line % 10);
    }
}

// Key position of a record from its status byte and key; deleted records have position 0.
int InfoEngine::key_position(const unsigned char* p) const {
    if (is_deleted(p[0])) return 0;
    for (std::size_t i = 1; i + 1 < kind_.keys.size(); ++i)
        if (p[1] == kind_.keys[i].key[0] && p[2] == kind_.keys[i].key[1]) return static_cast<int>(i);
    if (p[1] == slot_digits_[0] && p[2] == slot_digits_[1]) return text_slot();
    return 0;
}

std::string info_trimmed(const char* text, int length) {
    if (!text || length <= 0) return {};
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(length) && text[n] != '\0') ++n;
    std::string_view v(text, n);
    if (n == static_cast<std::size_t>(length))
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return std::string(v);
}

int info_get_into(InfoEngine& e, const InfoName* name, int& rec, const InfoTarget& t, char* buffer, int length,
                  bool padded, std::size_t* text_length) {
    const bool memory = e.image_loaded();
    const InfoShape shape = e.shape_of(t);
    const std::size_t size = buffer && length > 0 ? static_cast<std::size_t>(length) : 0;
    auto blank = [&](std::size_t from) {
        if (padded && from < size) std::memset(buffer + from, ' ', size - from);
    };
    if (!memory && size) std::memset(buffer, 0, size);
    if (shape != InfoShape::kText && shape != InfoShape::kNone) {
        int minimum = info_value_size(shape);
        if (!memory) {
            const InfoKind& k = e.kind();
            minimum = shape == InfoShape::kPP ? k.pp_get_minimum
                      : shape == InfoShape::kPair ? k.pair_get_minimum : k.value_get_minimum;
        }
        if (length < minimum) {
            rec = memory ? kTooLong : kOverrun;
            blank(0);
            return 0;
        }
    }
    std::string value;
    if (name)
        e.get(*name, rec, t, value);
    else
        e.mem_get(rec, t, value);
    if (rec < 1) {
        blank(0);
        return 0;
    }
    if (shape != InfoShape::kText) {
        std::memcpy(buffer, value.data(), value.size());
        return static_cast<int>(value.size());
    }
    std::size_t n = value.size();
    if (text_length) *text_length = n;
    if (memory && n >= size) {
        // The text comes back terminated, or not at all.
        rec = kTooLong;
        blank(0);
        return 0;
    }
    if (n >= size) n = size ? size - 1 : 0;
    if (n) std::memcpy(buffer, value.data(), n);
    if (n < size) buffer[n] = '\0';
    blank(n);
    return static_cast<int>(n);
}

void info_set_from(InfoEngine& e, const InfoName& name, int& rec, const InfoTarget& t, const char* data, int length) {
    InfoShape shape = e.shape_of(t);
    if (shape == InfoShape::kText) return e.set(name, rec, t, info_trimmed(data, length));
    int size = info_value_size(shape);
    if (!data || length < size) return void(rec = kOverrun);
    e.set(name, rec, t, std::string_view(data, static_cast<std::size_t>(size)));
}

std::string info_directory(const std::string& set_dir) {
    if (!set_dir.empty()) return set_dir;
    const char* zone = std::getenv("TVKZONE");
    std::string dir = zone ? info_trimmed(zone, static_cast<int>(std::strlen(zone))) : std::string();
    return dir.empty() ? std::string(".") : dir;
}

int info_names(const std::string& dir, const std::string& base, const std::string& lock_base, InfoName& out) {
    constexpr int kNameSize = 128;
    auto build = [&](const std::string& name, std::string& path) -> int {
        std::string text = dir + "/" + name;
        if (text.size() > kNameSize - 2) return kTooLong;
        char buffer[kNameSize];
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        int rc = expchaine_str(buffer, kNameSize);
        if (rc != kOk && rc != kUndefinedVariable) return rc;
        path = buffer;
        return kOk;
    };
    int rc = build(base + ".inf", out.file);
    if (rc == kOk) rc = build(lock_base + ".lck", out.lock);
    out.label = base;
    return rc;
}

}  // namespace tvk
