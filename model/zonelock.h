// The work-zone lock zonedesk.lck, the record of who holds it, and the project-number counter
// projet.num shared by all work zones of an installation.
//
// zonedesk.lck (text, LF line ends):
//   line 1   the user who opened the work zone
//   line 2   the host
// Its modification time tells when. The file is created exclusively: of two programs opening one
// work zone at once, only one creates it.
//
// projet.num in $TVKDATAPRO (text): its first line holds, after leading blanks, the last project
// code given out; it is rewritten as two blanks, the new code and a line end. Reading and
// rewriting happen under the lock file projet.lck, so that two programs never give out one code.
#pragma once

#include <array>
#include <cstddef>
#include <string>

// Who holds a work-zone lock. Each text holds at most its size less one character; a setter
// refuses a longer text (-42, the field unchanged) instead of cutting it.
class ZONE_LOCK_INFO {
public:
    static constexpr std::size_t kDirectorySize = 611;
    static constexpr std::size_t kTextSize = 32;

    void Clear();
    const char* Directory() const { return directory_.c_str(); }
    const char* Date() const { return date_.c_str(); }
    const char* User() const { return user_.c_str(); }
    const char* Host() const { return host_.c_str(); }
    int SetDirectory(const char* text);
    int SetDate(const char* text);
    int SetUser(const char* text);
    int SetHost(const char* text);

private:
    std::string directory_;  // the work-zone directory
    std::string date_;       // the lock file's modification time as text
    std::string user_;       // the user who holds the lock
    std::string host_;       // the machine
};

// States of a ZONE_LOCK.
enum : int {
    ZONE_LOCK_NOT_TRIED = 0,
    ZONE_LOCK_CREATED = 1,  // this object created the lock file; it removes it again
    ZONE_LOCK_EXISTS = 2,   // the lock file was there already; it is left alone
    ZONE_LOCK_FAILED = 3,   // the lock file could not be created
};

// The lock of one work zone, taken at construction from the info's directory, user and host.
class ZONE_LOCK {
public:
    ZONE_LOCK() = default;
    explicit ZONE_LOCK(const ZONE_LOCK_INFO& info);
    ~ZONE_LOCK() { Release(); }
    ZONE_LOCK(const ZONE_LOCK&) = delete;
    ZONE_LOCK& operator=(const ZONE_LOCK&) = delete;

    int State() const { return state_; }
    const char* Path() const { return path_.c_str(); }
    // Deletes the lock file when this object created it; otherwise nothing.
    void Release();

private:
    int state_ = ZONE_LOCK_NOT_TRIED;
    std::string path_;  // the lock file's path
};

// 0, or 5 when the directory is missing or empty or the lock file cannot be read: the info gets
// the directory, the file's date as the classic 24-character text and its two lines.
int zone_lock_read(const char* directory, ZONE_LOCK_INFO& info);
// zone_lock_read for the directory of the lock's path.
int zone_lock_read_record(const ZONE_LOCK& lock, ZONE_LOCK_INFO& info);

// The project code after leading blanks as a number (two characters, 0..775; 0 for no code).
int code_text_to_number(const char* text);
// The code of a number, in one static 5-character buffer that the next call overwrites.
const char* number_to_code_text(int number);

// The next project code from projet.num, which is rewritten with it; an empty text (static
// buffer) when TVKDATAPRO is unset, the counter cannot be read, locked or rewritten, or every code
// has been given out.
const char* next_project_number();
