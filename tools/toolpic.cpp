/*
 * Draws a computed toolpath over its part as an SVG picture. The reader loads a toolpath's
 * parameters and moves from the zone that TVKZONE names; the drawing call derives the title and
 * the tool's corner radius from the parameters and hands the moves to the picture builder, which
 * fits both views to one scale, sorts the moves into coloured paths and writes the file. Failures
 * travel as text, an empty string meaning success, so a caller should look at the result's error
 * before drawing it.
 */
#include "tools/toolpic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "foundation/expand.h"

namespace tvk {
namespace {

// Values of a move's code, the fourth number on a line of the result file.
constexpr int kRapid = -1001, kSeparator = -1004;

// The sign of a rounded zero is dropped, so -0.04 gives "0.0" and not "-0.0". PathData compares
// points by this text, and the two spellings would count as different points.
std::string fixed(double v, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    std::string s = text;
    if (s == "-0" || s == "-0.0") s = s.substr(1);
    return s;
}

// Low blue through green and yellow to high red.
std::string ramp(double t) {
    // Five stops make four spans: t = 0.5 becomes 2.0, so k = 2, f = 0 and the colour is the third
    // stop, #28be6e.
    static const double stops[][3] = {{48, 18, 120}, {40, 130, 230}, {40, 190, 110}, {245, 195, 40}, {200, 35, 25}};
    t = std::clamp(t, 0.0, 1.0) * 4.0;
    // Capped at 3 so that t = 1 gives the end of the last span (f = 1) instead of reading a stop
    // past the table.
    const int k = std::min(3, static_cast<int>(t));
    const double f = t - k;
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(stops[k][0] + f * (stops[k + 1][0] - stops[k][0])),
                  static_cast<int>(stops[k][1] + f * (stops[k + 1][1] - stops[k][1])),
                  static_cast<int>(stops[k][2] + f * (stops[k + 1][2] - stops[k][2])));
    return text;
}

// Enough for text between tags, where the title goes; quotes are left as they are, so it does not
// serve for attribute values.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}


// A path's data built move by move, with points in pixels rounded to a tenth; a segment that rounds
// to nothing is left out, and one that starts where the last ended goes on without a new "M".
class PathData {
public:
    void segment(double x1, double y1, double x2, double y2) {
        // Points are compared as the text that is written. (0,0) to (1,0) and then to (1,1) gives
        // "M0.0 0.0L1.0 0.0L1.0 1.0".
        const std::string a = fixed(x1) + " " + fixed(y1), b = fixed(x2) + " " + fixed(y2);
        // last_ stays as it was, so a chain of moves is not broken by a tiny one within it.
        if (a == b) return;
        if (a != last_) d_.append("M").append(a);
        d_.append("L").append(b);
        last_ = b;
    }
    // A dot, drawn by the round cap of a segment of no length.
    void dot(double x, double y) {
        const std::string a = fixed(x) + " " + fixed(y);
        // A point already dotted in this path is not written again, which keeps repeated plunges
        // at one place from swelling the file.
        if (dots_.insert(a).second) d_.append("M").append(a).append("h0");
        // A dot ends any running line: the next segment has to begin with its own "M".
        last_.clear();
    }
    bool empty() const { return d_.empty(); }
    const std::string& d() const { return d_; }

private:
    std::string d_, last_;
    std::set<std::string> dots_;
};

// What the picture is about.
struct Subject {
    std::string title;
    double corner = 0.0;  // the result's heights less this are the tool tip's
};

// The picture: the top view on the left, the front view (x across, z up) beside it, the legend right.
std::string picture(const std::string& path, const std::vector<testkit::PartFacet>& facets, const std::vector<ToolMove>& moves,
             const Subject& subject) {
    // The box holds the low and high of x, then y, then z. The drawn range starts from it and
    // grows with the moves, rapids included, so nothing falls outside the views.
    const auto box = testkit::facet_box(facets);
    double x0 = box[0], x1 = box[1], y0 = box[2], y1 = box[3], z0 = box[4], z1 = box[5];
    // The tip's heights of the cutting moves, for the colours.
    double c0 = 1e300, c1 = -1e300;
    // Heights in whole thousandths of a millimetre, so that float noise does not make two levels
    // of one.
    std::set<long> levels;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const ToolMove& m = moves[i];
        // A separator's coordinates are no position; counted in, they would stretch the range and
        // shrink the picture.
        if (is_move_separator(m)) continue;
        x0 = std::min(x0, m.x), x1 = std::max(x1, m.x), y0 = std::min(y0, m.y), y1 = std::max(y1, m.y);
        const double tip = m.z - subject.corner;
        z0 = std::min(z0, tip), z1 = std::max(z1, tip);
        // Rapids are kept out of the colour range: a high clearance would otherwise squeeze all
        // cuts into the low colours.
        if (m.code != kRapid) c0 = std::min(c0, tip), c1 = std::max(c1, tip);
        // A level: a cut that keeps its height.
        if (m.code != kRapid && i > 0 && !is_move_separator(moves[i - 1]) && moves[i - 1].z == m.z &&
            std::hypot(m.x - moves[i - 1].x, m.y - moves[i - 1].y) > 1e-3)
            levels.insert(std::lround(tip * 1000));
    }
    // True only when there was no cutting move; the full height then stands in, so that the legend
    // still has a range.
    if (c0 > c1) c0 = z0, c1 = z1;
    // Cuts at a single height give a range of 0, and the bins and ticks divide by this.
    const double crange = std::max(c1 - c0, 1e-6);

