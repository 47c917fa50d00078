// Stock-mode assembly of the zone work files into the result file.
//
// Zone work file $TMP/zone<k>.tmp, text, read free-form:
//   header  tool size (real), then three integers (0 0 0), written "(f10.3,2i10,i6)"
//   records x, y, z (reals) and the move code (integer), one a line, written as in a result file
// A record ends the current pass when its x is above 99990 or it is a rapid; such records are not
// kept. The file is deleted once read.
//
// Stock section files $TVKZONE/brutx.bin and $TVKZONE/bruty.bin: binary record streams of
//   header         float32, int32 (not used)
//   section start  float32: the fixed coordinate (x in brutx.bin, y in bruty.bin)
//   section point  float32 other coordinate, float32 z
//   section end    a section point whose first value is above 90000
// A record that cannot be read, a number that is not finite, the end of the file inside a section or
// without its end byte stops the run.

#include "calc/zrough/assemble.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "calc/lib/chtexg.h"
#include "calc/lib/gcompt.h"
#include "calc/lib/outilres.h"
#include "calc/lib/repenv.h"
#include "calc/lib/runreport.h"
#include "calc/lib/zbuf1.h"
#include "calc/zrough/assemble_detail.h"
#include "calc/zrough/links.h"
#include "calc/zrough/ordfile.h"
#include "calc/zrough/piece.h"
#include "calc/zrough/rough_detail.h"
#include "foundation/crenom.h"
#include "foundation/reperef.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "zonefiles/basepart.h"
#include "zonefiles/liunite.h"
#include "zonefiles/outildat.h"

namespace zrough {
namespace {

using detail::LinkRequest;
using detail::ZonePoint;

// The stock model on the z-buffer.
struct StockModel {
    bool present = false;  // the grid was made
    int cutter = -1;       // cutter index of the tool
    float floor = 0.0f;    // the grid's initial height: no stock known there
};

// Raises the grid along the sections of one stock section file; fixed_x for brutx.bin. A damaged
// file stops the run: links under the stock it leaves out would cut through it.
void raise_sections(const std::string& name, bool fixed_x) {
    int unit = open_record_stream(name);
    if (!unit) return;
    tvk::ScopedUnit file(unit);
    const std::string shown = name.substr(name.find_last_of('/') + 1);
    int record = 1;
    float header_real = 0.0f;
    std::int32_t header_int = 0;
    tvk::ReadItem header[] = {&header_real, &header_int};
    bool ok = detail::next_stream_record(unit, header, shown, record);
    std::vector<calc::Point> section;
    while (ok) {
        float fixed = 0.0f;
        tvk::ReadItem start[] = {&fixed};
        if (!detail::next_stream_record(unit, start, shown, ++record)) break;
        detail::checked_coordinate(fixed, shown, "record " + std::to_string(record), "the section's coordinate");
        section.clear();
        for (;;) {
            float other = 0.0f, z = 0.0f;
            tvk::ReadItem point[] = {&other, &z};
            const std::string where = "record " + std::to_string(++record);
            if (!detail::next_stream_record(unit, point, shown, record))
                detail::input_fault(shown, where, "the file ends inside a section");
            if (!std::isfinite(other)) detail::input_fault(shown, where, "a section point is not a finite number");
            if (other > 90000.0f) break;
            detail::checked_coordinate(other, shown, where, "a section point");
            detail::checked_coordinate(z, shown, where, "a section height");
            float in[3] = {fixed_x ? fixed : other, fixed_x ? other : fixed, z}, out[3];
            int result = 0;
            tvk::frame_point_direct_f(3, in, out, result);
            section.push_back({out[0], out[1], out[2]});
        }
        for (std::size_t i = 0; i + 1 < section.size(); ++i)
            calc::zbuf_raise_segment(section[i].x, section[i].y, section[i].z, section[i + 1].x, section[i + 1].y,
                                     section[i + 1].z);
    }
}

StockModel build_stock_model(const ZoneAssembly& a, float corner, float radius) {
    StockModel m;
    if (!file_exists("$TVKZONE/brutx.bin")) return m;
    float scale = 1.0f;
    tvk::zone_scale(scale);
    calc::load_frame_by_name_scaled(3, scale, tool_file_path(a.tool_number, ".mul"));
    float box[6] = {1.0e7f, -1.0e7f, 1.0e7f, -1.0e7f, 1.0e7f, -1.0e7f};
    tvk::base_part_load_entities(2, box);
    m.floor = box[4] - 10.0f;
    if (calc::zbuf_create_grid(2.0f, box[0], box[1], box[2], box[3], 10.0f * a.reach, m.floor) != 0) {
        // Without a grid the zones are still assembled, only without links raised over the stock.
        tvk::console_line(" memory pb: wf_create_grid - the zones are assembled without the stock model");
        return m;
    }
    m.cutter = calc::zbuf_add_cutter(corner, radius);
    raise_sections("$TVKZONE/brutx.bin", true);
    raise_sections("$TVKZONE/bruty.bin", false);
    m.present = true;
    return m;
}

class FileSink final : public detail::AssemblySink {
public:
    FileSink(const ZoneAssembly& a, calc::LinkState& links, int result, const StockModel& stock, float radius)
        : a_(a), links_(links), result_(result), stock_(stock), radius_(radius) {}

