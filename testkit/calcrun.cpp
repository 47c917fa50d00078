/*
 * Redirects the process-wide console into a string, gives a calculation its own installation and
 * directories through environment variables, and parses the result file. The console hooks are
 * global, so two captures must not overlap: the first one destroyed switches both off. CalcZone
 * depends on member order, since the directories must exist before the variables that name them.
 */
#include "testkit/calcrun.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "foundation/unitio.h"

namespace testkit {
namespace {

std::string made_dir(const TempDir& dir, const std::string& name) {
    std::filesystem::create_directories(dir.path() / name);
    return dir.file(name);
}

}  // namespace

ConsoleCapture::ConsoleCapture() {
    // The sink keeps this object's address, so it must be removed before text_ is destroyed.
    tvk::set_console_sink([this](std::string_view text) { text_.append(text); });
    tvk::set_stop_throws(true);
}

ConsoleCapture::~ConsoleCapture() {
    tvk::set_stop_throws(false);
    tvk::set_console_sink({});
}

std::vector<std::string> ConsoleCapture::lines() const {
    std::vector<std::string> out;
    std::istringstream in(text_);
    for (std::string line; std::getline(in, line);) {
        // getline cuts at LF only, so "a\r\n\r\nb" gives "a", "" and "b".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

CalcZone::CalcZone()
    : zone_dir_(made_dir(install_.dir(), "zone")),
      tmp_dir_(made_dir(install_.dir(), "tmp")),
      zone_("TVKZONE", zone_dir_.c_str()),
      tmpdir_("TVKTMPDIR", tmp_dir_.c_str()) {}

ResultFile read_result_file(const std::string& path) {
    std::istringstream in(read_file(path));
    ResultFile out;
    std::string line;
    if (!std::getline(in, line)) throw std::runtime_error(path + ": no header");
    std::istringstream header(line);
    if (!(header >> out.header_real >> out.header_int >> out.zero1 >> out.zero2))
        throw std::runtime_error(path + ": bad header: " + line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ResultPosition p{};
        // A blank line fails here too; text after the fourth value is ignored.
        if (!(fields >> p.x >> p.y >> p.z >> p.code)) throw std::runtime_error(path + ": bad line: " + line);
        out.positions.push_back(p);
    }
    return out;
}

}  // namespace testkit
