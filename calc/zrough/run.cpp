// The roughing run: start, parameters and settings, the input files, the loop over the ordering
// file, the end (final retract, journal, zone assembly).

#include "calc/zrough/run.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "calc/lib/chtexg.h"
#include "calc/lib/gcompt.h"
#include "calc/lib/outilres.h"
#include "calc/lib/repenv.h"
#include "calc/lib/runreport.h"
#include "calc/lib/zsecu.h"
#include "calc/zrough/assemble.h"
#include "calc/zrough/libbase.h"
#include "calc/zrough/links.h"
#include "calc/zrough/open_passes.h"
#include "calc/zrough/ordfile.h"
#include "calc/zrough/outbase.h"
#include "calc/zrough/passes.h"
#include "calc/zrough/piece.h"
#include "calc/zrough/pocket_entry.h"
#include "calc/zrough/plunge.h"
#include "calc/zrough/reseq.h"
#include "calc/zrough/rough_detail.h"
#include "calc/zrough/run_detail.h"
#include "foundation/crenom.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "zonefiles/liunite.h"
#include "zonefiles/outildat.h"

namespace zrough {
namespace {

using detail::stop_run;


void console_blanks(int n) { tvk::console_line(std::string(static_cast<std::size_t>(n), ' ')); }

// Zone work files of stock mode.
struct ZoneFiles {
    int unit = 0;                 // the open zone work file; 0 when none
    int zone = 0;                 // its zone
    std::vector<bool> written;    // zones this run has written a file for
    int highest = 0;              // highest zone opened
};

class Run {
public:
    void start();
    void loop();
    void end();

private:
    float level(int l) const { return levels_.z[static_cast<std::size_t>(l - 1)]; }
    void open_zone(int zone, float level_z);
    void retract_and_close();
    void record(const OrderRecord& r);
    void write_journal();
    void drop_stale_zone_files();
    void machine_piece(const OrderRecord& r, float z, std::span<const Point> section, PieceData& piece);
    void watch_stock();

