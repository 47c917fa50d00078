// Work zones of the computation chain for the end-to-end tests and the benchmarks: the chain's programs of the build in one
// folder, a copy of the installation, a temporary directory, and the environment that computes a zone
// through its batch file or one procedure of it.
#pragma once

#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "testkit/runprog.h"
#include "testkit/testkit.h"

namespace testkit {

// The environment that computes `zone` with the programs of dir/bin, the installation dir/install and
// the temporary directory dir/tmp, nothing taken from the caller's installation.
std::map<std::string, std::optional<std::string>> chain_env(const std::string& dir, const std::string& zone);

// dir/bin with the chain's programs, dir/install and dir/tmp, as examples/parts/make lays them out.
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
// Its name, in the names and messages of the tests.
inline void PrintTo(const ChainExample& e, std::ostream* os) { *os << e.name; }

}  // namespace testkit
