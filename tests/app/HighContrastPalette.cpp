/*
 * Builds a palette of black window, field and button backgrounds with white text on each, and
 * selected text in black on a yellow highlight.
 */
#include "HighContrastPalette.h"

QPalette highContrastPalette()
{
    QPalette palette(Qt::white, Qt::black);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, Qt::black);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, Qt::white);
    palette.setColor(QPalette::Highlight, Qt::yellow);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}
