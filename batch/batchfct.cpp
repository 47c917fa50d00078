/*
 * Converts start times to and from text, resolves directories and decides whether a directory
 * belongs to a given zone. The zone decisions rest on a small identity file, whose path and
 * leading bytes come from the same helpers for reading and checking. Reading falls back to a
 * wildcard identity, which checking and matching accept without comparing. Times, directories and
 * identities are returned as pointers into separate file-level storage, so a call overwrites only
 * its own kind of result.
 */
#include "batch/batchfct.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/batchmsg.h"
#include "foundation/clock.h"
#include "foundation/environ.h"
#include "foundation/expand.h"

namespace {

constexpr int kMaxDemons = 32;
constexpr int kDirCapacity = 1024;
constexpr char kIdentityFile[] = "workzone.num";
constexpr std::size_t kIdentityLength = 8;
// Parts of a time of day are capped so that their sum cannot overflow.
constexpr long long kTimePartMax = 1000000000LL;

std::string full_dir_result;
std::string identity_result;
char time_text[16];

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The first 9 bytes of the identity file; fewer when it is shorter; nothing when it cannot be read.
std::string identity_bytes(const std::string& path) {
    // The descriptor is not inherited by programs started through exec.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    // One byte more than an identity is requested so that callers can tell a file of exactly 8
    // bytes, which they reject, from a longer one.
    char buffer[kIdentityLength + 1];
    std::size_t got = 0;
    // A single read may deliver less than asked for, so reading goes on until the buffer is full;
    // end of file and an error both end it and keep what has arrived.
    while (got < sizeof buffer) {
        ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return std::string(buffer, got);
}

std::string identity_path(const char* directory) {
    return std::string(directory ? directory : "") + "/" + kIdentityFile;
}

long long time_part(const std::string& text) {
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    // strtoll saturates on overflow, so even an endless row of digits ends up at the cap.
    return std::clamp(v, -kTimePartMax, kTimePartMax);
}

}  // namespace

const char* batch_status_name(int code) {
    static const char* const names[] = {"None", "Running", "Ready", "Finished", "Stopped", "Paused", "Delayed"};
    return code >= 0 && code < 7 ? names[code] : nullptr;
}

std::time_t batch_delay_from_time(const char* text) {
    if (!text) return 0;
    std::string t(text, strnlen(text, 19));
    // The cast matters: isdigit is undefined for negative char values.
    if (std::none_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); })) return 0;
    long long part[3] = {0, 0, 0};
    std::size_t from = 0;
    // Parts that are not given stay 0, and whatever follows a third colon is ignored.
    for (int i = 0; i < 3 && from <= t.size(); ++i) {
        std::size_t colon = t.find(':', from);
        part[i] = time_part(t.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    // A start time of 0 means none: midnight is asked for as one second past.
    if (part[0] == 0 && part[1] == 0 && part[2] == 0) part[2] = 1;
    long long wanted = part[0] * 3600 + part[1] * 60 + part[2];
    std::time_t now = tvk::clock_now();
    std::tm local{};
    localtime_r(&now, &local);
    long long today = local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    long long delay = wanted - today;
    // A time already past today moves to tomorrow: "7:30" asked for at 08:00:00 gives 27000 -
    // 28800 + 86400 = 84600 seconds from now. A time equal to the present one gives now itself.
    if (wanted < today) delay += 86400;
    return static_cast<std::time_t>(now + delay);
}

const char* batch_time_text(long seconds, int am_pm) {
    int h, m, s;
    // 86399 is 23:59:59, the last time of day; anything larger is taken as an absolute time. 3725
    // stays below and gives 1, 2 and 5, shown as 01:02:05.
    if (seconds > 86399) {
        std::time_t t = static_cast<std::time_t>(seconds);
        std::tm local{};
        localtime_r(&t, &local);
        h = local.tm_hour;
        m = local.tm_min;
        s = local.tm_sec;
    } else {
        h = static_cast<int>(seconds / 3600);
        m = static_cast<int>(seconds / 60 % 60);
        s = static_cast<int>(seconds % 60);
    }
    if (!am_pm) {
        std::snprintf(time_text, sizeof time_text, "%.2d:%.2d:%.2d", h, m, s);
    } else {
        // The hour after noon is PM too; every hour but 13 to 23 is shown as it is.
        const char* half = h >= 12 && h <= 23 ? "PM" : "AM";
        int shown = h > 12 && h <= 23 ? h - 12 : h;
        std::snprintf(time_text, sizeof time_text, "%.2d:%.2d:%.2d %s", shown, m, s, half);
    }
    return time_text;
}

void batch_lower_case(char* text) {
    if (!text) return;
    for (; *text; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

const char* batch_full_dir(const char* directory) {
    const char* given = directory && *directory ? directory : ".";
    if (given[0] == '@') {
        full_dir_result = given;
        return full_dir_result.c_str();
    }
    std::string text = given;
    if (text.size() < static_cast<std::size_t>(kDirCapacity)) {
        char buffer[kDirCapacity];
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        int rc = expchaine_str(buffer, kDirCapacity);
        // An undefined variable leaves a usable text; any other failure keeps the directory as given.
        if (rc == 0 || rc == -43) text = buffer;
    }
    // One trailing separator is dropped, but a lone "/" must stay, or the root would become an
    // empty path.
    if (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    full_dir_result = text;
    if (is_directory(text)) {
        // realpath also resolves symbolic links and allocates its result, which has to be freed
        // here. If it fails, or the text is no directory, the expanded text is the answer.
        if (char* real = ::realpath(text.c_str(), nullptr)) {
            full_dir_result = real;
            std::free(real);
        }
    }
    return full_dir_result.c_str();
}

const char* workzone_number_read(const char* directory) {
    identity_result = TVK_ANY_ZONE_ID;
    std::string path = identity_path(directory);
    // The extra room lets the path grow during expansion.
    std::vector<char> buffer(path.size() + 2 + kDirCapacity);
    std::memcpy(buffer.data(), path.c_str(), path.size() + 1);
    // Stricter than batch_full_dir: here an undefined variable, too, ends in the wildcard
    // identity.
    if (expchaine_str(buffer.data(), static_cast<int>(buffer.size())) != 0) return identity_result.c_str();
    std::string bytes = identity_bytes(buffer.data());
    if (bytes.size() > kIdentityLength) identity_result = bytes.substr(0, kIdentityLength);
    return identity_result.c_str();
}

int workzone_number_check(const char* directory, const char* identity) {
    std::string path = identity_path(directory);
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    if (batch_path_normalise(buffer.data(), buffer.size()) != 0) return 0;
    path = buffer.data();
    if (exists(path)) {
        // Without a particular identity to compare, the presence of the file is enough and its
        // content is not read.
        if (!identity || std::strcmp(identity, TVK_ANY_ZONE_ID) == 0) return 1;
        std::string bytes = identity_bytes(path);
        // A file that is unreadable or too short matches no particular identity.
        return bytes.size() > kIdentityLength && bytes.substr(0, kIdentityLength) == identity ? 1 : 0;
    }
    return directory && is_directory(directory) ? 1 : 0;
}

int workzone_number_match(const char* a, const char* b) {
    if (!a || !b || std::strcmp(a, TVK_ANY_ZONE_ID) == 0 || std::strcmp(b, TVK_ANY_ZONE_ID) == 0) return 1;
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

int batch_max_demons() {
    const char* value = Wgetenv("TVK_BATCH_CLIENT");
    if (!value) return 1;
    long n = std::strtol(value, nullptr, 10);
    // The limit is applied before narrowing to int, so a huge value cannot wrap: "100" gives 32,
    // while "0", a negative number or a text without a leading number gives 1.
    return n > 1 ? static_cast<int>(std::min<long>(n, kMaxDemons)) : 1;
}
