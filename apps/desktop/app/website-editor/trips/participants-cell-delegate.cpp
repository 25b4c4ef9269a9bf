/*
 * Paints the cells of the Participants table directly from the model's texts and reports where the
 * controls inside them lie. Painting and controls() take their rectangles from the same
 * ParticipantsCellLook, so a control's area matches the button drawn there. Those rectangles are
 * relative to the cell: controls() returns them as they are, while the paint methods move them by
 * the cell's top left corner. paint() draws the background of every cell, then hands the content
 * to one method per kind of column, except in live rows.
 */
#include "website-editor/trips/participants-cell-delegate.h"

#include "website-editor/trips/participants-cell-look.h"
#include "website-editor/trips/participants-table-model.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>

namespace {

// Must stay equal to the flags ParticipantsCellLook measures with; otherwise texts are drawn in
// another layout than the one their heights were computed for.
constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;

using Model = ParticipantsTableModel;

// Leaves its font and pen set on the painter; paint() puts the old ones back with save and
// restore.
void drawText(QPainter* painter, const ParticipantsCellLook::Type& type, const QRect& rect, int flags,
              const QString& text) {
    painter->setFont(type.font);
    painter->setPen(type.colour);
    painter->drawText(rect, flags, text);
}

} // namespace

// The model and the look are borrowed and must outlive the delegate; the view is also passed to
// the base class.
ParticipantsCellDelegate::ParticipantsCellDelegate(const ParticipantsTableModel* model, const ParticipantsCellLook* look,
                                                   RowWidgetTable* view)
    : RowCellDelegate(view), m_model(model), m_look(look), m_view(view) {}

// Gives each control's name, description and rectangle, with the cell's top left corner as (0, 0).
// An invalid index, a row past the model's end or a column without controls gives an empty list.
QList<RowCellControl> ParticipantsCellDelegate::controls(const QModelIndex& index, const QSize& cellSize) const {
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return {};
    const int row = index.row();
    switch (index.column()) {
    case Model::RemainingColumn: {
        if (!m_model->row(row).collectable)
            return {};
        // amounts is indexed from the Total column, as in paintAmount, so 2 is the remaining
        // balance.
        const Model::RowTexts& texts = m_model->texts(row);
        return {{QStringLiteral("Collect due balance"),
                 QStringLiteral("Collects the remaining ") + texts.amounts[2] + QStringLiteral(" of ") + texts.name +
                     QStringLiteral("’s booking"),
                 m_look->collectRect(cellSize)}};
    }
    case Model::PaymentsColumn: {
        const Model::RowTexts& texts = m_model->texts(row);
        // Holds one entry per payment in the same order, so `i` serves both lists.
        const QList<ParticipantsCellLook::Entry> entries = m_look->paymentEntries(cellSize, int(texts.payments.size()));
        QList<RowCellControl> controls;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // A copy, since the line break is replaced for the description only: "$50\nCard"
            // becomes "$50, Card", while the painted text keeps its two lines.
            QString payment = texts.payments[i];
            payment.replace(QLatin1Char('\n'), QStringLiteral(", "));
            controls.append({QStringLiteral("Payment details"),
                             QStringLiteral("Payment of ") + payment + QStringLiteral(" by ") + texts.name,
                             entries[i].button});
        }
        return controls;
    }
    case Model::TasksColumn: {
        const Model::RowTexts& texts = m_model->texts(row);
        if (texts.tasks.isEmpty())
            return {};
        // The whole cell acts as one control, whatever number of tasks it lists.
        return {{QStringLiteral("Intake and preparation tasks of ") + texts.name,
                 QStringLiteral("Opens the intake answers and preparation notes"), QRect(QPoint(0, 0), cellSize)}};
    }
    default:
        return {};
    }
}

void ParticipantsCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    paintBackground(painter, option, index);
    // A live row's widgets show its content.
    if (!index.isValid() || index.row() >= m_model->rowCount() || m_view->isLive(index.row()))
        return;
    // Keeps the clip, fonts, pens and the antialiasing hint set below from leaking into the next
    // cell.
    painter->save();
    // Needed because payment texts get a very wide rectangle and long lists run past the bottom;
    // without the clip they would spill into neighbouring cells.
    painter->setClipRect(option.rect);
    switch (index.column()) {
    case Model::CustomerColumn:
        paintCustomer(painter, option.rect, index.row());
        break;
    case Model::TotalColumn:
    case Model::PaidColumn:
    case Model::RemainingColumn:
        paintAmount(painter, option.rect, index.row(), index.column());
        break;
    case Model::PaymentsColumn:
        paintPayments(painter, option.rect, index.row());
        break;
    case Model::TasksColumn:
        paintTasks(painter, option.rect, index.row());
        break;
    // Any other column shows its background only, since paintBackground has removed the text.
    default:
        break;
    }
    painter->restore();
}

// The item's background and border of the style sheet, without any text.
void ParticipantsCellDelegate::paintBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
    // A copy, because initStyleOption fills in the index's data, the text included, and the option
    // passed in is const. Clearing the text and its feature flag afterwards leaves the style just
    // the panel to draw.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.text.clear();
    cell.features &= ~QStyleOptionViewItem::HasDisplay;
    // The widget is passed along so that the rules of a style sheet can be matched to the view;
    // without one the application's style draws the cell.
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

// Draws a button without creating one: the shared hidden prototype supplies palette and style, the
// caller the place and the text.
void ParticipantsCellDelegate::paintButton(QPainter* painter, const QRect& rect, const QString& text) const {
    QPushButton* prototype = m_look->buttonPrototype();
    QStyleOptionButton button;
    button.initFrom(prototype);
    button.rect = rect;
    button.text = text;
    // Overwrites the state initFrom took from the prototype, so the painted button looks enabled
    // and at rest whatever state the hidden one is in.
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    prototype->style()->drawControl(QStyle::CE_PushButton, &button, painter, prototype);
}