    constexpr double kView = 620.0, kMargin = 40.0, kTitle = 46.0, kGap = 50.0, kLegend = 190.0;
    const double extent = std::max({x1 - x0, y1 - y0, 1e-3});
    // The longer side of the top view takes 620 pixels: an extent of 100 mm gives 6.2 pixels per
    // millimetre.
    const double s = kView / extent;  // pixels per millimetre, the same in both views
    const double top_w = (x1 - x0) * s, top_h = (y1 - y0) * s, side_h = std::max(z1 - z0, 1e-3) * s;
    const double tx = kMargin, ty = kTitle + 20.0;          // the top view's upper left corner
    const double sx = tx + top_w + kGap, sy = ty;           // the front view's
    const double lx = sx + top_w + kGap;                    // the legend's
    // The 330 keeps room for the legend, whose last line sits 308 pixels below ty, however flat
    // the part; the 90 leaves space for the scale bar.
    const double width = lx + kLegend, height = ty + std::max({top_h, side_h, 330.0}) + 90.0;
    auto TX = [&](double x) { return tx + (x - x0) * s; };
    // SVG's y grows downwards, so y here and z in SZ are measured from their upper ends.
    auto TY = [&](double y) { return ty + (y1 - y) * s; };
    auto SX = [&](double x) { return sx + (x - x0) * s; };
    auto SZ = [&](double z) { return sy + (z1 - z) * s; };
    constexpr int kBins = 64;
    // The nearest of 64 colour steps. With c0 = 0 and a range of 10, a tip at 5 gives 0.5 * 63 +
    // 0.5 = 32. Few steps mean few paths, each holding many moves.
    auto bin = [&](double tip) { return std::clamp(static_cast<int>((tip - c0) / crange * (kBins - 1) + 0.5), 0, kBins - 1); };
    auto bin_colour = [&](int b) { return ramp(static_cast<double>(b) / (kBins - 1)); };

    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << fixed(width, 0) << "\" height=\"" << fixed(height, 0)
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text id=\"title\" x=\"" << kMargin << "\" y=\"28\" font-size=\"16\">" << escaped(subject.title) << "</text>\n";

