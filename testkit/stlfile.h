// Triangulated parts in STL files, for tests on real geometry.
#pragma once

#include <string>
#include <vector>

#include "testkit/dropcutter.h"

namespace testkit {

// Triangles of an STL file, ASCII or binary (a binary file may begin with "solid" too); throws
// std::runtime_error for a file that is neither.
std::vector<Triangle> read_stl(const std::string& path);

// The folder of the example parts: $TVK_SOURCE_DIR/../shared/data/parts, else the folder TVK_PARTS_DIR
// names; empty when neither is there.
std::string example_parts_dir();

}  // namespace testkit
