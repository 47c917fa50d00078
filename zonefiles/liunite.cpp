// The gap line of the zone description (text line 31), "(f10.3,a20)":
//   COLUMNS  DESCRIPTION
//     1-10   the gap, 3 decimals, right-aligned
//    11-30   "   gap", right-aligned (14 blanks before it)
// Readers take the first number of the line, free-form.
#include "zonefiles/liunite.h"

#include <array>
#include <string>
#include <string_view>

#include "foundation/expand.h"
#include "foundation/modstate.h"
#include "foundation/unitio.h"
#include "zonefiles/zone.h"

namespace tvk {
namespace {

constexpr float kInchPerMillimetre = 0.03937008f;
constexpr int kGapLine = 31;
constexpr int kGapBuffer = 60;
constexpr int kScaleKey = 106;

struct Units {
    bool known = false;  // worked out in this process
    int code = 1;        // 1 millimetre, 2 inch
    float scale = 1.0f;  // the zone scale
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
    int rec = 0;
    float scale = 0.0f;
    zone_ec_get(rec, scale);
    u.scale = rec > 0 && scale > 0.0f ? scale : 1.0f;
    return u;
}

// Zone text line 31 into the 60-character buffer; its record number, or a negative code.
int gap_line(std::array<char, kGapBuffer>& buffer) {
    int rec = 0;
    zone_get_f(rec, kGapLine, buffer.data(), kGapBuffer);
    return rec;
}

}  // namespace

void read_units(int& unit, float& scale) {
    unit = known_units().code;
    scale = known_units().scale;
}

void unit_code(int& unit) { unit = known_units().code; }

void zone_scale(float& scale) { scale = known_units().scale; }

float unit_factor(int unit) { return unit == 2 ? kInchPerMillimetre : 1.0f; }

int unit_code_valid(int unit) { return unit == 2 ? 2 : 1; }

void unit_factor_per_scale(float& factor) { factor = unit_factor(known_units().code) / known_units().scale; }

void read_gap(float& gap) {
    std::array<char, kGapBuffer> buffer;
    gap = 0.0f;
    if (gap_line(buffer) < 1) return;
    float value = 0.0f;
    const ReadItem items[] = {&value};
    // A line whose first item is not a number counts as no gap.
    if (read_values(std::string_view(buffer.data(), buffer.size()), items) == 0) gap = value;
}

int write_gap(float gap) {
    std::array<char, kGapBuffer> buffer;
    int rec = gap_line(buffer);
    if (rec < 1) rec = 0;  // a new record
    const WriteItem items[] = {gap, std::string_view("   gap")};
    const std::string text = format_line("(F10.3,A20)", items);
    zone_set(rec, kGapLine, text.data(), static_cast<int>(text.size()));
    return rec < 0 ? rec : 0;
}

void reset_units() { units() = Units{}; }

const bool state_registered =
    tvk::register_module_state("zonefiles/liunite", reset_units, tvk::ResetOrder::work_zone);

}  // namespace tvk