    // The part: its heights over a grid of cells of about five pixels, a run of cells of one shade
    // in a row drawn as one rectangle; in the front view its outline seen along y.
    const double cell = std::max(5.0 / s, (x1 - x0 + y1 - y0) / 400.0);
    const testkit::PartHeights heights(facets, box[0], box[1], box[2], box[3], static_cast<float>(cell));
    // A flat part would otherwise divide by zero in shade.
    const double zr = std::max(1e-6, static_cast<double>(box[5] - box[4]));
    // 16 shades, drawn below as greys from 165 to 240.
    auto shade = [&](double h) { return std::clamp(static_cast<int>((h - box[4]) / zr * 15.0 + 0.5), 0, 15); };
    out << "<g id=\"part\" shape-rendering=\"crispEdges\">\n";
    for (int j = 0; j < heights.ny(); ++j) {
        const double yc = box[2] + (j + 0.5) * cell;
        // The step is at the end of the body, where i jumps to the end of the run: shades 3 3 3 7
        // give a rectangle over columns 0 to 2, then one for column 3.
        for (int i = 0; i < heights.nx();) {
            const int g = shade(heights.at(static_cast<float>(box[0] + (i + 0.5) * cell), static_cast<float>(yc)));
            int k = i + 1;
            while (k < heights.nx() && shade(heights.at(static_cast<float>(box[0] + (k + 0.5) * cell), static_cast<float>(yc))) == g)
                ++k;
            // The last column and row may reach beyond the part, so their far edges are cut back
            // to its box.
            const double xa = TX(box[0] + i * cell), xb = TX(std::min<double>(box[1], box[0] + k * cell));
            // ya comes from the higher y because a rectangle is placed by its upper edge, and TY
            // turns the axis over.
            const double ya = TY(std::min<double>(box[3], box[2] + (j + 1) * cell)), yb = TY(box[2] + j * cell);
            const int grey = 165 + 5 * g;
            out << "<rect x=\"" << fixed(xa) << "\" y=\"" << fixed(ya) << "\" width=\"" << fixed(xb - xa) << "\" height=\""
                << fixed(yb - ya) << "\" fill=\"rgb(" << grey << "," << grey << "," << grey << ")\"/>\n";
            i = k;
        }
    }
    std::string outline;
    // Adds one path command with its point; the section below uses it again on the same string.
    auto to = [&outline](char op, double x, double y) { outline.append(1, op).append(fixed(x)).append(" ").append(fixed(y)); };
    to('M', SX(box[0]), SZ(box[4]));
    for (int i = 0; i < heights.nx(); ++i) {
        // The highest cell of the whole column along y, so the outline shows what stands out
        // anywhere in the depth of the part.
        double high = box[4];
        for (int j = 0; j < heights.ny(); ++j)
            high = std::max<double>(high, heights.at(static_cast<float>(box[0] + (i + 0.5) * cell),
                                                     static_cast<float>(box[2] + (j + 0.5) * cell)));
        // Two points at one height for each column make a stepped profile; the first and last
        // points at the part's bottom let "Z" close it along the base.
        to('L', SX(box[0] + i * cell), SZ(high));
        to('L', SX(std::min<double>(box[1], box[0] + (i + 1) * cell)), SZ(high));
    }
    to('L', SX(box[1]), SZ(box[4]));
    outline += 'Z';
    out << "<path d=\"" << outline << "\" fill=\"rgb(225,225,225)\" stroke=\"rgb(150,150,150)\" stroke-width=\"0.5\"/>\n";
    // Before it, the section through the middle of the part, where the depth of a pocket shows.
    const int middle = heights.ny() / 2;
    // The outline has already been written out, so its string can be reused, but only once
    // emptied.
    outline.clear();
    to('M', SX(box[0]), SZ(box[4]));
    for (int i = 0; i < heights.nx(); ++i) {
        // One row alone, not the highest of them all: a pocket that walls hide in the outline
        // shows as a dip here. Being written later, it is painted over the outline.
        const double h = heights.at(static_cast<float>(box[0] + (i + 0.5) * cell), static_cast<float>(box[2] + (middle + 0.5) * cell));
        to('L', SX(box[0] + i * cell), SZ(h));
        to('L', SX(std::min<double>(box[1], box[0] + (i + 1) * cell)), SZ(h));
    }
    to('L', SX(box[1]), SZ(box[4]));
    outline += 'Z';
    out << "<path id=\"section\" d=\"" << outline << "\" fill=\"rgb(175,175,175)\"/>\n</g>\n";

