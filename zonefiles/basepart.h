// The part base of a work zone: the entity file basepart.bas and its data files basevisu.bas,
// baseusib.bas, baseusis.bas, baseface.bas and basedim.bas in $TVKZONE. Arguments are taken by
// reference; reals are single precision. Status 0 is success, 1 a missing file in read mode or a
// record out of range, a negative code a failure of the record files.
#pragma once

#include <string>

namespace tvk {

// Data file kinds.
enum BaseKind : int {
    kBaseVisu = 8,   // basevisu.bas: display points
    kBaseUsib = 9,   // baseusib.bas
    kBaseUsis = 10,  // baseusis.bas
    kBaseFace = 11,  // baseface.bas: face grids and chains
    kBaseDim = 12,   // basedim.bas: a box per entity
};

// Opening, closing and records.
void base_set_open_mode(const int& mode);
void base_part_open(int& status);
void base_part_read_record(const int& n, float* values, int& status);
void base_part_write_record(const int& n, const float* values, int& status);
void base_part_add_entity(const int& kind, int& number, int& status);
void base_file_open(const int& kind, int& status);
void base_file_open_visu(int& status);
void base_file_open_usib(int& status);
void base_file_open_usis(int& status);
void base_file_open_face(int& status);
void base_file_open_dim(int& status);
void base_file_close_visu();
void base_file_close_usib();
void base_file_close_usis();
void base_file_close_face();
void base_file_close_dim();
int base_part_close();
void base_files_close_all();

// Entity values: gets give the nearest integer (value 7: the real; value 10: the pair's number).
void base_entity_get_f3(const int& entity, int& value, int& status);
void base_entity_get_f4(const int& entity, int& value, int& status);
void base_entity_get_f5(const int& entity, int& value, int& status);
void base_entity_get_f6(const int& entity, int& value, int& status);
void base_entity_get_f7(const int& entity, float& value, int& status);
void base_entity_get_f8(const int& entity, int& value, int& status);
void base_entity_get_f9(const int& entity, int& value, int& status);
void base_entity_get_f10(const int& entity, int& value, int& status);
void base_entity_get_f11(const int& entity, int& value, int& status);
void base_entity_set_f3(const int& entity, const int& value, int& status);
void base_entity_set_f4(const int& entity, const int& value, int& status);
void base_entity_set_f5(const int& entity, const int& value, int& status);
void base_entity_set_f6(const int& entity, const int& value, int& status);
void base_entity_set_f7(const int& entity, const float& value, int& status);
// Values 10 and 12 in the pair form.
void base_entity_set_pair(const int& entity, const int& value, int& status);
// Value k of record 1 the same way.
void base_header_get(const int& k, int& value, int& status);
// The number of a pair (a, b): a when a is not negative, else -a * 1000 + b (integer parts).
int base_entity_code(const float& a, const float& b);

// Entity data of kinds 8 to 11 (three reals per record).
void base_data_append(const int& kind, const float* values, int& status);
void base_visu_append(const float* values, int& status);
void base_usib_append(const float* values, int& status);
void base_usis_append(const float* values, int& status);
void base_face_append(const float* values, int& status);
void base_data_start(const int& entity, const int& kind, int& status);
void base_visu_start(const int& entity, int& status);
void base_usib_start(const int& entity, int& status);
void base_usis_start(const int& entity, int& status);
void base_face_start(const int& entity, int& status);
void base_data_save_last(const int& kind, int& status);
void base_visu_save_last(int& status);
void base_usib_save_last(int& status);
void base_usis_save_last(int& status);
void base_face_save_last(int& status);
void base_data_read(const int& kind, const int& n, float* values, int& status);
void base_visu_read(const int& n, float* values, int& status);
void base_usib_read(const int& n, float* values, int& status);
void base_usis_read(const int& n, float* values, int& status);
void base_face_read(const int& n, float* values, int& status);
void base_dim_read(const int& n, float* box, int& status);
void base_dim_write(const int& n, const float* box, int& status);

// Boxes (xmin, xmax, ymin, ymax, zmin, zmax) in coordinate frame 1 and part-geometry files.
void base_part_box(const int& selection, float* box);
void base_part_load_entities(const int& selection, float* box);
void base_entity_data_box(const int& entity, float* box);
// After base_part_load_entities or base_entity_data_box: the first record of the walk that could not
// be read before its run's end marker, or whose point is not a finite coordinate below 99990 (left
// out of the box), as "<file>, record <n>: <what>"; empty when none.
const std::string& base_box_fault();
void base_part_f6_range(int& min, int& max);
void base_part_set_f7_by_number(const int& number, const float& value);
void base_part_set_state_by_number(const int& number, const int& state);
void base_part_state3_by_number(const int& number);
void base_part_state1_by_number(const int& number);

// Closes every file and restores the start state (tests).
void base_reset();

}  // namespace tvk
