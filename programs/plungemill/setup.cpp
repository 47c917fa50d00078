/*
 * Sets up and drives a plunge roughing run over an existing toolpath. Run::start checks the
 * parameters, sizes a z-buffer from the part box and the toolpath's overhang, registers the offset
 * cutters and puts the stock in. Run::loop then hands one level at a time to plunge_level, and
 * Run::end adds the last move and completes the result. The three share one PlungeState and must
 * run in that order. The toolpath is read twice, first for its box and then level by level, both
 * times through read_position.
 */
#include "programs/plungemill/setup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc/lib/inputcheck.h"
#include "calc/lib/outilres.h"
#include "calc/lib/repenv.h"
#include "calc/lib/runreport.h"
#include "calc/lib/zbuf1.h"
#include "foundation/crenom.h"
#include "foundation/expand.h"
#include "foundation/reperef.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "programs/plungemill/alternatives.h"
#include "programs/plungemill/argv.h"
#include "programs/plungemill/htable.h"
#include "programs/plungemill/mrmove.h"
#include "programs/plungemill/plunge.h"
#include "programs/plungemill/section.h"
#include "zonefiles/basepart.h"
#include "zonefiles/liunite.h"
#include "zonefiles/outildat.h"

namespace plunge {
namespace {

using calc::Point;

// One unit serves step.dat, the stock sections and the toolpath in turn, so each reader must
// release it before the next one opens it. start leaves it open on the toolpath for loop, and end
// closes it.
constexpr int kInputUnit = 10;
constexpr int kOutputUnit = 11;
constexpr float kSectionEnd = 99998.0f;        // "x above 99998" ends a section, and the test mode
constexpr int kLevelPoints = 1000000;          // points of one level
constexpr std::string_view kOutput = "$TVKZONE/plungemill.res";

// Callers use a value straight after the check that guards it, so this must not return.
[[noreturn]] void stop_run(const std::string& message) {
    calc::report_error(message);
    tvk::program_stop();
}

bool file_exists(std::string_view name) {
    int exists = 0;
    tvk::path_file_exists_f(name, exists);
    return exists == 1;
}

bool finite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// The span points into the caller's temporary list, which lives only until the call ends; it must
// not be kept.
void print(std::initializer_list<tvk::WriteItem> items) {
    tvk::console_free(std::span<const tvk::WriteItem>(items.begin(), items.size()));
}

// A value of the parameter array by its number.
float par(const tvk::ParArray& p, int i) { return p.values[static_cast<std::size_t>(i - 1)]; }

using calc::checked_coordinate;
using calc::input_fault;

constexpr std::string_view kParFile = "outil.par";
// A sampling step below the result files' resolution gives no other point, only more of them.
constexpr float kMinSamplingStep = 0.001f;
// Floats near this size are 8 apart, so 99999999 has no float of its own. The bound is therefore
// the exact 100000000 with a strict comparison, and the largest number let through is 99999992.
constexpr float kMaxToolNumber = 100000000.0f;  // "0 to 99999999": the tool's file names

std::string line_text(int line) { return "line " + std::to_string(line); }

// Every value of the parameter array the run uses, as zrough checks its own.
void check_parameters(const tvk::ParArray& p) {
    // These are the numbers that start reads with par(); a further par() call there needs its
    // number added here, or its value goes unchecked.
    for (int i : {2, 3, 4, 7, 8, 18, 20, 21, 56, 108})
        checked_coordinate(par(p, i), kParFile, line_text(i), "value " + std::to_string(i));
    // The range also keeps the later cast to int defined. The cast drops a fraction: 7.9 would
    // name the files of tool 7.
    if (!(par(p, 2) >= 0.0f && par(p, 2) < kMaxToolNumber))
        input_fault(kParFile, line_text(2), "tool number " + calc::value_text(par(p, 2)) + " outside 0 to 99999999");
    // One of the two radii may be 0: a value 4 of 0 means a ball of radius value 3, and a value 3
    // of 0 means no corner radius. Both at 0 are refused by the next test.
    for (int i : {3, 4})
        if (par(p, i) < 0.0f)
            input_fault(kParFile, line_text(i), "the tool radius " + calc::value_text(par(p, i)) + " is below 0");
    // Each of these divides or steps a loop: a value not above 0 never ends it.
    if (!(std::max(par(p, 3), par(p, 4)) > 0.0f))
        input_fault(kParFile, line_text(4), "tool radius (values 3 and 4) not above 0");
    // The height is added to the stock top to give safe_height, so a negative one would eat into
    // the margin above the stock.
    if (par(p, 18) < 0.0f)
        input_fault(kParFile, line_text(18), "the clearance height " + calc::value_text(par(p, 18)) + " is below 0");
    if (!(par(p, 108) >= kMinSamplingStep))
        input_fault(kParFile, line_text(108),
                    "sampling step (value 108) " + calc::value_text(par(p, 108)) + " not above 0.001");
}

// The header line of a toolpath result file: its real and its integer (the rest of the line is not used).
void read_result_header(int unit, const std::string& name, float& real, std::int32_t& integer) {
    std::string text;
    const tvk::ReadItem header[] = {&real, &integer};
    if (tvk::unit_read_line(unit, text) != 0 || tvk::read_values(text, header) != 0 || !std::isfinite(real))
        input_fault(name, "line 1", "no header");
}

// An offset cutter registered in the z-buffer; its height shift.
float add_offset_cutter(PlungeState& state, float rc, float r, float d, int& index, const char* which) {
    // A negative d shrinks the cutter and a positive one enlarges it. The shift returned belongs
    // to this offset pair and differs from 0 only when d uses up the whole corner radius of a
    // cutter with r above 0.
    float rc2 = 0.0f, r2 = 0.0f, shift = 0.0f;
    offset_tool(rc, r, d, rc2, r2, shift);
    index = state.zbuf->add_cutter(rc2, r2);
    if (index < 0) stop_run(std::string("wf_add_cutter: the ") + which + " cutter cannot be registered");
    return shift;
}

// The argument's text without its trailing blanks.
std::string argument(int n) {
    // The buffer is filled up with blanks and has no end mark, so the text is built from all 80
    // characters and then trimmed. For an all-blank argument the search gives npos, npos + 1 wraps
    // to 0 and the text becomes empty.
    char buffer[80];
    int length = get_argument(n, buffer, static_cast<int>(sizeof buffer));
    if (length < 0) return {};
    std::string text(buffer, sizeof buffer);
    text.erase(text.find_last_not_of(' ') + 1);
    // The returned length is that of the whole argument, so 81 or more shows that the buffer holds
    // a cut text, which must not be taken for a file value or a height.
    if (length > static_cast<int>(sizeof buffer)) stop_run("argument " + std::to_string(n) + " too long");
    return text;
}

// The stock top height of a single argument that is not "dbug"; 0 otherwise.
float argument_height() {
    // No argument, or more than one, means height 0; start adds its margin of 2 afterwards.
    if (argument_count() != 1) return 0.0f;
    const std::string text = argument(1);
    if (text == "dbug") return 0.0f;
    float h = 0.0f;
    const tvk::ReadItem items[] = {&h};
    if (tvk::read_values(text, items) != 0 || !std::isfinite(h))
        stop_run("argument " + text + ": not a stock top height");
    return h;
}

float read_zstep() {
    int status = 0;
    tvk::opensq2(kInputUnit, "$TMP/step.dat", tvk::mode_value(tvk::OpenMode::read), status);
    // A step.dat that cannot be opened is no error: the cell size is then 0.5. Once it opens, its
    // value must be readable and above 0, since the grid is divided by it.
    if (status != 0) return 0.5f;
    tvk::ScopedUnit open(kInputUnit);
    float zstep = 0.0f;
    const tvk::ReadItem items[] = {&zstep};
    if (tvk::unit_read_values(kInputUnit, items) != 0 || !std::isfinite(zstep))
        input_fault("$TMP/step.dat", "line 1", "no cell size");
    checked_coordinate(zstep, "$TMP/step.dat", "line 1", "the cell size");
    if (!(zstep > 0.0f)) input_fault("$TMP/step.dat", "line 1", "cell size not above 0");
    return zstep;
}

// Owns the z-buffer and the state that points to it. After start, s_.zbuf holds the address of
// zbuf_, so a Run must not be copied or moved: the copy's state would still point into the first
// object.
class Run {
public:
    void start();
    void loop();
    void end();

private:
    void write_debug_sections(const char* file) const;

