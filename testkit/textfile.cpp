/*
 * Reads and writes whole files in binary mode, so line ends and zero bytes pass unchanged, and
 * throws when a file cannot be opened or written.
 */
#include "testkit/textfile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testkit {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << contents;
    // Closing flushes what is still buffered, so a full disk may show only in the check after it.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace testkit
