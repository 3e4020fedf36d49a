/*
 * Measures the contrast of two colours from their relative luminance. It then calls a palette
 * high-contrast only when all three of its text-on-background pairs reach 7:1.
 */
#include "common/Contrast.h"

#include <QColor>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHighContrast = 7.0;

double linear(double channel)
{
    // sRGB decoding: at or below 0.04045 the curve is a straight line, above it a power curve; 0
    // maps to 0 and 1 maps to 1.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

namespace Contrast {

double ratio(const QColor& first, const QColor& second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // The 0.05 added to both sides keeps black finite: white against black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool isHighContrast(const QPalette& palette)
{
    const auto reads = [&palette](QPalette::ColorRole text, QPalette::ColorRole background) {
        return ratio(palette.color(QPalette::Active, text), palette.color(QPalette::Active, background)) >=
               kHighContrast;
    };
    // All three pairs must pass, and the checks stop at the first pair that fails.
    return reads(QPalette::WindowText, QPalette::Window) && reads(QPalette::ButtonText, QPalette::Button) &&
           reads(QPalette::HighlightedText, QPalette::Highlight);
}

} // namespace Contrast
