/*
 * Damages one input file at a time in a copied example, runs the program on it, and compares the
 * directory before and after. damaged_run_faults drives the cycle: lay out, damage, record the
 * files, run, record them again, judge. Its yardstick is the file map of one undamaged run, which
 * damaged_case_faults keeps for all rows that share a DamagedRuns. Faults are gathered as text and
 * returned, so one bad run does not hide the next.
 */
#include "testkit/damage.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <regex>

#include "testkit/testkit.h"

namespace testkit {

namespace fs = std::filesystem;

namespace {

// The first byte alone tells a binary record stream from a text.
bool is_stream(const std::string& bytes) { return !bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x4B; }

// Offset of item `item` of record `record` in a stream of records of one block each.
std::size_t item_offset(const std::string& bytes, int record, int item) {
    // Each record is a length byte, that many data bytes and one closing byte, hence length + 2,
    // and the stream's first byte is skipped. With a first record of 12 data bytes, item 3 of
    // record 2 lies at 1 + 14 + 1 + 8 = 24.
    std::size_t pos = 1;
    for (int r = 1; r < record && pos < bytes.size(); ++r) pos += static_cast<unsigned char>(bytes[pos]) + 2u;
    return pos + 1 + 4u * static_cast<std::size_t>(item - 1);
}

void put_item(std::string& bytes, std::size_t at, std::uint32_t bits) {
    // An item that would run past the end is left alone, so the file never grows.
    if (at + 4 > bytes.size()) return;
    // The lowest byte goes first: -1.0f, bits 0xBF800000, is stored as 00 00 80 BF.
    for (int k = 0; k < 4; ++k) bytes[at + static_cast<std::size_t>(k)] = static_cast<char>((bits >> (8 * k)) & 0xFF);
}

// Infinity and NaN keep their float bits even for an integer item; only -1 and the default have a
// separate integer form.
std::uint32_t bits_of(Damage d, bool integer) {
    switch (d) {
    case Damage::huge: return std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity());
    case Damage::nan: return std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
    case Damage::minus_one: return integer ? std::bit_cast<std::uint32_t>(std::int32_t{-1}) : std::bit_cast<std::uint32_t>(-1.0f);
    default: return integer ? std::uint32_t{0x7FFFFFFF} : std::bit_cast<std::uint32_t>(1.0e20f);
    }
}

const char* text_of(Damage d) {
    switch (d) {
    case Damage::huge: return "1e300";
    case Damage::nan: return "NaN";
    case Damage::minus_one: return "-1";
    default: return "12345678901234567890";
    }
}

// Replaces the token-th word of the line-th line: false when there is none.
bool replace_word(std::string& text, int line, int token, const std::string& word) {
    std::size_t pos = 0;
    for (int l = 1; l < line; ++l) {
        pos = text.find('\n', pos);
        if (pos == std::string::npos) return false;
        ++pos;
    }
    // For a last line without a line end, find gives npos and the text size is taken instead.
    const std::size_t end_of_line = std::min(text.find('\n', pos), text.size());
    for (int t = 1;; ++t) {
        pos = text.find_first_not_of(" \t\r", pos);
        if (pos == std::string::npos || pos >= end_of_line) return false;
        std::size_t end = std::min(text.find_first_of(" \t\r\n", pos), text.size());
        if (t == token) {
            text.replace(pos, end - pos, word);
            return true;
        }
        pos = end;
    }
}

}  // namespace

const char* damage_name(Damage d) {
    // Indexed by the enumerator's value, so the names must stay in the order of Damage.
    static const char* names[] = {"missing",   "empty",     "cut_in_half", "cut_at_record", "byte_flipped", "random_bytes",
                                  "huge",      "minus_one", "nan",         "twenty_digits", "long_line",    "crlf",
                                  "bytes_flipped"};
    return names[static_cast<int>(d)];
}

