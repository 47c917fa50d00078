// Fuzz target: a message text table of the computation programs read line by line.
#include <cstdint>
#include <string>
#include <vector>

#include "calc/lib/chtexg.h"
#include "testkit/fuzz/fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    const fuzzkit::InputFile input(data, size);
    try {
        std::vector<std::string> lines;
        calc::read_text_lines(input.path(), 72, 2000, lines);
    } catch (const fuzzkit::Fatal&) {
    } catch (const tvk::ProgramStop&) {
    }
    return 0;
}
