#pragma once

#include <QPalette>

// A desktop's high-contrast theme: white on black, the selection black on yellow.
QPalette highContrastPalette();
