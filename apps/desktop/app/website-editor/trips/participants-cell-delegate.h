#pragma once

#include "website-editor/shared-pages/controls/row-widget-table.h"

class ParticipantsCellLook;
class ParticipantsTableModel;

// Draws the Participants table's cells that hold selectable texts, buttons
// or lists (customer, amounts, payments, tasks) from the model, as the live
// row's widgets show them (ParticipantsCellLook), and tells where their
// controls are: "Collect due balance" under a balance due now, a "Payment
// details" under each payment, and the tasks cell of a booking with tasks.
class ParticipantsCellDelegate : public RowCellDelegate {
  public:
    ParticipantsCellDelegate(const ParticipantsTableModel* model, const ParticipantsCellLook* look, RowWidgetTable* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QList<RowCellControl> controls(const QModelIndex& index, const QSize& cellSize) const override;

  private:
    void paintBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintButton(QPainter* painter, const QRect& rect, const QString& text) const;
    void paintCustomer(QPainter* painter, const QRect& cell, int row) const;
    void paintAmount(QPainter* painter, const QRect& cell, int row, int column) const;
    void paintPayments(QPainter* painter, const QRect& cell, int row) const;
    void paintTasks(QPainter* painter, const QRect& cell, int row) const;
    void paintScrollHandle(QPainter* painter, const QRect& cell, int content) const;

    const ParticipantsTableModel* m_model;
    const ParticipantsCellLook* m_look;
    RowWidgetTable* m_view;
};
