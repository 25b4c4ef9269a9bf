// Draws the sample website's photos (stand-in test equipment, not part of the
// product) and writes each as JPEG into the given folder under its media name:
// the SHA-256 digest of its bytes followed by ".jpg". Prints "label name" per
// photo so the sample documents can point at them.
//
// Build and run by hand when the drawings change:
//   g++ -std=c++20 -fPIC draw-sample-photos.cpp -o /tmp/draw-sample-photos \
//       $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw-sample-photos ../sample/media
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>

namespace {

// The scenes below are laid out for this size, and many use 480, 640 or 960 directly. Changing
// these two constants does not scale them.
constexpr int kWidth = 960;
constexpr int kHeight = 640;

// Paints only down to `horizon`. Below it the picture keeps what was there, which is the white
// that main() fills in, until a ridge, ground or water is painted over it.
void sky(QPainter& p, QColor top, QColor bottom, int horizon) {
    QLinearGradient g(0, 0, 0, horizon);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, kWidth, horizon, g);
}

// A plain filled disc, also used for fire glows with a translucent colour. It leaves the painter
// without a pen and with this brush, so callers set their own before drawing on.
void sun(QPainter& p, QPointF centre, qreal radius, QColor colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
}

// A ridge line from left to right through the given heights, filled down to
// the bottom of the picture; snow caps the peaks higher than `snowLine`.
void ridge(QPainter& p, const QList<int>& heights, QColor colour, int snowLine = -1) {
    QPainterPath path;
    // Eight heights make seven intervals of 960 / 7, about 137 pixels. The list needs at least two
    // heights, or the divisor would be zero.
    const qreal step = qreal(kWidth) / (heights.size() - 1);
    path.moveTo(0, kHeight);
    for (int i = 0; i < heights.size(); ++i)
        path.lineTo(i * step, heights[i]);
    path.lineTo(kWidth, kHeight);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
    if (snowLine < 0)
        return;
    p.setBrush(QColor(245, 248, 252));
    // The first and last heights are left out because a peak is judged against both neighbours.
    for (int i = 1; i + 1 < heights.size(); ++i) {
        // y grows downwards, so a smaller number is a higher point. With heights 300, 170, 240,
        // 120, 210, 260, 150, 280 and a snow line of 260, the caps go on 170, 120 and 150.
        if (heights[i] >= snowLine || heights[i] > heights[i - 1] || heights[i] > heights[i + 1])
            continue;
        const qreal depth = snowLine - heights[i];
        const QPointF peak(i * step, heights[i]);
        // Sideways pixels per pixel of descent, so that the cap's edges follow the ridge. A peak
        // of 180 between 230 and 300 with a snow line of 210 has a depth of 30; its cap reaches
        // 137 / 50 * 30, about 82 pixels, to the left and 137 / 120 * 30, about 34, to the right.
        // A capped peak must differ in height from both neighbours, since the differences are
        // divisors.
        const qreal leftSlope = step / (heights[i - 1] - heights[i]);
        const qreal rightSlope = step / (heights[i + 1] - heights[i]);
        QPainterPath cap;
        cap.moveTo(peak);
        cap.lineTo(peak.x() - depth * leftSlope, snowLine);
        // The three inner points lie 20, 5 and 25 percent of the depth above the snow line and
        // give the lower edge its ragged look.
        cap.lineTo(peak.x() - depth * leftSlope * 0.4, snowLine - depth * 0.2);
        cap.lineTo(peak.x(), snowLine - depth * 0.05);
        cap.lineTo(peak.x() + depth * rightSlope * 0.5, snowLine - depth * 0.25);
        cap.lineTo(peak.x() + depth * rightSlope, snowLine);
        cap.closeSubpath();
        p.drawPath(cap);
    }
}

