// The screen's pixels, for the accessibility test that looks for a visible focus: reads lines
// "x y width height" from stdin and answers each with a line "width height" and the rectangle's
// pixels as RGB bytes, row by row (an empty rectangle when it lies off the screen).
//   veltrane-screengrab
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    QTextStream input(stdin);
    QString line;
    while (screen != nullptr && input.readLineInto(&line)) {
        const QStringList numbers = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QRect wanted;
        if (numbers.size() == 4)
            wanted = QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
        wanted &= screen->geometry();
        QImage image;
        if (!wanted.isEmpty())
            image = screen->grabWindow(0, wanted.x(), wanted.y(), wanted.width(), wanted.height())
                        .toImage()
                        .convertToFormat(QImage::Format_RGB888);
        std::printf("%d %d\n", image.width(), image.height());
        for (int y = 0; y < image.height(); ++y)
            std::fwrite(image.constScanLine(y), 3, static_cast<size_t>(image.width()), stdout);
        std::fflush(stdout);
    }
    return 0;
}
