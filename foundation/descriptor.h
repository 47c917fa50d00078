// Record descriptors: the text that says which items a typed record holds, in groups of exactly five
// characters "%03d%c " (count 001-999, type letter, blank), as in "003C 001I 004R ". Callers name the
// items with count-and-type words ("3C 1I,4R"); this module reads those words, builds the groups and
// reads the groups back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tvk {

// A descriptor is stored with its NUL in 64 bytes: at most 63 characters, so 12 groups.
constexpr std::size_t kMaxDescriptor = 63;
constexpr std::size_t kGroupSize = 5;
constexpr int kMaxGroupCount = 999;

struct DescriptorGroup {
    int count;    // items of the group, 1-999 once built
    char letter;  // one of "LCWIRDS"
};

// How the words of a caller are read.
enum class WordForm {
    record_format,  // a direct-access record format: digits (at most three) right before a letter of
                    // "LCWIRD"; blanks, control characters and commas separate, words may also touch
    engine_words,   // the words of the sequential engine: a leading count up to 999 then the first
                    // letter of "LCIWRDS" anywhere in the word; blanks and commas separate
};

// One group, "%03d%c ".
std::string descriptor_group(int count, char letter);

// Reads count-and-type words; a missing or zero count is 1. -31 for a word the form refuses.
int read_words(std::string_view words, WordForm form, std::vector<DescriptorGroup>& out);

// Groups of a built descriptor; false when the text is not one (damage or a caller's typing).
bool parse_descriptor(std::string_view descriptor, std::vector<DescriptorGroup>& groups);

// Count of the group at a position of a built descriptor (0 for a damaged count).
int group_count_at(std::string_view descriptor, std::size_t pos);

// True when n more groups still fit after a descriptor of the given length.
constexpr bool groups_fit(std::size_t length, std::size_t n = 1) { return length + kGroupSize * n <= kMaxDescriptor; }

}  // namespace tvk
