#pragma once
// Twips: 1440 to the inch at the screen's logical resolution (15 to the pixel at 96 dots per
// inch). The window keeps its sizes in twips and rounds to whole pixels only when it hands a
// size to a widget.

namespace morvane {

inline constexpr double kTwipsPerInch = 1440.0;

// Whole pixels for a length in twips, rounded to the nearest pixel (halves away from zero).
[[nodiscard]] int TwipsToPixels(double twips, double dotsPerInch);
// The length in twips of a number of pixels.
[[nodiscard]] float PixelsToTwips(int pixels, double dotsPerInch);

}  // namespace morvane