// `base` is the middle of the ground edge and `size` half its width: a size of 70 gives a tent 140
// pixels wide and 63 high, with a door 35 wide and 35 high.
void tent(QPainter& p, QPointF base, qreal size, QColor colour) {
    QPainterPath path;
    path.moveTo(base.x() - size, base.y());
    path.lineTo(base.x(), base.y() - size * 0.9);
    path.lineTo(base.x() + size, base.y());
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
    // A factor of 160 divides the brightness by 1.6, so the door keeps the tent's hue.
    p.setBrush(colour.darker(160));
    QPainterPath door;
    door.moveTo(base.x() - size * 0.25, base.y());
    door.lineTo(base.x(), base.y() - size * 0.5);
    door.lineTo(base.x() + size * 0.25, base.y());
    door.closeSubpath();
    p.drawPath(door);
}

// Every measure is a share of `height`, counted up from the point between the feet. At a height of
// 100 the hip is 45 up, the neck 82 and the head's centre 92 with a radius of 9, so the figure
// ends at 101. The brush stays set to `colour` afterwards.
void person(QPainter& p, QPointF feet, qreal height, QColor colour) {
    p.setPen(QPen(colour, height * 0.12, Qt::SolidLine, Qt::RoundCap));
    const QPointF hip(feet.x(), feet.y() - height * 0.45);
    const QPointF neck(feet.x() + height * 0.04, feet.y() - height * 0.82);
    p.drawLine(QPointF(feet.x() - height * 0.12, feet.y()), hip);
    p.drawLine(QPointF(feet.x() + height * 0.12, feet.y()), hip);
    p.drawLine(hip, neck);
    // The single arm points to the right, with the hand a quarter of the height beyond the neck
    // and half the height above the ground. Scenes place things for it to reach.
    p.drawLine(QPointF(neck.x(), neck.y() + height * 0.08),
               QPointF(neck.x() + height * 0.25, hip.y() - height * 0.05));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(neck.x(), neck.y() - height * 0.1), height * 0.09, height * 0.09);
}

// The colour at the bottom edge comes first in the parameters, though the gradient starts with
// `far` at `top`.
void water(QPainter& p, int top, QColor near, QColor far) {
    QLinearGradient g(0, top, 0, kHeight);
    g.setColorAt(0, far);
    g.setColorAt(1, near);
    p.fillRect(0, top, kWidth, kHeight - top, g);
    p.setPen(QPen(QColor(255, 255, 255, 70), 2));
    // A fixed seed puts the glints in the same places on each run. Varying it would change the
    // picture's bytes and with them its file name.
    QRandomGenerator random(7);
    for (int i = 0; i < 60; ++i) {
        // y runs from top + 10 to the last row, so `top` must stay more than 10 pixels above the
        // bottom.
        const int y = top + 10 + random.bounded(kHeight - top - 10);
        const int x = random.bounded(kWidth);
        // Glints grow towards the viewer: with the water starting at 400, one at 410 is 22 pixels
        // long and one at 639 is 79.
        const int length = 20 + (y - top) / 4;
        p.drawLine(x, y, x + length, y);
    }
}

// Adds noise after the scene is painted. The cast to QRgb needs an image of 32 bits per pixel,
// such as the Format_RGB32 that main() creates.
void grain(QImage& image, quint32 seed) {
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One offset from -4 to 4 serves all three channels, so a pixel gets lighter or darker
            // but keeps its hue. The bounds below stop 254 + 4 at 255 instead of letting it spill
            // into the next channel.
            const int d = int(random.bounded(9)) - 4;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255),
                           qBound(0, qBlue(c) + d, 255));
        }
    }
}

// One scene: the label is only printed beside the file name, and `draw` paints on a fresh white
// picture of the fixed size.
struct Photo {
    const char* label;
    std::function<void(QPainter&)> draw;
};

