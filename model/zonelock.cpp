/*
 * Marks a work zone as taken by creating a file that names the holder, reads that file back for
 * whoever finds it there, and gives out project codes from a shared counter. Constructing a
 * ZONE_LOCK tries to create the file at once; the state it ends in decides whether Release, which
 * the destructor also runs, may delete it. The counter has a lock file of its own, held from
 * before the old code is read until the new one has replaced it, so that a code is read, raised
 * and stored as one step.
 */
#include "model/zonelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation/cfile.h"
#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/lock.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "model/zonefns.h"
#include "zonefiles/axes.h"

namespace {

constexpr const char* kLockName = "zonedesk.lck";
constexpr const char* kCounterName = "projet.num";
constexpr const char* kCounterLockName = "projet.lck";
constexpr const char* kCounterTempName = "projet.tmp";
// The lines of a lock file are read up to this many characters.
constexpr std::size_t kLockLineMax = 79;
// The highest number a two-character code can give.
constexpr int kLastCode = 775;

// The first line of the stream without its line end; false when it is longer than the limit.
bool read_lock_line(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
        // One character above the limit is let in, to leave room for a carriage return: 79
        // characters and "\r" pass, while 80 characters without one fail at the size test at the
        // end.
        if (line.size() > kLockLineMax) return false;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.size() <= kLockLineMax;
}

// Creates the file only when none exists, and writes the text into it: 1 created, 2 it existed,
// 3 it could not be created or written (then it is not left behind).
int create_exclusive(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    // Only EEXIST means that somebody holds the lock. A missing directory or missing rights give
    // ZONE_LOCK_FAILED, so a caller can tell the two apart.
    if (fd < 0) return errno == EEXIST ? ZONE_LOCK_EXISTS : ZONE_LOCK_FAILED;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The close comes first in the test, so the descriptor is closed even after a short write.
    if (::close(fd) == 0 && written) return ZONE_LOCK_CREATED;
    ::unlink(path.c_str());
    return ZONE_LOCK_FAILED;
}

}  // namespace

void ZONE_LOCK_INFO::Clear() {
    directory_.clear();
    date_.clear();
    user_.clear();
    host_.clear();
}

int ZONE_LOCK_INFO::SetDirectory(const char* text) {
    return set_bounded_text(directory_, text, kDirectorySize, "work-zone directory");
}
int ZONE_LOCK_INFO::SetDate(const char* text) { return set_bounded_text(date_, text, kTextSize, "lock date"); }
int ZONE_LOCK_INFO::SetUser(const char* text) { return set_bounded_text(user_, text, kTextSize, "user name"); }
int ZONE_LOCK_INFO::SetHost(const char* text) { return set_bounded_text(host_, text, kTextSize, "host name"); }

// A failure is neither thrown nor reported here; the caller has to look at State().
ZONE_LOCK::ZONE_LOCK(const ZONE_LOCK_INFO& info) {
    path_ = zone_path(info.Directory(), kLockName);
    state_ = create_exclusive(path_, std::string(info.User()) + "\n" + info.Host() + "\n");
}

void ZONE_LOCK::Release() {
    if (state_ != ZONE_LOCK_CREATED) return;
    ::unlink(path_.c_str());
    // A second call, such as the destructor's after an explicit Release, then does nothing.
    // Otherwise it could delete a lock that another program has created in the meantime.
    state_ = ZONE_LOCK_NOT_TRIED;
}

int zone_lock_read(const char* directory, ZONE_LOCK_INFO& info) {
    if (!directory || !*directory) return 5;
    struct stat st{};
    const std::string path = zone_path(directory, kLockName);
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 5;
    tvk::UniqueFile f = tvk::open_file(path.c_str(), "r");
    if (!f) return 5;
    std::string user, host;
    if (!read_lock_line(f.get(), user) || !read_lock_line(f.get(), host)) {
        tvk::report_error(tvk::sformat("The lock file %s holds a line that is too long.", path.c_str()).c_str());
        return 5;
    }
    // The classic ctime text without its line end: "Sun Dec 27 02:18:12 2026".
    std::tm when{};
    const std::time_t mtime = st.st_mtime;
    char date[64] = "";
    // %e pads a one-digit day with a blank, as ctime does, which keeps the text at 24 characters.
    // If the time cannot be converted the date stays empty.
    if (localtime_r(&mtime, &when)) std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &when);
    // A user or host of 32 to 79 characters passes the line reader but not its setter, and the
    // result is 5. Fields set before the refusal keep their new values.
    if (info.SetDirectory(directory) != 0 || info.SetDate(date) != 0 || info.SetUser(user.c_str()) != 0 ||
        info.SetHost(host.c_str()) != 0)
        return 5;
    return 0;
}

