#pragma once

#include "foundation/json.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>
#include <memory>
#include <vector>

// The rows of the Participants table: one per plan, in the order of the
// reply. Every cell gives its text as Qt::DisplayRole (what is drawn, lines
// separated by "\n") and Qt::AccessibleTextRole (the same on one line, lists
// joined by "; "), for every row, shown or not; the texts of a row are made
// when the row is first asked for and kept.
class ParticipantsTableModel : public QAbstractTableModel {
  public:
    enum Column {
        CustomerColumn,
        BookingColumn,
        SpotsColumn,
        TotalColumn,
        PaidColumn,
        RemainingColumn,
        FinalDueColumn,
        TermsColumn,
        CardColumn,
        PaymentsColumn,
        TasksColumn,
        ColumnCount
    };

    // The texts of one row's cells.
    struct RowTexts {
        QString name;
        QString email;
        QString amounts[3]; // total, paid, remaining
        QStringList payments; // each "$1,400.00 · succeeded\n2026-01-10"
        QStringList tasks;    // each task's line
    };

    // What the screen decided for a row when the plans came.
    struct Row {
        bool collectable = false; // canCollect, on the day of the load
        int height = 0;
    };

    using QAbstractTableModel::QAbstractTableModel;

    static bool isNumeric(int column);

    void setPlans(Json plans, std::vector<Row> rows);
    const Json& plans() const { return m_plans; }
    const Json& plan(int row) const { return m_plans[std::size_t(row)]; }
    const Row& row(int row) const { return m_rows[std::size_t(row)]; }
    const RowTexts& texts(int row) const;
    // The row of the booking `bookingId`; -1 when no row has it.
    int rowOfBooking(const QString& bookingId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    QString drawnText(int row, int column) const;
    QString cellText(int row, int column) const;

    Json m_plans = Json::array();
    std::vector<Row> m_rows;
    mutable std::vector<std::unique_ptr<RowTexts>> m_texts;
};

// What a plan's cells read from it.
const Json& participantBooking(const Json& plan);
const Json& participantPayments(const Json& plan);
const Json& participantTasks(const Json& plan);
