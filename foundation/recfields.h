// Whole direct-access records read and written through the file's own field list: the record format
// says how many fields of which letter follow, one field argument per L, W, I, R or D item and one
// character buffer per C group.
#pragma once

#include <cstdint>
#include <span>
#include <variant>

namespace tvk {

// One field of a record: a C group's buffer (at least the group's count of characters, no NUL),
// a logical or an I item (std::int32_t), a W item, an R item or a D item.
using FbField = std::variant<std::span<char>, std::int32_t*, std::int16_t*, float*, double*>;

// Reads record n (0 is the 128-byte record 0) into the fields. Success leaves the status as it was.
void fb_read_record(const int& handle, const int& n, int& status, std::span<const FbField> fields);
// Builds record n from the fields and leaves it pending; the next record call or the close writes it.
void fb_write_record(const int& handle, const int& n, int& status, std::span<const FbField> fields);

}  // namespace tvk
