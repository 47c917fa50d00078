// A folder laid out as scripts/mill and examples/parts/make lay it, for tests that compute whole
// work zones through their batch files: <root>/install, a copy of the build's installation whose bin/
// holds the programs, and <root>/tmp, under which each zone has its own temporary folder.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace testkit {

// Copies the build's installation (install/ of the build tree) into <root>/install.
void lay_out_installation(const std::string& root);

// The environment of a zone's computation in that folder: TVKHOME, TVKBIN and TVKTMP of the root, its
// programs first on PATH, and none of the caller's TVKZONE, TVKTMPDIR or settings of the installation.
std::map<std::string, std::optional<std::string>> zone_env(const std::string& root);

// The zone's own temporary folder: <root>/tmp/<the identity in its workzone.num>; empty when the zone
// has no identity yet.
std::string zone_temp_dir(const std::string& root, const std::string& zone);

}  // namespace testkit