    // The moves, one path per colour and view.
    std::map<int, PathData> top_cuts, side_cuts, top_plunges;
    // These have one colour each and need no map by bin.
    PathData top_rapids, side_rapids, side_plunges;
    int plunges = 0;
    const ToolMove* last = nullptr;
    for (const ToolMove& m : moves) {
        if (is_move_separator(m)) {
            // The move after a separator only sets a new start; without this a line would join two
            // unrelated pieces of the path.
            last = nullptr;
            continue;
        }
        if (last) {
            // From the stored heights to the tip's: with a corner of 1, a stored 5 is drawn at 4.
            const double a = last->z - subject.corner, b = m.z - subject.corner;
            const bool vertical = std::hypot(m.x - last->x, m.y - last->y) < 1e-3;
            // Asked before the vertical test, so a rapid straight down is not counted as a plunge.
            if (m.code == kRapid) {
                top_rapids.segment(TX(last->x), TY(last->y), TX(m.x), TY(m.y));
                side_rapids.segment(SX(last->x), SZ(a), SX(m.x), SZ(b));
            } else if (vertical) {
                // Only the way down counts as a plunge and gets a dot; a vertical retract at feed
                // shows in the front view alone. A plunge made in two steps counts twice.
                if (b < a) {
                    top_plunges[bin(b)].dot(TX(m.x), TY(m.y));
                    ++plunges;
                }
                side_plunges.segment(SX(last->x), SZ(a), SX(m.x), SZ(b));
            } else {
                // A sloping cut takes the colour of the height where it ends.
                top_cuts[bin(b)].segment(TX(last->x), TY(last->y), TX(m.x), TY(m.y));
                side_cuts[bin(b)].segment(SX(last->x), SZ(a), SX(m.x), SZ(b));
            }
        }
        // It points into moves, which does not change during the loop.
        last = &m;
    }
    out << "<g id=\"moves\" fill=\"none\" stroke-linejoin=\"round\">\n";
    // Later paths cover earlier ones: the map gives the bins from low to high, so higher cuts lie
    // over lower ones, and plunges and rapids come on top. A bin may exist with an empty path when
    // its moves all rounded to nothing.
    for (auto* cuts : {&top_cuts, &side_cuts})
        for (const auto& [b, p] : *cuts)
            if (!p.empty()) out << "<path d=\"" << p.d() << "\" stroke=\"" << bin_colour(b) << "\" stroke-width=\"1\"/>\n";
    if (!side_plunges.empty())
        out << "<path class=\"plunges\" d=\"" << side_plunges.d() << "\" stroke=\"black\" stroke-width=\"0.5\"/>\n";
    // No test for empty here, since a bin is made only together with its first dot.
    for (const auto& [b, p] : top_plunges)
        out << "<path class=\"plunges\" d=\"" << p.d() << "\" stroke=\"" << bin_colour(b)
            << "\" stroke-width=\"3\" stroke-linecap=\"round\"/>\n";
    for (const PathData* p : {&top_rapids, &side_rapids})
        if (!p->empty())
            out << "<path class=\"rapids\" d=\"" << p->d() << "\" stroke=\"rgb(90,90,90)\" stroke-width=\""
                << (p == &top_rapids ? "0.6" : "0.3") << "\" stroke-dasharray=\"4,3\"/>\n";
    out << "</g>\n";

    // Axes from each view's lower left corner, with the coordinates of its corners.
    auto arrow = [&](double xa, double ya, double xb, double yb, const char* name) {
        // The name goes just past the tip: to the right of a horizontal arrow, above a vertical
        // one.
        out << "<line x1=\"" << fixed(xa) << "\" y1=\"" << fixed(ya) << "\" x2=\"" << fixed(xb) << "\" y2=\"" << fixed(yb)
            << "\" stroke=\"black\" stroke-width=\"1.2\" marker-end=\"url(#head)\"/>\n<text x=\""
            << fixed(xb + (xb > xa ? 6 : -4)) << "\" y=\"" << fixed(yb + (yb < ya ? -6 : 4)) << "\">" << name << "</text>\n";
    };
    // The head turns with its line, so one marker serves both directions.
    out << "<defs><marker id=\"head\" markerWidth=\"8\" markerHeight=\"8\" refX=\"7\" refY=\"4\" orient=\"auto\">"
           "<path d=\"M0 0L8 4L0 8Z\"/></marker></defs>\n<g id=\"axes\">\n";
    arrow(TX(x0) - 12, TY(y0) + 12, TX(x0) + 50, TY(y0) + 12, "X");
    arrow(TX(x0) - 12, TY(y0) + 12, TX(x0) - 12, TY(y0) - 50, "Y");
    arrow(SX(x0) - 12, SZ(z0) + 12, SX(x0) + 50, SZ(z0) + 12, "X");
    arrow(SX(x0) - 12, SZ(z0) + 12, SX(x0) - 12, SZ(z0) - 50, "Z");
    // The corner values are those of the drawn range, moves included, and so may lie outside the
    // part.
    out << "<text x=\"" << fixed(TX(x0)) << "\" y=\"" << fixed(TY(y0) + 28) << "\">" << fixed(x0, 3) << ", " << fixed(y0, 3)
        << "</text>\n<text x=\"" << fixed(TX(x1)) << "\" y=\"" << fixed(TY(y1) - 6) << "\" text-anchor=\"end\">"
        << fixed(x1, 3) << ", " << fixed(y1, 3) << "</text>\n"
        << "<text x=\"" << fixed(SX(x1)) << "\" y=\"" << fixed(SZ(z1) - 6) << "\" text-anchor=\"end\">z " << fixed(z1, 3)
        << "</text>\n<text x=\"" << fixed(SX(x1)) << "\" y=\"" << fixed(SZ(z0) + 16) << "\" text-anchor=\"end\">z "
        << fixed(z0, 3) << "</text>\n"
        << "<text x=\"" << fixed(tx) << "\" y=\"" << fixed(ty - 6) << "\">from above</text>\n"
        << "<text x=\"" << fixed(sx) << "\" y=\"" << fixed(sy - 6) << "\">from the front (along y)</text>\n</g>\n";

