#include "common/HighContrastStyle.h"
#include "HighContrastPalette.h"
#include "common/Contrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

using Factory = std::function<QWidget*()>;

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

QWidget* menu()
{
    auto* entries = new QMenu;
    entries->addAction(QStringLiteral("Start Veltrane"));
    entries->addSeparator();
    entries->addAction(QStringLiteral("About Veltrane"));
    return entries;
}

QWidget* tree()
{
    auto* sites = new QTreeWidget;
    sites->setHeaderLabels({QStringLiteral("Site"), QStringLiteral("Password saved in")});
    sites->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("example.com"), QStringLiteral("Firefox")}));
    return sites;
}

// A point on a line that separates parts of the widget: between the tree's first two columns, below its
// header, or the menu's separator.
using LineAt = std::function<QPoint(QWidget*)>;

QPoint betweenColumns(QWidget* widget)
{
    const QHeaderView* header = static_cast<QTreeWidget*>(widget)->header();
    return header->mapTo(widget, QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) - 1,
                                        header->height() / 2));
}

QPoint belowHeader(QWidget* widget)
{
    const QHeaderView* header = static_cast<QTreeWidget*>(widget)->header();
    return header->mapTo(widget, QPoint(header->sectionSize(0) / 2, header->height() - 1));
}

QPoint menuSeparator(QWidget* widget)
{
    auto* entries = static_cast<QMenu*>(widget);
    for (QAction* action : entries->actions()) {
        if (action->isSeparator())
            return entries->actionGeometry(action).center();
    }
    return {};
}

// The best contrast against `against` of the pixels within a pixel of `at`.
double contrastNear(const QImage& image, QPoint at, const QColor& against)
{
    double best = 1.0;
    for (int dx = -1; dx < 2; ++dx) {
        for (int dy = -1; dy < 2; ++dy) {
            if (image.rect().contains(at + QPoint(dx, dy)))
                best = std::max(best, Contrast::ratio(image.pixelColor(at + QPoint(dx, dy)), against));
        }
    }
    return best;
}

// Drawn by `style` alone: a widget's style does not pass to its parts (a tree's header, a list's rows).
void setStyleOfAll(QWidget* widget, QStyle* style)
{
    widget->setStyle(style);
    for (QWidget* part : widget->findChildren<QWidget*>())
        part->setStyle(style);
}

QImage render(QWidget* widget)
{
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
    const std::pair<QPoint, QPoint> sides[] = {
        {{frame.left(), centre.y()}, {1, 0}},
        {{frame.right(), centre.y()}, {-1, 0}},
        {{centre.x(), frame.top()}, {0, 1}},
        {{centre.x(), frame.bottom()}, {0, -1}},
    };
    double weakest = 21.0;
    for (const auto& [start, step] : sides) {
        double best = 1.0;
        for (int i = -2; i < 3; ++i) {
            const QPoint at = start + step * i;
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
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        HighContrastStyle::install();
        QVERIFY(qobject_cast<HighContrastStyle*>(QApplication::style()));
        // Installing twice wraps once.
        QStyle* installed = QApplication::style();
        HighContrastStyle::install();
        QCOMPARE(QApplication::style(), installed);
        m_fusion.reset(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    void framesReadUnderHighContrast_data()
    {
        QTest::addColumn<Factory>("make");
        QTest::newRow("check box") << Factory(checkBox);
        QTest::newRow("entry") << Factory(entry);
        QTest::newRow("list") << Factory(list);
        QTest::newRow("group box") << Factory(groupBox);
        QTest::newRow("button") << Factory(button);
        QTest::newRow("menu") << Factory(menu);
    }

    // Every side of the frame reads at 3:1 against the window at least, as a control's outline must;
    // Fusion alone draws it in the window's black.
    void framesReadUnderHighContrast()
    {
        QFETCH(Factory, make);
        const QPalette palette = highContrastPalette();
        const QColor window = palette.color(QPalette::Window);

        std::unique_ptr<QWidget> widget(make());
        widget->setPalette(palette);
        const QImage image = render(widget.get()); // sized before the frame is looked for
        const double outlined = weakestSide(image, frameOf(widget.get()), window);
        QVERIFY2(outlined >= 3.0, qPrintable(QStringLiteral("%1:1").arg(outlined)));

        std::unique_ptr<QWidget> plain(make());
        setStyleOfAll(plain.get(), m_fusion.get());
        plain->setPalette(palette);
        const QImage fusion = render(plain.get());
        QVERIFY(weakestSide(fusion, frameOf(plain.get()), window) < 3.0);
    }

    void linesReadUnderHighContrast_data()
    {
        QTest::addColumn<Factory>("make");
        QTest::addColumn<LineAt>("line");
        QTest::newRow("between columns") << Factory(tree) << LineAt(betweenColumns);
        QTest::newRow("below the header") << Factory(tree) << LineAt(belowHeader);
        QTest::newRow("menu separator") << Factory(menu) << LineAt(menuSeparator);
    }

    // The lines that part a header's columns and a menu's groups read at 3:1 against what they lie on;
    // Fusion alone draws them faint.
    void linesReadUnderHighContrast()
    {
        QFETCH(Factory, make);
        QFETCH(LineAt, line);
        const QPalette palette = highContrastPalette();
        const QColor ground = palette.color(QPalette::Button);
        QCOMPARE(ground, palette.color(QPalette::Window)); // headers lie on the button colour

        std::unique_ptr<QWidget> widget(make());
        widget->setPalette(palette);
        const QImage image = render(widget.get());
        const double drawn = contrastNear(image, line(widget.get()), ground);
        QVERIFY2(drawn >= 3.0, qPrintable(QStringLiteral("%1:1").arg(drawn)));

        std::unique_ptr<QWidget> plain(make());
        setStyleOfAll(plain.get(), m_fusion.get());
        plain->setPalette(palette);
        const QImage fusion = render(plain.get());
        QVERIFY(contrastNear(fusion, line(plain.get()), ground) < 3.0);
    }

    void otherPalettesDrawAsFusion_data()
    {
        framesReadUnderHighContrast_data();
        QTest::newRow("tree") << Factory(tree);
    }

    void otherPalettesDrawAsFusion()
    {
        QFETCH(Factory, make);
        std::unique_ptr<QWidget> wrapped(make());
        std::unique_ptr<QWidget> plain(make());
        setStyleOfAll(plain.get(), m_fusion.get());
        QCOMPARE(render(wrapped.get()), render(plain.get()));
    }

    // A style other than Fusion draws its own frames: it is left as it is.
    void otherStylesAreKept()
    {
        QStyle* windows = QStyleFactory::create(QStringLiteral("Windows"));
        QVERIFY(windows);
        QApplication::setStyle(windows);
        HighContrastStyle::install();
        QCOMPARE(QApplication::style(), windows);
    }
};

QTEST_MAIN(HighContrastStyleTest)
#include "HighContrastStyleTest.moc"
