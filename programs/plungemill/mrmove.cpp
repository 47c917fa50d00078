#include "programs/plungemill/mrmove.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "foundation/charfuns.h"

namespace plunge {

int rename_file(const char* source, const int& source_length, const char* target, const int& target_length) {
    std::string from(tvk::padded_view(source, source_length));
    std::string to(tvk::padded_view(target, target_length));
    // The target is only replaced by a source that is there: deleting it first would lose it when the
    // source is missing. rename replaces the target in one step.
    struct stat st;
    if (from.empty() || to.empty() || ::stat(from.c_str(), &st) != 0) return -1;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

}  // namespace plunge
