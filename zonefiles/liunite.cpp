#include "zonefiles/liunite.h"

#include <string>

#include "foundation/expand.h"

namespace tvk {
namespace {

constexpr float kInchPerMillimetre = 0.03937008f;

struct Units {
    bool known = false;  // worked out in this process
    int code = 1;        // 1 millimetre, 2 inch
};

Units& units() {
    static Units state;
    return state;
}

const Units& known_units() {
    Units& u = units();
    if (u.known) return u;
    u.known = true;
    std::string value = "$TVKUNITS";
    expand_text(value, 128, false);
    value.erase(value.find_last_not_of(' ') + 1);
    // The comparison is exact: "INCH" or "inches" are millimetres.
    u.code = value == "inch" ? 2 : 1;
    return u;
}

}  // namespace

void unit_code(int& unit) { unit = known_units().code; }

float unit_factor(int unit) { return unit == 2 ? kInchPerMillimetre : 1.0f; }

int unit_code_valid(int unit) { return unit == 2 ? 2 : 1; }

void reset_units() { units() = Units{}; }

}  // namespace tvk