int zone_lock_read_record(const ZONE_LOCK& lock, ZONE_LOCK_INFO& info) {
    std::string directory = lock.Path();
    const std::size_t slash = directory.find_last_of("/\\");
    // The separator stays, so "/z/zonedesk.lck" gives "/z/". A lock that was not tried has an
    // empty path, hence an empty directory and the answer 5.
    directory = slash == std::string::npos ? std::string() : directory.substr(0, slash + 1);
    return zone_lock_read(directory.c_str(), info);
}

int code_text_to_number(const char* text) {
    if (!text) return 0;
    while (*text == ' ') ++text;
    char code[5] = "";
    // strncpy writes no terminator when it copies four characters; the fifth byte, zero from the
    // start, ends the text.
    std::strncpy(code, text, 4);
    int number = 0;
    tvk::code_to_number(code, number);
    return number;
}

const char* number_to_code_text(int number) {
    static char text[5];
    std::memset(text, 0, sizeof text);
    tvk::number_to_code(number, text);
    return text;
}

const char* next_project_number() {
    static char result[5];
    result[0] = '\0';
    const char* value = Wgetenv("TVKDATAPRO");
    if (!value || !*value) return result;
    char dir[611] = "";
    // Up to 609 characters are taken, and the expansion then works within the same buffer.
    if (std::strlen(value) >= sizeof dir - 1) {
        tvk::report_error(tvk::sformat("TVKDATAPRO is longer than %zu characters.", sizeof dir - 2).c_str());
        return result;
    }
    std::strcpy(dir, value);
    if (expchaine_str(dir, sizeof dir) != 0) return result;

    const std::string counter = zone_path(dir, kCounterName);
    if (::access(counter.c_str(), F_OK) != 0) return result;
    const std::string lock = zone_path(dir, kCounterLockName);
    int status = 0;
    lock_wait(lock.c_str(), status);
    // This return comes before the guard below exists, so a lock that was not obtained is not
    // removed.
    if (status >= 2) {
        tvk::report_error(tvk::sformat("The project counter %s cannot be locked.", counter.c_str()).c_str());
        return result;
    }
    // Removes the counter's lock on each return from here on. It refers to the string lock, which
    // is declared earlier and so outlives it.
    struct Unlock {
        const std::string& name;
        ~Unlock() {
            int s = 0;
            lock_remove(name.c_str(), s);
        }
    } unlock{lock};

    std::string line;
    {
        tvk::UniqueFile in = tvk::open_file(counter.c_str(), "r");
        if (!in) return result;
        char buffer[256] = "";
        if (std::fgets(buffer, sizeof buffer, in.get())) line = buffer;
    }
    // An empty counter counts as 0, so the first code given out is that of 1. After 775 the next
    // would be 776, which is refused with the counter unchanged.
    const int next = code_text_to_number(line.c_str()) + 1;
    if (next > kLastCode) {
        tvk::report_error(tvk::sformat("Every project code of %s has been given out.", counter.c_str()).c_str());
        return result;
    }
    const std::string code = number_to_code_text(next);
    // Written aside and renamed, so that a failed write leaves the last code in place.
    const std::string temp = zone_path(dir, kCounterTempName);
    tvk::UniqueFile out = tvk::open_file(temp.c_str(), "w");
    const bool written = out && std::fprintf(out.get(), "  %s\n", code.c_str()) > 0;
    if (!tvk::close_file(out) || !written || std::rename(temp.c_str(), counter.c_str()) != 0) {
        ::unlink(temp.c_str());
        tvk::report_error(tvk::sformat("The project counter %s cannot be rewritten.", counter.c_str()).c_str());
        return result;
    }
    // Filled only after the rename has succeeded, so no code is handed out that the counter does
    // not record.
    std::strcpy(result, code.c_str());
    return result;
}
