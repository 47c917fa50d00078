// The font calls of the font options, over the kit's display: a font object is its description in
// the kit's font table, and the display is the device context that measures it. On the terminal a
// cell is one character, and the metrics are the terminal's cell metrics.
#pragma once

#include "gui/kit/display.h"

// A font as its description.
using HFONT = zkit::UI_FONT;

// The description of a font, field for field.
struct LOGFONT {
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 0;
    int lfItalic = 0;
    int lfUnderline = 0;
    int lfStrikeOut = 0;
    int lfCharSet = 0;
    int lfOutPrecision = 0;
    int lfClipPrecision = 0;
    int lfQuality = 0;
    int lfPitchAndFamily = 0;
    char lfFaceName[32] = {};   // terminated, at most 31 characters
};

// What a device context measures of the font selected into it.
struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAveCharWidth = 0;
    int tmWeight = 0;
};

// Copies the description of the font into *out when `size` holds a LOGFONT; the bytes copied, or 0.
int GetObjectA(const HFONT& font, int size, LOGFONT* out);
// A font of that description; a face name over 31 characters is cut to the description's field.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, int italic, int underline,
                  int strikeOut, int charSet, int outPrecision, int clipPrecision, int quality, int pitchAndFamily,
                  const char* faceName);
// The metrics of the font as the display draws it; 1, or 0 with *metrics untouched without a display.
int GetTextMetricsA(const zkit::UI_DISPLAY* dc, const HFONT& font, TEXTMETRIC* metrics);
