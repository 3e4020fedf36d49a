/*
 * A Fusion proxy style that, after Fusion has painted them, draws a one-pixel outline around
 * frames, line edits, check boxes, command buttons and non-flat group boxes. The outline appears
 * only when Contrast::isHighContrast judges the palette to be high contrast; with any other
 * palette, drawing is plain Fusion. install wraps the application's style only when that style is
 * Fusion and not already wrapped.
 */
#include "app/HighContrastStyle.h"

#include "app/Contrast.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace {

// Antialiasing is turned off so that the one-pixel pen lands on whole pixels. The rect is shrunk
// by one because a 1-pixel drawRect covers width+1 pixels: a 100×20 rect is drawn over columns 0
// to 99.
void outline(QPainter* painter, const QRect& rect, const QColor& color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(color, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace

HighContrastStyle::HighContrastStyle(QStyle* fusion) : QProxyStyle(fusion) {}

void HighContrastStyle::install()
{
    // Returns when there is no style, when the style is already wrapped (so it is never wrapped
    // twice) or when the style is not Fusion.
    QStyle* current = QApplication::style();
    if (current == nullptr || qobject_cast<HighContrastStyle*>(current) != nullptr ||
        current->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return;
    // The application owns its style: a new Fusion, since setting a style deletes the one it replaces.
    QApplication::setStyle(new HighContrastStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
}

void HighContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const
{
    // Fusion paints first, so the outline sits on top of its drawing.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (option == nullptr || painter == nullptr || !Contrast::isHighContrast(option->palette))
        return;
    // Frames, line edits and check boxes use the text colour of the window; command buttons use
    // the button text colour.
    QPalette::ColorRole role = QPalette::WindowText;
    switch (element) {
    case PE_Frame:
    case PE_FrameLineEdit:
    case PE_IndicatorCheckBox:
        break;
    case PE_PanelButtonCommand:
        role = QPalette::ButtonText;
        break;
    default:
        return;
    }
    // A frame with no width (a flat list, an entry without frame) stays without one.
    if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        frame != nullptr && frame->lineWidth <= 0)
        return;
    outline(painter, option->rect, option->palette.color(role));
}

void HighContrastStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                           QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // Fusion draws the group's frame below its title; a flat group has none.
    const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || group == nullptr || painter == nullptr ||
        (group->features & QStyleOptionFrame::Flat) || !(group->subControls & SC_GroupBoxFrame) ||
        !Contrast::isHighContrast(option->palette))
        return;
    // The frame's top is pushed below the taller of the label and the check box. With a label
    // bottom of 14 and a check box bottom of 12, the top becomes at least 16.
    QRect frame = subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget);
    if (group->subControls & (SC_GroupBoxLabel | SC_GroupBoxCheckBox)) {
        const int title = std::max(subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget).bottom(),
                                   subControlRect(CC_GroupBox, option, SC_GroupBoxCheckBox, widget).bottom());
        frame.setTop(std::max(frame.top(), title + 2));
    }
    outline(painter, frame, option->palette.color(QPalette::WindowText));
}
