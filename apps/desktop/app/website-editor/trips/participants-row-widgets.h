#pragma once

class ParticipantsCellLook;
class ParticipantsTableModel;
class QWidget;
class RowWidgetTable;

// The widgets of the Participants table's live row (the row under the
// pointer, and the keyboard's row): the customer's name and e-mail and the
// amounts to select, "Collect due balance", each payment with its "Payment
// details", and the tasks cell, laid out as the drawn cells are
// (ParticipantsCellLook). A widget given back by the table is filled again for
// the next row when it has the same shape (as many payments, as many tasks).
// Their buttons press the table's controls (RowWidgetTable::pressControlOf).
class ParticipantsRowWidgets {
  public:
    ParticipantsRowWidgets(const ParticipantsTableModel* model, const ParticipantsCellLook* look, RowWidgetTable* table);

    // The table's maker (RowWidgetTable::CellWidgetMaker).
    QWidget* make(int row, int column, QWidget* reuse) const;

  private:
    QWidget* customer(int row, QWidget* reuse) const;
    QWidget* amount(int row, int column, QWidget* reuse) const;
    QWidget* payments(int row, QWidget* reuse) const;
    QWidget* tasks(int row, QWidget* reuse) const;

    const ParticipantsTableModel* m_model;
    const ParticipantsCellLook* m_look;
    RowWidgetTable* m_table;
};
