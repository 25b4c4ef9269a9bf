/*
 * Lets the user pick one entry of a loaded JSON list and returns it, or nothing when the dialog is
 * closed. chooseTemplate() builds a stack of three pages (waiting, message, list), starts
 * fillPicker() without awaiting it and then waits for the dialog, which can therefore be closed
 * during the load. Both coroutines share `templates`: fillPicker() stores the answer there and
 * adds one list row per entry in the same order, so a row number is also an index into the JSON.
 * The page names built from partsName connect the two.
 */
#include "website-editor/trips/template-picker.h"

#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/labels.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The line under a template's name.
const int detailRole = Qt::UserRole + 1;

// A row of the picker: the template's name above, in smaller type and the
// placeholder colour of the list's palette, its detail line.
class TemplateRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString name = item.text;
        // With the text taken out, the style draws the row's background and selection, and the two
        // lines are painted over them below.
        item.text.clear();
        const QWidget* view = item.widget;
        (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &item, painter, view);

        const QRect area = item.rect.adjusted(padding, padding, -padding, -padding);
        const QFont nameFont = this->nameFont(item.font);
        const QFont detailFont = this->detailFont(item.font);
        const bool selected = item.state.testFlag(QStyle::State_Selected);
        // The view uses the same painter for the other rows, so font and pen are put back at the
        // end.
        painter->save();
        painter->setFont(nameFont);
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics nameMetrics(nameFont);
        painter->drawText(QRect(area.left(), area.top(), area.width(), nameMetrics.height()), Qt::AlignLeft,
                          nameMetrics.elidedText(name, Qt::ElideRight, area.width()));
        painter->setFont(detailFont);
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        const QFontMetrics detailMetrics(detailFont);
        // Starts one name line and the gap below the top. sizeHint() adds up the same fonts, gap
        // and padding, so a change here has to be made there too.
        painter->drawText(QRect(area.left(), area.top() + nameMetrics.height() + gap, area.width(),
                                detailMetrics.height()),
                          Qt::AlignLeft,
                          detailMetrics.elidedText(index.data(detailRole).toString(), Qt::ElideRight, area.width()));
        painter->restore();
    }

    // With line heights of 18 and 16, for example, a row is 18 + 2 + 16 + 2 * 8 = 52 high. The
    // entry's content plays no part, which is what allows the list to use uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int height = QFontMetrics(nameFont(option.font)).height() + gap +
                           QFontMetrics(detailFont(option.font)).height() + 2 * padding;
        return QSize(option.rect.width(), height);
    }

  private:
    static constexpr int padding = 8;
    static constexpr int gap = 2;

    static QFont nameFont(QFont font) {
        font.setWeight(QFont::DemiBold);
        return font;
    }
    static QFont detailFont(QFont font) {
        // A list font of 10 points gives a detail line of 8.8 points.
        font.setPointSizeF(font.pointSizeF() * 0.88);
        return font;
    }
};

