#include "helpers/units.h"

#include <algorithm>
#include <vector>

#include "foundation/modstate.h"

namespace {

struct UnitDefaults {
    int unit = 1;
    float scale = 1.0f;
    int unit_counter = 0;
    int diameter_mode = 1;
    int diameter_counter = 0;
};
UnitDefaults defaults;

// The live observers, in the order they were made, each with the serial number it got then: an
// observer made during a round at the address of one destroyed in it is another observer. Not
// module state to reset: each observer leaves the list when it is destroyed. Never destroyed itself,
// so that observers kept until exit (windows held by statics) can still leave it.
struct LiveObserver {
    UNITS_OBSERVER* observer;
    unsigned long long serial;
    bool operator==(const LiveObserver&) const = default;
};
std::vector<LiveObserver>& observers() {
    static auto* live = new std::vector<LiveObserver>;
    return *live;
}
void add_observer(UNITS_OBSERVER* o) {
    static unsigned long long next_serial = 0;
    observers().push_back({o, ++next_serial});
}

// An observer told may make or destroy others: each one still live when its turn comes is told,
// and one made during the round is told from the next change on.
void tell_observers() {
    const std::vector<LiveObserver> snapshot = observers();
    for (const LiveObserver& o : snapshot) {
        const auto& live = observers();
        if (std::find(live.begin(), live.end(), o) != live.end()) o.observer->UnitsUpdated();
    }
}

// NaN counts as zero too: it is neither below nor above.
bool is_zero(float v) { return !(v < 0.0f) && !(v > 0.0f); }

}  // namespace

double unit_factor(int unit) {
    switch (unit) {
        case 1: return 1.0;
        case 2: return 25.4;
        default: return 1e20;
    }
}

int set_default_unit(int unit) {
    if (unit != 0 && unit != defaults.unit) {
        defaults.unit = unit;
        ++defaults.unit_counter;
        tell_observers();
    }
    return defaults.unit;
}

float set_default_scale(float scale) {
    if (!is_zero(scale) && scale != defaults.scale) {
        defaults.scale = scale;
        ++defaults.unit_counter;
        tell_observers();
    }
    return defaults.scale;
}

int set_default_diameter_mode(int mode) {
    if (mode != 0) {
        defaults.diameter_mode = mode;
        ++defaults.diameter_counter;
        tell_observers();
    }
    return defaults.diameter_mode;
}

void reset_units_for_tests() { defaults = UnitDefaults{}; }

int UNITS_SCALED::SetUnit(int unit) {
    if (unit != 0 && unit != unit_) unit_ = unit;
    return unit_;
}

float UNITS_SCALED::SetScale(float scale) {
    if (!is_zero(scale) && scale != scale_) scale_ = scale;
    return scale_;
}

int UNITS_SCALED::Unit() const {
    if (unit_ != 0) return unit_;
    return defaults.unit != 0 ? defaults.unit : 1;
}

float UNITS_SCALED::Scale() const {
    if (!is_zero(scale_)) return scale_;
    return !is_zero(defaults.scale) ? defaults.scale : 1.0f;
}

int UNITS_SCALED::UnitsChanged(int acknowledge) {
    int changed = defaults.unit_counter > seen_ ? 1 : 0;
    if (acknowledge) seen_ = defaults.unit_counter;
    return changed;
}

int DIAMETER_INFO::Mode() const { return mode_ != 0 ? mode_ : defaults.diameter_mode; }

int DIAMETER_INFO::SetMode(int mode) {
    if (mode != 0) mode_ = mode;
    return mode_;
}

int DIAMETER_INFO::ModeChanged(int acknowledge) {
    int changed = defaults.diameter_counter > seen_ ? 1 : 0;
    if (acknowledge && seen_ < defaults.diameter_counter) seen_ = defaults.diameter_counter;
    return changed;
}

UNITS_OBSERVER::UNITS_OBSERVER() { add_observer(this); }

UNITS_OBSERVER::UNITS_OBSERVER(const UNITS_OBSERVER&) { add_observer(this); }

UNITS_OBSERVER::~UNITS_OBSERVER() {
    auto& live = observers();
    std::erase_if(live, [this](const LiveObserver& o) { return o.observer == this; });
}

namespace {
const bool state_registered =
    tvk::register_module_state("helpers/units", reset_units_for_tests, tvk::ResetOrder::program);
}  // namespace
