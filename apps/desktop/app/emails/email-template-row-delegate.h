#pragma once

#include <QStyledItemDelegate>

// Draws a row of the e-mail templates list (an `EmailTemplatesModel`): the
// name (semi-bold), the subject (grey, two lines at most, the second cut with
// an ellipsis), what the template is used for, and "Edit" with a forward arrow.
class EmailTemplateRowDelegate : public QStyledItemDelegate {
  public:
    // The height of every row.
    static constexpr int rowHeight = 60;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
