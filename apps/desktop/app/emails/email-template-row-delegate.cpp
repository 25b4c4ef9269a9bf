/*
 * Paints the cells of the template list and fixes their height. paint() lets the widget's style
 * draw the cell with its text emptied, then writes the display-role text itself, inset by 12
 * pixels at each side, in a font and colour chosen by column. The words are therefore the model's,
 * and only their look is decided here. Columns without a case of their own get the text followed
 * by an arrow at the right edge.
 */
#include "emails/email-template-row-delegate.h"

#include "emails/email-templates-model.h"
#include "website-editor/shared-pages/controls/editor-icons.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace {

// `text` in at most two lines of `width`, the second cut with an ellipsis when more would follow.
void drawTwoLines(QPainter* painter, const QRect& area, const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the line is read: it decides how many characters the line
        // takes, and so where the second line starts.
        line.setLineWidth(area.width());
        // The first line keeps just its own characters. The second takes all the text left from
        // its start, so elidedText() sees the overflow and cuts it; simplified() turns line breaks
        // in that rest into spaces.
        if (i == 0)
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        else
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight,
                                        area.width());
    }
    layout.endLayout();
    const int height = metrics.lineSpacing() * int(lines.size());
    // Centres the block: two lines of 16 pixels in a 60-pixel row start (60 - 32) / 2 = 14 pixels
    // down.
    int top = area.top() + (area.height() - height) / 2;
    painter->setFont(font);
    for (const QString& line : lines) {
        painter->drawText(QRect(area.left(), top, area.width(), metrics.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        top += metrics.lineSpacing();
    }
}

} // namespace

void EmailTemplateRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    // The cell's background, hover, selection and focus, without its text.
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);
    painter->save();
    const QRect area = option.rect.adjusted(12, 0, -12, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = option.font;
    switch (index.column()) {
    case EmailTemplatesModel::NameColumn:
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(QColor(0x1f, 0x29, 0x33));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
        break;
    case EmailTemplatesModel::SubjectColumn:
        painter->setPen(QColor(0x5f, 0x6b, 0x73));
        drawTwoLines(painter, area, font, text);
        break;
    case EmailTemplatesModel::UseColumn:
        painter->setFont(font);
        painter->setPen(QColor(0x3d, 0x4a, 0x55));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
        break;
    default: {
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        const QColor accent(0x1f, 0x5f, 0x8b);
        painter->setPen(accent);
        const QFontMetrics metrics(font);
        const int iconSize = 16;
        // Text, a gap of 4 and the icon, laid out from the right edge. A text 24 wide gives 44: it
        // starts 44 pixels left of the edge and ends 20 left of it, and the arrow fills the last
        // 16.
        const int width = metrics.horizontalAdvance(text) + 4 + iconSize;
        const QRect textArea(area.right() - width, area.top(), width - iconSize - 4, area.height());
        painter->drawText(textArea, Qt::AlignRight | Qt::AlignVCenter, text);
        opsIcon(OpsIcon::ArrowForward, accent)
            .paint(painter, QRect(area.right() - iconSize, area.center().y() - iconSize / 2, iconSize, iconSize));
        break;
    }
    }
    painter->restore();
}

QSize EmailTemplateRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), rowHeight);
}
