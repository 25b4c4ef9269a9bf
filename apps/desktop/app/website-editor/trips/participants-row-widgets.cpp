/*
 * Gives the table the widget for one cell of a live row, newly built or refilled. make() picks a
 * builder by column; the builder lays out a new widget when it gets none that fits, then runs the
 * same filling steps on new and reused widgets alike. The filling steps find the parts again by
 * type, by object name and by the "entry" and "rowControl" properties, so these link the two
 * halves and must be changed together. Texts come from the model's RowTexts, and a click goes to
 * the table with the clicked widget itself.
 */
#include "website-editor/trips/participants-row-widgets.h"

#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/elided-address-label.h"
#include "website-editor/shared-pages/controls/row-widget-table.h"
#include "website-editor/trips/participants-cell-look.h"
#include "website-editor/trips/participants-table-model.h"
#include "website-editor/trips/participants-tasks-cell.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using Model = ParticipantsTableModel;
using Look = ParticipantsCellLook;

// The layout installs itself on `cell`, so the widget passed in must not have one yet. The margins
// are the look's constants, 12 at the sides and 10 above and below, which keeps live text where
// the drawn text was.
QVBoxLayout* cellColumn(QWidget* cell, int spacing) {
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(Look::paddingX, Look::paddingY, Look::paddingX, Look::paddingY);
    column->setSpacing(spacing);
    return column;
}

