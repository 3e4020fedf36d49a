/*
 * Checks the style that HighContrastStyle::install() puts over the application's Fusion style by
 * grabbing five kinds of widget to images and measuring the contrast of their frame edges against
 * the high-contrast window colour. Each widget is drawn twice: once under the installed style, and
 * once under a separate Fusion instance held by the test class. The same measurement therefore
 * shows both that the wrapper reaches the threshold and that plain Fusion falls short.
 * initTestCase must run first, since it sets Fusion, installs the wrapper and creates the
 * comparison style. The last test replaces the application style, so it stays last in declaration
 * order.
 */
#include "app/HighContrastStyle.h"
#include "HighContrastPalette.h"
#include "app/Contrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

using Factory = std::function<QWidget*()>;

// Each factory returns a new widget without a parent; the test that calls it owns it and holds it
// in a unique_ptr.
QWidget* checkBox()
{
    return new QCheckBox(QStringLiteral("Remove everything"));
}

QWidget* entry()
{
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(QStringLiteral("example.com"));
    return edit;
}

QWidget* list()
{
    auto* sites = new QListWidget;
    sites->addItem(QStringLiteral("example.com"));
    return sites;
}

QWidget* groupBox()
{
    auto* group = new QGroupBox(QStringLiteral("Options"));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(new QCheckBox(QStringLiteral("Notify")));
    return group;
}

QWidget* button()
{
    return new QPushButton(QStringLiteral("Remove"));
}

QImage render(QWidget* widget)
{
    // expandedTo keeps the larger of each dimension, so a hint of 100 x 30 becomes 160 x 60, while
    // a larger hint is kept as it is.
    widget->resize(widget->sizeHint().expandedTo(QSize(160, 60)));
    return widget->grab().toImage();
}

// Where the frame is drawn: the check box's indicator, the group's box just below its title line, else
// the widget.
QRect frameOf(QWidget* widget)
{
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    }
    if (qobject_cast<QGroupBox*>(widget))
        return widget->rect().adjusted(0, widget->fontMetrics().height() + 2, 0, 0);
    return widget->rect();
}

// The best contrast against `against` of the pixels near each side's middle (2 outwards to 3 inwards):
// the weakest of the four sides.
double weakestSide(const QImage& image, const QRect& frame, const QColor& against)
{
    const QPoint centre = frame.center();
    // Each entry pairs the middle point of one edge with a unit step pointing into the frame; five
    // points are taken along that step, centred on the edge pixel.
    const std::pair<QPoint, QPoint> sides[] = {
        {{frame.left(), centre.y()}, {1, 0}},
        {{frame.right(), centre.y()}, {-1, 0}},
        {{centre.x(), frame.top()}, {0, 1}},
        {{centre.x(), frame.bottom()}, {0, -1}},
    };
    // 21:1 is the highest ratio two colours can have, so the first side's result always replaces
    // it.
    double weakest = 21.0;
    for (const auto& [start, step] : sides) {
        // 1:1 is a colour against itself, the lowest ratio; a side whose sampled points all fall
        // outside the image stays at 1.0 and fails the check.
        double best = 1.0;
        for (int i = -2; i < 3; ++i) {
            const QPoint at = start + step * i;
            // A frame that is the whole widget has its outward points beyond the grabbed image, so
            // those points are skipped.
            if (image.rect().contains(at))
                best = std::max(best, Contrast::ratio(image.pixelColor(at), against));
        }
        weakest = std::min(weakest, best);
    }
    return weakest;
}

} // namespace

class HighContrastStyleTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QStyle> m_fusion;

private Q_SLOTS:
    void initTestCase()
    {
        // Fusion is set before installing because install() wraps only Fusion; otherStylesAreKept
        // shows that another style is not wrapped.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        HighContrastStyle::install();
        QVERIFY(qobject_cast<HighContrastStyle*>(QApplication::style()));
        // Installing twice wraps once.
        QStyle* installed = QApplication::style();
        HighContrastStyle::install();
        QCOMPARE(QApplication::style(), installed);
        // An unwrapped Fusion owned by the test, lent to single widgets so they draw as Fusion
        // alone would; a widget's setStyle does not take ownership of it.
        m_fusion.reset(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    void framesReadUnderHighContrast_data()
    {
        // The rows carry factories, not widgets, so each test builds a fresh widget for every draw
        // it compares.
        QTest::addColumn<Factory>("make");
        QTest::newRow("check box") << Factory(checkBox);
        QTest::newRow("entry") << Factory(entry);
        QTest::newRow("list") << Factory(list);
        QTest::newRow("group box") << Factory(groupBox);
        QTest::newRow("button") << Factory(button);
    }

    // Every side of the frame reads at 3:1 against the window at least, as a control's outline must;
    // Fusion alone draws it in the window's black.
    void framesReadUnderHighContrast()
    {
        QFETCH(Factory, make);
        const QPalette palette = highContrastPalette();
        const QColor window = palette.color(QPalette::Window);

        // This widget uses the application style, which is the wrapper installed in initTestCase.
        std::unique_ptr<QWidget> widget(make());
        widget->setPalette(palette);
        const QImage image = render(widget.get()); // sized before the frame is looked for
        const double outlined = weakestSide(image, frameOf(widget.get()), window);
        // On failure the message shows the measured ratio, for example "2.1:1".
        QVERIFY2(outlined >= 3.0, qPrintable(QStringLiteral("%1:1").arg(outlined)));

        std::unique_ptr<QWidget> plain(make());
        plain->setStyle(m_fusion.get());
        plain->setPalette(palette);
        const QImage fusion = render(plain.get());
        QVERIFY(weakestSide(fusion, frameOf(plain.get()), window) < 3.0);
    }

    // Reuses the same five widget rows.
    void otherPalettesDrawAsFusion_data() { framesReadUnderHighContrast_data(); }

    // With the default palette the wrapper must change nothing, and QCOMPARE on two QImages
    // compares them pixel for pixel.
    void otherPalettesDrawAsFusion()
    {
        QFETCH(Factory, make);
        std::unique_ptr<QWidget> wrapped(make());
        std::unique_ptr<QWidget> plain(make());
        plain->setStyle(m_fusion.get());
        QCOMPARE(render(wrapped.get()), render(plain.get()));
    }

    // A style other than Fusion draws its own frames: it is left as it is.
    void otherStylesAreKept()
    {
        QStyle* windows = QStyleFactory::create(QStringLiteral("Windows"));
        QVERIFY(windows);
        QApplication::setStyle(windows);
        HighContrastStyle::install();
        // install() leaves a style other than Fusion in place, so the application keeps the same
        // style pointer.
        QCOMPARE(QApplication::style(), windows);
    }
};

QTEST_MAIN(HighContrastStyleTest)
#include "HighContrastStyleTest.moc"
