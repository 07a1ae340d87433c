// The desktop's built-in bitmap font: one 5 x 8 glyph for each printable ASCII
// character, drawn by TextOutA in a 6 x 9 cell (one blank column and row of spacing).
#pragma once

constexpr int FontGlyphColumns = 5;
constexpr int FontGlyphRows = 8;  // rows 0-6 the body, row 7 the descenders
constexpr int FontCellWidth = 6;
constexpr int FontCellHeight = 9;

// The glyph's rows, top first; '#' marks ink. Characters outside the printable range
// show as '?'.
const char* const* glyphRows(char character);
