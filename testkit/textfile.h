// Whole files read and written as bytes, for fixtures and the generators of the roughing chain.
#pragma once

#include <string>

namespace testkit {

// Throw std::runtime_error naming the file when it cannot be read or written.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);

}  // namespace testkit