// The order matters. main() counts the grain seed up by one per photo, so inserting or moving a
// scene changes the grain of those after it, and so their bytes and names. A new scene at the end
// leaves the others as they are. Within a scene, later shapes cover earlier ones, so each goes
// from far to near.
QList<Photo> photos() {
    return {
        {"rope team on a glacier",
         [](QPainter& p) {
             sky(p, QColor(70, 130, 200), QColor(190, 220, 245), 360);
             ridge(p, {300, 170, 240, 120, 210, 260, 150, 280}, QColor(120, 135, 160), 260);
             ridge(p, {420, 380, 400, 360, 390, 410, 370, 400}, QColor(225, 235, 245));
             // The figures climb 12 pixels for every 70 to the right.
             for (int i = 0; i < 4; ++i)
                 person(p, QPointF(380 + i * 70, 470 - i * 12), 60, QColor(200, 60, 50));
             p.setPen(QPen(QColor(240, 200, 40), 2));
             // The rope follows the same rise, 36 pixels over 210, and runs 30 pixels above the
             // feet, half of each figure's height.
             p.drawLine(380, 440, 590, 404);
         }},
        {"tents under a ridge",
         [](QPainter& p) {
             sky(p, QColor(40, 50, 110), QColor(240, 160, 110), 380);
             // The snow line at 210 caps the peaks at 150 and 180; the one at 240 lies below it
             // and stays bare.
             ridge(p, {260, 200, 150, 230, 180, 300, 240, 320}, QColor(70, 70, 100), 210);
             ridge(p, {470, 450, 460, 440, 455, 470, 450, 460}, QColor(70, 100, 60));
             tent(p, QPointF(330, 520), 70, QColor(240, 140, 40));
             tent(p, QPointF(520, 540), 60, QColor(60, 140, 200));
             tent(p, QPointF(680, 510), 50, QColor(230, 200, 60));
         }},
        {"summit",
         [](QPainter& p) {
             sky(p, QColor(30, 90, 180), QColor(160, 200, 240), 640);
             sun(p, QPointF(800, 120), 45, QColor(255, 240, 190));
             ridge(p, {640, 420, 260, 110, 280, 400, 500, 640}, QColor(95, 95, 110), 300);
             // The ridge's fourth height puts the summit at about x 411 and y 110. The feet stand
             // slightly below that, so the legs overlap the rock.
             person(p, QPointF(415, 118), 50, QColor(30, 30, 40));
         }},
        {"postcard front",
         [](QPainter& p) {
             sky(p, QColor(250, 200, 120), QColor(250, 235, 200), 400);
             // The disc reaches down to 470, and the ridges painted next hide its lower part,
             // which makes it a sun on the horizon.
             sun(p, QPointF(480, 360), 110, QColor(245, 120, 70));
             ridge(p, {400, 350, 380, 330, 370, 340, 390, 360}, QColor(120, 70, 90));
             ridge(p, {500, 480, 470, 490, 460, 480, 470, 490}, QColor(70, 50, 70));
         }},
        {"postcard back",
         [](QPainter& p) {
             p.fillRect(0, 0, kWidth, kHeight, QColor(246, 240, 226));
             p.setPen(QPen(QColor(150, 140, 120), 3));
             p.drawLine(480, 60, 480, 580);
             for (int i = 0; i < 4; ++i)
                 p.drawLine(540, 330 + i * 60, 900, 330 + i * 60);
             p.setPen(QPen(QColor(150, 60, 60), 4));
             p.setBrush(Qt::NoBrush);
             // The frame's right edge at 900 lines up with the ends of the four lines.
             p.drawRect(780, 70, 120, 150);
             p.setPen(QPen(QColor(60, 80, 120), 3));
             for (int i = 0; i < 6; ++i) {
                 QPainterPath line;
                 line.moveTo(70, 140 + i * 60);
                 // Twelve curves of 30 pixels each run from 70 to 430, which leaves 50 pixels
                 // before the dividing line at 480.
                 for (int x = 70; x < 420; x += 30)
                     line.quadTo(x + 15, 130 + i * 60 + (x % 60 ? 18 : -6), x + 30, 140 + i * 60);
                 p.drawPath(line);
             }
         }},
        {"insurance badge",
         [](QPainter& p) {
             p.fillRect(0, 0, kWidth, kHeight, QColor(236, 242, 240));
             QPainterPath shield;
             // The outline mirrors itself about x 480: 280 faces 680, 270 faces 690, 360 faces
             // 600. Move points in pairs to keep it even. The last curve returns to the start, so
             // the path needs no closing line.
             shield.moveTo(480, 90);
             shield.cubicTo(560, 130, 640, 130, 680, 120);
             shield.cubicTo(690, 360, 600, 470, 480, 550);
             shield.cubicTo(360, 470, 270, 360, 280, 120);
             shield.cubicTo(320, 130, 400, 130, 480, 90);
             p.setPen(QPen(QColor(20, 80, 70), 10));
             p.setBrush(QColor(40, 130, 110));
             p.drawPath(shield);
             // Without this the cross would get the shield's 10 pixel outline.
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             // Both bars are centred on (480, 320), one 60 by 200 and the other 200 by 60.
             p.drawRect(450, 220, 60, 200);
             p.drawRect(380, 290, 200, 60);
         }},
        {"Ada on a ridge",
         [](QPainter& p) {
             sky(p, QColor(120, 170, 220), QColor(230, 235, 240), 640);
             ridge(p, {380, 300, 340, 260, 320, 360, 300, 350}, QColor(150, 160, 180), 300);
             ridge(p, {640, 560, 500, 470, 490, 540, 600, 640}, QColor(90, 110, 80));
             // At this height the legs are 24 pixels thick with round ends, which reach 12 pixels
             // below the feet, to 487. That covers the small gap to the ridge, which falls from
             // about 479 to 486 between the two feet.
             person(p, QPointF(500, 475), 200, QColor(40, 60, 90));
         }},
        {"glacier camp",
         [](QPainter& p) {
             sky(p, QColor(90, 150, 215), QColor(210, 230, 245), 340);
             ridge(p, {250, 140, 200, 90, 180, 120, 220, 260}, QColor(110, 120, 140), 220);
             ridge(p, {400, 390, 380, 395, 385, 400, 390, 395}, QColor(230, 238, 246));
             tent(p, QPointF(300, 500), 80, QColor(230, 80, 50));
             tent(p, QPointF(520, 470), 60, QColor(240, 190, 40));
             person(p, QPointF(680, 500), 70, QColor(40, 40, 60));
         }},
        {"crampon practice",
         [](QPainter& p) {
             // The sky stops at 200, where the ridge's lowest points are, so no white shows
             // between them.
             sky(p, QColor(100, 160, 220), QColor(220, 235, 250), 200);
             ridge(p, {200, 120, 170, 150, 140, 180, 130, 200}, QColor(130, 140, 160), 170);
             QPainterPath slope;
             slope.moveTo(0, 640);
             slope.lineTo(0, 260);
             slope.lineTo(960, 480);
             slope.lineTo(960, 640);
             slope.closeSubpath();
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(225, 235, 248));
             p.drawPath(slope);
             // The slope falls 220 pixels over 960, about 50 for each 220 to the right. The
             // figures use that same step, and their feet sit 2 to 3 pixels inside the snow.
             for (int i = 0; i < 3; ++i)
                 person(p, QPointF(250 + i * 220, 320 + i * 50), 110, QColor(60 + i * 60, 70, 160));
         }},
        {"Bighorn valley",
         [](QPainter& p) {
             sky(p, QColor(90, 150, 210), QColor(220, 230, 230), 330);
             ridge(p, {220, 260, 200, 280, 240, 190, 250, 230}, QColor(130, 110, 100));
             ridge(p, {360, 330, 380, 350, 390, 340, 370, 380}, QColor(110, 140, 80));
             ridge(p, {520, 470, 500, 540, 480, 460, 500, 520}, QColor(70, 110, 60));
             p.setPen(QPen(QColor(120, 170, 210), 14, Qt::SolidLine, Qt::RoundCap));
             // ridge() leaves its brush set, and drawPath would fill the open river curve with it.
             p.setBrush(Qt::NoBrush);
             QPainterPath river;
             river.moveTo(420, 640);
             river.cubicTo(520, 560, 380, 520, 470, 440);
             p.drawPath(river);
         }},
        {"reef",
         [](QPainter& p) {
             // Starting at 0 makes the whole picture water, light at the surface and dark at the
             // bottom.
             water(p, 0, QColor(10, 60, 110), QColor(60, 180, 210));
             p.setPen(Qt::NoPen);
             const QList<QColor> corals{QColor(240, 110, 90), QColor(250, 190, 80), QColor(180, 90, 170),
                                        QColor(90, 200, 150)};
             QRandomGenerator random(11);
             for (int i = 0; i < 18; ++i) {
                 // The remainder runs through the four colours again and again over the 18 corals.
                 p.setBrush(corals[i % corals.size()]);
                 const int x = random.bounded(kWidth);
                 // Radii run from 30 to 79 and are flattened to 70 percent in height. The centres
                 // lie between 521 and 600, so the larger corals run off the lower edge.
                 const int r = 30 + random.bounded(50);
                 p.drawEllipse(QPointF(x, 600 - random.bounded(80)), r, r * 0.7);
             }
             for (int i = 0; i < 7; ++i) {
                 p.setBrush(QColor(250, 220, 60));
                 // The fish are 110 pixels apart on three levels, 200, 270 and 340, in turn.
                 const QPointF fish(120 + i * 110, 200 + (i % 3) * 70);
                 p.drawEllipse(fish, 26, 12);
                 QPainterPath tail;
                 // The tail starts 22 pixels behind the centre, inside the body's half length of
                 // 26, so no gap shows. It lies on the left, so the fish swim to the right.
                 tail.moveTo(fish.x() - 22, fish.y());
                 tail.lineTo(fish.x() - 42, fish.y() - 12);
                 tail.lineTo(fish.x() - 42, fish.y() + 12);
                 tail.closeSubpath();
                 p.drawPath(tail);
             }
         }},
        {"gravel road through hills",
         [](QPainter& p) {
             sky(p, QColor(110, 170, 220), QColor(245, 225, 190), 300);
             sun(p, QPointF(200, 140), 50, QColor(255, 235, 170));
             ridge(p, {300, 250, 280, 230, 270, 240, 290, 260}, QColor(170, 130, 90));
             ridge(p, {420, 380, 400, 370, 410, 390, 380, 400}, QColor(150, 160, 90));
             QPainterPath road;
             // The two curves are the road's edges. They are 260 pixels apart at the bottom and 20
             // at the far end, which gives the depth.
             road.moveTo(300, 640);
             road.cubicTo(420, 520, 640, 480, 560, 380);
             road.lineTo(580, 380);
             road.cubicTo(700, 480, 560, 540, 560, 640);
             road.closeSubpath();
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(200, 180, 140));
             p.drawPath(road);
             p.setPen(QPen(QColor(40, 40, 50), 6));
             // The road's brush is still set and would fill the wheels.
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(430, 560), 34, 34);
             p.drawEllipse(QPointF(530, 560), 34, 34);
             p.drawLine(430, 560, 470, 510);
             p.drawLine(470, 510, 530, 560);
             person(p, QPointF(480, 520), 70, QColor(200, 50, 60));
         }},
        // The media library's own photos, which no sample page shows.
        {"river crossing",
         [](QPainter& p) {
             sky(p, QColor(120, 170, 220), QColor(230, 235, 235), 280);
             ridge(p, {230, 200, 250, 210, 240, 220, 260, 230}, QColor(110, 120, 110), 215);
             water(p, 400, QColor(70, 130, 170), QColor(140, 190, 210));
             // The water begins at 400 and the feet are at 430 and 450 in turn, so the figures
             // stand in it. The green share falls from 120 to 60 to tell them apart.
             for (int i = 0; i < 4; ++i)
                 person(p, QPointF(220 + i * 170, 430 + (i % 2) * 20), 90, QColor(220, 120 - i * 20, 40));
         }},
        {"first-aid kit on a rock",
         [](QPainter& p) {
             sky(p, QColor(160, 190, 220), QColor(240, 240, 235), 240);
             ridge(p, {420, 380, 400, 360, 390, 370, 410, 400}, QColor(140, 135, 125));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(200, 40, 40));
             // The box and both bars of its cross share the centre (480, 430), so move all three
             // together.
             p.drawRoundedRect(QRectF(330, 330, 300, 200), 24, 24);
             p.setBrush(Qt::white);
             p.drawRect(QRectF(455, 360, 50, 140));
             p.drawRect(QRectF(410, 405, 140, 50));
         }},
        {"campfire at dusk",
         [](QPainter& p) {
             sky(p, QColor(40, 40, 90), QColor(230, 120, 80), 360);
             ridge(p, {330, 290, 310, 270, 320, 300, 280, 310}, QColor(40, 40, 60));
             p.fillRect(0, 440, kWidth, kHeight - 440, QColor(50, 45, 40));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(250, 170, 50));
             QPainterPath flame;
             // Two curves meet in the tip at (480, 400), and closing the path draws the flat base
             // from 530 back to 430.
             flame.moveTo(430, 560);
             flame.cubicTo(420, 480, 470, 470, 480, 400);
             flame.cubicTo(500, 470, 540, 480, 530, 560);
             flame.closeSubpath();
             p.drawPath(flame);
             // Painted after the fire, so the middle figure at x 480 stands in front of the flame.
             for (int i = 0; i < 3; ++i)
                 person(p, QPointF(250 + i * 230, 500), 80, QColor(70 + i * 40, 90, 120));
         }},
        // The supporting pages' photos and the photography trip's.
        {"book cover",
         [](QPainter& p) {
             p.fillRect(0, 0, kWidth, kHeight, QColor(225, 215, 195));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(40, 50, 50));
             p.drawRoundedRect(QRectF(330, 60, 300, 520), 8, 8);
             p.setBrush(QColor(30, 110, 120));
             p.drawRect(QRectF(350, 80, 260, 300));
             // The hills reach from 330 to 630, beyond the cover picture, and the clip cuts them
             // at its edges. Without the restore below, the bars from y 420 down would lie outside
             // the clip and vanish.
             p.save();
             p.setClipRect(QRectF(350, 80, 260, 300));
             sun(p, QPointF(540, 150), 30, QColor(250, 220, 150));
             p.setBrush(QColor(20, 70, 80));
             p.drawPolygon(QPolygonF({{330, 380}, {420, 220}, {480, 300}, {540, 200}, {630, 380}}));
             p.restore();
             // restore() also brought back the brush from before save(), so the colour is set
             // after it. The three bars are each centred on x 480.
             p.setBrush(QColor(230, 200, 120));
             p.drawRect(QRectF(380, 420, 200, 14));
             p.drawRect(QRectF(410, 450, 140, 10));
             p.drawRect(QRectF(430, 520, 100, 8));
         }},
        {"reading circle by a campfire",
         [](QPainter& p) {
             sky(p, QColor(20, 25, 60), QColor(90, 70, 110), 420);
             ridge(p, {380, 330, 360, 300, 350, 320, 370, 340}, QColor(40, 40, 60));
             p.fillRect(0, 420, kWidth, kHeight - 420, QColor(50, 60, 45));
             // The translucent glow comes before the solid core, so that it tints the ground
             // around the fire and not the fire itself.
             sun(p, QPointF(480, 500), 60, QColor(250, 170, 60, 120));
             sun(p, QPointF(480, 510), 26, QColor(255, 210, 90));
             for (int i = 0; i < 5; ++i)
                 person(p, QPointF(260 + i * 110, 560 - (i % 2) * 20), 70,
                        QColor(120 + i * 25, 90, 160 - i * 20));
         }},
        {"splinting workshop",
         [](QPainter& p) {
             sky(p, QColor(110, 165, 215), QColor(225, 235, 240), 300);
             ridge(p, {260, 220, 240, 200, 230, 210, 250, 240}, QColor(120, 130, 120));
             p.fillRect(0, 360, kWidth, kHeight - 360, QColor(110, 140, 80));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(60, 110, 170));
             p.drawPolygon(QPolygonF({{140, 200}, {820, 160}, {860, 260}, {100, 300}}));
             p.setBrush(QColor(90, 80, 70));
             // The poles start slightly above the tarp's lower edge, 290 where that edge is at
             // about 297, so that they meet it without a gap.
             p.drawRect(QRectF(150, 290, 8, 140));
             p.drawRect(QRectF(810, 250, 8, 170));
             p.setBrush(QColor(230, 120, 60));
             p.drawRoundedRect(QRectF(300, 470, 360, 26), 10, 10);
             p.setBrush(QColor(245, 245, 240));
             // This overlaps the long shape by 8 pixels above and below, so it shows as wrapped
             // around it.
             p.drawRoundedRect(QRectF(380, 462, 120, 42), 8, 8);
             person(p, QPointF(250, 520), 140, QColor(180, 60, 60));
             for (int i = 0; i < 4; ++i)
                 person(p, QPointF(560 + i * 90, 560 - (i % 2) * 15), 110, QColor(60 + i * 40, 90, 150));
         }},
        {"photographer at sunrise",
         [](QPainter& p) {
             sky(p, QColor(60, 70, 140), QColor(250, 190, 120), 400);
             sun(p, QPointF(700, 380), 70, QColor(255, 215, 140));
             ridge(p, {360, 300, 340, 280, 330, 310, 350, 330}, QColor(90, 80, 120));
             ridge(p, {640, 520, 470, 450, 480, 520, 560, 600}, QColor(50, 60, 55));
             // With a height of 150 the hand ends near (374, 380), just under the camera on the
             // tripod.
             person(p, QPointF(330, 455), 150, QColor(30, 30, 40));
             p.setPen(QPen(QColor(30, 30, 40), 5));
             // The three legs meet at (375, 360), and the camera body painted afterwards, from 336
             // to 366, hides the joint.
             p.drawLine(QPointF(330, 455), QPointF(375, 360));
             p.drawLine(QPointF(420, 455), QPointF(375, 360));
             p.drawLine(QPointF(375, 455), QPointF(375, 360));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(20, 20, 25));
             p.drawRoundedRect(QRectF(355, 336, 50, 30), 5, 5);
         }},
        // The home page's postcard photographs.
        {"smiles at the trailhead",
         [](QPainter& p) {
             sky(p, QColor(100, 160, 215), QColor(235, 240, 235), 320);
             ridge(p, {300, 240, 270, 210, 260, 230, 280, 250}, QColor(120, 140, 120), 230);
             p.fillRect(0, 420, kWidth, kHeight - 420, QColor(150, 130, 95));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(120, 80, 50));
             // The post ends at 470, below the start of the ground at 420, so it stands in the
             // ground and not on its edge.
             p.drawRect(QRectF(130, 300, 12, 170));
             p.setBrush(QColor(240, 230, 200));
             p.drawRoundedRect(QRectF(90, 290, 100, 50), 6, 6);
             const QList<QColor> jackets{QColor(210, 70, 60), QColor(60, 120, 190), QColor(240, 170, 40),
                                         QColor(70, 150, 100), QColor(150, 80, 160)};
             // The list of jackets sets the number of figures; a sixth would stand at x 900.
             for (int i = 0; i < jackets.size(); ++i) {
                 const QPointF feet(300 + i * 120, 560 - (i % 2) * 12);
                 person(p, feet, 170, jackets[i]);
                 // A smile under each face.
                 p.setPen(QPen(QColor(40, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
                 p.setBrush(Qt::NoBrush);
                 // This repeats the head's centre from person(), 0.04 of the height to the side
                 // and 0.82 + 0.1 up. Change both together, or the smiles leave the faces.
                 const QPointF face(feet.x() + 170 * 0.04, feet.y() - 170 * 0.92);
                 // Qt counts arcs in sixteenths of a degree, anticlockwise from the right. From
                 // 200 degrees over 140 the arc passes 270, the bottom of the oval, so it curves
                 // as a smile.
                 p.drawArc(QRectF(face.x() - 8, face.y() - 4, 16, 10), 200 * 16, 140 * 16);
                 p.setPen(Qt::NoPen);
             }
         }},
        {"diver over the reef",
         [](QPainter& p) {
             water(p, 0, QColor(8, 50, 100), QColor(50, 170, 205));
             p.setPen(Qt::NoPen);
             const QList<QColor> corals{QColor(240, 120, 90), QColor(250, 200, 90), QColor(120, 200, 160)};
             QRandomGenerator random(23);
             for (int i = 0; i < 14; ++i) {
                 p.setBrush(corals[i % corals.size()]);
                 p.drawEllipse(QPointF(random.bounded(kWidth), 610 - random.bounded(60)), 40 + random.bounded(40),
                               30 + random.bounded(20));
             }
             // The diver, level over the reef, fins behind and bubbles above.
             p.setBrush(QColor(30, 30, 40));
             // The corner radius of 27 is half the height of 54, which rounds both ends fully.
             p.drawRoundedRect(QRectF(330, 300, 260, 54), 27, 27);
             p.setBrush(QColor(240, 200, 60));
             p.drawRoundedRect(QRectF(380, 276, 140, 26), 12, 12);
             p.setBrush(QColor(30, 30, 40));
             // The head starts at x 586 and the body ends at 590, so the two overlap and read as
             // one shape.
             p.drawEllipse(QPointF(620, 322), 34, 30);
             p.setBrush(QColor(150, 210, 230));
             p.drawRoundedRect(QRectF(622, 306, 30, 22), 6, 6);
             p.setBrush(QColor(250, 120, 50));
             // Both fins start at the body's rear edge, x 330, and spread one upwards and one
             // downwards.
             p.drawPolygon(QPolygonF({{330, 310}, {230, 270}, {220, 300}}));
             p.drawPolygon(QPolygonF({{330, 344}, {230, 380}, {220, 350}}));
             p.setBrush(QColor(255, 255, 255, 150));
             // The bubbles rise 38 pixels at a time, swing 14 pixels from side to side and grow
             // from a radius of 6 to 11.
             for (int i = 0; i < 6; ++i)
                 p.drawEllipse(QPointF(640 + (i % 2) * 14, 250 - i * 38), 6 + i, 6 + i);
         }},
        {"field class under a tarp",
         [](QPainter& p) {
             sky(p, QColor(120, 170, 215), QColor(235, 238, 235), 300);
             ridge(p, {250, 210, 240, 190, 230, 200, 240, 220}, QColor(115, 125, 120), 205);
             p.fillRect(0, 380, kWidth, kHeight - 380, QColor(100, 135, 80));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(230, 140, 50));
             p.drawPolygon(QPolygonF({{120, 230}, {840, 200}, {870, 290}, {90, 320}}));
             p.setBrush(QColor(90, 80, 70));
             // As the tarp's lower edge slopes, the poles start at different heights, 310 and 285,
             // each a few pixels inside it.
             p.drawRect(QRectF(130, 310, 8, 150));
             p.drawRect(QRectF(830, 285, 8, 170));
             // A board with a drawn knee and a splint, and the class around it.
             p.setBrush(QColor(245, 245, 240));
             p.drawRect(QRectF(200, 330, 180, 120));
             // The pen is set only after the board is painted, so the board gets no outline. The
             // two lines meet at (290, 370), and the red one crosses them later.
             p.setPen(QPen(QColor(60, 90, 140), 5, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(230, 420), QPointF(290, 370));
             p.drawLine(QPointF(290, 370), QPointF(350, 420));
             p.setPen(QPen(QColor(200, 60, 60), 4));
             p.drawLine(QPointF(240, 400), QPointF(340, 400));
             p.setPen(Qt::NoPen);
             person(p, QPointF(420, 540), 150, QColor(40, 90, 150));
             for (int i = 0; i < 4; ++i)
                 person(p, QPointF(540 + i * 85, 575 - (i % 2) * 12), 115, QColor(170 - i * 25, 80 + i * 20, 90));
         }},
    };
}

} // namespace

int main(int argc, char** argv) {
    // Painting needs the application object first. It also takes Qt's own options out of argc and
    // argv, so the count below sees only the folder.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw-sample-photos <folder>\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates missing parent folders as well. If that fails, opening the first file fails and ends
    // the run with 1.
    folder.mkpath(".");
    quint32 seed = 1;
    for (const Photo& photo : photos()) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the parts that a scene leaves open would
        // otherwise vary.
        image.fill(Qt::white);
        {
            // The inner block ends the painter before grain() writes to the pixels directly and
            // the image is encoded.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            photo.draw(painter);
        }
        grain(image, seed++);
        QByteArray bytes;
        // The picture is encoded in memory because its file name comes from the finished bytes.
        // Another JPEG encoder may give other bytes and so other names for the same drawings.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 82);
        const QString name =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + ".jpg";
        QFile file(folder.filePath(name));
        // A short write counts as a failure too. The run stops at once, and the files written
        // before it stay in the folder.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        // A tab separates the two fields because the labels contain spaces.
        std::printf("%s\t%s\n", photo.label, qPrintable(name));
    }
    return 0;
}
