// Fuzz target: the run-time I/O of the computation programs reading a file as a binary record stream
// (records of three reals, and of an integer and five reals) and as a text of free-form lines.
#include <cstdint>
#include <string>

#include "foundation/unitio.h"
#include "testkit/fuzz/fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    const fuzzkit::InputFile input(data, size);
    const std::string& path = input.path();
    try {
        if (tvk::unit_open_binary(7, path, false) == 0) {
            tvk::ScopedUnit unit(7);
            float x = 0, y = 0, z = 0;
            const tvk::ReadItem points[] = {&x, &y, &z};
            while (tvk::unit_read_record(7, points) == 0) {
            }
            tvk::unit_at_end_mark(7);
            tvk::unit_rewind(7);
            std::int32_t n = 0;
            const tvk::ReadItem mixed[] = {&n, &x, &y, &x, &y, &z};
            while (tvk::unit_read_record(7, mixed) == 0) {
            }
        }
    } catch (const tvk::ProgramStop&) {
    }
    try {
        if (tvk::unit_open_text(8, path) == 0) {
            tvk::ScopedUnit unit(8);
            std::string line, word;
            std::int32_t i = 0;
            float f = 0;
            double d = 0;
            const tvk::ReadItem items[] = {&i, &f, &d, &word};
            while (tvk::unit_read_line(8, line) == 0) tvk::read_values(line, items);
            tvk::unit_rewind(8);
            while (tvk::unit_read_values(8, items) == 0) {
            }
        }
    } catch (const tvk::ProgramStop&) {
    }
    return 0;
}
