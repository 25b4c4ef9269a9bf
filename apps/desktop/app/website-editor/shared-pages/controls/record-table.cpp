#include "website-editor/shared-pages/controls/record-table.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

namespace {

// A table's column header whose captions its font draws in capitals, widely
// spaced, whatever font the style sheet gives it (a style sheet's polish
// replaces the widget's font).
class CaptionHeader : public QHeaderView {
  public:
    explicit CaptionHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { capitalize(); }

  protected:
    void changeEvent(QEvent* event) override {
        QHeaderView::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            capitalize();
    }

  private:
    void capitalize() {
        if (font().capitalization() == QFont::AllUppercase)
            return;
        QFont caption = font();
        caption.setCapitalization(QFont::AllUppercase);
        caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        setFont(caption);
    }
};

} // namespace

QTableView* recordTable(QAbstractItemModel* model, const QString& objectName, const QString& accessibleName,
                        QWidget* parent) {
    return recordTable(new QTableView(parent), model, objectName, accessibleName);
}

QTableView* recordTable(QTableView* table, QAbstractItemModel* model, const QString& objectName,
                        const QString& accessibleName) {
    table->setHorizontalHeader(new CaptionHeader(table));
    table->setObjectName(objectName);
    table->setAccessibleName(accessibleName);
    table->setModel(model);
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // A table is one Tab stop: the arrows move through its rows, Tab goes on past it.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* columns = table->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    return table;
}
