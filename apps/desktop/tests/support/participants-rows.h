#pragma once

#include "website-editor/shared-pages/controls/row-widget-table.h"

#include <QPushButton>
#include <QTest>

// Finding a button of the Participants table as a user reaches it: the
// table draws its rows and only the row under the pointer holds widgets, so
// each row is brought under the pointer in turn until one shows the button.

// The shown button named `objectName` in a row of `table`; null when no row shows one.
inline QPushButton* rowButton(RowWidgetTable* table, const QString& objectName) {
    if (!table || !table->model())
        return nullptr;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        table->showRow(row);
        for (QPushButton* button : table->findChildren<QPushButton*>(objectName)) {
            if (button->isVisibleTo(table) && table->rowOfWidget(button) == row)
                return button;
        }
    }
    return nullptr;
}

// The same below `root`, in the Participants table it shows.
inline QPushButton* participantsButton(QWidget* root, const QString& objectName) {
    RowWidgetTable* table = root ? root->findChild<RowWidgetTable*>(QStringLiteral("ParticipantsTable")) : nullptr;
    return rowButton(table, objectName);
}
