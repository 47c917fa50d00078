// Fuzz target: the record-file engine opening a stored file, sequential and direct-access, for reading
// and for update, and reading every record it says it holds.
#include <cstdint>
#include <string>

#include "foundation/recfile.h"
#include "testkit/fuzz/fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    const fuzzkit::InputFile input(data, size);
    const std::string& path = input.path();
    for (int mode : {1, 3}) {
        // An update changes the file: each open starts from the input.
        input.write();
        try {
            int handle = 0, status = 0;
            tvk::fb_open_sequential(handle, path, mode, status);
            if (status == 0) {
                for (int k = 0; k < 100000 && status == 0; ++k) tvk::fb_read_current(handle, status);
                tvk::fb_close(handle);
            }
            input.write();
            handle = 0, status = 0;
            tvk::fb_open_direct(handle, path, mode, "I,2R", status);
            if (status == 0) {
                int count = 0;
                tvk::fb_count_records_f(handle, count, status);
                for (int n = 0; n <= count && n < 100000; ++n) tvk::fb_read_record_at_f(handle, n, status);
                tvk::fb_close(handle);
            }
        } catch (const fuzzkit::Fatal&) {
            tvk::fb_close_all();
        } catch (const tvk::ProgramStop&) {
            tvk::fb_close_all();
        }
    }
    return 0;
}
