// Work zones of the computation chain for the end-to-end tests and the benchmarks: a copy of the
// build's ready installation with its programs (testkit/zonerun.h), one temporary directory, and the
// environment that computes a zone through its batch file or one procedure of it.
#pragma once

#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "testkit/runprog.h"
#include "testkit/testkit.h"

namespace testkit {

// The environment that computes `zone` with the installation dir/install and its programs, and the
// temporary directory dir/tmp, nothing taken from the caller's installation.
std::map<std::string, std::optional<std::string>> chain_env(const std::string& dir, const std::string& zone);

// dir/install, the build's installation with its programs in bin/, and dir/tmp.
class Chain {
public:
    explicit Chain(const TempDir& dir);
    // The work zone dir/<name> of the part, made by zmkzone with its options.
    ProgramResult make_zone(const std::string& part, const std::string& name,
                                     const std::vector<std::string>& options) const;
    // A command line (words apart at blanks) run by the command processor in the zone, with extra variables.
    ProgramResult run(const std::string& name, const std::string& line,
                               const std::map<std::string, std::optional<std::string>>& extra = {}) const;
    std::string zone(const std::string& name) const { return dir_ + "/" + name; }
    std::string tmp() const { return dir_ + "/tmp"; }

private:
    std::string dir_;
};

// The example work zones of examples/parts/zones: name, part file and zmkzone options.
struct ChainExample {
    std::string name, part;
    std::vector<std::string> options;
};
std::vector<ChainExample> chain_examples();
// The example's part file: a generated part written into dir/parts by the build's zpartgen, else the
// shared part where it is (example_parts_dir); empty when neither is there.
std::string example_part(const ChainExample& e, const std::string& dir);
// Its name, in the names and messages of the tests.
inline void PrintTo(const ChainExample& e, std::ostream* os) { *os << e.name; }

}  // namespace testkit