    // A scale bar of a round length, about a fifth of the top view.
    const double decade = std::pow(10.0, std::floor(std::log10(extent / 5.0)));
    double bar = decade;
    // In rising order, so the largest that fits wins. For 100 mm, 20 is within the limit of 25 and
    // 50 is not: the bar is 20 mm. For 40 mm it is 5.
    for (double f : {2.0, 5.0})
        if (f * decade <= extent / 4.0) bar = f * decade;
    const double by = ty + std::max(top_h, side_h) + 50.0, bx = tx;
    out << "<g id=\"scale\" stroke=\"black\" stroke-width=\"1.5\">\n<path d=\"M" << fixed(bx) << " " << fixed(by - 5) << "v5h"
        << fixed(bar * s) << "v-5\" fill=\"none\"/>\n<text x=\"" << fixed(bx + bar * s + 8) << "\" y=\"" << fixed(by + 4)
        << "\" stroke=\"none\">" << fixed(bar, bar < 1 ? 2 : 0) << " mm</text>\n</g>\n";

    // The legend: the tip's heights as a bar of colours with its levels, then what the lines mean.
    const double lh = 200.0, ly = ty + 24.0;
    out << "<g id=\"legend\">\n<text x=\"" << fixed(lx) << "\" y=\"" << fixed(ty + 6) << "\">tool tip height (mm)</text>\n"
        << "<defs><linearGradient id=\"heights\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
    // The gradient runs from the bottom up. Its nine stops meet the five colours of ramp at every
    // second one, so the bar agrees with the cuts.
    for (int k = 0; k <= 8; ++k) out << "<stop offset=\"" << fixed(k / 8.0, 3) << "\" stop-color=\"" << ramp(k / 8.0) << "\"/>";
    out << "</linearGradient></defs>\n<rect x=\"" << fixed(lx) << "\" y=\"" << fixed(ly) << "\" width=\"18\" height=\""
        << fixed(lh) << "\" fill=\"url(#heights)\" stroke=\"black\" stroke-width=\"0.5\"/>\n";
    std::vector<double> ticks;
    // Up to 12 levels are each marked at their own height; more would crowd the bar, and with none
    // there is nothing to mark, so six even heights are used.
    if (!levels.empty() && levels.size() <= 12) {
        for (long l : levels) ticks.push_back(l / 1000.0);
    } else {
        // A range from 0 to 10 gives 0, 2, 4, 6, 8 and 10.
        for (int k = 0; k <= 5; ++k) ticks.push_back(c0 + crange * k / 5.0);
    }
    for (double t : ticks) {
        // c0 falls on the bar's lower end and c0 + crange on its upper one.
        const double y = ly + lh * (1.0 - (t - c0) / crange);
        out << "<line x1=\"" << fixed(lx + 18) << "\" y1=\"" << fixed(y) << "\" x2=\"" << fixed(lx + 24) << "\" y2=\""
            << fixed(y) << "\" stroke=\"black\"/><text x=\"" << fixed(lx + 28) << "\" y=\"" << fixed(y + 4) << "\">"
            << fixed(t, 3) << "</text>\n";
    }
    // The baseline of the key's rows, moved down by 18 for each.
    double ky = ly + lh + 30.0;
    out << "<text x=\"" << fixed(lx) << "\" y=\"" << fixed(ky - 12) << "\">" << levels.size() << " levels, "
        << plunges << " plunges</text>\n";
    out << "<path d=\"M" << fixed(lx) << " " << fixed(ky) << "h30\" stroke=\"rgb(90,90,90)\" stroke-dasharray=\"4,3\"/>"
        << "<text x=\"" << fixed(lx + 38) << "\" y=\"" << fixed(ky + 4) << "\">rapid</text>\n";
    ky += 18;
    out << "<path d=\"M" << fixed(lx + 15) << " " << fixed(ky) << "h0\" stroke=\"black\" stroke-width=\"3\" "
        << "stroke-linecap=\"round\"/><text x=\"" << fixed(lx + 38) << "\" y=\"" << fixed(ky + 4)
        << "\">plunge (dot: its bottom)</text>\n";
    ky += 18;
    out << "<rect x=\"" << fixed(lx) << "\" y=\"" << fixed(ky - 6) << "\" width=\"30\" height=\"10\" fill=\"rgb(190,190,190)\"/>"
        << "<text x=\"" << fixed(lx + 38) << "\" y=\"" << fixed(ky + 4) << "\">part, lighter higher;</text>\n"
        << "<text x=\"" << fixed(lx + 38) << "\" y=\"" << fixed(ky + 18) << "\">darker in front: its middle</text>\n</g>\n</svg>\n";

