#pragma once

class QColor;
class QPalette;

// How well two colours read against each other, as the web's accessibility guidelines measure it.
namespace Contrast {

// From 1 (the same luminance) to 21 (black against white); alpha is ignored.
[[nodiscard]] double ratio(const QColor& first, const QColor& second);

// True for a palette made for low vision: every text reads at 7:1 or more against its background,
// the selection's included (ordinary themes tint the selection and stay below that).
[[nodiscard]] bool isHighContrast(const QPalette& palette);

} // namespace Contrast
