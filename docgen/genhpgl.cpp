// An HP-GL plot file is text: commands of two upper-case letters, each followed by up to five
// decimal arguments separated by ',' and ended by ';' ("IP 0,0,1000,500;"). Blanks, control
// characters and bytes above the 7-bit range may stand anywhere and are skipped.
#include "docgen/genhpgl.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "docgen/genps.h"
#include "foundation/dynamic.h"
#include "foundation/modstate.h"
#include "foundation/sformat.h"

namespace {

// Turns a plot file into PostScript path operators by reading it twice. The first pass only widens
// a box from the IP and IW commands; after a rewind, the second pass applies the pen and PA
// commands, scaling each point by that box into the unit square. Reader, window, pen and line
// length share one static state, so the window has to be set before points are written and two
// drawings cannot overlap.
constexpr std::size_t kArgumentText = 78;  // characters of one argument
constexpr int kPathLine = 128;

// Codes start at 1, which leaves 0 free both as the end mark and as the reader's sign of an
// unknown mnemonic.
const NAME_TABLE_ENTRY kMnemonics[] = {
    {HPGL_PU, "PU"}, {HPGL_PD, "PD"}, {HPGL_PA, "PA"}, {HPGL_IN, "IN"}, {HPGL_SP, "SP"},
    {HPGL_VS, "VS"}, {HPGL_IP, "IP"}, {HPGL_LT, "LT"}, {HPGL_IW, "IW"}, {HPGL_AF, "AF"},
    {HPGL_NR, "NR"}, {HPGL_FT, "FT"}, {HPGL_PM, "PM"}, {HPGL_FP, "FP"}, {0, nullptr},
};

struct HpglState {
    int pushed = -1;           // the pushed-back character, -1 for none
    bool pen_down = false;
    float x0 = 0, y0 = 0;      // window origin
    float wx = 0, wy = 0;      // window sizes
    bool empty_window = true;  // no IP or IW gave an extent
    int path_length = 0;       // characters on the current line of the path output
};

HpglState& state() {
    static HpglState s;
    return s;
}

bool is_argument_char(int c) { return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-'; }

// An empty window puts every point at the cell's origin; a window without width or height puts
// the points in the middle of that direction instead of dividing by zero.
double unit(float v, float origin, float size) {
    if (state().empty_window) return 0.0;
    if (size == 0.0f) return 0.5;
    return (static_cast<double>(v) - origin) / size;
}

void path_point(std::FILE* output, float x, float y, const char* op) {
    const HpglState& s = state();
    // Both coordinates and the operator go out as one token, so a line feed never separates a
    // point from its operator.
    ps_path_token(output, tvk::sformat("%f %f %s", unit(x, s.x0, s.wx), unit(y, s.y0, s.wy), op));
}

}  // namespace

int hpgl_skip(std::FILE* file) {
    int c;
    // EOF is tested first because it is negative and would otherwise be skipped like a blank,
    // looping forever.
    while ((c = std::fgetc(file)) != EOF && (c < '!' || c > 127)) {
    }
    return c;
}

int hpgl_next_char(std::FILE* file) {
    HpglState& s = state();
    if (s.pushed >= 0) {
        const int c = s.pushed;
        s.pushed = -1;
        return c;
    }
    const int c = hpgl_skip(file);
    if (c != EOF) return c;
    std::fputs("Unexpected end-of-file, aborting...\n", stderr);
    // 0 is neither a separator nor an argument character, so a file cut off inside an argument
    // list ends the reader's loop with an error.
    return 0;
}

int hpgl_read_command(std::FILE* file, int& code, int& count, float arguments[kHpglArguments]) {
    count = 0;
    code = 0;
    // The first character is read without hpgl_next_char so that an end of file between commands
    // returns 1 quietly, while one inside a command is reported.
    const int first = hpgl_skip(file);
    if (first == EOF) return 1;
    state().pushed = first;
    // Braced initialisers are evaluated left to right, so the pushed-back character lands first
    // and the next one second.
    const char mnemonic[3] = {static_cast<char>(hpgl_next_char(file)), static_cast<char>(hpgl_next_char(file)), 0};
    code = name_table_lookup(kMnemonics, mnemonic);
    if (code == 0) {
        std::fprintf(stderr, "Unknown command: %s; aborting...", mnemonic);
        return -1;
    }
    std::string argument;
    for (;;) {
        const int c = hpgl_next_char(file);
        if (c == ',' || c == ';') {
            // An empty argument before ',' counts as 0, but one before ';' adds nothing: "PU;" has
            // no arguments, "PA ,5;" has 0 and 5, and "PA 1,2,;" has two.
            if (c == ',' || !argument.empty()) {
                if (count == kHpglArguments) {
                    std::fprintf(stderr, "too many arguments (%d)\n", count + 1);
                    return -1;
                }
                const double value = std::strtod(argument.c_str(), nullptr);
                // A number beyond the 32-bit reals cannot be drawn.
                if (!(std::fabs(value) <= FLT_MAX)) {
                    std::fprintf(stderr, "argument value out of range :%s\n", argument.c_str());
                    return -1;
                }
                arguments[count++] = static_cast<float>(value);
                argument.clear();
            }
            if (c == ';') return 0;
            continue;
        }
        if (!is_argument_char(c)) {
            std::fprintf(stderr, "illegal character value: %c (%d), aborting...", c, c);
            return -1;
        }
        argument += static_cast<char>(c);
        if (argument.size() > kArgumentText) {
            std::fprintf(stderr, "argument value too long :%s\n", argument.c_str());
            return -1;
        }
    }
}

int hpgl_draw_command(std::FILE* output, int code, int count, const float* arguments) {
    HpglState& s = state();
    switch (code) {
        case HPGL_PU: s.pen_down = false; break;
        case HPGL_PD: s.pen_down = true; break;
        case HPGL_PA:
            // A PA without a whole point moves nowhere.
            if (count < 2) break;
            if (s.pen_down) ps_lineto(output, arguments[0], arguments[1]);
            else ps_moveto(output, arguments[0], arguments[1]);
            break;
        default: break;
    }
    return 0;
}

int ps_draw_hpgl(float, float, std::FILE* file, std::FILE* output) {
    HpglState& s = state();
    s.pushed = -1;
    // The box starts inverted, so a file without a usable IP or IW leaves the minimum above the
    // maximum and hpgl_set_window takes it as empty.
    float box[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    int code = 0, count = 0;
    float a[kHpglArguments] = {};
    while (hpgl_read_command(file, code, count, a) == 0) {
        if ((code != HPGL_IW && code != HPGL_IP) || count != 4) continue;
        // Corners may come in either order, and several windows are united: 0,0,1000,500 with
        // 800,600,-100,50 gives -100,0,1000,600.
        box[0] = std::fmin(box[0], std::fmin(a[0], a[2]));
        box[2] = std::fmax(box[2], std::fmax(a[0], a[2]));
        box[1] = std::fmin(box[1], std::fmin(a[1], a[3]));
        box[3] = std::fmax(box[3], std::fmax(a[1], a[3]));
    }
    std::rewind(file);
    s.pushed = -1;
    hpgl_set_window(box);
    while (hpgl_read_command(file, code, count, a) == 0) hpgl_draw_command(output, code, count, a);
    s.pushed = -1;
    if (output) std::fputc('\n', output);
    ps_reset_line_length();
    return 0;
}

int ps_path_token(std::FILE* output, const std::string& text) {
    if (!output) return 0;
    HpglState& s = state();
    const int length = static_cast<int>(text.size());
    // The extra one is the separator. From 120, a token of 7 characters reaches 128 and stays on
    // the line; one of 8 would reach 129, so it starts a new line and the count becomes 8.
    s.path_length += length + 1;
    int failed;
    if (s.path_length <= kPathLine) {
        failed = std::fputc(' ', output) == EOF;
    } else {
        failed = std::fputc('\n', output) == EOF;
        s.path_length = length;
    }
    // The non-short-circuit | still writes the text when the separator failed.
    return failed | (std::fwrite(text.data(), 1, text.size(), output) != text.size());
}

void ps_moveto(std::FILE* output, float x, float y) { path_point(output, x, y, "moveto"); }
void ps_lineto(std::FILE* output, float x, float y) { path_point(output, x, y, "lineto"); }

void hpgl_set_window(const float box[4]) {
    HpglState& s = state();
    // Equal bounds are not empty: the size is then 0 and unit() centres that direction.
    s.empty_window = box[0] > box[2] || box[1] > box[3];
    s.x0 = s.empty_window ? 0 : box[0];
    s.y0 = s.empty_window ? 0 : box[1];
    s.wx = s.empty_window ? 0 : box[2] - box[0];
    s.wy = s.empty_window ? 0 : box[3] - box[1];
}

bool hpgl_pen_down() { return state().pen_down; }
void hpgl_set_pen_down(bool down) { state().pen_down = down; }
void hpgl_reset_path_line_length() { state().path_length = 0; }

void reset_hpgl_state() { state() = HpglState(); }

namespace {
const bool state_registered = tvk::register_module_state("docgen/genhpgl", reset_hpgl_state, tvk::ResetOrder::program);
}  // namespace
