// Record descriptors (the grammar is at the top of descriptor.h).

#include "foundation/descriptor.h"

#include <cstdio>

#include "foundation/tvkerr.h"

namespace tvk {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A record format: digits right before the letter; a word may follow without a separator.
int read_format_words(std::string_view format, std::vector<DescriptorGroup>& out) {
    std::size_t i = 0;
    while (i < format.size()) {
        // Unsigned, so that bytes above 127 are not taken for blanks where char is signed.
        auto c = static_cast<unsigned char>(format[i]);
        if (c <= 32 || c == ',') {
            ++i;
            continue;
        }
        int count = 0;
        int digits = 0;
        while (i < format.size() && is_digit(format[i])) {
            // Three digits at most keep the count within 999; a fourth refuses the whole format.
            if (++digits > 3) return kSyntaxError;
            count = count * 10 + (format[i++] - '0');
        }
        // Digits at the end of the text have no letter to count for.
        if (i >= format.size()) return kSyntaxError;
        char letter = format[i++];
        if (std::string_view("LCWIRD").find(letter) == std::string_view::npos) return kSyntaxError;
        out.push_back({count == 0 ? 1 : count, letter});
    }
    return kOk;
}

// Engine words: the leading count, then the first type letter anywhere in the word.
int read_engine_words(std::string_view words, std::vector<DescriptorGroup>& out) {
    std::size_t i = 0;
    while (i < words.size()) {
        if (words[i] == ' ' || words[i] == ',') {
            ++i;
            continue;
        }
        std::size_t end = words.find_first_of(" ,", i);
        if (end == std::string_view::npos) end = words.size();
        std::string_view word = words.substr(i, end - i);
        i = end;
        long count = 0;
        // Stopping once the count passes 999 keeps a long run of digits from overflowing: "12345C"
        // stops at 1234 and is refused below.
        for (std::size_t d = 0; d < word.size() && is_digit(word[d]) && count <= kMaxGroupCount; ++d)
            count = count * 10 + (word[d] - '0');
        if (count > kMaxGroupCount) return kSyntaxError;
        // Other characters around the letter are ignored, so "3xC" reads as three C. Unlike the
        // record format, this form also takes "S".
        std::size_t at = word.find_first_of("LCIWRDS");
        if (at == std::string_view::npos) return kSyntaxError;
        out.push_back({count == 0 ? 1 : static_cast<int>(count), word[at]});
    }
    return kOk;
}

}  // namespace

// The count must lie within 0 to 999: a fourth digit would widen the group and upset the
// five-character steps of parse_descriptor.
std::string descriptor_group(int count, char letter) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d%c ", count, letter);
    return text;
}

int read_words(std::string_view words, WordForm form, std::vector<DescriptorGroup>& out) {
    // Only earlier content is cleared here: after a refused word, out still holds the groups read
    // before it.
    out.clear();
    return form == WordForm::record_format ? read_format_words(words, out) : read_engine_words(words, out);
}

int group_count_at(std::string_view descriptor, std::size_t pos) {
    int count = 0;
    for (std::size_t i = pos; i < pos + 3; ++i) {
        // A text that ends too early or has a non-digit here gives 0, which parse_descriptor
        // refuses just like "000".
        if (i >= descriptor.size() || !is_digit(descriptor[i])) return 0;
        count = count * 10 + (descriptor[i] - '0');
    }
    return count;
}

bool parse_descriptor(std::string_view descriptor, std::vector<DescriptorGroup>& groups) {
    groups.clear();
    // Whole groups only, which keeps the reads at i + 3 and i + 4 below inside the text. An empty
    // descriptor passes and gives no groups.
    if (descriptor.size() % kGroupSize != 0) return false;
    for (std::size_t i = 0; i < descriptor.size(); i += kGroupSize) {
        int count = group_count_at(descriptor, i);
        char letter = descriptor[i + 3];
        if (count < 1 || descriptor[i + 4] != ' ' || std::string_view("LCWIRDS").find(letter) == std::string_view::npos)
            return false;
        // When a later group fails, those already added stay in the vector, so the result must be
        // checked before groups is used.
        groups.push_back({count, letter});
    }
    return true;
}

}  // namespace tvk
