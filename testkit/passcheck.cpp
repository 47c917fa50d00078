/*
 * Goes through a list of moves and collects a text for each fault instead of stopping at the
 * first. The tool centre, ramp and link checks take a move as the step from the previous position
 * to the current one; after a separator the start of that step is unknown. The functions share no
 * state, so they can be called in any order.
 */
#include "testkit/passcheck.h"

#include <algorithm>
#include <cmath>

#include "calc/lib/points.h"

namespace testkit {
namespace {

// A separator shows itself either by its code or by a special x value, so both have to be tested
// before coordinates are used.
bool separator(const ResultPosition& p) { return p.code == -1004 || calc::is_separator(p.x); }

std::string at(std::size_t i, const ResultPosition& p) {
    return "move " + std::to_string(i) + " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
           std::to_string(p.z) + ", " + std::to_string(p.code) + ")";
}

}  // namespace

std::vector<std::string> check_cut_heights(std::span<const ResultPosition> moves, float z) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (moves[i].code == -1003 && std::abs(moves[i].z - z) > 0.0015f) faults.push_back(at(i, moves[i]) + ": cut off the level");
    }
    return faults;
}

std::vector<std::string> check_tool_centre(const RoughScene& scene, std::span<const ResultPosition> moves, float tol) {
    // Both overloads share one sampler; this one only takes the clearance and the top from the
    // scene.
    return check_tool_centre([&](float z, float x, float y) { return centre_clearance(scene, z, x, y); }, scene.top,
                             moves, tol);
}

std::vector<std::string> check_tool_centre(const CentreClearance& clearance, float top,
                                           std::span<const ResultPosition> moves, float tol) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const ResultPosition& b = moves[i];
        if (separator(b)) continue;
        const bool from_known = i > 0 && !separator(moves[i - 1]);
        // Without a known start the move shrinks to its end point, so the first position and those
        // after a separator are still checked.
        const ResultPosition& a = from_known ? moves[i - 1] : b;
        const float z = std::min(a.z, b.z);
        if (z >= top) continue;
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        // Samples lie at most 0.25 apart: a length of 1.1 gives 5 steps of 0.22. At least one step
        // is needed, or a move straight down would divide by zero below.
        const int n = std::max(1, static_cast<int>(std::ceil(len / 0.25f)));
        for (int j = 0; j <= n; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(n);
            const float x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
            const float c = clearance(z, x, y);
            if (c < -tol) {
                faults.push_back(at(i, b) + ": tool centre outside the region by " + std::to_string(-c) + " at (" +
                                 std::to_string(x) + ", " + std::to_string(y) + ")");
                // One fault a move is enough; the samples after it would mostly repeat it.
                break;
            }
        }
    }
    return faults;
}

std::vector<std::string> check_ramp_angles(std::span<const ResultPosition> moves, float angle) {
    std::vector<std::string> faults;
    // The cap at 89 degrees keeps the tangent finite and positive, as it has no bound towards 90.
    const double slope = std::tan(std::min(89.0f, angle) * 3.14159265358979 / 180.0);
    for (std::size_t i = 1; i < moves.size(); ++i) {
        const ResultPosition &a = moves[i - 1], &b = moves[i];
        if ((b.code != -1002 && b.code != -1003) || separator(a)) continue;
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len < 0.002) continue;  // straight down: the approach of a link or a plunge
        // The margin is one percent of the allowed height plus 0.002. At 3 degrees over a length
        // of 10, a height change of up to about 0.531 passes.
        if (std::abs(b.z - a.z) > slope * len * 1.01 + 0.002) {
            faults.push_back(at(i, b) + ": ramp steeper than " + std::to_string(angle) + " degrees");
        }
    }
    return faults;
}

std::vector<std::string> check_links_above(const RoughScene& scene, std::span<const ResultPosition> moves) {
    std::vector<std::string> faults;
    for (std::size_t i = 1; i < moves.size(); ++i) {
        const ResultPosition &a = moves[i - 1], &b = moves[i];
        if (b.code != -1001 || separator(a) || separator(b)) continue;
        // A rapid straight up or down may go below the top; only sideways travel is judged.
        if (std::hypot(b.x - a.x, b.y - a.y) < 0.002f) continue;
        if (std::min(a.z, b.z) < scene.top) faults.push_back(at(i, b) + ": rapid move across the part below its top");
    }
    return faults;
}

std::vector<std::size_t> loop_visits(std::span<const ResultPosition> moves, const GenLoop& loop) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (moves[i].code != -1003) continue;
        for (const auto& p : loop) {
            // Height is not compared, so passes over the same loop on different levels all count.
            if (std::abs(p.x - moves[i].x) <= 0.001f && std::abs(p.y - moves[i].y) <= 0.001f) {
                out.push_back(i);
                // Lists a move once, even when the loop repeats a vertex.
                break;
            }
        }
    }
    return out;
}

}  // namespace testkit