bool damage_file(const std::string& path, Damage d, const NumberAt& at) {
    // Handled before the read, since no bytes are needed; remove returns false when there was no
    // file.
    if (d == Damage::missing) return fs::remove(path);
    std::string bytes = read_file(path);
    const bool stream = is_stream(bytes);
    switch (d) {
    case Damage::missing: break;
    case Damage::empty: bytes.clear(); break;
    case Damage::cut_in_half: bytes.resize(bytes.size() / 2); break;
    case Damage::cut_at_record: {
        if (!stream) return false;
        std::size_t end = 1;
        // Steps over whole records while they end within the first half. In 60 bytes with records
        // of 12 data bytes, end goes 1, 15, 29 and stops, because 43 is past 30. A length byte
        // above 128 also ends the walk.
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) <= 128 &&
               end + static_cast<unsigned char>(bytes[end]) + 2 <= bytes.size() / 2)
            end += static_cast<unsigned char>(bytes[end]) + 2u;
        bytes.resize(end);
        break;
    }
    case Damage::byte_flipped: {
        std::size_t k = stream ? 1 : bytes.find_first_of("0123456789");
        // Also catches a text without digits, where find_first_of gives npos.
        if (k >= bytes.size()) return false;
        bytes[k] = static_cast<char>(bytes[k] ^ 0x80);
        break;
    }
    case Damage::random_bytes: {
        // The standard fixes the sequence of mt19937, so a file of a given size gets the same
        // bytes in every run.
        std::mt19937 random(18);
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        break;
    }
    case Damage::huge:
    case Damage::minus_one:
    case Damage::nan:
    case Damage::twenty_digits:
        // A byte offset takes precedence: neither the stream test nor the line and record fields
        // matter then.
        if (at.offset >= 0) {
            if (static_cast<std::size_t>(at.offset) + 4 > bytes.size()) return false;
            put_item(bytes, static_cast<std::size_t>(at.offset), bits_of(d, at.integer));
            break;
        }
        // A place described for the other kind of file does not apply.
        if (at.binary != stream) return false;
        if (stream) put_item(bytes, item_offset(bytes, at.record, at.item), bits_of(d, at.integer));
        else replace_word(bytes, at.line, at.token, text_of(d));
        break;
    case Damage::long_line: {
        if (stream) return false;
        std::size_t end = bytes.find('\n');
        if (end == std::string::npos) end = bytes.size();
        // The blanks go in before a CR, so the line end stays whole. A first line of 80 characters
        // gets 99,920 blanks, and one already long enough gets none.
        if (end > 0 && bytes[end - 1] == '\r') --end;
        bytes.insert(end, std::string(end < 100000 ? 100000 - end : 0, ' '));
        break;
    }
    case Damage::bytes_flipped:
        // Binary data flipped within its framing can read as other good values: no reader can tell.
        if (bytes.empty() || bytes.find('\0') != std::string::npos) return false;
        // A short file has fewer than eight bytes to flip: of 10 bytes, those at 5 to 9 change.
        for (std::size_t k = bytes.size() / 2; k < std::min(bytes.size(), bytes.size() / 2 + 8); ++k)
            bytes[k] = static_cast<char>(~bytes[k]);
        break;
    case Damage::crlf: {
        if (stream) return false;
        std::string out;
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            // An LF that already follows a CR is copied as it is, so no CR is doubled.
            if (bytes[k] == '\n' && (k == 0 || bytes[k - 1] != '\r')) out += '\r';
            out += bytes[k];
        }
        bytes = out;
        break;
    }
    }
    write_file(path, bytes);
    return true;
}

bool replace_file_word(const std::string& path, const NumberAt& at, const std::string& word) {
    std::string bytes = read_file(path);
    // Without such a word the file is not written at all.
    if (!replace_word(bytes, at.line, at.token, word)) return false;
    write_file(path, bytes);
    return true;
}

