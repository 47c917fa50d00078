/*
 * Draws a text progress bar on the console and redraws it only when it has grown, remembering the
 * stars shown between calls in one variable. A call with done 0 prints the scale and clears that
 * memory, so it has to start each new bar.
 */
#include "calc/lib/gcompt.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/modstate.h"

namespace calc {

namespace {

constexpr int kFullBar = 30;
int shown = 0;  // stars already on the console

}  // namespace

void progress_bar(int total, int done) {
    const long long t = total < 1 ? 1 : total;
    // Widened so that the product cannot overflow: 7 of 20 gives 210 / 20 = 10 stars.
    long long stars = std::llabs(static_cast<long long>(done) * kFullBar / t);
    if (stars > kFullBar)
        stars = kFullBar;
    if (done == 0) {
        std::printf("\r 10-20-30-40-50-60-70-80-90-100%%\n\n");
        shown = 0;
    }
    if (stars > shown) {
        std::printf("\r %s\r", std::string(static_cast<std::size_t>(stars), '*').c_str());
        if (stars == kFullBar)
            std::printf("\n\n");
        else
            std::fflush(stdout);
    }
    shown = static_cast<int>(stars);
}

void end_console_line() {
    std::printf("\r");
    std::fflush(stdout);
}

void clear_console() {
    // The terminal's own clear sequence: erase the screen, cursor home.
    std::printf("\x1b[2J\x1b[H");
    std::fflush(stdout);
}

void reset_progress_bar() { shown = 0; }

const bool state_registered =
    tvk::register_module_state("calc/lib/gcompt", reset_progress_bar, tvk::ResetOrder::program);

}  // namespace calc