QLabel* selectableLabel(const QString& text, const QString& objectName, QWidget* parent) {
    QLabel* label = plainLabel(text, objectName, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// An unchanged label is left untouched, so filling a cell again with the same text does not
// disturb what is shown or selected in it.
void setText(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

// The id goes into the object names of the cell and its collect button, which tells the widgets of
// one booking from those of another.
QString bookingIdOf(const Model* model, int row) {
    return textOf(member(participantBooking(model->plan(row)), "booking_id"));
}

// A button of the row, which presses control `control` of its cell.
QPushButton* controlButton(const QString& text, int control, RowWidgetTable* table, QWidget* parent) {
    QPushButton* button = actionButton(text, QStringLiteral("text"), parent);
    button->setProperty("compact", true);
    // The control's number within its cell. payments() also reads it back as the index of the
    // payment that the button belongs to.
    button->setProperty("rowControl", control);
    button->setCursor(Qt::PointingHandCursor);
    // A click or the Tab key does not move the keyboard focus into the cell.
    button->setFocusPolicy(Qt::NoFocus);
    // The button is handed over rather than a row number, so the connection stays right when the
    // cell is refilled for another row. With the table as context, the connection ends when the
    // table is destroyed.
    QObject::connect(button, &QPushButton::clicked, table, [table, button] { table->pressControlOf(button); });
    return button;
}

// A list cell that scrolls when its entries are taller than its row.
QScrollArea* scrollingCell(QScrollArea* area, const QString& objectName, QWidget* content) {
    area->setObjectName(objectName);
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. As the horizontal bar is off, height is the one
    // direction in which the cell scrolls.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    content->setObjectName(QStringLiteral("ParticipantCellContent"));
    // The area takes ownership of the content here. The content's layout has to be in place before
    // this call, which is why payments() fills its column first.
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

} // namespace

// The three pointers are kept as they are and not owned, so the model and the table must outlive
// the use of this object. The click handlers hold the table's pointer too.
ParticipantsRowWidgets::ParticipantsRowWidgets(const ParticipantsTableModel* model, const ParticipantsCellLook* look,
                                               RowWidgetTable* table)
    : m_model(model), m_look(look), m_table(table) {}

// Null means that the cell gets no widget: the row is out of range, the column (Spots, for
// instance) has none, or the booking has no payments. `reuse` must come from the same column,
// because customer() and amount() look up their parts in it without checking its shape.
QWidget* ParticipantsRowWidgets::make(int row, int column, QWidget* reuse) const {
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    switch (column) {
    case Model::CustomerColumn:
        return customer(row, reuse);
    case Model::TotalColumn:
    case Model::PaidColumn:
    case Model::RemainingColumn:
        return amount(row, column, reuse);
    case Model::PaymentsColumn:
        return payments(row, reuse);
    case Model::TasksColumn:
        return tasks(row, reuse);
    default:
        return nullptr;
    }
}

// The customer's name over the e-mail, both selectable; a long address is
// cut in the middle, the whole of it its tooltip.
QWidget* ParticipantsRowWidgets::customer(int row, QWidget* reuse) const {
    const Model::RowTexts& texts = m_model->texts(row);
    QWidget* cell = reuse;
    // One layout serves any booking, so a cell that is given back is refilled and not rebuilt. The
    // labels start empty and get their text below, on the same path as a reused cell.
    if (!cell) {
        cell = new QWidget();
        QVBoxLayout* lines = cellColumn(cell, Look::nameSpacing);
        QLabel* name = selectableLabel(QString(), QStringLiteral("ParticipantName"), cell);
        name->setWordWrap(true);
        lines->addWidget(name);
        lines->addWidget(new ElidedAddressLabel(QString(), QStringLiteral("ParticipantEmail"), cell));
        lines->addStretch(1);
    }
    // Set on each fill, since a reused cell still carries the previous booking's id.
    cell->setObjectName(QStringLiteral("participant-") + bookingIdOf(m_model, row));
    setText(cell->findChild<QLabel*>(QStringLiteral("ParticipantName")), texts.name);
    cell->findChild<ElidedAddressLabel*>()->setAddress(texts.email);
    return cell;
}

// An amount, right-aligned and selectable, with "Collect due balance" under
// the remaining amount when it can be collected now.
QWidget* ParticipantsRowWidgets::amount(int row, int column, QWidget* reuse) const {
    const Model::RowTexts& texts = m_model->texts(row);
    QWidget* cell = reuse;
    if (!cell) {
        cell = new QWidget();
        QVBoxLayout* lines = cellColumn(cell, Look::lineSpacingUnderAmount);
        QLabel* label = selectableLabel(QString(), QStringLiteral("ParticipantText"), cell);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        lines->addWidget(label);
        // The button is made for any Remaining cell, collectable or not, and shown or hidden
        // below. That lets one widget serve both kinds of row.
        if (column == Model::RemainingColumn)
            lines->addWidget(controlButton(QStringLiteral("Collect due balance"), 0, m_table, cell), 0, Qt::AlignRight);
        lines->addStretch(1);
    }
    // The column's distance from TotalColumn is the index of its amount: Remaining is column 5 and
    // Total column 3, so it reads amounts[2].
    setText(cell->findChild<QLabel*>(QStringLiteral("ParticipantText")), texts.amounts[column - Model::TotalColumn]);
    // Null in the Total and Paid cells, which have no button.
    if (auto* collect = cell->findChild<QPushButton*>()) {
        const bool collectable = m_model->row(row).collectable;
        // A hidden button loses its name, so that it cannot be found under the booking it was last
        // filled for.
        collect->setObjectName(collectable ? QStringLiteral("collect-balance-") + bookingIdOf(m_model, row) : QString());
        collect->setAccessibleDescription(QStringLiteral("Collects the remaining ") + texts.amounts[2] +
                                          QStringLiteral(" of ") + texts.name + QStringLiteral("’s booking"));
        collect->setVisible(collectable);
    }
    return cell;
}

// Each payment's two lines with its "Payment details" under them; the cell
// scrolls when they are taller than the row.
QWidget* ParticipantsRowWidgets::payments(int row, QWidget* reuse) const {
    const Model::RowTexts& texts = m_model->texts(row);
    const Json& payments = participantPayments(m_model->plan(row));
    const int count = int(texts.payments.size());
    // A booking without payments has no list cell at all, unlike tasks(), which shows a line
    // saying that there are none.
    if (count == 0)
        return nullptr;
    auto* area = qobject_cast<QScrollArea*>(reuse);
    // A null `reuse`, a widget of another type and an area with another number of payments all
    // lead to a new area. The widget given back is neither changed nor deleted here.
    if (!area || area->property("entries").toInt() != count) {
        area = new QScrollArea();
        auto* content = new QWidget();
        // The layout's own spacing is 0 because the gaps differ: two payments give text, 2,
        // button, 8, text, 2, button.
        QVBoxLayout* entries = cellColumn(content, 0);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                entries->addSpacing(Look::entrySpacing);
            auto* text = plainLabel(QString(), QStringLiteral("ParticipantText"), content);
            text->setProperty("entry", i);
            entries->addWidget(text);
            entries->addSpacing(Look::buttonSpacing);
            QPushButton* details = controlButton(QStringLiteral("Payment details"), i, m_table, content);
            entries->addWidget(details, 0, Qt::AlignLeft);
        }
        entries->addStretch(1);
        scrollingCell(area, QStringLiteral("ParticipantPayments"), content);
        area->setProperty("entries", count);
    }
    // A reused cell may still be scrolled to where the pointer left it on the previous row.
    area->verticalScrollBar()->setValue(0);
    // Each label carries its own index, so the order in which findChildren returns them does not
    // matter.
    for (QLabel* text : area->widget()->findChildren<QLabel*>())
        setText(text, texts.payments[text->property("entry").toInt()]);
    for (QPushButton* details : area->widget()->findChildren<QPushButton*>()) {
        const int i = details->property("rowControl").toInt();
        // A copy, because replace() changes the string in place and the model's kept text must
        // keep its line break. "$1,400.00 · succeeded\n2026-01-10" is read as "Payment of
        // $1,400.00 · succeeded, 2026-01-10 by" and the name.
        QString payment = texts.payments[i];
        // The kept texts were made from this same list in the same order, so index i means the
        // same payment in both.
        details->setObjectName(QStringLiteral("review-payment-") + textOf(member(payments[std::size_t(i)], "payment_id")));
        details->setAccessibleDescription(QStringLiteral("Payment of ") + payment.replace(QLatin1Char('\n'), QStringLiteral(", ")) +
                                          QStringLiteral(" by ") + texts.name);
    }
    area->setAccessibleName(QStringLiteral("Payments of ") + texts.name);
    return area;
}

// The tasks' lines, or "No assigned tasks"; a click opens the task detail of a
// booking with tasks.
QWidget* ParticipantsRowWidgets::tasks(int row, QWidget* reuse) const {
    const Model::RowTexts& texts = m_model->texts(row);
    const int count = int(texts.tasks.size());
    auto* cell = dynamic_cast<ParticipantsTasksCell*>(reuse);
    // No tasks is a shape of its own, with 0 entries and the "No assigned tasks" line, so such a
    // cell is reused just for another booking without tasks.
    if (!cell || cell->property("entries").toInt() != count) {
        // The cell passes itself to the table, as the buttons do, so one handler serves whichever
        // row it is filled for.
        cell = new ParticipantsTasksCell([table = m_table](ParticipantsTasksCell* self) { table->pressControlOf(self); });
        auto* content = new QWidget();
        QVBoxLayout* entries = cellColumn(content, Look::taskSpacing);
        if (count == 0)
            entries->addWidget(plainLabel(QStringLiteral("No assigned tasks"), QStringLiteral("ParticipantNoTasks"), content));
        for (int i = 0; i < count; ++i) {
            QLabel* line = plainLabel(QString(), QStringLiteral("ParticipantText"), content);
            line->setWordWrap(true);
            line->setProperty("entry", i);
            entries->addWidget(line);
        }
        entries->addStretch(1);
        content->setObjectName(QStringLiteral("ParticipantCellContent"));
        cell->setWidget(content);
        cell->viewport()->setAutoFillBackground(false);
        cell->setProperty("entries", count);
    }
    cell->verticalScrollBar()->setValue(0);
    for (QLabel* line : cell->widget()->findChildren<QLabel*>()) {
        const QVariant entry = line->property("entry");
        // The "No assigned tasks" label has no "entry" property and keeps its text. Without the
        // check, its missing index would read as 0 and reach into an empty list.
        if (entry.isValid())
            setText(line, texts.tasks[entry.toInt()]);
    }
    cell->setOpens(count > 0);
    cell->setAccessibleName(QStringLiteral("Intake and preparation tasks of ") + texts.name);
    return cell;
}
