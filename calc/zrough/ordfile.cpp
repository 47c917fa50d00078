// The ordering file:
//   a binary record stream (see foundation/unitio.cpp) of records of three int32, little-endian:
//   OFFSET SIZE DESCRIPTION
//        0    4 level number (above 999: end of a zone)
//        4    4 piece number
//        8    4 zone number

#include "calc/zrough/ordfile.h"

#include "calc/zrough/rough_detail.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace zrough {

bool file_exists(std::string_view name) {
    int result = 0;
    tvk::path_file_exists_f(name, result);
    return result != 0;
}

// The unit that comes back is open and belongs to the caller, who must close it. The result 0
// covers no free unit, no such file and a failed open alike.
int open_record_stream(std::string_view name) {
    int unit = tvk::free_unit();
    if (unit < 0 || !file_exists(name)) return 0;
    int status = 0;
    tvk::open_unformatted_f(unit, name, tvk::mode_value(tvk::OpenMode::read), status);
    return status == 0 && tvk::unit_in_use(unit) ? unit : 0;
}

std::optional<std::vector<OrderRecord>> read_order_file(std::string_view name) {
    int unit = open_record_stream(name);
    if (!unit) return std::nullopt;
    tvk::ScopedUnit file(unit);
    // Only the part after the last slash is shown. Without a slash the search gives npos, and npos
    // + 1 wraps to 0, so the whole name is kept.
    const std::string shown(name.substr(name.find_last_of('/') + 1));
    std::vector<OrderRecord> records;
    for (;;) {
        OrderRecord r;
        tvk::ReadItem items[] = {&r.level, &r.piece, &r.zone};
        // The record number passed along counts from 1: with 4 records already read it is 5.
        if (!detail::next_stream_record(unit, items, shown, static_cast<int>(records.size()) + 1)) break;
        records.push_back(r);
    }
    return records;
}

bool write_order_file(std::string_view name, std::span<const OrderRecord> records) {
    int unit = tvk::free_unit();
    int status = 0;
    if (unit < 0) return false;
    tvk::open_unformatted_f(unit, name, tvk::mode_value(tvk::OpenMode::create), status);
    bool ok = tvk::unit_in_use(unit);
    for (const OrderRecord& r : records) {
        if (!ok) break;
        tvk::WriteItem items[] = {r.level, r.piece, r.zone};
        ok = tvk::unit_write_record(unit, items) == 0;
    }
    // The close stands before "&& ok" so that the unit is released even after a failed write, and
    // a failing close also makes the result false.
    if (tvk::unit_in_use(unit)) ok = tvk::unit_close(unit) == 0 && ok;
    return ok;
}

}  // namespace zrough
