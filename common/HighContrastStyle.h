#pragma once

#include <QProxyStyle>

// WORKAROUND: Qt 6.4's Fusion style draws the frames of check boxes, entries, lists, group boxes,
// buttons and menus, and the lines of headers and menus, in the window colour darkened, so on a high-contrast
// theme's black they vanish (later Qt draws them in the text colour when the desktop asks for high contrast).
// Under a high-contrast palette this style outlines them again in the text colour; otherwise it draws as
// Fusion does. It also shows the keyboard focus where Fusion shows none, whatever the palette: on flat
// buttons, on the default button (whose frame looks focused already) and on lists.
class HighContrastStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Takes `fusion`, which draws everything else.
    explicit HighContrastStyle(QStyle* fusion);

    // Wraps the application's style when it is Fusion; any other style draws its own frames.
    static void install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    // The lines between a header's columns and between a menu's groups, which Fusion draws faint.
    static void outlineParts(ControlElement element, const QStyleOption& option, QPainter* painter);
};
