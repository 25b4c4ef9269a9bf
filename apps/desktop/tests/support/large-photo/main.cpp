// Writes the 48-megapixel JPEG (8000 by 6000, the size of a phone's photo)
// that the preview tests show: a sky over a meadow with a sun, drawn row by
// row. Run by the build, which keeps the file among its generated ones:
// large-photo OUTPUT
#include <QImage>
#include <QImageWriter>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: large-photo OUTPUT\n");
        return 2;
    }
    const int width = 8000;
    const int height = 6000;
    QImage photo(width, height, QImage::Format_RGB888);
    const int horizon = height * 3 / 5;
    const int sunX = width * 3 / 4, sunY = height / 4, sunRadius = height / 10;
    for (int y = 0; y < height; ++y) {
        uchar* line = photo.scanLine(y);
        for (int x = 0; x < width; ++x) {
            int red, green, blue;
            const int dx = x - sunX, dy = y - sunY;
            if (dx * dx + dy * dy < sunRadius * sunRadius) {
                red = 255, green = 214, blue = 90;
            } else if (y < horizon) {
                red = 70 + 150 * y / horizon, green = 140 + 90 * y / horizon, blue = 230;
            } else {
                red = 60, green = 150 - 60 * (y - horizon) / (height - horizon), blue = 50 + (x / 400 % 2) * 20;
            }
            line[3 * x] = uchar(red);
            line[3 * x + 1] = uchar(green);
            line[3 * x + 2] = uchar(blue);
        }
    }
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "jpeg");
    writer.setQuality(85);
    if (!writer.write(photo)) {
        std::fprintf(stderr, "large-photo: cannot write %s: %s\n", argv[1], qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
