// The engine shared by the information files (zone.inf, outil<N>.inf, <prefix><N>.inf): keyed
// records of a sequential typed record file, opened under a lock file. Each module holds one
// engine with its own key table. The record layout is described at the top of infofile.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tvk {

// Payload of a key.
enum class InfoShape {
    kNone,  // "??": no key
    kText,  // one text, "001C 002C 001S "
    kInt,   // one int32, "001C 002C 001I "
    kReal,  // one float32, "001C 002C 001R "
    kPair,  // two int32, "001C 002C 002I "
    kPP,    // plunge point: type int32 then X, Y, Zmax, Zmin float32, "003C 001I 004R "
};

// One position of a key table.
struct InfoKey {
    const char* key;  // two characters; "" for the text slot (last position)
    InfoShape shape;  // payload
};

// What differs between the modules.
struct InfoKind {
    std::vector<InfoKey> keys;   // position 0 "??", the typed keys, then the text slot
    int pp_get_minimum;          // file-mode get by code: smallest buffer for PP
    int pair_get_minimum;        // likewise for two ints
    int value_get_minimum;       // likewise for one int or real
};

// The file an operation names: its record file, its lock file, and a label for the dump title.
struct InfoName {
    std::string file;   // expanded path of the .inf file
    std::string lock;   // expanded path of the .lck file
    std::string label;  // "outil5", "zone", "batch12"
};

// A key position, and for a text line the digits to write into the text slot first.
struct InfoTarget {
    int position = 0;  // key table position
    int line = -1;     // 0 to 99: the text line; -1: the slot's digits as they stand
};

// Value sizes handed in and out by the typed keys (PP in the callers' order X, Y, Zmax, Zmin, type).
int info_value_size(InfoShape shape);

// What write-back does with an entry of a memory image.
enum class InfoChange {
    kUnchanged,  // as read from the file: nothing to write
    kAdded,      // added after the image was read: appended
    kChanged,    // set or deleted after the image was read: its record is rewritten or deleted
};

// One record of a memory image.
struct InfoEntry {
    int code = -1;          // key code: 100 + position for a typed key, the line for a text; -1 read deleted or opaque
    bool deleted = false;   // deleted; code is the key it held until then, which write-back needs
    bool opaque = false;    // a record of a key or shape this module does not know: never touched
    int capacity = 0;       // payload bytes the record holds
    InfoChange change = InfoChange::kUnchanged;  // what write-back does with it
    bool has_value = false; // value holds the record's value
    std::string value;      // text, or typed payload in the callers' order and native byte order
};

class InfoEngine {
public:
    explicit InfoEngine(const InfoKind& kind);
    ~InfoEngine();
    InfoEngine(const InfoEngine&) = delete;
    InfoEngine& operator=(const InfoEngine&) = delete;

    const InfoKind& kind() const { return kind_; }
    int text_slot() const { return static_cast<int>(kind_.keys.size()) - 1; }
    InfoShape shape_of(const InfoTarget& t) const;
    // Image code of a target; the slot as it stands has none (-1000).
    int memory_code(const InfoTarget& t) const;

    // Keyed access: file mode, or the image while one is loaded (set and remove: with write-back).
    // Values are texts (without NUL) or the typed payload in the callers' order. Results follow
    // the record argument: the record on success, a code on failure.
    void get(const InfoName& name, int& rec, const InfoTarget& t, std::string& value);
    void set(const InfoName& name, int& rec, const InfoTarget& t, std::string_view value);
    void remove(const InfoName& name, int& rec, const InfoTarget& t);
    void remove_file(const InfoName& name, int& rec);
    // Deletes every record after record rec, whatever its key.
    void remove_after(const InfoName& name, int& rec);
    void find(const InfoName& name, int& rec, const InfoTarget& t);
    void record_size(const InfoName& name, int& rec, int& size);

    // Keeps a file open (and locked) between operations.
    int open(const InfoName& name);
    int close();

    // Memory mode: load reads the image and keeps the file locked until end_memory writes it back.
    int load(const InfoName& name);
    // An image without write-back: gets and finds act on it, sets and deletes on the file kept
    // open under it, and end_memory frees it and writes nothing back.
    int read_image(const InfoName& name);
    int end_memory();
    bool image_loaded() const { return state_ == State::kMemory || state_ == State::kReading; }
    // The image in hand, whatever file it is of.
    void mem_get(int& rec, const InfoTarget& t, std::string& value) const;
    void dump() const;

    // Touches the lock of a file kept open so that waiters do not take it for stale.
    void keep_lock_alive();
    // Closes an open file without writing an image back, and releases its lock.
    void close_at_exit();
    // Back to the state at start (tests).
    void reset();

private:
    class Session;

