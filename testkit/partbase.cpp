/*
 * Lays out a list of entities as six record files in memory, then writes them to a directory.
 * PartBase::bytes walks the entities once, appends their points and faces to the growing data
 * files, and stores in each entity's record the number of its first record there. The header
 * record is filled after the walk, because it holds the last record number of each data file.
 * direct_file_bytes then puts the file header in front of each list of records. Record numbers
 * count from 1.
 */
#include "testkit/partbase.h"

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "foundation/byteorder.h"
#include "testkit/testkit.h"

namespace testkit {

namespace {

constexpr float kMarker = 99998.0f;

// The base files are in the machine's byte order.
void put_int(std::string& s, std::size_t at, std::int32_t v) { tvk::store_i32(&s[at], v, false); }

// One data file of kinds 8 to 11 while it is being laid out.
struct DataFile {
    std::vector<std::string> records;
    DataFile() { marker(); }  // record 1 is a marker
    void marker() { records.push_back(real_record({kMarker, kMarker, kMarker})); }
    void point(const PartPoint& p) { records.push_back(real_record({p.x, p.y, p.z})); }
    void values(float a, float b, float c) { records.push_back(real_record({a, b, c})); }
    int last() const { return static_cast<int>(records.size()); }
    // Opens an entity's run; the entity's first record is the one after the marker.
    int start() {
        // In a fresh file the constructor's marker is record 1 and this one is record 2, so the
        // first run starts at record 3.
        marker();
        return last() + 1;
    }
};

}  // namespace

PartFace grid_face(int nu, int nv, const std::function<PartPoint(int, int)>& point) {
    PartFace f;
    f.type = 1;
    f.nu = nu;
    f.nv = nv;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) f.grid.push_back(point(i, j));
    return f;
}

PartFace chain_face(int type, std::vector<std::vector<PartPoint>> chains) {
    PartFace f;
    f.type = type;
    f.chains = std::move(chains);
    return f;
}

PartEntity& PartBase::add(int kind) {
    // A deque does not move its elements when it grows at the end; with a vector, a reference
    // returned earlier would dangle after the next add.
    entities.emplace_back();
    entities.back().kind = kind;
    return entities.back();
}

std::array<float, 2> pair_form(int n) {
    // Splitting keeps both parts small enough for a float to hold exactly, which it cannot do for
    // every integer above 16,777,216. The minus sign tells the split form from a plain number:
    // 5,000,123 becomes (-5000, 123).
    if (n < 5000000) return {static_cast<float>(n), 0.0f};
    return {static_cast<float>(-(n / 1000)), static_cast<float>(n % 1000)};
}

std::string real_record(const std::vector<float>& values) {
    std::string r(values.size() * 4, '\0');
    for (std::size_t i = 0; i < values.size(); ++i) tvk::store_f32(&r[i * 4], values[i], false);
    return r;
}

std::string direct_file_bytes(const std::string& descriptor, const std::vector<std::string>& records) {
    // The offset points at record 0, not at record 1. The five characters of "012R " and their NUL
    // give 166; two records of 48 bytes then end at 166 + 128 + 96 = 390, which is also the length
    // of the whole string.
    const std::int32_t first = 160 + static_cast<std::int32_t>(descriptor.size()) + 1;
    std::int32_t size = 0;
    for (const auto& r : records) size += static_cast<std::int32_t>(r.size());
    std::string s(160, '\0');
    std::memcpy(&s[0], "TRVK", 4);
    put_int(s, 4, -1);
    put_int(s, 8, first + 128 + size);  // end offset
    put_int(s, 12, first);              // first-record offset
    put_int(s, 16, static_cast<std::int32_t>(records.size()));
    s[152] = 1;
    s[153] = 1;
    s[154] = 0;  // direct access
    s[155] = 1;  // typed
    s += descriptor;
    s += '\0';
    s += std::string(128, '\0');  // record 0
    for (const auto& r : records) s += r;
    return s;
}

