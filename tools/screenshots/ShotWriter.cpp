/*
 * Prepares the application once, in the constructor, from VELTRANE_SHOTS_THEME: Fusion style, then
 * a contrast palette, a dark palette, or for any other value the default palette. Each save writes
 * "<name>.png" into the folder and folds its success into m_allWritten, which the screenshot
 * programs return as their exit status. Saving a widget shows it, waits for it to be exposed and
 * to settle, then hands its grab to the pixmap save.
 */
#include "ShotWriter.h"

#include "common/HighContrastStyle.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>

namespace {

// Fusion's palette turned dark, as the desktops' dark themes draw Qt programs.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2b);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xe6, 0xe6, 0xe6);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6a, 0xa6, 0xf0));
    palette.setColor(QPalette::PlaceholderText, QColor(0x8c, 0x8c, 0x8c));
    // Disabled text takes a mid grey so that dimmed controls stand apart from the light text of
    // enabled ones.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

// A high-contrast theme as desktops offer it: white on black, the selection and links in yellow.
QPalette contrastPalette()
{
    // The constructor derives every role from its two colours; the loops below then set each role
    // in use explicitly.
    QPalette palette(Qt::white, Qt::black);
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button, QPalette::ToolTipBase})
        palette.setColor(role, Qt::black);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
          QPalette::BrightText, QPalette::PlaceholderText})
        palette.setColor(role, Qt::white);
    palette.setColor(QPalette::Highlight, Qt::yellow);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Link, Qt::yellow);
    // A grey lighter than the dark palette's keeps disabled text readable on black while still
    // distinct from white.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0xa0, 0xa0, 0xa0));
    return palette;
}

} // namespace

ShotWriter::ShotWriter(QApplication& application, const QString& folder) : m_folder(folder)
{
    // "contrast" also sets m_dark, since it is a dark theme; an unset or unknown value leaves the
    // light default palette.
    const QString theme = qEnvironmentVariable("VELTRANE_SHOTS_THEME");
    const bool contrast = theme == QLatin1String("contrast");
    m_dark = contrast || theme == QLatin1String("dark");
    // The mkpath result is not checked; a folder that cannot be made shows up as failed saves.
    QDir().mkpath(folder);
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // As the application draws on a desktop whose style is Fusion.
    HighContrastStyle::install();
    if (contrast)
        application.setPalette(contrastPalette());
    else if (m_dark)
        application.setPalette(darkPalette());
}

// A null pixmap counts as a failure without touching the disk; m_allWritten is mutable so that a
// const save can record it, and once false it stays false.
bool ShotWriter::save(const QString& name, const QPixmap& pixmap) const
{
    const bool written =
        !pixmap.isNull() && pixmap.save(QDir(m_folder).filePath(name + QStringLiteral(".png")));
    m_allWritten = m_allWritten && written;
    return written;
}

// Waits up to 2 seconds for exposure, ignoring a timeout, then processes pending events so layout
// and painting are done before the grab.
bool ShotWriter::save(const QString& name, QWidget& widget) const
{
    widget.show();
    (void)QTest::qWaitForWindowExposed(&widget, 2000);
    QApplication::processEvents();
    return save(name, widget.grab());
}
