/*
 * Draws the editor's line icons from vector shapes at whatever size is asked for, so no image
 * files are needed. The entry function wraps a custom icon engine in a QIcon, and the engine holds
 * just the icon's identifier and its colour. When Qt paints the icon or asks for a pixmap, the
 * engine picks the colour for the mode, then either reuses a picture from the application-wide
 * pixmap cache or draws the shape anew. Drawing maps a 24 by 24 box onto the largest centred
 * square of the target, and one switch holds the strokes of each icon in that box.
 */
#include "website-editor/shared-pages/controls/editor-icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QTransform>
#include <QtMath>
#include <cmath>

namespace {

// Replaces the icon's own colour in disabled mode, whatever colour the icon was made with.
const QColor disabledColor(0xb4, 0xbc, 0xc3);

// Draws `icon` in a 24 by 24 box with strokes of width 2.
void drawIcon(QPainter& painter, OpsIcon icon, const QColor& color) {
    // The width is in units of the 24-unit box and scales with the icon: in a 48 pixel square the
    // scale is 2 and the stroke is 3.6 pixels wide.
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Shapes are outlines unless a case sets a brush itself. With a brush here, open paths would
    // be filled as well, since filling closes them implicitly.
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case OpsIcon::AddPhoto: {
        QPainterPath frame;
        frame.moveTo(14, 5);
        frame.lineTo(5, 5);
        // Rounded corners in these paths are quadratic curves whose control point is the sharp
        // corner: this one leaves (5, 5), bends towards (3, 5) and arrives at (3, 7).
        frame.quadTo(3, 5, 3, 7);
        frame.lineTo(3, 19);
        frame.quadTo(3, 21, 5, 21);
        frame.lineTo(17, 21);
        frame.quadTo(19, 21, 19, 19);
        // The frame stays open from here to its start at (14, 5), which leaves the upper right
        // corner free for the plus sign centred on (19, 5.5).
        frame.lineTo(19, 11);
        painter.drawPath(frame);
        painter.drawPolyline(QPolygonF({{6, 18}, {10, 13}, {13, 16}, {15, 14}, {17, 18}}));
        painter.drawLine(QPointF(19, 2.5), QPointF(19, 8.5));
        painter.drawLine(QPointF(16, 5.5), QPointF(22, 5.5));
        break;
    }
    case OpsIcon::ArrowBack:
        painter.drawLine(QPointF(19.5, 12), QPointF(5, 12));
        painter.drawPolyline(QPolygonF({{11, 6}, {5, 12}, {11, 18}}));
        break;
    case OpsIcon::ArrowForward:
        painter.drawLine(QPointF(4.5, 12), QPointF(19, 12));
        painter.drawPolyline(QPolygonF({{13, 6}, {19, 12}, {13, 18}}));
        break;
    case OpsIcon::ArrowUp:
        painter.drawLine(QPointF(12, 19.5), QPointF(12, 5));
        painter.drawPolyline(QPolygonF({{6, 11}, {12, 5}, {18, 11}}));
        break;
    case OpsIcon::ArrowDown:
        painter.drawLine(QPointF(12, 4.5), QPointF(12, 19));
        painter.drawPolyline(QPolygonF({{6, 13}, {12, 19}, {18, 13}}));
        break;
    case OpsIcon::Banknotes:
        // Two notes, one behind the other, the front one with its round mark.
        painter.drawPolyline(QPolygonF({{5, 6}, {19, 6}, {21, 8}}));
        painter.drawRoundedRect(QRectF(3, 8.5, 18, 10.5), 2, 2);
        // Centred on the front note: 8.5 + 10.5 / 2 = 13.75.
        painter.drawEllipse(QPointF(12, 13.75), 2.4, 2.4);
        painter.drawLine(QPointF(6, 11.5), QPointF(6, 16));
        painter.drawLine(QPointF(18, 11.5), QPointF(18, 16));
        break;
    case OpsIcon::Bookmark: {
        // A ribbon with a notch at its foot.
        QPainterPath ribbon;
        ribbon.moveTo(6.5, 20.5);
        ribbon.lineTo(6.5, 5);
        ribbon.quadTo(6.5, 3.5, 8, 3.5);
        ribbon.lineTo(16, 3.5);
        ribbon.quadTo(17.5, 3.5, 17.5, 5);
        ribbon.lineTo(17.5, 20.5);
        // The notch's tip lies 4 units above the foot; closing the path draws its second slope
        // back to (6.5, 20.5).
        ribbon.lineTo(12, 16.5);
        ribbon.closeSubpath();
        painter.drawPath(ribbon);
        break;
    }
    case OpsIcon::ChevronRight:
        painter.drawPolyline(QPolygonF({{9.5, 6}, {15.5, 12}, {9.5, 18}}));
        break;
    case OpsIcon::Clipboard: {
        // A board with its clip at the top and two lines of writing.
        QPainterPath board;
        // The outline starts at x = 8.5 and ends at x = 15.5, the clip's left and right edges, so
        // the board's top edge does not run through the unfilled clip.
        board.moveTo(8.5, 4.5);
        board.lineTo(7, 4.5);
        board.quadTo(5, 4.5, 5, 6.5);
        board.lineTo(5, 19.5);
        board.quadTo(5, 21.5, 7, 21.5);
        board.lineTo(17, 21.5);
        board.quadTo(19, 21.5, 19, 19.5);
        board.lineTo(19, 6.5);
        board.quadTo(19, 4.5, 17, 4.5);
        board.lineTo(15.5, 4.5);
        painter.drawPath(board);
        painter.drawRoundedRect(QRectF(8.5, 2.5, 7, 4), 1.2, 1.2);
        painter.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
        painter.drawLine(QPointF(8.5, 15.5), QPointF(13.5, 15.5));
        break;
    }
    case OpsIcon::Close:
        painter.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
        painter.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
        break;
    case OpsIcon::Download:
        // An arrow down onto a tray.
        painter.drawLine(QPointF(12, 3.5), QPointF(12, 15));
        painter.drawPolyline(QPolygonF({{7, 10}, {12, 15}, {17, 10}}));
        painter.drawPolyline(QPolygonF({{4, 15.5}, {4, 20}, {20, 20}, {20, 15.5}}));
        break;
    case OpsIcon::CloudUpload: {
        QPainterPath cloud;
        cloud.moveTo(7, 19);
        cloud.cubicTo(3.5, 19, 2, 16.5, 2, 14.5);
        cloud.cubicTo(2, 12, 4, 10.2, 6.3, 10.1);
        cloud.cubicTo(7, 6.8, 9.5, 5, 12.5, 5);
        cloud.cubicTo(16, 5, 18.5, 7.5, 18.8, 10.6);
        cloud.cubicTo(21, 11, 22.5, 12.8, 22.5, 15);
        cloud.cubicTo(22.5, 17.3, 20.7, 19, 18.5, 19);
        // The path is left open between x = 16 and x = 7 at the bottom, where the arrow's shaft
        // passes at x = 12.25.
        cloud.lineTo(16, 19);
        painter.drawPath(cloud);
        painter.drawLine(QPointF(12.25, 20), QPointF(12.25, 11.5));
        painter.drawPolyline(QPolygonF({{9, 14.5}, {12.25, 11.2}, {15.5, 14.5}}));
        break;
    }
    case OpsIcon::Delete: {
        painter.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        painter.drawPolyline(QPolygonF({{9, 6.5}, {9, 4}, {15, 4}, {15, 6.5}}));
        QPainterPath can;
        can.moveTo(6, 6.5);
        can.lineTo(7, 19);
        can.quadTo(7.2, 20.5, 8.7, 20.5);
        can.lineTo(15.3, 20.5);
        can.quadTo(16.8, 20.5, 17, 19);
        // The can needs no top edge of its own: it ends at y = 6.5, on the lid line drawn first.
        can.lineTo(18, 6.5);
        painter.drawPath(can);
        painter.drawLine(QPointF(10.3, 10), QPointF(10.3, 17));
        painter.drawLine(QPointF(13.7, 10), QPointF(13.7, 17));
        break;
    }
    case OpsIcon::Document: {
        QPainterPath page;
        page.moveTo(14, 3);
        page.lineTo(7, 3);
        page.quadTo(5, 3, 5, 5);
        page.lineTo(5, 19);
        page.quadTo(5, 21, 7, 21);
        page.lineTo(17, 21);
        page.quadTo(19, 21, 19, 19);
        page.lineTo(19, 8);
        // Closing draws the slanted edge from (19, 8) to (14, 3); the polyline after it adds the
        // folded corner.
        page.closeSubpath();
        painter.drawPath(page);
        painter.drawPolyline(QPolygonF({{14, 3}, {14, 8}, {19, 8}}));
        painter.drawLine(QPointF(8.5, 13), QPointF(15.5, 13));
        painter.drawLine(QPointF(8.5, 16.5), QPointF(13.5, 16.5));
        break;
    }
    case OpsIcon::EditNote:
        // Lines of a note and a pencil across its lower right corner.
        painter.drawLine(QPointF(3.5, 6), QPointF(15.5, 6));
        painter.drawLine(QPointF(3.5, 10.5), QPointF(15.5, 10.5));
        painter.drawLine(QPointF(3.5, 15), QPointF(9.5, 15));
        painter.drawPolygon(QPolygonF({{12.5, 20.5}, {12.5, 18}, {19, 11.5}, {21.5, 14}, {15, 20.5}}));
        break;
    case OpsIcon::Envelope:
        painter.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        painter.drawPolyline(QPolygonF({{3.5, 7}, {12, 13}, {20.5, 7}}));
        break;
    case OpsIcon::Gear: {
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen steps of 22.5 degrees alternate between tooth (even, radius 9.5) and gap (odd,
        // radius 7.2). Step i is centred on i * 22.5 degrees: step 0 runs from -11.25 to 11.25
        // degrees, step 1 from 11.25 to 33.75.
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal radius = (i % 2 == 0) ? 9.5 : 7.2;
            const qreal from = (i - 0.5) * M_PI / teeth;
            const qreal to = (i + 0.5) * M_PI / teeth;
            const QPointF a(12 + radius * qCos(from), 12 + radius * qSin(from));
            const QPointF b(12 + radius * qCos(to), 12 + radius * qSin(to));
            if (i == 0)
                gear.moveTo(a);
            else
                gear.lineTo(a);
            // The line from a to b is the flat top of a tooth or the floor of a gap. The next step
            // starts at the same angle on the other radius, so its line to a becomes the tooth's
            // side.
            gear.lineTo(b);
        }
        // Joins the end of the last gap, at 348.75 degrees, to the start of the first tooth and so
        // draws that tooth's missing side.
        gear.closeSubpath();
        painter.drawPath(gear);
        painter.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case OpsIcon::Calendar:
    case OpsIcon::CalendarNote:
        painter.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        painter.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        painter.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        painter.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        if (icon == OpsIcon::CalendarNote) {
            // Two lines of a note on the calendar's page.
            painter.drawLine(QPointF(7.5, 13.25), QPointF(16.5, 13.25));
            painter.drawLine(QPointF(7.5, 16.75), QPointF(13, 16.75));
        }
        break;
    case OpsIcon::Info:
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        // The dot is filled without a pen, so its radius stays 1.2; the stroke would add another
        // 0.9 all round. The changed brush and pen need no reset here, because draw() restores the
        // painter afterwards.
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(12, 7.8), 1.2, 1.2);
        break;
    case OpsIcon::Landscape:
        painter.drawRoundedRect(QRectF(3, 4.5, 18, 15), 2, 2);
        painter.drawPolyline(QPolygonF({{5.5, 17}, {10, 11.5}, {13, 14.5}, {15.5, 12}, {18.5, 17}}));
        painter.drawEllipse(QPointF(8.5, 8.8), 1.4, 1.4);
        break;
    case OpsIcon::Library:
        // Two books standing and one leaning against them.
        painter.drawRoundedRect(QRectF(3.5, 4, 4.5, 16), 1, 1);
        painter.drawRoundedRect(QRectF(9.5, 4, 4.5, 16), 1, 1);
        painter.drawPolygon(QPolygonF({{14.8, 6.6}, {18.6, 5.4}, {22.2, 18.6}, {18.4, 19.8}}));
        break;
    case OpsIcon::Magnifier:
        painter.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        painter.drawLine(QPointF(15, 15), QPointF(20, 20));
        break;
    case OpsIcon::Media: {
        painter.drawRoundedRect(QRectF(6, 3, 15, 13), 2, 2);
        painter.drawPolyline(QPolygonF({{3, 7}, {3, 19}, {5, 21}, {17, 21}}));
        QPainterPath play;
        play.moveTo(11.5, 6.8);
        play.lineTo(16.3, 9.5);
        play.lineTo(11.5, 12.2);
        play.closeSubpath();
        // The pen stays on, so the filled triangle also gets the stroke's rounded corners.
        painter.setBrush(color);
        painter.drawPath(play);
        break;
    }
    case OpsIcon::MoreHorizontal:
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        // Dots 3.6 wide at centres 6 apart leave gaps of 2.4 between them.
        for (const qreal x : {6.0, 12.0, 18.0})
            painter.drawEllipse(QPointF(x, 12), 1.8, 1.8);
        break;
    case OpsIcon::NorthEast:
        painter.drawLine(QPointF(6.5, 17.5), QPointF(17, 7));
        painter.drawPolyline(QPolygonF({{8.5, 7}, {17, 7}, {17, 15.5}}));
        break;
    case OpsIcon::OpenInNew:
        painter.drawPolyline(QPolygonF(
            {{19, 13.5}, {19, 18}, {17.5, 19.5}, {6, 19.5}, {4.5, 18}, {4.5, 6.5}, {6, 5}, {10.5, 5}}));
        painter.drawPolyline(QPolygonF({{14, 4.5}, {19.5, 4.5}, {19.5, 10}}));
        painter.drawLine(QPointF(19.2, 4.8), QPointF(11, 13));
        break;
    case OpsIcon::Plus:
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case OpsIcon::PersonAdd: {
        painter.drawEllipse(QPointF(9.5, 8), 3.6, 3.6);
        QPainterPath shoulders;
        shoulders.moveTo(2.5, 20);
        shoulders.cubicTo(2.5, 16, 5.5, 14, 9.5, 14);
        shoulders.cubicTo(13.5, 14, 16.5, 16, 16.5, 20);
        painter.drawPath(shoulders);
        painter.drawLine(QPointF(19.5, 7), QPointF(19.5, 13));
        painter.drawLine(QPointF(16.5, 10), QPointF(22.5, 10));
        break;
    }
    case OpsIcon::Refresh: {
        // An open circle with an arrowhead at its upper end.
        painter.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 300 * 16);
        painter.drawPolyline(QPolygonF({{15.5, 3.5}, {16.2, 7.4}, {12.3, 8.1}}));
        break;
    }
    case OpsIcon::Table:
        painter.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        painter.drawLine(QPointF(3, 9.5), QPointF(21, 9.5));
        painter.drawLine(QPointF(3, 14.8), QPointF(21, 14.8));
        painter.drawLine(QPointF(9.5, 9.5), QPointF(9.5, 20));
        break;
    }
}