PartBaseFiles PartBase::bytes() const {
    DataFile visu, usib, usis, face;
    std::vector<std::vector<float>> ents;
    std::vector<std::string> dim;
    int kind1 = 0, kind2 = 0;
    const float empty = 3.40282347e38f;  // the no-value marker of a skipped real
    for (std::size_t k = 0; k < entities.size(); ++k) {
        const PartEntity& e = entities[k];
        // The header and eight zero records take up records 1 to 9 of the entity file, so an
        // entity's number is also its record number there.
        const int number = 10 + static_cast<int>(k);
        kind1 += e.kind == 1;
        kind2 += e.kind == 2;
        // Value n of the record sits at index n - 1. Anything not set below stays 0, including the
        // start of a run the entity does not have.
        std::vector<float> v(12, 0.0f);
        v[0] = static_cast<float>(e.kind);
        v[2] = static_cast<float>(e.state);
        v[3] = static_cast<float>(e.v4);
        v[4] = static_cast<float>(e.v5);
        v[5] = static_cast<float>(e.v6);
        v[6] = e.v7;
        if (!e.visu.empty()) {
            v[7] = static_cast<float>(visu.start());
            for (const auto& p : e.visu) visu.point(p);
        }
        if (!e.usib.empty()) {
            v[8] = static_cast<float>(usib.start());
            for (const auto& p : e.usib) usib.point(p);
        }
        if (!e.usis.empty()) {
            // This start takes two slots, values 10 and 12, with the start of the faces in value
            // 11 between them.
            const auto pair = pair_form(usis.start());
            v[9] = pair[0];
            v[11] = pair[1];
            for (const auto& p : e.usis) usis.point(p);
        }
        if (!e.faces.empty()) {
            v[10] = static_cast<float>(face.start());
            for (const PartFace& f : e.faces) {
                // A face opens with its type. A grid goes on with its size and points; chains each
                // open with their point count, and a zero count ends the face. Chains of 4 and 3
                // points thus take 1 + 5 + 4 + 1 = 11 records. A chain must not be empty, since
                // its count would look like that end.
                face.values(static_cast<float>(f.type), 0, 0);
                if (f.type == 1) {
                    face.values(static_cast<float>(f.nu), static_cast<float>(f.nv), 0);
                    for (const auto& p : f.grid) face.point(p);
                } else {
                    for (const auto& chain : f.chains) {
                        face.values(static_cast<float>(chain.size()), 0, 0);
                        for (const auto& p : chain) face.point(p);
                    }
                    face.values(0, 0, 0);
                }
            }
        }
        if (e.box) {
            // Boxes are found by entity number, so gaps are filled with no-value records: if
            // entity 12 is the first with a box, 11 fillers come before it. Entities after the
            // last box get no record.
            while (static_cast<int>(dim.size()) < number - 1)
                dim.push_back(real_record(std::vector<float>(6, empty)));
            dim.push_back(real_record({e.box->begin(), e.box->end()}));
        }
        ents.push_back(v);
    }
    // Must come before the header is filled, so that the last record numbers stored there include
    // the closing markers.
    if (closing_markers)
        for (DataFile* f : {&visu, &usib, &usis, &face}) f->marker();

    std::vector<float> header(12, 0.0f);
    // The number of the last entity record: 11 for two entities, which are numbers 10 and 11.
    header[0] = static_cast<float>(9 + entities.size());
    header[1] = static_cast<float>(kind1);
    header[2] = static_cast<float>(kind2);
    header[7] = static_cast<float>(visu.last());
    header[8] = static_cast<float>(usib.last());
    // The last record numbers use the same slots, and the same pair form, as the run starts in an
    // entity's record.
    const auto usis_last = pair_form(usis.last());
    header[9] = usis_last[0];
    header[11] = usis_last[1];
    header[10] = static_cast<float>(face.last());
    std::vector<std::string> part{real_record(header)};
    for (int r = 2; r <= 9; ++r) part.push_back(real_record(std::vector<float>(12, 0.0f)));
    for (const auto& v : ents) part.push_back(real_record(v));

    PartBaseFiles out;
    // The number in each descriptor equals the count of reals in a record of that file.
    out.basepart = direct_file_bytes("012R ", part);
    out.visu = direct_file_bytes("003R ", visu.records);
    out.usib = direct_file_bytes("003R ", usib.records);
    out.usis = direct_file_bytes("003R ", usis.records);
    out.face = direct_file_bytes("003R ", face.records);
    out.dim = direct_file_bytes("006R ", dim);
    return out;
}

void PartBase::write(const std::string& dir) const {
    const PartBaseFiles f = bytes();
    const std::filesystem::path d(dir);
    write_file((d / "basepart.bas").string(), f.basepart);
    write_file((d / "basevisu.bas").string(), f.visu);
    write_file((d / "baseusib.bas").string(), f.usib);
    write_file((d / "baseusis.bas").string(), f.usis);
    write_file((d / "baseface.bas").string(), f.face);
    write_file((d / "basedim.bas").string(), f.dim);
}

}  // namespace testkit
