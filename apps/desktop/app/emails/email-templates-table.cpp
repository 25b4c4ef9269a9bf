/*
 * A table view that divides its width among the columns on each resize and passes clicks and the
 * Return and Enter keys to one callback.
 */
#include "emails/email-templates-table.h"

#include "emails/email-templates-model.h"

#include <QKeyEvent>

EmailTemplatesTable::EmailTemplatesTable(std::function<void(const QModelIndex&)> open, QWidget* parent)
    : QTableView(parent), m_open(std::move(open)) {
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) { m_open(index); });
}

void EmailTemplatesTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    const int shared = qMax(0, viewport()->width() - actionColumnWidth);
    // "Used for" keeps room for its longest words on a narrow window.
    const int longest = fontMetrics().horizontalAdvance(QStringLiteral("Payment confirmation")) + 28;
    // With 900 pixels to share and longest words of 150, "Used for" gets 200, leaving 300 for the
    // name and 400 for the subject. The outer qMin keeps `rest` from going negative.
    const int use = qMin(shared, qMax(shared * 2 / 9, longest));
    const int rest = shared - use;
    setColumnWidth(EmailTemplatesModel::NameColumn, rest * 3 / 7);
    // Subtracting gives the subject the pixel lost in rounding, so the columns fill the width
    // exactly.
    setColumnWidth(EmailTemplatesModel::SubjectColumn, rest - rest * 3 / 7);
    setColumnWidth(EmailTemplatesModel::UseColumn, use);
    setColumnWidth(EmailTemplatesModel::ActionColumn, actionColumnWidth);
}

void EmailTemplatesTable::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        m_open(currentIndex());
        return;
    }
    QTableView::keyPressEvent(event);
}