    // The picture is written beside its target and renamed only when complete, so a failed write
    // leaves an earlier picture at path as it was.
    const std::string part = path + ".new";
    {
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        file << out.str();
        // Closed before the test, because a full disk may show only when the buffer is flushed;
        // the rename also needs the file closed.
        file.close();
        if (!file) {
            std::remove(part.c_str());
            return "cannot write " + path;
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        return "cannot write " + path;
    }
    return {};
}


}  // namespace

// Either sign is enough: the code, or an x beyond 90000 whatever the code says.
bool is_move_separator(const ToolMove& m) { return m.code == kSeparator || m.x > 90000; }

// On failure error is set and moves is empty. A result with only its first line gives no moves and
// no error.
ToolpathResult read_toolpath_result(const std::string& number) {
    ToolpathResult result;
    result.number = number;
    // For number "1" and ".par" this expands "$TVKZONE/outil1.par" in place; false means that
    // error has been set.
    auto zone_file = [&](const std::string& suffix, std::string& path) {
        path = "$TVKZONE/outil" + number + suffix;
        if (expand_text(path, 384, true) != 0) result.error = "TVKZONE does not name a work zone";
        return result.error.empty();
    };
    std::string par, res;
    if (!zone_file(".par", par) || !zone_file(".res", res)) return result;
    if (read_par_file(par, result.par) != 0) {
        result.error = "cannot read outil" + number + ".par";
        return result;
    }
    std::ifstream in(res);
    if (!in) {
        result.error = "no result " + res;
        return result;
    }
    std::string line;
    // The first line holds no move and is passed over, which is why the count starts at 2.
    std::getline(in, line);
    for (int at = 2; std::getline(in, line); ++at) {
        // Blank lines are skipped but still counted, so the number in an error message matches the
        // file.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream w(line);
        ToolMove m{};
        // The line must begin with four numbers; anything after them is ignored.
        if (!(w >> m.x >> m.y >> m.z >> m.code) || !std::isfinite(m.x) || !std::isfinite(m.y) || !std::isfinite(m.z)) {
            result.error = res + " line " + std::to_string(at) + ": not a tool position";
            // The moves read so far are dropped, so a damaged file is not drawn as a shorter
            // toolpath.
            result.moves.clear();
            return result;
        }
        result.moves.push_back(m);
    }
    return result;
}

std::string draw_toolpath(const std::string& path, const std::vector<testkit::PartFacet>& facets,
                          const ToolpathResult& result) {
    // Takes the parameter's number counted from 1: v(3) is values[2].
    const auto v = [&](int i) { return static_cast<double>(result.par.values[static_cast<std::size_t>(i - 1)]); };
    // Value 4 is used unless it is 0, and then value 3: 5 and 1 give "tool D10.000 R1.000", 0 and
    // 3 give "tool D6.000 R3.000".
    const double radius = v(4) != 0 ? v(4) : v(3);
    char tool[96];
    std::snprintf(tool, sizeof tool, "tool D%.3f R%.3f", 2 * radius, v(3));
    const std::string& part = result.par.texts[64];
    Subject subject;
    subject.corner = v(3);
    // The tool's own description from the parameters is preferred; the text made above stands in
    // when it is empty, as "the part base" does for a missing part name.
    subject.title = (part.empty() ? std::string("the part base") : part) + " - toolpath " + result.number + ", " +
                    result.par.texts[60] + " - " + (result.par.texts[66].empty() ? std::string(tool) : result.par.texts[66]);
    return picture(path, facets, result.moves, subject);
}

}  // namespace tvk