void lay_out_example(const ExampleRun& run, const std::string& example) {
    // The root comes first, because copying a directory creates only its last level. Existing
    // files are not overwritten: a second layout in the same root throws.
    fs::create_directories(run.root);
    fs::copy(fs::path(source_dir()) / "install", run.path(run.install), fs::copy_options::recursive);
    const fs::path from = fs::path(source_dir()) / "examples" / example;
    fs::copy(from / "zone", run.path(run.zone), fs::copy_options::recursive);
    fs::copy(from / "tmp", run.path(run.tmp), fs::copy_options::recursive);
}

// Each side uses its own directory names, so a run can be copied into a layout with different
// ones.
void copy_run(const ExampleRun& from, const ExampleRun& to) {
    fs::create_directories(to.root);
    fs::copy(from.path(from.install), to.path(to.install), fs::copy_options::recursive);
    fs::copy(from.path(from.zone), to.path(to.zone), fs::copy_options::recursive);
    fs::copy(from.path(from.tmp), to.path(to.tmp), fs::copy_options::recursive);
}

ProgramResult run_example(const ExampleRun& run, const std::string& program, const std::vector<std::string>& args) {
    // The program starts in the work zone, so relative file names resolve there. TMP is among the
    // names given no value, which keeps the test's own temporary directory out.
    return run_program(built_program(program), args, run.path(run.zone),
                       {{"TVKHOME", run.path(run.install)}, {"TVKZONE", run.path(run.zone)},
                        {"TVKTMPDIR", run.path(run.tmp)}, {"TVKTMP", std::nullopt}, {"TVKCONF", std::nullopt},
                        {"ENVPATH", std::nullopt}, {"TVKLANG", std::nullopt}, {"TXTPATH", std::nullopt},
                        {"TVKUNITS", std::nullopt}, {"TVKNULL", std::nullopt}, {"TMP", std::nullopt}});
}

std::map<std::string, std::string> files_of(const ExampleRun& run) {
    std::map<std::string, std::string> files = files_under(run.root);
    // The prefix is tested with its slash, so a neighbour such as "install2" stays in the map.
    std::erase_if(files, [&](const auto& f) { return f.first == run.install || f.first.rfind(run.install + "/", 0) == 0; });
    return files;
}

std::map<std::string, std::string> files_under(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).generic_string();
        // Directories are entered too, so that a stray empty one shows up in a comparison.
        files[rel] = e.is_regular_file() ? read_file(e.path().string()) : std::string("<directory>");
    }
    return files;
}

std::vector<Damage> all_damages() {
    std::vector<Damage> all;
    // The loop ends at bytes_flipped, which must therefore remain the last enumerator.
    for (int d = 0; d <= static_cast<int>(Damage::bytes_flipped); ++d) all.push_back(static_cast<Damage>(d));
    return all;
}

std::map<std::string, std::string> undamaged_run(const DamagedRuns& runs) {
    TempDir dir;
    ExampleRun run{dir.str()};
    runs.lay_out(run);
    const ProgramResult r = runs.run(run);
    // The marker file means that the program stopped. EXPECT records the failure and goes on, so
    // the file map is returned even then.
    EXPECT_FALSE(fs::exists(run.path("tmp/erreur.tmp"))) << "the undamaged run stopped\n" << r.output;
    return files_of(run);
}

