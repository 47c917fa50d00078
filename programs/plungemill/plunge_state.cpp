/*
 * Builds the table of sideways steps that choose_escape tries around the last plunge.
 */
#include "programs/plungemill/plunge_state.h"

#include <cmath>
#include <string_view>

#include "foundation/errfuns.h"

namespace plunge {

void escape_directions(PlungeState& state, int n) {
    if (n < 1 || n > 200) {
        constexpr std::string_view routine = "escape_directions", message = "direction count % outside 1 to 200";
        fatal_error1_f(routine.data(), static_cast<int>(routine.size()), message.data(),
                       static_cast<int>(message.size()), n);
    }
    // Integer division rounds down: n = 8 gives 45 degrees, with directions from 45 to 360, while
    // n = 7 gives 51 degrees and a last direction at 357.
    const int step = 360 / n;  // whole degrees
    state.directions.assign(static_cast<std::size_t>(n), EscapeDirection{});
    for (int i = 1; i <= n; ++i) {
        // "3.1416, not the full-precision pi"
        float a = static_cast<float>(i * step) * 3.1416f / 180.0f;
        state.directions[static_cast<std::size_t>(i - 1)].dx = 3.0f * std::cos(a);
        state.directions[static_cast<std::size_t>(i - 1)].dy = 3.0f * std::sin(a);
    }
}

}  // namespace plunge