    RunSettings s_;
    float unit_factor_ = 1.0f;
    float zone_scale_ = 1.0f;
    bool stock_opt_ = false;
    std::vector<calc::Point> references_, drill_points_, zone_plunge_;
    detail::LevelTable levels_;
    int list_unit_ = 0;            // list.tmp; 0 when it was not created
    PassState state_;              // output, last position, level and start height
    int total_ = 0, done_ = 0;
    int record_number_ = 0;        // of the ordering file, from 1
    int previous_level_ = 1;
    int pieces_opened_ = 0, pieces_listed_ = 0;
    int pieces_before_ = 0;        // piece records of the ordering file before it was re-sequenced
    ZoneFiles zones_;
    std::vector<ZoneBox> zone_boxes_ = std::vector<ZoneBox>(1000);
    calc::LinkState links_;        // shared with the links of every pass
    std::unique_ptr<calc::LinkStock> stock_;  // what the moves of the run left, for the links
    float corner_ = 0.0f, radius_ = 0.0f;     // the tool's (values 3 and 4)
};

void Run::start() {
    calc::set_tvksccs("@(#)zrough\t1.44 12/21/99 TARVEK VERSION\"");
    calc::report_start(0);
    tvk::ParArray par;
    if (int rc = tvk::read_par_scaled(par); rc != 0)
        detail::input_fault("outil.par", "its 140 lines", "not a parameter file that can be read (" + std::to_string(rc) + ")",
                            "rdata(1)=0");
    if (par.values[0] == 0.0f) detail::input_fault("outil.par", "line 1", "value 1 is 0: no usable parameter file", "rdata(1)=0");
    detail::check_parameters(par.values);
    corner_ = par.values[2];
    radius_ = std::max(par.values[2], par.values[3]);
    tvk::unit_factor_per_scale(unit_factor_);
    if (unit_factor_ == 0.0f) unit_factor_ = 1.0f;
    console_blanks(3);
    s_ = detail::derive_settings(par.values);
    if (!s_.plunge_variant) {
        stock_opt_ = file_exists("$TVKZONE/stock.opt");
        if (stock_opt_) console_blanks(5);
    }
    references_ = detail::read_reference_points();
    tvk::zone_scale(zone_scale_);
    // No part base is a run without one; a damaged one would give wrong heights.
    if (calc::read_part_base(0, 0, zone_scale_) == 2) {
        const std::string& e = calc::part_base_error();
        const std::size_t comma = e.find(", "), colon = e.find(": ");
        detail::input_fault(e.substr(0, comma), e.substr(comma + 2, colon - comma - 2), e.substr(colon + 2));
    }
    float clearance = 0.0f;
    int iconf = 0;
    calc::lizsecu(tvk::free_unit(), s_.tool_number, clearance, iconf);
    if (iconf != 1)
        detail::input_fault("outil" + std::to_string(calc::clearance_file_number(s_.tool_number)) + ".zma", "line 1",
                            "no usable clearance of the tool in this file or in text line 41 of its journal",
                            "iconf=1 lizsecu");
    s_.safe_z = s_.safe_base + clearance;
    calc::part_heights_init(s_.tool_size, std::max(s_.reach - s_.tool_size, 0.0f), s_.tool_number);
    s_.pass_step = detail::pass_step_of(detail::read_option_step(), s_.reach);
    calc::load_frame_by_name_scaled(3, zone_scale_, tool_file_path(s_.tool_number, ".mul"));
    drill_points_ = detail::read_drill_points(s_.tool_number);
    if (!drill_points_.empty() || s_.ramp_angle == 90.0f) {
        int unit = tvk::free_unit();
        int status = 0;
        tvk::opensq(unit, "$TMP/list.tmp", tvk::mode_value(tvk::OpenMode::create), status);
        if (status == 0) list_unit_ = unit;
        else tvk::console_line(" $TMP/list.tmp cannot be created: the plunge points are not listed");
    }
    levels_ = detail::read_level_table();
    zone_plunge_ = detail::read_zone_plunge_points();
    std::string m69 = calc::textg_message(69);
    if (!m69.empty()) tvk::console_line(" " + m69);
    console_blanks(2);
    if (s_.sorted_ordering) sort_optimiz_file();
    if (!s_.stock_mode) {
        state_.output = tvk::free_unit();
        calc::crfres(state_.output, tool_file_path(s_.tool_number, ".res"), 0, s_.tool_size);
        watch_stock();
    }
    links_.separator_counter = s_.separators_by_zone ? 0 : 1;
    // The first link of the run writes no level separator: the level has not changed yet.
    links_.level_separator = 1;
    links_.safe_base = s_.safe_base;
    links_.stock_mode = s_.stock_mode;
    zones_.written.assign(1000, false);
    if (!file_exists(kOrderFile)) stop_run("optimiz.tmp ???");
    if (s_.plunge_variant && !s_.sorted_ordering) {
        // Pieces whose files are gone drop out of the new order: count what the chain asked for.
        if (auto records = read_order_file(kOrderFile))
            pieces_before_ = static_cast<int>(std::count_if(records->begin(), records->end(), [](const OrderRecord& r) { return r.level <= 999; }));
        resequence_levels_by_boxes(kOrderFile, s_.chain_step, levels_.z);
    }
}

// The stock the moves leave, from above the first level over the part base's box, kept for the links
// of the run (outside stock mode, whose links cross at the safe height). A link crosses above its
// start height, an approach height over the level above, but where the level above did not reach
// (along sloped walls, round a floor) the stock that higher levels left, or the stock never cut,
// stands higher, and the part base knows nothing of it: the stock is kept whatever the tool's corner.
void Run::watch_stock() {
    calc::Box box;
    for (int k = 2; k <= calc::part_base_count(); ++k) {
        const calc::BaseEntry b = calc::part_base_entry(k);
        if (b.start < 1) continue;
        box.add(calc::Box{b.xmin, b.xmax, b.ymin, b.ymax});
    }
    // The plunge variant's passes are not machined: the plunge roughing resamples them.
    if (box.empty() || !levels_.known[0] || s_.plunge_variant) return;
    stock_ = std::make_unique<calc::LinkStock>(box, level(1) + s_.approach_height, corner_, radius_);
    links_.stock = stock_.get();
    calc::watch_positions(state_.output, [this](float x, float y, float z, int code) { stock_->move(x, y, z, code); });
}

void Run::open_zone(int zone, float level_z) {
    std::optional<std::string> name = zone_file_name(zone);
    if (!name) stop_run("optimiz.tmp: zone number " + std::to_string(zone) + " outside 1 to 999");
    const bool again = zones_.written[static_cast<std::size_t>(zone)];
    int unit = tvk::free_unit();
    int status = 0;
    // A zone that comes back after its end goes on in its file: recreating it would lose its passes.
    tvk::opensq(unit, *name, tvk::mode_value(again ? tvk::OpenMode::update : tvk::OpenMode::create), status);
    if (status != 0) stop_run("zone work file " + *name + " cannot be created");
    if (!again) {
        tvk::WriteItem header[] = {s_.tool_size, std::int32_t{0}, std::int32_t{0}, std::int32_t{0}};
        tvk::unit_write_formatted(unit, "(f10.3,2i10,i6)", header);
        ZoneBox& box = zone_boxes_[static_cast<std::size_t>(zone - 1)];
        box = ZoneBox{};
        box.z = level_z;
        zones_.written[static_cast<std::size_t>(zone)] = true;
    }
    state_.last_x = state_.last_y = calc::kNoValue;
    zones_.unit = unit;
    zones_.zone = zone;
    zones_.highest = std::max(zones_.highest, zone);
    state_.output = unit;
}

// The final retract over the last position and a separator, then the output is closed.
void Run::retract_and_close() {
    calc::ecores(state_.output, state_.last_x, state_.last_y, s_.safe_z, kRapid);
    calc::ecores(state_.output, calc::kNoValue, calc::kNoValue, calc::kNoValue, calc::kSeparator);
    calc::watch_positions(state_.output, {});
    tvk::unit_close(state_.output);
    if (state_.output == zones_.unit) zones_.unit = 0;
    state_.output = 0;
}

void Run::loop() {
    std::optional<std::vector<OrderRecord>> records = read_order_file(kOrderFile);
    if (!records) stop_run("optimiz.tmp ???");
    // An ordering file with nothing in it would give an empty toolpath reported as done.
    if (records->empty()) detail::input_fault("optimiz.tmp", "record 1", "the file holds no record", "optimiz.tmp ???");
    record_number_ = 0;
    total_ = static_cast<int>(std::count_if(records->begin(), records->end(), [](const OrderRecord& r) { return r.level < 9990; }));
    calc::progress_bar(total_, 0);
    for (const OrderRecord& r : *records) record(r);
    // Records whose piece files are all gone (a temporary directory already consumed) make no toolpath.
    if ((pieces_listed_ > 0 || pieces_before_ > 0) && pieces_opened_ == 0) stop_run("optimiz.tmp: none of its piece files could be read");
}

void Run::record(const OrderRecord& r) {
    ++record_number_;
    if (r.level > 9999)
        detail::input_fault("optimiz.tmp", "record " + std::to_string(record_number_),
                            "level number " + std::to_string(r.level) + " is neither a level nor a zone end (up to 9999)");
    if (r.level > 999) {
        if (s_.separators_by_zone) links_.separator_counter = 0;
        if (s_.stock_mode && !stock_opt_ && zones_.unit) retract_and_close();
        return;
    }
    // The numbers index the run's tables: corrupt chain input stops the run here.
    if (r.level < 1) stop_run("optimiz.tmp: level number " + std::to_string(r.level) + " below 1");
    if (r.piece < 1 || r.piece > 99) stop_run("optimiz.tmp: piece number " + std::to_string(r.piece) + " outside 1 to 99");
    if (r.zone < 1 || r.zone > 999) stop_run("optimiz.tmp: zone number " + std::to_string(r.zone) + " outside 1 to 999");
    // A level without its height in level.tmp would be cut at 0.
    const std::string where = "record " + std::to_string(record_number_);
    for (int l : {r.level, r.level - 1})
        if (l >= 1 && !levels_.known[static_cast<std::size_t>(l - 1)])
            detail::input_fault("optimiz.tmp", where, "level " + std::to_string(l) + " has no height in level.tmp");
    ++pieces_listed_;
    const int zone = stock_opt_ ? 1 : r.zone;
    const float z = level(r.level);
    if (s_.stock_mode && !zones_.unit) open_zone(zone, z);
    if (s_.separators_by_zone) ++links_.separator_counter;
    if (r.level == 1) ++links_.separator_counter;
    calc::progress_bar(total_, ++done_);

    std::vector<Point> section;
    PieceData piece;
    PieceStatus status = PieceStatus::empty;
    // A level left out without a word would have the next one cut twice as deep.
    if (!read_level_section(r.level, section))
        detail::input_fault(level_file_name(r.level).value_or("niv"), "for optimiz.tmp " + where, "the level section cannot be read");
    {
        status = read_piece(r.level, r.piece, s_, section, references_, piece);
        if (status == PieceStatus::missing) {
            detail::input_fault(piece_file_name(r.level, r.piece).value_or("pm"), "for optimiz.tmp " + where,
                                "the piece file cannot be read");
        }
        ++pieces_opened_;
        if (s_.stock_mode && !piece.points.empty()) {
            ZoneBox& box = zone_boxes_[static_cast<std::size_t>(zone - 1)];
            box.xmin = std::min(box.xmin, piece.xmin), box.xmax = std::max(box.xmax, piece.xmax);
            box.ymin = std::min(box.ymin, piece.ymin), box.ymax = std::max(box.ymax, piece.ymax);
        }
    }
    if (r.level > 1)
        state_.start_height = (s_.plunge_variant ? z : level(r.level - 1)) + s_.approach_height;
    else
        state_.start_height = std::min(z + s_.approach_height, s_.safe_z) + (s_.ramp_angle < 90.0f ? s_.approach_height : 0.0f);
    if (status == PieceStatus::empty) {
        if (links_.separator_counter > 0) --links_.separator_counter;
        return;
    }
    if (status == PieceStatus::skipped) return;
    if (r.level != previous_level_) links_.level_separator = 0;
    machine_piece(r, z, section, piece);
    previous_level_ = r.level;
}

// The first contour outside pocket mode and the open contours, then the rings from their entry.
void Run::machine_piece(const OrderRecord& r, float z, std::span<const Point> section, PieceData& piece) {
    state_.level = r.level;
    state_.z = z;
    state_.previous_z = r.level > 1 ? level(r.level - 1) : z;
    PieceRun run{s_, state_, piece, section, links_};
    rough_open_contours(run);
    if (state_.has_closed == 0) return;
    EntryPoints points;
    points.drill_points = drill_points_;
    points.zone_plunge = zone_plunge_[static_cast<std::size_t>(r.zone)];
    points.list_unit = list_unit_;
    enter_and_rough_rings(run, points);
}

void Run::write_journal() {
    int unit = tvk::free_unit();
    int status = 0;
    tvk::opensq(unit, "$TMP/journal.tmp", tvk::mode_value(tvk::OpenMode::create), status);
    if (status != 0) stop_run("$TMP/journal.tmp cannot be created");
    tvk::ScopedUnit journal(unit);
    detail::JournalFigures f;
    f.unit_factor = unit_factor_;
    f.top = level(1) - 0.05f;
    f.bottom = levels_.last_z;
    f.safe_z = s_.safe_z;
    f.level_step = std::fabs(level(2) - level(1)) - 0.05f;
    f.with_step = !file_exists(tool_file_path(s_.tool_number, ".niv"));
    for (const std::string& line : detail::journal_summary(f)) tvk::unit_write_line(unit, line);
    if (!drill_points_.empty() || (s_.ramp_angle == 90.0f && list_unit_)) {
        if (list_unit_) tvk::unit_close(list_unit_);
        list_unit_ = 0;
        for (const std::string& line : {std::string(11, ' '), calc::textg_message(66), std::string(11, ' '),
                                        calc::textg_message(70), calc::textg_message(71)})
            tvk::unit_write_line(unit, line);
        write_level_report(unit, unit_factor_, s_.tool_number);
    } else {
        // No report this time, so no plunge points of an earlier run either.
        clear_plunge_records(s_.tool_number);
    }
}

// Zone work files that this run did not write are left from an earlier run: the assembly would take
// their passes for this run's.
void Run::drop_stale_zone_files() {
    for (int k = 1; k <= zones_.highest; ++k) {
        std::optional<std::string> name = zone_file_name(k);
        if (zones_.written[static_cast<std::size_t>(k)] || !name || !file_exists(*name)) continue;
        int unit = tvk::free_unit();
        int status = 0;
        tvk::opensq(unit, *name, tvk::mode_value(tvk::OpenMode::read), status);
        if (status == 0) tvk::unit_close(unit, true);
    }
}

void Run::end() {
    if (!s_.stock_mode || stock_opt_) {
        if (state_.output) retract_and_close();
    } else if (zones_.unit) {
        // A zone without its end record is finished here, before the assembly reads it.
        retract_and_close();
    }
    if (s_.stock_mode) drop_stale_zone_files();
    ZoneAssembly a{s_.link_settings()};
    a.level_z = std::span(levels_.z).first(static_cast<std::size_t>(std::max(levels_.last_level, 0)));
    a.tool_number = s_.tool_number;
    a.tool_size = s_.tool_size;
    a.pass_step = s_.pass_step;
    a.reach = 0.75f * s_.reach;
    a.zones = std::span(zone_boxes_).first(static_cast<std::size_t>(zones_.highest));
    a.direction_mode = s_.direction_mode;
    assemble_zones(a, links_);
    // The tool's journal takes this run's plunge points once the toolpath is whole: a stop in the
    // assembly leaves it as it was, with the previous result.
    write_journal();
    if (list_unit_) tvk::unit_close(list_unit_);
    calc::report_end();
}

}  // namespace

void run() {
    Run r;
    r.start();
    r.loop();
    r.end();
}

}  // namespace zrough