    PlungeState s_;
    calc::ZBuffer zbuf_;
    // xmin, xmax, ymin, ymax, zmin, zmax of the part, in the order grid_margin expects.
    float part_[6] = {};
    ResultBox res_;
    std::string input_;
    int input_line_ = 1;
};

// The order matters: parameters are checked before use, the box is known before the grid is made,
// the grid exists before the stock is put in, and the stock top is known before safe_height. The
// output is opened last, after test mode has had its chance to leave.
void Run::start() {
    calc::set_tvksccs("@(#)plungemill\t1.11 TARVEK VERSION");
    calc::report_start(0);
    tvk::ParArray p;
    if (const int rc = tvk::read_par_scaled(p); rc != 0)
        input_fault("$TMP/outil.par", "its 140 lines", "cannot be read (" + std::to_string(rc) + ")");
    check_parameters(p);
    float scale = 1.0f;
    tvk::zone_scale(scale);
    const int tool = static_cast<int>(par(p, 2));
    // stock_from_sections sends its points through frame slot 3, so the slot must be loaded before
    // the stock is built.
    calc::load_frame_by_name_scaled(3, scale, tool_file_path(tool, ".mul"));  // no view file: identity
    tvk::base_part_load_entities(2, part_);
    // A point of the part base that is no coordinate would make the box, and the grid, absurd.
    if (const std::string& fault = tvk::base_box_fault(); !fault.empty()) stop_run("part base: " + fault);
    // Without a part there is no box: an inverted one would make an absurd grid.
    if (!(part_[0] <= part_[1] && part_[2] <= part_[3] && part_[4] <= part_[5]))
        stop_run("part base: no part box (basepart.bas, basevisu.bas and baseface.bas hold no point of an active entity)");
    for (float v : part_) checked_coordinate(v, "part base", "its box", "a corner");
    s_.zbuf = &zbuf_;
    s_.out_unit = kOutputUnit;
    s_.debug = file_exists("$TMP/dbug.dat") ? 1 : 0;

    // Values 3 and 4 of 1 and 5 give radius 5, corner radius 1 and a flat of radius 4. Values 5
    // and 0 give a ball: radius 5, rcoin 5, rplat 0, and r = 0 selects the ball rule in
    // offset_tool.
    const float p3 = par(p, 3), p4 = par(p, 4);
    s_.radius = p4 != 0.0f ? p4 : p3;
    s_.rcoin = p3;
    s_.rplat = p4 != 0.0f ? p4 - p3 : 0.0f;
    const float rc = p3, r = p4 != 0.0f ? p4 : 0.0f;
    s_.echantil = par(p, 108);
    s_.allowance = par(p, 56);
    s_.approach = par(p, 20);
    const float zstep = read_zstep();

    escape_vector(s_, par(p, 7), static_cast<int>(par(p, 8)), static_cast<int>(par(p, 21)));
    escape_directions(s_, 36);
    int status = 0;
    htable_create(10000, 1000, status);
    if (status != 0) stop_run("htable_create: no memory for the point hash set");

    print({std::string_view("STOCK  : "), s_.allowance});
    if (s_.debug) {
        tvk::console_line(" ###");
        print({std::string_view("### rcoin= "), s_.rcoin});
        print({std::string_view("### rplat= "), s_.rplat});
        print({std::string_view("### echantil "), s_.echantil});
        print({std::string_view("### zstep= "), zstep});
        tvk::console_line(" ###");
    }

    input_ = tool_file_path(tool, ".res");
    res_ = read_result_box(input_);
    // The grid has to reach past the part wherever the toolpath does, which is why the whole
    // toolpath is read here before the grid exists.
    const float offset = grid_margin(res_, part_, s_.radius);
    print({std::string_view("xmin xmax: "), res_.xmin, res_.xmax});
    print({std::string_view("ymin ymax: "), res_.ymin, res_.ymax});
    print({std::string_view("offset   : "), offset});
    print({std::string_view("zmin zmax: "), part_[4], part_[5]});
    s_.link_code = file_exists("$TMP/simul.tmp") ? calc::kApproachMove : calc::kRapidMove;

    // The last argument lies 10 below the part's zmin: 0 for a part from 10 to 20.
    if (zbuf_.create_grid(zstep, part_[0], part_[1], part_[2], part_[3], offset, part_[4] - 10.0f) != 0)
        calc::report_error_number(100, "memory pb: wf_create_grid  ");
    // With a cell of 0.5, a cutter of corner radius 1 and radius 5 is registered here as 0.5 and
    // 4.5, with shift 0. The clearance cutter below grows by 3 instead, to 4 and 8.
    s_.working_shift = add_offset_cutter(s_, rc, r, -zstep, s_.working_cutter, "working");
    int clearance = -1;
    add_offset_cutter(s_, rc, r, 3.0f, clearance, "clearance");
    s_.clearance_cutter = clearance;
    s_.stock_shift = add_offset_cutter(s_, rc, r, -s_.allowance, s_.stock_cutter, "stock");
    add_offset_cutter(s_, rc, r, -zstep, s_.escape_cutter, "escape");

    float top = 0.0f;
    // Only the presence of this file counts here; its content is not read. When it is there, the
    // height argument is ignored.
    if (file_exists("$TVKZONE/brutx.bin")) {
        top = stock_from_sections(s_);
    } else {
        const float h0 = argument_height();
        top = h0 + 2.0f;
        print({std::string_view("INIT ZBUFFER"), h0});
        zbuf_.fill_rect(h0);
    }
    if (s_.debug) {
        tvk::console_line(" SAVE SECTIONS avant.res");
        write_debug_sections("avant.res");
    }
    // Both branches have already put 2 into top. A stock top of 20 and a value 18 of 5 give 20 + 2
    // + 5 = 27.
    s_.safe_height = par(p, 18) + top;

    // This depends on the argument alone, not on s_.debug, which comes from dbug.dat. It stands
    // after the stock is built, because the test probes and cuts that stock.
    if (argument(1) == "dbug") {
        test_mode(s_);
        // The test touches no output: it leaves no marker that would stop the next program either.
        calc::report_end();
        tvk::program_stop();
    }

    if (!file_exists(input_)) stop_run(input_ + " cannot be opened");
    // read_result_box released the unit, so the file is opened afresh from its header. No
    // ScopedUnit here: the unit has to stay open for loop.
    tvk::opensq2(kInputUnit, input_, tvk::mode_value(tvk::OpenMode::read), status);
    if (status != 0) stop_run(input_ + " cannot be opened");
    float header_real = 0.0f;
    std::int32_t header_int = 0;
    read_result_header(kInputUnit, input_, header_real, header_int);
    // Written under a name of its own and moved onto the result at the run's normal end (report_end).
    calc::crfres(kOutputUnit, kOutput, header_int, header_real);
}

// The toolpath box is widened by the tool radius so that the sections take in the material the
// cutter's edge can reach, not just the path of its centre.
void Run::write_debug_sections(const char* file) const {
    zbuf_.write_sections(file, res_.xmin - s_.radius, res_.xmax + s_.radius, res_.ymin - s_.radius,
                         res_.ymax + s_.radius, 3, calc::kCutMove);
}

void Run::loop() {
    std::vector<Point> points;
    std::vector<int> codes;
    for (;;) {
        if (s_.debug) tvk::console_line(" lecture_niveau: ");
        // 0 can only mean the end of the input, since lecture_niveau passes over empty levels. The
        // two vectors are declared outside the loop so that their storage is reused.
        const int n = lecture_niveau(kInputUnit, input_, input_line_, points, codes);
        if (n == 0) break;
        ++s_.level_count;
        print({std::string_view("NZ: "), s_.level_count, n});
        // Every level after the first plunge, whether it plunges or not.
        if (s_.first_plunge_done)
            calc::ecores(kOutputUnit, calc::kNoValue, calc::kNoValue, calc::kNoValue, calc::kSeparator);
        plunge_level(s_, points, codes, n);
    }
}

void Run::end() {
    calc::ecores(kOutputUnit, s_.last.x, s_.last.y, s_.safe_height, calc::kRapidMove);
    tvk::unit_close(kInputUnit);
    // A write may fail only when buffered data is flushed, so the close is tested too. Stopping
    // here comes before report_end, so a result that was not fully written is not moved into
    // place.
    if (tvk::unit_close(kOutputUnit) != 0) stop_run(std::string(kOutput) + " cannot be written");
    if (s_.debug) {
        tvk::console_line(" SAVE SECTIONS apres.res: ");
        write_debug_sections("apres.res");
    }
    print({std::string_view("NB UPDATE: "), s_.update_count});
    for (int k : {s_.working_cutter, s_.clearance_cutter, s_.stock_cutter}) zbuf_.free_cutter(k);
    zbuf_.free_grid();
    htable_free();
    calc::report_end();
}

}  // namespace

// The outputs must not be the same variables as the inputs: rc2 is written before rc and r are
// read for the last time.
void offset_tool(const float& rc, const float& r, const float& d, float& rc2, float& r2, float& shift) {
    if (r == 0.0f) {  // a ball of radius rc
        r2 = 0.0f;
        rc2 = std::max(rc + d, 0.0f);
        shift = 0.0f;
        return;
    }
    // Corner radius and radius move together, so the flat r - rc is kept: 1 and 5 offset by -0.5
    // give 0.5 and 4.5, still a flat of 4.
    rc2 = rc + d;
    if (rc2 > 0.0f) {
        r2 = r + d;
        shift = 0.0f;
        return;
    }
    // A flat cutter comes here when it shrinks: rc 0, r 5 and d -0.5 give r2 4.5, rc2 0 and a
    // shift of -0.5.
    r2 = r + rc + d;
    if (r2 <= 0.0f) {
        rc2 = r2 = shift = 0.0f;
        tvk::console_line(" offset impossible");
        return;
    }
    // A flat end mill of radius R' whose heights are corrected by the shift.
    shift = rc + d;
    rc2 = 0.0f;
}

bool read_position(int unit, std::string_view name, int& line, Position& position) {
    const std::string file(name);
    for (std::string text;;) {
        const int rc = tvk::unit_read_line(unit, text);
        if (rc == tvk::kUnitEnd) return false;
        // Counted after the end test and before the blank-line test, so blank lines count and the
        // reported number matches the file.
        ++line;
        const std::string where = line_text(line);
        if (rc != 0) input_fault(file, where, "the line cannot be read");
        if (text.find_first_not_of(" \t") == std::string::npos) continue;
        Position& p = position;
        std::string more;
        const tvk::ReadItem items[] = {&p.x, &p.y, &p.z, &p.code};
        const tvk::ReadItem with_more[] = {&p.x, &p.y, &p.z, &p.code, &more};
        // A line cut short, as the end of a file cut mid-line leaves it, holds fewer values; a
        // toolpath cut short would plunge only part of the part.
        if (tvk::read_values(text, items) != 0) input_fault(file, where, "not a position");
        // Success is the fault here: a fifth item could be read. "1 2 3 -1002" passes, "1 2 3
        // -1002 7" stops the run.
        if (tvk::read_values(text, with_more) == 0) input_fault(file, where, "more than a position on the line");
        // The test relies on kSeparator being the lowest move code and kRapidMove the highest.
        if (p.code < calc::kSeparator || p.code > calc::kRapidMove)
            input_fault(file, where, "move code " + std::to_string(p.code) + " is none of -1001 to -1004");
        if (p.code == calc::kSeparator) return true;  // its coordinates are not used
        checked_coordinate(p.x, file, where, "x");
        checked_coordinate(p.y, file, where, "y");
        checked_coordinate(p.z, file, where, "z");
        return true;
    }
}

ResultBox read_result_box(std::string_view path) {
    const std::string name(path);
    if (!file_exists(name)) stop_run(name + " cannot be opened");
    int status = 0;
    tvk::opensq2(kInputUnit, name, tvk::mode_value(tvk::OpenMode::read), status);
    if (status != 0) stop_run(name + " cannot be opened");
    tvk::ScopedUnit open(kInputUnit);
    // The box starts inverted, so the first position sets both sides. If there is none it stays
    // inverted, and grid_margin then finds no overhang.
    ResultBox b;
    float real = 0.0f;
    std::int32_t integer = 0;
    read_result_header(kInputUnit, name, real, integer);
    int line = 1;
    for (Position p; read_position(kInputUnit, name, line, p);) {
        if (p.code == calc::kSeparator || p.x > kSectionEnd) continue;
        b.xmin = std::min(b.xmin, p.x), b.xmax = std::max(b.xmax, p.x);
        b.ymin = std::min(b.ymin, p.y), b.ymax = std::max(b.ymax, p.y);
    }
    print({std::string_view("xmin xmax : "), b.xmin, b.xmax});
    print({std::string_view("ymin ymax : "), b.ymin, b.ymax});
    return b;
}

float grid_margin(const ResultBox& res, const float* part, float radius) {
    // Each difference is held at 0 or above by its min or max. For a part of 0 to 60 by 0 to 40, a
    // toolpath x from -5 to 63, y within the part and radius 5, the overhangs are 5, 3, 0 and 0,
    // and the margin is 5 + 20 = 25.
    const float m = std::max({part[0] - std::min(res.xmin, part[0]), std::max(res.xmax, part[1]) - part[1],
                              part[2] - std::min(res.ymin, part[2]), std::max(res.ymax, part[3]) - part[3]});
    return m > 0.0f ? m + 4.0f * radius : 4.0f * radius;
}

float stock_from_sections(PlungeState& state) {
    float top = -99999.0f;
    bool any = false;
    for (std::string_view file : {"$TMP/brx.res", "$TMP/bry.res"}) {
        const std::string name(file);
        if (!file_exists(name)) stop_run(name + " cannot be opened");
        int status = 0;
        tvk::open_unformatted_f(kInputUnit, name, 1, status);
        if (status != 0) stop_run(name + " cannot be opened");
        tvk::ScopedUnit open(kInputUnit);
        float real = 0.0f;
        std::int32_t integer = 0;
        const tvk::ReadItem header[] = {&real, &integer};
        if (!calc::next_stream_record(kInputUnit, header, name, 1)) input_fault(name, "record 1", "no header record");
        // The sections' points, each checked where it is read; a stream cut short stops the run.
        Point p, previous;
        bool in_section = false;
        int points = 0;
        // The items point at p itself, so each record overwrites the last one; previous keeps the
        // copy needed for the segment's start.
        const tvk::ReadItem items[] = {&p.x, &p.y, &p.z};
        for (int record = 2; calc::next_stream_record(kInputUnit, items, name, record); ++record) {
            const std::string where = "record " + std::to_string(record);
            // Tested before the separator test, which an infinite x would otherwise pass.
            if (!std::isfinite(p.x)) input_fault(name, where, "x is not a finite number");
            if (p.x > kSectionEnd) {
                // Forgetting the previous point keeps a segment from bridging two sections. A, B,
                // separator, C, D raises AB and CD but not BC; a section of a single point raises
                // nothing.
                in_section = false;
                points = 0;
                continue;
            }
            checked_coordinate(p.x, name, where, "x");
            checked_coordinate(p.y, name, where, "y");
            checked_coordinate(p.z, name, where, "z");
            if (++points > kLevelPoints) input_fault(name, where, "more than 1000000 points in a section");
            if (in_section) {
                float a[3], b[3];
                const float pa[3] = {previous.x, previous.y, previous.z}, pb[3] = {p.x, p.y, p.z};
                int result = 0;
                tvk::frame_point_direct_f(3, pa, a, result);
                tvk::frame_point_direct_f(3, pb, b, result);
                state.zbuf->raise_segment(a[0], a[1], a[2], b[0], b[1], b[2]);
                top = std::max({top, a[2], b[2]});
                any = true;
            }
            previous = p;
            in_section = true;
        }
    }
    // No segment: no stock top, and a safe height 99997 below it.
    if (!any) stop_run("$TMP/brx.res, $TMP/bry.res: no stock section");
    return top + 2.0f;
}

int lecture_niveau(int unit, std::string_view name, int& line, std::vector<Point>& points, std::vector<int>& codes) {
    points.clear();
    codes.clear();
    for (Position p; read_position(unit, name, line, p);) {
        if (p.code == calc::kSeparator) {
            // A separator ends a level only once it has points. Separator, P1, P2, separator,
            // separator, P3, end of file gives counts of 2, 1 and then 0, so the last level needs
            // no closing separator.
            if (!points.empty()) break;
            continue;
        }
        if (points.size() >= static_cast<std::size_t>(kLevelPoints)) stop_run("too many points");
        points.push_back({p.x, p.y, p.z});
        codes.push_back(p.code);
    }
    return static_cast<int>(points.size());
}

void test_mode(PlungeState& state) {
    calc::ZBuffer& z = *state.zbuf;
    for (;;) {
        print({std::string_view("rayon: "), state.radius});
        tvk::console_line(" ### ");
        tvk::console_line(" entrer x  y z: ");
        float x = 0.0f, y = 0.0f, h = 0.0f;
        const tvk::ReadItem point[] = {&x, &y, &h};
        // An unreadable entry or a value that is not finite also ends the test, as does an x above
        // 99998.
        if (tvk::console_read_values(point) != 0 || !finite(x, y, h) || x > kSectionEnd) return;
        // The two lines labelled zmoins are told apart by their order: the stock cutter first,
        // then the working cutter. The shifts kept in the state are not added to the printed
        // heights.
        print({std::string_view("zmoins: "), z.drop_cutter(x, y, state.stock_cutter)});
        print({std::string_view("zmoins: "), z.drop_cutter(x, y, state.working_cutter)});
        print({std::string_view("zplus: "), z.drop_cutter(x, y, state.clearance_cutter)});
        print({std::string_view("zmax: "), z.max_in_disc(x, y, state.radius)});
        tvk::console_line(" rayon: ");
        float r = 0.0f;
        const tvk::ReadItem radius[] = {&r};
        if (tvk::console_read_values(radius) != 0 || !std::isfinite(r)) return;
        const float top = z.max_in_disc(x, y, r);
        print({std::string_view("zmax: "), top});
        // The grid is not refilled between rounds, so a cut made here is still there for the next
        // point entered.
        cut_stock_at(state, {x, y, top});
        const float big = state.radius;
        z.write_sections("mat.res", x - big, x + big, y - big, y + big, 3, calc::kCutMove);
        z.write_sections("ray.res", x - r, x + r, y - r, y + r, 3, calc::kCutMove);
    }
}

void run() {
    Run r;
    r.start();
    r.loop();
    r.end();
}

}  // namespace plunge
