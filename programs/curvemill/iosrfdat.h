// Surface data text files `iosrfdat`: lines in the entity reader's form, written with an optional
// short comment after the values, read with lines beginning "#" skipped.
//
// Lines written:
//   sdwhdr  (I5,I6,I4,F8.2,' * ',A)   header n, m, type, value, " * ", the comment
//   sdwhd2  (I4,I4,I4,F10.2,' * ',A)  the same in narrower integer fields
//   sdwint  (Ni6,' ',a)               N integers (1 to 9), a blank, the comment
//   sdwrel  (NE22.14,' ',a)           N single-precision reals
//   sdwdbl  (NE26.18,' ',a)           N double-precision reals
// The comment is "(" and the text without trailing blanks and ")", cut to 30 characters; with none
// set the line ends after the blank (or after " * ").
#pragma once

#include <span>
#include <string_view>

namespace curvemill {

// The comment of the next written line only; an empty text sets none.
void sdcomm(std::string_view text);
void reset_surface_data_comment();

// Writers: ok 1 when written, 0 on a write error (or a count outside 1 to 9).
void sdwhdr(int unit, int n, int m, int type, float value, int& ok);
void sdwhd2(int unit, int n, int m, int type, float value, int& ok);
void sdwint(int unit, std::span<const int> values, int& ok);
void sdwrel(int unit, std::span<const float> values, int& ok);
void sdwdbl(int unit, std::span<const double> values, int& ok);

// Readers: comment lines skipped, then values from a new line. sdrsep gives end 1 at the end of the
// file; every other failure stops the program showing the file and the line.
void sdrsep(int unit, int& n, int& m, int& type, float& value, int& end);
void sdrni(int unit, std::span<int> values);
void sdrnr(int unit, std::span<float> values);

}  // namespace curvemill
