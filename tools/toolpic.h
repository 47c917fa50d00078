// A toolpath result of the work zone ($TVKZONE) read for its summary and drawn as a picture (SVG): the
// part seen from above and from the front beside it, shaded by height; the cutting moves coloured by
// the height of the tool's tip with a legend; rapids dashed, plunges as dots (vertical lines in the
// front view); a scale bar, axes, and a title naming the part, the toolpath and the tool. The picture
// holds one path per colour and its points rounded to a tenth of its pixels, so that it stays small for
// a toolpath of any length. Shared by the summary (zsummary) and the viewer (pathview).
#pragma once

#include <string>
#include <vector>

#include "testkit/partfield.h"
#include "zonefiles/outildat.h"

namespace tvk {

struct ToolMove {
    double x, y, z;
    int code;
};

// A separator, or the "no value" real of a point file.
bool is_move_separator(const ToolMove& m);

struct ToolpathResult {
    std::string number;  // the number text, "5" or "5.1"
    ParArray par;        // outil<N>.par
    std::vector<ToolMove> moves;  // outil<N>.res, its header left out
    std::string error;   // empty when both files read
};

// The toolpath's parameter file and result file of the work zone; every position is checked.
ToolpathResult read_toolpath_result(const std::string& number);

// The picture of the result over the part's facets into the file (written under a temporary name and
// renamed): empty, or what went wrong.
std::string draw_toolpath(const std::string& path, const std::vector<testkit::PartFacet>& facets,
                          const ToolpathResult& result);

}  // namespace tvk
