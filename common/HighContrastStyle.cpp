/*
 * A proxy over Fusion that always lets Fusion draw first and then paints one-pixel lines on top.
 * Under a palette that passes Contrast::isHighContrast, it adds outlines in the text colour to
 * frames, indicators, header sections, separators and group boxes. Whatever the palette, it adds
 * keyboard-focus marks to flat or default push buttons and to item views. install() wraps only a
 * Fusion application style and never wraps one twice.
 */
#include "common/HighContrastStyle.h"

#include "common/Contrast.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace {

// Saving and restoring keeps this pen, brush and antialiasing out of later drawing. The rect
// shrinks by one at right and bottom because a 1-pixel stroked rect covers its size plus the pen
// width, so a 10x10 rect then outlines pixels 0 to 9.
void outline(QPainter* painter, const QRect& rect, const QColor& color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(color, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

// Focus that came by keyboard, as the styles show it.
bool showsFocus(const QStyleOption& option)
{
    // Both flags are needed: focus given by a mouse click lacks KeyboardFocusChange and gets no
    // extra mark.
    return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
}

} // namespace

HighContrastStyle::HighContrastStyle(QStyle* fusion) : QProxyStyle(fusion) {}

void HighContrastStyle::install()
{
    QStyle* current = QApplication::style();
    // A missing style, a style already wrapped (so a second call does nothing) and any style not
    // named fusion, in any letter case, are all left alone.
    if (current == nullptr || qobject_cast<HighContrastStyle*>(current) != nullptr ||
        current->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return;
    // The application owns its style: a new Fusion, since setting a style deletes the one it replaces.
    QApplication::setStyle(new HighContrastStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
}

void HighContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const
{
    // Fusion's drawing comes first and is never altered; without a high-contrast palette nothing
    // else is drawn.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (option == nullptr || painter == nullptr || !Contrast::isHighContrast(option->palette))
        return;
    QPalette::ColorRole role = QPalette::WindowText;
    // Only these five primitives get an outline. A command button uses ButtonText, since its fill
    // is the Button colour; the others use WindowText.
    switch (element) {
    case PE_Frame:
    case PE_PanelMenu:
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
    // The outline covers the option's whole rect, over whatever Fusion drew at its edge.
    outline(painter, option->rect, option->palette.color(role));
}

void HighContrastStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (option == nullptr || painter == nullptr)
        return;
    // The outlines depend on the palette, while the focus marks below depend only on keyboard
    // focus, so either can be drawn without the other.
    if (Contrast::isHighContrast(option->palette))
        outlineParts(element, *option, painter);
    if (!showsFocus(*option))
        return;
    // The focus rect takes the button's state and palette with the push-button focus rect in place
    // of its rect. It is drawn through proxy(), so a style wrapping this one also gets the call.
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        element == CE_PushButton && button != nullptr &&
        (button->features & (QStyleOptionButton::Flat | QStyleOptionButton::DefaultButton))) {
        QStyleOptionFocusRect focus;
        // Only the QStyleOption base part is copied; the button-specific fields do not belong in a
        // focus-rect option.
        focus.QStyleOption::operator=(*option);
        focus.rect = subElementRect(SE_PushButtonFocusRect, button, widget);
        proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    } else if (element == CE_ShapedFrame && qobject_cast<const QAbstractItemView*>(widget) != nullptr) {
        // The list's rows cover all but its frame: the frame itself takes the highlight.
        outline(painter, option->rect, option->palette.color(QPalette::Highlight));
    }
}

void HighContrastStyle::outlineParts(ControlElement element, const QStyleOption& option, QPainter* painter)
{
    const QRect& rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (element == CE_HeaderSection) {
        // The line between two columns, and the one below the header.
        painter->setPen(QPen(option.palette.color(QPalette::ButtonText), 1));
        // Each section draws only its right edge, so two adjacent sections share one line at their
        // boundary.
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    } else if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(&option);
               element == CE_MenuItem && item != nullptr &&
               item->menuItemType == QStyleOptionMenuItem::Separator && item->text.isEmpty()) {
        painter->setPen(QPen(option.palette.color(QPalette::WindowText), 1));
        const int y = rect.center().y();
        // The line stops 2 pixels short of each end of the item.
        painter->drawLine(rect.left() + 2, y, rect.right() - 2, y);
    }
    painter->restore();
}

void HighContrastStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                           QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // Fusion draws the group's frame below its title; a flat group has none.
    const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    // Nothing is added for another control, a flat group, a group whose frame is not requested, or
    // a palette that is not high-contrast.
    if (control != CC_GroupBox || group == nullptr || painter == nullptr ||
        (group->features & QStyleOptionFrame::Flat) || !(group->subControls & SC_GroupBoxFrame) ||
        !Contrast::isHighContrast(option->palette))
        return;
    QRect frame = subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget);
    // With a title or check box shown, the top moves to 2 pixels below the lower of their bottoms,
    // so the outline does not cross the title. For example, a label bottom of 14 and a check box
    // bottom of 16 put the top at 18 or lower.
    if (group->subControls & (SC_GroupBoxLabel | SC_GroupBoxCheckBox)) {
        const int title = std::max(subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget).bottom(),
                                   subControlRect(CC_GroupBox, option, SC_GroupBoxCheckBox, widget).bottom());
        frame.setTop(std::max(frame.top(), title + 2));
    }
    outline(painter, frame, option->palette.color(QPalette::WindowText));
}
