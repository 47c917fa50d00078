// Fuzz target: a catalogue file (environ.cfg, configuration and message files) loaded with its
// directives, then every item read back.
#include <cstdint>
#include <string>

#include "foundation/messages.h"
#include "testkit/fuzz/fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    const fuzzkit::InputFile input(data, size);
    const std::string& path = input.path();
    MESSAGE_CATALOGUE* c = nullptr;
    try {
        c = load_messages(nullptr, path.c_str());
        if (c) {
            for (int s = 0; s < section_count(c); ++s)
                for (int i = 0; i < item_count(c, s); ++i) get_message(c, s, i);
        }
    } catch (const fuzzkit::Fatal&) {
    }
    if (c) free_catalogue(c);
    return 0;
}
