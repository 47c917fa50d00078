/*
 * Converts between the kit's font record and the flat LOGFONT, and has a display measure a font.
 * GetObjectA and CreateFontA copy the same fields in opposite directions, so a caller can read a
 * font, alter some fields and build a new one. HFONT is a plain value here, so there is no handle
 * to release.
 */
#include "gui/toolkit/fontapi.h"

#include <algorithm>
#include <cstring>

int GetObjectA(const HFONT& font, int size, LOGFONT* out) {
    // A size below that of LOGFONT is refused before anything is written, so *out stays as it was.
    if (!out || size < static_cast<int>(sizeof(LOGFONT))) return 0;
    LOGFONT f;
    f.lfHeight = font.height;
    f.lfWidth = font.width;
    f.lfEscapement = font.escapement;
    f.lfOrientation = font.orientation;
    f.lfWeight = font.weight;
    f.lfItalic = font.italic;
    f.lfUnderline = font.underline;
    f.lfStrikeOut = font.strikeOut;
    f.lfCharSet = font.charSet;
    f.lfOutPrecision = font.outPrecision;
    f.lfClipPrecision = font.clipPrecision;
    f.lfQuality = font.quality;
    f.lfPitchAndFamily = font.pitchAndFamily;
    // At most 31 characters are copied and memcpy adds no terminator: the zero initialiser of
    // lfFaceName supplies it.
    const std::size_t n = std::min(font.faceName.size(), sizeof f.lfFaceName - 1);
    std::memcpy(f.lfFaceName, font.faceName.data(), n);
    *out = f;
    return static_cast<int>(sizeof(LOGFONT));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, int italic, int underline,
                  int strikeOut, int charSet, int outPrecision, int clipPrecision, int quality, int pitchAndFamily,
                  const char* faceName) {
    HFONT font;
    font.height = height;
    font.width = width;
    font.escapement = escapement;
    font.orientation = orientation;
    font.weight = weight;
    font.italic = italic;
    font.underline = underline;
    font.strikeOut = strikeOut;
    font.charSet = charSet;
    font.outPrecision = outPrecision;
    font.clipPrecision = clipPrecision;
    font.quality = quality;
    font.pitchAndFamily = pitchAndFamily;
    // strnlen stops after 31 characters, so a longer name is cut here. A null name leaves the face
    // name that a new HFONT starts with.
    if (faceName) font.faceName.assign(faceName, strnlen(faceName, sizeof(LOGFONT::lfFaceName) - 1));
    return font;
}

int GetTextMetricsA(const zkit::UI_DISPLAY* dc, const HFONT& font, TEXTMETRIC* metrics) {
    if (!dc || !metrics) return 0;
    const zkit::UI_FONT_METRICS m = dc->MeasureFont(font);
    metrics->tmHeight = m.height;
    metrics->tmAveCharWidth = m.averageWidth;
    metrics->tmWeight = m.weight;
    return 1;
}