// Holds a description of the icon instead of pixels, so one engine serves every size and mode. The
// on/off state of an icon makes no difference to the picture.
class OpsIconEngine : public QIconEngine {
  public:
    OpsIconEngine(OpsIcon icon, QColor color) : m_icon(icon), m_color(color) {}

    // Where the painter draws at whole pixels, the icon is drawn from a picture of it kept for its
    // size, colour and mode: lists and tables draw the same few icons on every row of every repaint.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Normal, active and selected modes all share the icon's own colour.
        const QColor color = mode == QIcon::Disabled ? disabledColor : m_color;
        const QTransform transform = painter->deviceTransform();
        // The transform types are ordered, so anything beyond a plain shift (scaling, rotation,
        // shear) is drawn directly, as is a shift such as 10.5, where a stored picture would have
        // to be resampled and blur. An empty rectangle also goes this way, so no pixmap of zero
        // size is made or stored.
        if (rect.isEmpty() || transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
            transform.dy() != std::floor(transform.dy())) {
            draw(painter, rect, color);
            return;
        }
        // The key must name everything that changes the pixels. The mode enters through the colour
        // already chosen, and the position is left out, so equal icons share one picture wherever
        // they stand. The prefix keeps the keys apart from other users of the shared cache.
        const QString key = QStringLiteral("ops-icon/%1/%2/%3x%4")
                                .arg(int(m_icon))
                                .arg(color.rgba())
                                .arg(rect.width())
                                .arg(rect.height());
        QPixmap picture;
        // The cache may drop entries at any time to stay within its limit, so a miss can also
        // happen for an icon drawn before; it is then simply drawn again.
        if (!QPixmapCache::find(key, &picture)) {
            picture = QPixmap(rect.size());
            // A new pixmap's contents are undefined until filled; transparency lets the background
            // show round the strokes.
            picture.fill(Qt::transparent);
            {
                // The inner scope ends this painter before the pixmap is stored and drawn, as a
                // pixmap should not be copied while it is being painted on.
                QPainter on(&picture);
                draw(&on, QRect(QPoint(0, 0), rect.size()), color);
            }
            // If the cache refuses the picture, the local copy is still drawn below.
            QPixmapCache::insert(key, picture);
        }
        painter->drawPixmap(rect.topLeft(), picture);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // The product is rounded to whole pixels: 16 by 16 at scale 1.5 gives 24 by 24.
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), size * scale), mode, state);
        }
        // The ratio is set after painting because the rectangle above is already in real pixels.
        // Set earlier, it would make the painter scale a second time: at ratio 2, a 48 pixel icon
        // would be drawn 96 wide and cut off.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    // QIcon calls this when a shared icon needs an engine of its own; the caller owns the copy.
    QIconEngine* clone() const override { return new OpsIconEngine(m_icon, m_color); }

  private:
    void draw(QPainter* painter, const QRect& rect, const QColor& color) const {
        // The painter may belong to a widget or item view, so the transform, hint, pen and brush
        // changed from here on are undone at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = qMin(rect.width(), rect.height());
        // Centres the square in the rectangle: for 32 by 20 the side is 20, with 6 pixels free on
        // the left and right. The shift comes before the scaling, so it is measured in the
        // rectangle's units, not in those of the box.
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        drawIcon(*painter, m_icon, color);
        painter->restore();
    }

    OpsIcon m_icon;
    QColor m_color;
};

} // namespace

QIcon opsIcon(OpsIcon icon, const QColor& color) {
    // The QIcon takes ownership of the engine. Nothing is drawn until the icon is painted or a
    // pixmap is requested.
    return QIcon(new OpsIconEngine(icon, color));
}