    void write(const ZonePoint& p) override { calc::ecores(result_, p.x, p.y, p.z, p.code); }
    bool link(const LinkRequest& r) override {
        calc::LinkMove move{a_};
        move.last_x = r.from_x, move.last_y = r.from_y;
        move.x = r.to_x, move.y = r.to_y;
        move.z = r.to_z;
        move.zs = r.top;
        return calc::write_link_zone(result_, links_, move, r.stock_floor) == 1;
    }
    std::optional<std::vector<ZonePoint>> read_zone(int zone) override {
        std::optional<std::string> name = zone_file_name(zone);
        int unit = tvk::free_unit();
        if (!name || !file_exists(*name) || unit < 0) return std::nullopt;
        int status = 0;
        tvk::opensq2(unit, *name, tvk::mode_value(tvk::OpenMode::read), status);
        if (status != 0) return std::nullopt;
        tvk::ScopedUnit file(unit, true);  // the zone's file goes once it is read
        std::vector<ZonePoint> records;
        float size = 0.0f;
        std::int32_t h1 = 0, h2 = 0, h3 = 0;
        tvk::ReadItem header[] = {&size, &h1, &h2, &h3};
        if (tvk::unit_read_values(unit, header) == 0) {
            for (;;) {
                ZonePoint p;
                tvk::ReadItem items[] = {&p.x, &p.y, &p.z, &p.code};
                if (tvk::unit_read_values(unit, items) != 0) break;
                records.push_back(p);
            }
        }
        return records;
    }
    void separator_counter(int value) override { links_.separator_counter = value; }
    bool has_stock() const override { return stock_.present; }
    std::optional<float> stock_max(float x1, float y1, float x2, float y2) override {
        float h = calc::zbuf_max_along_segment(x1, y1, x2, y2, radius_);
        // Only a height that the stock gave counts: no value above the grid, or its initial height.
        if (h >= 90000.0f || h <= stock_.floor) return std::nullopt;
        return h;
    }
    void cut(const ZonePoint& from, const ZonePoint& to) override {
        calc::zbuf_cut_segment(from.x, from.y, from.z, to.x, to.y, to.z, stock_.cutter);
    }
    void progress(int total, int done) override { calc::progress_bar(total, done); }
    void stop(const std::string& message) override {
        calc::report_error(message);
        tvk::program_stop();
    }
private:
    const ZoneAssembly& a_;
    calc::LinkState& links_;   // the run's link state
    int result_;               // the result file's stream
    const StockModel& stock_;  // the stock model
    float radius_;             // R, the tool's radius
};

}  // namespace

void assemble_zones(const ZoneAssembly& a, calc::LinkState& links) {
    if (!links.stock_mode) return;
    tvk::ParArray par;
    tvk::read_par_scaled(par);
    const float corner = par.values[2];
    const float radius = std::max(par.values[2], par.values[3]);
    StockModel stock = build_stock_model(a, corner, radius);

    links.stock_mode = false;  // the link writer behaves as outside stock mode
    int result = tvk::free_unit();
    calc::crfres(result, tool_file_path(a.tool_number, ".res"), 0, a.tool_size);
    tvk::ScopedUnit result_file(result);
    links.level_separator = 1;  // no level separators in the assembled result
    tvk::console_line(std::string(7, ' '));
    tvk::console_line(std::string(" ").append(calc::textg_message(42)));
    tvk::console_line(std::string(7, ' '));

    detail::AssemblyInput in{a, radius};
    FileSink sink(a, links, result, stock, radius);
    detail::assemble(in, sink);
}

}  // namespace zrough