// Shows the picker's list (or what stands in its place) once `load` has
// answered, while the dialog is still open.
QCoro::Task<> fillPicker(QPointer<QDialog> dialog, QPointer<QStackedWidget> pages, TemplatePicker picker,
                         std::function<QCoro::Task<Json>()> load, std::shared_ptr<Json> templates) {
    // Stays empty when the load succeeds. The parameters are held by value because this coroutine
    // goes on after its caller has moved on, and a reference could dangle by then.
    QString failure;
    try {
        QCoro::Task<Json> loading = load();
        *templates = co_await std::move(loading);
    } catch (const std::exception& error) {
        failure = QStringLiteral("Templates could not be loaded: ") + errorText(error);
    }
    // The user may have closed the dialog during the load; the guarded pointers are then null and
    // there is nothing left to fill. The write to `templates` above does not depend on the dialog,
    // as the pointer is shared.
    if (!dialog || !pages)
        co_return;
    auto* message = pages->findChild<QLabel*>(picker.partsName + QStringLiteral("Message"));
    auto* list = pages->findChild<QListWidget*>(picker.partsName + QStringLiteral("List"));
    // An answer that is not a list is treated like an empty one and shows the picker's own words
    // for that case.
    if (failure.isEmpty() && (!templates->is_array() || templates->empty()))
        failure = picker.empty;
    if (!failure.isEmpty()) {
        showBoundedText(message, failure);
        pages->setCurrentWidget(message);
        co_return;
    }
    for (const Json& entry : *templates) {
        // Passing the list as parent appends the item to it, which keeps row n equal to entry n.
        // Skipping or sorting entries here would make chooseTemplate() return the wrong one.
        auto* item = new QListWidgetItem(textOf(member(entry, "name")), list);
        const QString detail = picker.detail ? picker.detail(entry) : QString();
        item->setData(detailRole, detail);
        // A screen reader reads the detail line after the name.
        item->setData(Qt::AccessibleDescriptionRole, detail);
        item->setToolTip(plainToolTip(textOf(member(entry, "name"))));
    }
    // The list has at least one row here, since an empty answer has already returned. Selecting it
    // and taking the focus lets the keyboard choose at once.
    list->setCurrentRow(0);
    pages->setCurrentWidget(list);
    list->setFocus();
}

} // namespace

QCoro::Task<std::optional<Json>> chooseTemplate(QWidget* parent, TemplatePicker picker,
                                                std::function<QCoro::Task<Json>()> load) {
    QDialog* dialog = dialogFrame(parent, picker.objectName, picker.title, picker.contentWidth + 48);
    auto* pages = new QStackedWidget(dialog);
    // A fixed height keeps the dialog from changing size when the waiting page gives way to the
    // message or the list.
    pages->setFixedHeight(picker.contentHeight);
    auto* progress = busyBar(picker.partsName + QStringLiteral("Progress"), QStringLiteral("Loading templates"), pages);
    auto* waiting = new QWidget(pages);
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(progress);
    waitingLayout->addStretch(1);
    QLabel* message = selectableTextLabel(QString(), picker.partsName + QStringLiteral("Message"), pages);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* list = new QListWidget(pages);
    list->setObjectName(picker.partsName + QStringLiteral("List"));
    list->setAccessibleName(picker.listName);
    list->setItemDelegate(new TemplateRowDelegate(list));
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The first page added becomes the current one, so the dialog opens on the progress bar.
    pages->addWidget(waiting);
    pages->addWidget(message);
    pages->addWidget(list);
    dialog->layout()->addWidget(pages);
    const QList<QPushButton*> buttons = addDialogButtons(dialog, {{picker.closeText}});
    QObject::connect(buttons[0], &QPushButton::clicked, dialog, &QDialog::reject);

    // Shared and not local, because fillPicker() may still be loading, and write its answer, after
    // the dialog is closed and this coroutine has ended.
    auto templates = std::make_shared<Json>(Json::array());
    // -1 stands for no choice made.
    auto chosen = std::make_shared<int>(-1);
    const auto choose = [dialog, list, chosen](QListWidgetItem* item) {
        *chosen = list->row(item);
        dialog->accept();
    };
    // A click chooses at once, and so does activating the current row from the keyboard. If both
    // signals come for one click, the second stores the same row again.
    QObject::connect(list, &QListWidget::itemClicked, dialog, choose);
    QObject::connect(list, &QListWidget::itemActivated, dialog, choose);

    // Runs until the load first suspends, then control comes back here to wait for the dialog.
    // `picker` and `load` are moved away, so neither may be used below this line.
    fillPicker(dialog, pages, std::move(picker), std::move(load), templates);
    const int result = co_await dialogResult(dialog);
    // An accepted dialog alone does not count as a choice: the row must also be set and lie within
    // the loaded list.
    if (result != QDialog::Accepted || *chosen < 0 || std::size_t(*chosen) >= templates->size())
        co_return std::nullopt;
    co_return (*templates)[std::size_t(*chosen)];
}
