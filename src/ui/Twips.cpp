/*
 * Converts lengths between twips and whole pixels at a given resolution: 300 twips at 96 dots per
 * inch make 20 pixels.
 */
#include "ui/Twips.h"

#include <cmath>

namespace morvane {

int TwipsToPixels(double twips, double dotsPerInch) {
    return static_cast<int>(std::lround(twips * dotsPerInch / kTwipsPerInch));
}

float PixelsToTwips(int pixels, double dotsPerInch) {
    return static_cast<float>(static_cast<double>(pixels) * kTwipsPerInch / dotsPerInch);
}

}  // namespace morvane
