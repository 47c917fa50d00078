// The point query of the tool heights over the part base, per cutter on every example part, beside its
// reference in the same run: the exact drop of the same cutter onto the part's triangles through
// testkit's buckets (PartDrop), the reference every answer is checked against. D10 cutters: flat, ball
// and bull-nose with a corner of 1. Points over the part's box grown by the cutter's radius, taken in
// turn; over_part counts the answers with the part under the tool. The sampled query that the point
// query replaced (faces offset by the tube, spheres along their edges) runs beside them for scale.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calc/zrough/libbase.h"
#include "calc/zrough/outbase.h"
#include "testkit/basegen.h"
#include "testkit/calcrun.h"
#include "testkit/partdrop.h"
#include "testkit/stlfile.h"
#include "zonefiles/basepart.h"

namespace {

constexpr int kPoints = 2048;

struct Cutter {
    const char* name;
    float corner, radius;
};
constexpr Cutter kCutters[] = {{"flat", 0.0f, 5.0f}, {"ball", 5.0f, 5.0f}, {"bull", 1.0f, 5.0f}};
const char* const kParts[] = {"sphere_cutout", "spider", "wheel_in_box"};

testkit::CalcZone& zone() {
    static testkit::CalcZone z;
    return z;
}

// One example part read into memory with its part base; only one lives at a time.
struct Part {
    int index = -1;
    std::vector<testkit::Triangle> triangles;
    calc::PartBase base;
    std::vector<calc::Point> points;
    bool ok = false;
};

Part& part(int index) {
    // Never destroyed: its record files stay open until the process ends, past the record-file table.
    static Part* current = nullptr;
    if (current && current->index == index) return *current;
    auto* p = new Part;
    p->index = index;
    const std::string dir = testkit::example_parts_dir();
    if (dir.empty()) return *(current = p);
    p->triangles = testkit::read_stl(dir + "/" + kParts[index] + ".stl");
    testkit::triangle_base(p->triangles, 50).write(zone().zone());
    tvk::base_reset();
    p->ok = p->base.read(0, 0, 1.0f) == 0;
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (const auto& t : p->triangles)
        for (const auto& q : {t.a, t.b, t.c}) x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> ux(x0 - 5, x1 + 5), uy(y0 - 5, y1 + 5);
    for (int i = 0; i < kPoints; ++i) p->points.push_back({ux(rng), uy(rng), 0.0f});
    return *(current = p);
}

void counters(benchmark::State& state, const Part& p, std::int64_t over) {
    state.SetItemsProcessed(state.iterations());
    state.counters["triangles"] = static_cast<double>(p.triangles.size());
    state.counters["over_part"] = static_cast<double>(over) / static_cast<double>(state.iterations());
}

// The example part of range(0) and the cutter of range(1); none, the run skipped, without the parts.
Part* part_of(benchmark::State& state, const Cutter*& c) {
    Part& p = part(static_cast<int>(state.range(0)));
    c = &kCutters[state.range(1)];
    if (p.ok) return &p;
    state.SkipWithError("no example parts (set TVK_PARTS_DIR)");
    return nullptr;
}

// The production query: the tube of the corner round the circle of the flat, as the roughing run
// sets it up (the corner is the tube's radius, the rest of the radius the circle's); with range(2) 1
// the sampled faces and spheres that it replaced.
void point_query(benchmark::State& state) {
    const Cutter* c = nullptr;
    Part* p = part_of(state, c);
    if (!p) return;
    calc::PartHeights heights(p->base);
    heights.init(c->corner, c->radius - c->corner, 1);
    heights.prepare();
    const auto query = state.range(2) == 1 ? &calc::PartHeights::height_at_point_sampled : &calc::PartHeights::height_at_point;
    std::size_t i = 0;
    std::int64_t over = 0;
    for (auto _ : state) {
        const calc::Point& q = p->points[i++ % p->points.size()];
        const auto h = (heights.*query)(q.x, q.y, 0.0f);
        over += h && *h > -90000.0f;
    }
    counters(state, *p, over);
}

void exact_reference(benchmark::State& state) {
    const Cutter* c = nullptr;
    Part* p = part_of(state, c);
    if (!p) return;
    const testkit::PartDrop drop(p->triangles, c->corner, c->radius, 0.0);
    std::size_t i = 0;
    std::int64_t over = 0;
    for (auto _ : state) {
        const calc::Point& q = p->points[i++ % p->points.size()];
        over += drop.lowest_tip(q.x, q.y) > -1e299;
    }
    counters(state, *p, over);
}

const bool registered = [] {
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) {
            const std::string name = std::string(kParts[k]) + "/" + kCutters[c].name;
            benchmark::RegisterBenchmark(("point_query/" + name).c_str(), point_query)->Args({k, c, 0});
            benchmark::RegisterBenchmark(("exact_reference/" + name).c_str(), exact_reference)->Args({k, c});
            benchmark::RegisterBenchmark(("sampled_query/" + name).c_str(), point_query)->Args({k, c, 1});
        }
    return true;
}();

}  // namespace