std::vector<std::string> damaged_run_faults(const DamagedRuns& runs, const DamagedInput& input,
                                            const std::map<std::string, std::string>& undamaged,
                                            const std::vector<Damage>& damages) {
    // A word counts only when no letter touches it: " -inf " matches, "info" does not.
    static const std::regex non_finite("(^|[^A-Za-z])[-+]?(inf|nan)([^A-Za-z]|$)", std::regex::icase);
    std::vector<std::string> faults;
    const std::string name = fs::path(input.file).filename().string();
    for (Damage d : damages) {
        const bool number = d == Damage::huge || d == Damage::minus_one || d == Damage::nan || d == Damage::twenty_digits;
        // A -1 that is valid for this input would prove nothing, so it is tried only where the row
        // calls it bad.
        if ((d == Damage::minus_one && !input.minus_one_bad) || (input.numbers_only && !number)) continue;
        TempDir dir;
        ExampleRun run{dir.str()};
        runs.lay_out(run);
        // A damage that does not apply is passed over silently and leaves no entry in the faults.
        if (!damage_file(run.path(input.file), d, input.number)) continue;
        const std::string what = std::string(input.file) + " " + damage_name(d) + ": ";
        auto fault = [&](const std::string& text) { faults.push_back(what + text); };
        // Taken after the damage and before the run, so the damaged input itself is the state that
        // the program must leave alone.
        const auto damaged = files_of(run);
        const ProgramResult r = runs.run(run);
        const auto files = files_of(run);
        if (r.exit_code != 0) fault("exit code " + std::to_string(r.exit_code) + "\n" + r.output);
        // The marker decides which rule applies: a stopped run must name the file and leave no
        // result, while any other run must give the undamaged results.
        if (files.count("tmp/erreur.tmp")) {
            // A missing report reads as empty and so fails the search for the name.
            const std::string report = files.count("tmp/tvkerror.prg") ? files.at("tmp/tvkerror.prg") : "";
            if (report.find(name) == std::string::npos) fault("the error report does not name the file\n" + r.output);
            if (r.output.find(name) == std::string::npos) fault("the console does not name the file\n" + r.output);
            // The example has no earlier result: a stop leaves none, not a partial one.
            for (const std::string& result : runs.results)
                if (files.count(result)) fault("a stopped run left " + result);
            // Nor a journal that describes a result it did not write.
            for (const auto& [file, bytes] : files)
                if (file.rfind("zone/", 0) == 0 && !(damaged.count(file) && damaged.at(file) == bytes))
                    fault("a stopped run changed the work zone's " + file);
        } else {
            for (const std::string& result : runs.results) {
                // With no marker, a missing result is a fault of its own: the run neither stopped
                // nor delivered.
                if (!files.count(result)) fault("no " + result + " and no marker\n" + r.output);
                else if (!undamaged.count(result) || files.at(result) != undamaged.at(result))
                    fault("a different " + result + " reported as done\n" + r.output);
            }
        }
        for (const auto& [file, bytes] : files) {
            if (runs.is_output && runs.is_output(file) && std::regex_search(bytes, non_finite))
                fault("a number that is not finite in " + file);
            // The names are literal, which holds because run above is built with the default
            // directory names. "zone" and "tmp" themselves appear in the map as directories.
            const bool in_dirs = file == "zone" || file == "tmp" || file.rfind("zone/", 0) == 0 || file.rfind("tmp/", 0) == 0;
            if (!in_dirs) fault(file + " written outside the run's directories");
            if (file.ends_with(".new")) fault(file + " left behind");
        }
        for (const auto& [file, bytes] : damaged) {
            // Only files present before and after with different bytes go on to the comparison;
            // output new in the zone is not an input.
            if (file.rfind("zone/", 0) != 0 || !files.count(file) || files.at(file) == bytes) continue;
            // What a readable value gives: the undamaged run's write-back.
            if (!(undamaged.count(file) && files.at(file) == undamaged.at(file)))
                fault("the work-zone input " + file + " was changed");
        }
    }
    return faults;
}

std::vector<std::string> damaged_case_faults(const DamagedCase& row) {
    // Keyed by the address of the DamagedRuns, so rows must point to the same object to share one
    // undamaged run.
    static std::map<const DamagedRuns*, std::map<std::string, std::string>> undamaged;
    if (!undamaged.count(row.runs)) undamaged[row.runs] = undamaged_run(*row.runs);
    return damaged_run_faults(*row.runs, row.input, undamaged[row.runs]);
}

std::string damaged_case_name(const ::testing::TestParamInfo<DamagedCase>& info) {
    // Test names may hold only letters, digits and underscores, and the index keeps rows on the
    // same file apart: index 3 with "zone/a.b" gives "3_zone_a_b".
    std::string name = std::to_string(info.index) + "_" + info.param.input.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace testkit