void ParticipantsCellDelegate::paintCustomer(QPainter* painter, const QRect& cell, int row) const {
    const Model::RowTexts& texts = m_model->texts(row);
    // The name's height depends on how it wraps, so it is placed first and the email follows below
    // it.
    const QRect name = m_look->nameRect(cell.size(), texts.name).translated(cell.topLeft());
    drawText(painter, m_look->name(), name, textFlags | Qt::TextWordWrap, texts.name);
    // emailRect works in cell coordinates, so the name is moved back before the call and the
    // result is moved out again. For a cell at (200, 80) that is minus and then plus (200, 80).
    const QRect email = m_look->emailRect(cell.size(), name.translated(-cell.topLeft())).translated(cell.topLeft());
    // Cut in the middle, so that both the start of the address and its domain stay readable.
    const QString shown = QFontMetrics(m_look->email().font).elidedText(texts.email, Qt::ElideMiddle, email.width());
    drawText(painter, m_look->email(), email, textFlags, shown);
}

void ParticipantsCellDelegate::paintAmount(QPainter* painter, const QRect& cell, int row, int column) const {
    const QRect amount = m_look->amountRect(cell.size()).translated(cell.topLeft());
    // Relies on Total, Paid and Remaining being consecutive columns: Remaining gives index 2, the
    // same amount that controls() names.
    drawText(painter, m_look->text(), amount, Qt::AlignRight | Qt::AlignTop, m_model->texts(row).amounts[column - Model::TotalColumn]);
    // The same condition and rectangle as in controls(); change both together, or a button is
    // drawn that cannot be used, or the reverse.
    if (column == Model::RemainingColumn && m_model->row(row).collectable)
        paintButton(painter, m_look->collectRect(cell.size()).translated(cell.topLeft()), QStringLiteral("Collect due balance"));
}

void ParticipantsCellDelegate::paintPayments(QPainter* painter, const QRect& cell, int row) const {
    const QStringList& payments = m_model->texts(row).payments;
    const QList<ParticipantsCellLook::Entry> entries = m_look->paymentEntries(cell.size(), int(payments.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QRect text = entries[i].text.translated(cell.topLeft());
        // Entries run downwards, so once one starts below the cell the rest do too. bottom() is
        // the last row inside, so an entry starting exactly there is still drawn.
        if (text.top() > cell.bottom())
            break;
        drawText(painter, m_look->text(), text, textFlags, payments[i]);
        paintButton(painter, entries[i].button.translated(cell.topLeft()), QStringLiteral("Payment details"));
    }
    // Uses the height of all payments, not just those drawn, so the handle reflects the whole
    // list.
    paintScrollHandle(painter, cell, m_look->paymentsHeight(int(payments.size())));
}

void ParticipantsCellDelegate::paintTasks(QPainter* painter, const QRect& cell, int row) const {
    const QStringList& tasks = m_model->texts(row).tasks;
    const int frame = m_look->listFrame();
    // The width already leaves room for the scroll bar when the tasks need one. The height starts
    // at 0 and is set for each task from its wrapped text.
    QRect line(cell.left() + frame + ParticipantsCellLook::paddingX, cell.top() + frame + ParticipantsCellLook::paddingY,
               m_look->taskWidth(cell.size(), tasks), 0);
    if (tasks.isEmpty()) {
        line.setHeight(QFontMetrics(m_look->noTasks().font).height());
        drawText(painter, m_look->noTasks(), line, textFlags, QStringLiteral("No assigned tasks"));
        return;
    }
    // Starts one spacing short because each task adds its height plus a spacing. Two tasks of 18
    // thus add 36 and one spacing, the gap between them.
    int content = 2 * (frame + ParticipantsCellLook::paddingY) - ParticipantsCellLook::taskSpacing;
    for (const QString& task : tasks) {
        line.setHeight(m_look->wrappedHeight(m_look->text(), task, line.width()));
        content += line.height() + ParticipantsCellLook::taskSpacing;
        if (line.top() <= cell.bottom())
            drawText(painter, m_look->text(), line, textFlags | Qt::TextWordWrap, task);
        line.moveTop(line.bottom() + 1 + ParticipantsCellLook::taskSpacing);
        // Both tests are needed: the next line can start below the cell merely because of the
        // spacing, while the tasks so far still fit. Once both hold, nothing more would be visible
        // and the handle is known to be due.
        if (line.top() > cell.bottom() && content > cell.height())
            break;
    }
    paintScrollHandle(painter, cell, content);
}

// A list taller than its cell shows the top of its scroll bar's handle, as its widget does.
void ParticipantsCellDelegate::paintScrollHandle(QPainter* painter, const QRect& cell, int content) const {
    if (content <= cell.height())
        return;
    const int frame = m_look->listFrame();
    // Leaves 2 pixels free above the handle's track and 2 below it.
    const int track = cell.height() - 2 * frame - 4;
    // The handle's share of the track is the cell's share of the content, but at least 20. With a
    // cell of 100 and no frame the track is 96: content of 300 gives 32, content of 600 would give
    // 16 and becomes 20.
    const int handle = qMax(20, track * cell.height() / qMax(1, content));
    // right() is the last column inside the cell, hence the + 1 that makes the handle end exactly
    // at the frame.
    const QRectF rect(cell.right() - frame - ParticipantsCellLook::scrollBarWidth + 1, cell.top() + frame + 2,
                      ParticipantsCellLook::scrollBarWidth, handle);
    QPainterPath path;
    path.addRoundedRect(rect, 3, 3);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(path, QColor(0xcf, 0xd6, 0xdc));
}
