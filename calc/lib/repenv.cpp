#include "calc/lib/repenv.h"

#include <array>
#include <string>

#include "foundation/expand.h"
#include "foundation/reperes.h"
#include "foundation/tvkerr.h"

namespace calc {
namespace {

constexpr std::size_t kNameWidth = 128;

// The text without its trailing blanks and control characters.
std::string_view significant(std::string_view name) {
    std::size_t end = name.size();
    while (end > 0 && static_cast<unsigned char>(name[end - 1]) <= 32) --end;
    return name.substr(0, end);
}

// The fixed names as the frames know them; any other name resolved as a file. 0 or the search's
// failure code.
int frame_name(std::string_view given, std::string& name) {
    given = significant(given);
    if (given == "CAO" || given == "CAD") {
        name = "CAD";
        return tvk::kOk;
    }
    if (given == "MACHINE") {
        name = "MACHINE";
        return tvk::kOk;
    }
    // A blank name names no file, and a longer one would not fit the frame's name.
    if (given.empty()) return tvk::kInvalidFilename;
    if (given.size() > kNameWidth) return tvk::kTooLong;
    std::array<char, kNameWidth> buffer;
    int code = 0;
    find_in_path_f(given.data(), static_cast<int>(given.size()), buffer.data(), static_cast<int>(buffer.size()), code);
    if (code != tvk::kOk) return code;
    name = std::string(significant(std::string_view(buffer.data(), buffer.size())));
    return tvk::kOk;
}

// Slot 0: the first of slots 4 to 8 not loaded; false when there is none.
bool free_slot(int& slot) {
    if (slot != 0) return true;
    for (int n = 4; n <= 8; ++n)
        if (!tvk::frame_slot_defined(n)) {
            slot = n;
            return true;
        }
    return false;
}

template <typename Load>
void by_reference(int& slot, const char* name, int name_length, int& status, Load load) {
    if (slot == 1) return;
    if (!free_slot(slot)) {
        status = -1;
        return;
    }
    std::string_view text(name ? name : "", name && name_length > 0 ? static_cast<std::size_t>(name_length) : 0);
    status = load(slot, significant(text));
}

}  // namespace

int load_frame_by_name(int slot, std::string_view name) {
    std::string resolved;
    int code = frame_name(name, resolved);
    return code != tvk::kOk ? code : tvk::frame_get(slot, resolved.c_str());
}

int load_frame_by_name_scaled(int slot, double scale, std::string_view name) {
    std::string resolved;
    int code = frame_name(name, resolved);
    return code != tvk::kOk ? code : tvk::frame_get_scaled(slot, static_cast<float>(scale), resolved.c_str());
}

void load_frame_by_name_f(int& slot, const char* name, int name_length, int& status) {
    by_reference(slot, name, name_length, status, [](int s, std::string_view n) { return load_frame_by_name(s, n); });
}

void load_frame_by_name_scaled_f(int& slot, const float& scale, const char* name, int name_length, int& status) {
    const double widened = scale;
    by_reference(slot, name, name_length, status,
                 [widened](int s, std::string_view n) { return load_frame_by_name_scaled(s, widened, n); });
}

}  // namespace calc
