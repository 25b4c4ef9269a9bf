#pragma once

#include <QString>

class QAbstractItemModel;
class QTableView;
class QWidget;

// A table of records of `model`, as the console's lists of records look: no
// frame, grid or row numbers, one selection at a time, sections of fixed size;
// the column captions left-aligned, neither clickable nor highlighted, and
// drawn in capitals by the header's font (their words kept for assistive
// technology). The table's name is `objectName`, and `accessibleName` for
// assistive technology.
QTableView* recordTable(QAbstractItemModel* model, const QString& objectName, const QString& accessibleName,
                        QWidget* parent);
// The same look given to `table`, a view of the caller's own class (one that
// shares out its columns' widths or opens a row on a key, say); returns it.
QTableView* recordTable(QTableView* table, QAbstractItemModel* model, const QString& objectName,
                        const QString& accessibleName);