    // The modes of an engine; move_to checks each change (infofile.cpp lists the moves).
    enum class State {
        kIdle,       // no file open, no lock held, no image
        kOperation,  // the file is open and locked for the one operation in hand, closed at its end
        kKeptOpen,   // the file stays open and locked between operations (after a lock lost and not
                     // had again, no unit is open until the next operation reopens it)
        kMemory,     // an image is loaded and is written back at end_memory; the file stays open and
                     // locked from the load (a close releases both: the write-back waits for the lock)
        kReading,    // an image is loaded for reads, file open and locked as for kMemory; sets and
                     // deletes go to the file as in kKeptOpen; end_memory writes nothing
    };
    void move_to(State to);
    int begin_image(const InfoName& name, State mode);

    int open_file(const InfoName& name, bool for_write, bool create, bool keep);
    int close_file();
    // Closes the record file of the unit and forgets the unit; the lock stays as it is.
    int close_unit();
    void close_unit_lost();
    int take_lock(const InfoName& name, bool& read_only);
    void release_lock();
    bool still_locked();
    void flush_header();
    void write_slot(const InfoTarget& t);
    int key_position(const unsigned char* status_and_key) const;

    // Work on the open unit.
    int do_get(int& rec, const InfoTarget& t, std::string& value);
    int do_set(int& rec, const InfoTarget& t, std::string_view value);
    int do_remove(int& rec, const InfoTarget& t);
    int search(int position, int after, int& found);
    int reusable(int position, int capacity, int after);
    int mark_deleted(std::int64_t offset, int length);
    int delete_record(int n);

    // Memory mode.
    bool use_image(const InfoName& name, int& rec);
    bool use_image_for_change(const InfoName& name, int& rec);
    int read_records();
    int write_image_back();
    void mem_set(int& rec, const InfoTarget& t, std::string_view value);
    void mem_remove(int& rec, const InfoTarget& t);
    void mem_find(int& rec, const InfoTarget& t) const;
    void mem_record_size(int& rec, int& size) const;
    void mark_changed(InfoEntry& e);
    void drop(InfoEntry& e);
    void free_image();

    const InfoKind& kind_;
    std::string slot_digits_ = "00";  // digits of the text slot

    // The open file.
    int unit_ = 0;                 // record-file unit, 0 when none is open
    State state_ = State::kIdle;   // the mode; only move_to changes it
    InfoName open_name_;           // names of the open file; its path is its identity
    bool created_ = false;         // this open created the file
    bool read_only_ = false;       // the lock could not be made: reads only

    // The held lock.
    std::string lock_file_;        // path of the lock this process holds, empty when none

    // Memory image.
    std::vector<InfoEntry> image_; // one entry per record, in record order
    std::string image_file_;       // path of the file whose image is loaded, empty when none
    InfoName image_name_;          // its names
    int image_count_ = 0;          // record count of the file when the image was read
    std::int64_t image_size_ = 0;  // size of the file when the image was read
    std::int64_t image_mtime_ = 0; // modification time (ns) of the file when the image was read
    bool modified_ = false;        // the image changed since it was read
    bool recreate_ = false;        // write back as a new file
};

// The generic get by code of the modules: the value into a caller's buffer by the rules of the mode
// in force (file mode: texts cut to length - 1 and a NUL, typed values need the kind's minimum;
// memory: the value must fit with its NUL). Padded: blanks after the text, all blanks when rec < 1.
// Direct: the image in hand, whatever file it is of. Returns the bytes or characters delivered.
// text_length, when given, receives the length of the text read (also when it does not fit).
int info_get_into(InfoEngine& e, const InfoName* name, int& rec, const InfoTarget& t, char* buffer, int length,
                  bool padded, std::size_t* text_length = nullptr);
// The generic set by code: a text up to its NUL within length (a buffer without NUL loses its
// trailing blanks), or the typed value's bytes.
void info_set_from(InfoEngine& e, const InfoName& name, int& rec, const InfoTarget& t, const char* data, int length);
// A blank-padded text without its trailing blanks.
std::string info_trimmed(const char* text, int length);
// The names of a file: «dir/base.inf» and «dir/lock_base.lck», expanded in 128 characters.
int info_names(const std::string& dir, const std::string& base, const std::string& lock_base, InfoName& out);
// The directory in force: the set one, else TVKZONE of the process environment, else ".".
std::string info_directory(const std::string& set_dir);

// Called at the steps of a write-back: "written" (the new copy is complete, the original untouched)
// and "renamed" (the copy replaced the original); a test stops the process there. Null removes it.
void info_set_write_back_hook(void (*hook)(const char* step));

// Touches the locks that the information files hold open (a long-running holder calls it now and then).
void info_keep_locks_alive();

}  // namespace tvk
