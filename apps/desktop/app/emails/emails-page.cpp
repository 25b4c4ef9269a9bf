#include "emails/emails-page.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/editor-controls.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/search-field.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

enum Column { NameColumn, SubjectColumn, UseColumn, ActionColumn, ColumnCount };

constexpr int rowHeight = 60;
constexpr int actionColumnWidth = 96;

// A template's key within the catalogue: its kind, ":" and its id.
QString templateKey(const Json& entry) {
    return textOf(member(entry, "kind")) + QLatin1Char(':') + textOf(member(entry, "id"));
}

// A JSON integer of a checked reply as qint64; 0 for anything else.
qint64 integerOf(const Json& value) {
    return value.is_number_integer() ? value.get<qint64>() : 0;
}

QString useOf(const Json& entry) {
    return member(entry, "payment_confirmation") == true ? QStringLiteral("Payment confirmation")
                                                         : QStringLiteral("Email template");
}

// A template of the catalogue not saved yet: in the order of a catalogue entry.
EmailTemplate newTemplate(const QString& id) {
    EmailTemplate entry = Json::object();
    entry["id"] = jsonText(id);
    entry["kind"] = "trip";
    entry["name"] = "";
    entry["subject"] = "";
    entry["body"] = "";
    entry["format"] = "html";
    entry["version"] = 0;
    entry["days_before_due"] = nullptr;
    entry["payment_confirmation"] = false;
    return entry;
}

// `text` in at most two lines of `width`, the second cut with an ellipsis when more would follow.
void drawTwoLines(QPainter* painter, const QRect& area, const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        if (i == 0)
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        else
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight,
                                        area.width());
    }
    layout.endLayout();
    const int height = metrics.lineSpacing() * int(lines.size());
    int top = area.top() + (area.height() - height) / 2;
    painter->setFont(font);
    for (const QString& line : lines) {
        painter->drawText(QRect(area.left(), top, area.width(), metrics.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        top += metrics.lineSpacing();
    }
}

// Draws a row of the list: the name (semi-bold), the subject (grey, two lines
// at most), what the template is used for, and "Edit" with a forward arrow.
class TemplateRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The cell's background, hover, selection and focus, without its text.
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);
        painter->save();
        const QRect area = option.rect.adjusted(12, 0, -12, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        QFont font = option.font;
        switch (index.column()) {
        case NameColumn:
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(QColor(0x1f, 0x29, 0x33));
            painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
            break;
        case SubjectColumn:
            painter->setPen(QColor(0x5f, 0x6b, 0x73));
            drawTwoLines(painter, area, font, text);
            break;
        case UseColumn:
            painter->setFont(font);
            painter->setPen(QColor(0x3d, 0x4a, 0x55));
            painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
            break;
        default: {
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            const QColor accent(0x1f, 0x5f, 0x8b);
            painter->setPen(accent);
            const QFontMetrics metrics(font);
            const int iconSize = 16;
            const int width = metrics.horizontalAdvance(text) + 4 + iconSize;
            const QRect textArea(area.right() - width, area.top(), width - iconSize - 4, area.height());
            painter->drawText(textArea, Qt::AlignRight | Qt::AlignVCenter, text);
            opsIcon(OpsIcon::ArrowForward, accent)
                .paint(painter,
                       QRect(area.right() - iconSize, area.center().y() - iconSize / 2, iconSize, iconSize));
            break;
        }
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), rowHeight);
    }
};

// The list's table: the columns share the width 3 : 4 : 2 beside a fixed
// action column (on a narrow window, "Used for" keeps the room its words
// need); Return or Enter opens the current row, as a click does.
class TemplatesTable : public QTableView {
  public:
    TemplatesTable(std::function<void(const QModelIndex&)> open, QWidget* parent)
        : QTableView(parent), m_open(std::move(open)) {
        connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) { m_open(index); });
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        const int shared = qMax(0, viewport()->width() - actionColumnWidth);
        // "Used for" keeps room for its longest words on a narrow window.
        const int longest = fontMetrics().horizontalAdvance(QStringLiteral("Payment confirmation")) + 28;
        const int use = qMin(shared, qMax(shared * 2 / 9, longest));
        const int rest = shared - use;
        setColumnWidth(NameColumn, rest * 3 / 7);
        setColumnWidth(SubjectColumn, rest - rest * 3 / 7);
        setColumnWidth(UseColumn, use);
        setColumnWidth(ActionColumn, actionColumnWidth);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
            m_open(currentIndex());
            return;
        }
        QTableView::keyPressEvent(event);
    }

  private:
    std::function<void(const QModelIndex&)> m_open;
};

} // namespace

// The templates of the catalogue, one row each, in catalogue order.
class EmailTemplatesModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTemplates(const Json& templates) {
        beginResetModel();
        m_templates = templates.is_array() ? templates : Json::array();
        endResetModel();
    }
    const Json& entry(int row) const { return m_templates[std::size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_templates.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount() ||
            (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole))
            return {};
        const Json& row = entry(index.row());
        switch (index.column()) {
        case NameColumn:
            return textOf(member(row, "name"));
        case SubjectColumn:
            return textOf(member(row, "subject"));
        case UseColumn:
            return role == Qt::ToolTipRole ? QVariant() : QVariant(useOf(row));
        default:
            if (role == Qt::ToolTipRole)
                return {};
            return role == Qt::AccessibleTextRole ? QStringLiteral("Edit ") + textOf(member(row, "name"))
                                                  : QStringLiteral("Edit");
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // The table's header draws the captions in capitals.
        static const char* const headings[] = {"Template", "Subject", "Used for", ""};
        if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
            (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return QAbstractTableModel::headerData(section, orientation, role);
        return QString::fromLatin1(headings[section]);
    }

  private:
    Json m_templates = Json::array();
};

// The search: a template is listed when its name, a space and its subject,
// in lower case, hold the search text in lower case (as typed, not trimmed).
class EmailTemplateFilter : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSearch(const QString& search) {
        m_search = search.toLower();
        invalidateRowsFilter();
    }

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override {
        if (m_search.isEmpty())
            return true;
        const Json& entry = static_cast<EmailTemplatesModel*>(sourceModel())->entry(sourceRow);
        return (textOf(member(entry, "name")) + QLatin1Char(' ') + textOf(member(entry, "subject")))
            .toLower()
            .contains(m_search);
    }

  private:
    QString m_search;
};

EmailsPage::EmailsPage(Load load, Save save, Preview preview, SenderPanelFactory senderPanel,
                       RandomBytes random, QWidget* parent)
    : QWidget(parent), m_load(std::move(load)), m_save(std::move(save)), m_preview(std::move(preview)),
      m_senderPanel(std::move(senderPanel)), m_random(std::move(random)) {
    setObjectName(QStringLiteral("EmailsPage"));
    setAccessibleName(QStringLiteral("Email"));
    m_model = new EmailTemplatesModel(this);
    m_filter = new EmailTemplateFilter(this);
    m_filter->setSourceModel(m_model);
    auto* layout = marginFree(new QVBoxLayout(this), 0);
    m_views = new QStackedWidget(this);
    layout->addWidget(m_views);
    showSelected();
    runLoad(this);
}

QList<EmailTemplate> EmailsPage::listedTemplates() const {
    QList<EmailTemplate> listed;
    for (int row = 0; row < m_filter->rowCount(); ++row)
        listed.append(m_model->entry(m_filter->mapToSource(m_filter->index(row, 0)).row()));
    return listed;
}

// ---------------------------------------------------------------- actions

void EmailsPage::refresh() {
    if (!m_loading)
        runLoad(this);
}

void EmailsPage::createTemplate() {
    if (m_loading || !m_catalog)
        return;
    m_selected = newTemplate(QStringLiteral("template-") + QString::fromLatin1(m_random(16).toHex()));
    showSelected();
}

void EmailsPage::openTemplate(int index) {
    if (index < 0 || index >= m_model->rowCount())
        return;
    m_selected = m_model->entry(index);
    showSelected();
}

void EmailsPage::chooseTab(int index) {
    m_tabIndex = index;
    redraw();
}

void EmailsPage::setSearch(const QString& text) {
    m_search = text;
    m_filter->setSearch(text);
    if (m_searchField && m_searchField->text() != text)
        m_searchField->setText(text);
    redraw();
}

QCoro::Task<EmailTemplate> EmailsPage::saveTemplate(EmailTemplate draft) {
    return runSave(this, std::move(draft));
}

QCoro::Task<> EmailsPage::runLoad(QPointer<EmailsPage> self) {
    self->m_loading = true;
    self->redraw();
    try {
        QCoro::Task<EmailCatalog> loading = self->m_load();
        EmailCatalog catalog = co_await std::move(loading);
        if (self) {
            self->setCatalog(std::move(catalog));
            self->m_error.reset();
        }
    } catch (...) {
        if (self)
            self->m_error = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    self->m_loading = false;
    self->redraw();
}

QCoro::Task<EmailTemplate> EmailsPage::runSave(QPointer<EmailsPage> self, EmailTemplate draft) {
    if (!self)
        throw StateError(QStringLiteral("The Email screen has closed."));
    const qint64 expectedVersion = self->m_selected ? integerOf(member(*self->m_selected, "version")) : 0;
    const qint64 selectionVersion =
        self->m_catalog ? integerOf(member(*self->m_catalog, "selection_version")) : 0;
    QCoro::Task<EmailCatalog> saving = self->m_save(expectedVersion, selectionVersion, draft);
    EmailCatalog reply = co_await std::move(saving);
    const QString key = templateKey(draft);
    std::optional<EmailTemplate> saved;
    for (const Json& entry : member(reply, "templates")) {
        if (templateKey(entry) == key) {
            saved = entry;
            break;
        }
    }
    if (!saved)
        throw StateError(QStringLiteral("No element"));
    if (self) {
        self->setCatalog(std::move(reply));
        // The open template follows its save. With the list showing, the saved
        // template opens again; another template open meanwhile stays as it is.
        if (!self->m_selected || templateKey(*self->m_selected) == key) {
            self->m_selected = saved;
            self->showSelected();
        }
    }
    co_return *saved;
}

// ---------------------------------------------------------------- views

void EmailsPage::setCatalog(EmailCatalog catalog) {
    m_catalog = std::move(catalog);
    m_model->setTemplates(member(*m_catalog, "templates"));
    if (m_editor)
        m_editor->setVariables(member(*m_catalog, "variables"));
}

void EmailsPage::showSelected() {
    if (!m_selected) {
        closeEditor();
        if (!m_listView) {
            m_listView = buildListView();
            m_views->addWidget(m_listView);
        }
        m_views->setCurrentWidget(m_listView);
        redraw();
        return;
    }
    const QString key = templateKey(*m_selected);
    if (m_editor && m_editorKey == key) {
        m_editor->setTemplate(*m_selected);
    } else {
        closeEditor();
        QPointer<EmailsPage> self(this);
        m_editor = new EmailTemplateEditor(
            *m_selected, m_catalog ? member(*m_catalog, "variables") : Json::array(),
            [self](EmailTemplate draft) {
                if (!self)
                    throw StateError(QStringLiteral("The Email screen has closed."));
                return self->saveTemplate(std::move(draft));
            },
            m_preview,
            [self] {
                if (!self)
                    return;
                self->m_selected.reset();
                self->showSelected();
            },
            m_views);
        m_editorKey = key;
        m_views->addWidget(m_editor);
    }
    m_views->setCurrentWidget(m_editor);
    // The list view is built anew when it shows again.
    if (m_listView) {
        m_listView->hide();
        m_listView->deleteLater();
        m_listView = nullptr;
        m_table = nullptr;
        m_searchField = nullptr;
    }
}

void EmailsPage::closeEditor() {
    if (!m_editor)
        return;
    // Later: this may run inside one of the editor's own handlers.
    m_editor->hide();
    m_editor->deleteLater();
    m_editor = nullptr;
    m_editorKey.clear();
}

QWidget* EmailsPage::buildListView() {
    auto* view = new QWidget(m_views);
    view->setObjectName(QStringLiteral("EmailsList"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(12);
    layout->addWidget(plainLabel(QStringLiteral("Email"), QStringLiteral("EmailsTitle"), view));

    auto* strip = new QWidget(view);
    auto* stripRow = marginFree(new QHBoxLayout(strip), 4);
    m_tabs.clear();
    const QStringList names{QStringLiteral("Templates"), QStringLiteral("Sending account")};
    for (int i = 0; i < names.size(); ++i) {
        auto* tab = actionButton(names[i], QStringLiteral("tab"), strip);
        tab->setProperty("underlinedTab", true);
        tab->setCursor(Qt::PointingHandCursor);
        connect(tab, &QPushButton::clicked, this, [this, i] { chooseTab(i); });
        stripRow->addWidget(tab);
        m_tabs << tab;
    }
    stripRow->addStretch(1);
    auto* stripBox = new QVBoxLayout();
    stripBox->setSpacing(0);
    stripBox->addWidget(strip);
    stripBox->addWidget(dividerLine(view));
    layout->addLayout(stripBox);

    m_tabBodies = new QStackedWidget(view);
    m_tabBodies->addWidget(buildTemplatesTab(m_tabBodies));
    m_tabBodies->addWidget(buildSenderTab(m_tabBodies));
    layout->addWidget(m_tabBodies, 1);
    return view;
}

QWidget* EmailsPage::buildTemplatesTab(QWidget* parent) {
    auto* tab = new QWidget(parent);
    auto* layout = marginFree(new QVBoxLayout(tab), 10);

    auto* tools = new QHBoxLayout();
    tools->setSpacing(8);
    tools->addStretch(1);
    m_searchField = new QLineEdit(tab);
    m_searchField->setObjectName(QStringLiteral("EmailTemplateSearch"));
    makeSearchField(m_searchField, QStringLiteral("Search templates"));
    m_searchField->setMinimumWidth(220);
    m_searchField->setText(m_search); // the search outlives a visit to the editor
    connect(m_searchField, &QLineEdit::textChanged, this, &EmailsPage::setSearch);
    tools->addWidget(m_searchField, 1);
    m_refreshButton = actionButton(QString(), QStringLiteral("icon"), tab);
    m_refreshButton->setIcon(opsIcon(OpsIcon::Refresh));
    m_refreshButton->setIconSize(QSize(20, 20));
    m_refreshButton->setToolTip(QStringLiteral("Refresh templates"));
    m_refreshButton->setAccessibleName(QStringLiteral("Refresh templates"));
    connect(m_refreshButton, &QPushButton::clicked, this, &EmailsPage::refresh);
    tools->addWidget(m_refreshButton);
    m_createButton = actionButton(QStringLiteral("Create New Template"), QStringLiteral("filled"), tab);
    m_createButton->setIcon(opsIcon(OpsIcon::Plus, Qt::white));
    connect(m_createButton, &QPushButton::clicked, this, &EmailsPage::createTemplate);
    tools->addWidget(m_createButton);
    layout->addLayout(tools);

    m_errorLine = plainLabel(QString(), QStringLiteral("EmailsError"), tab);
    m_errorLine->setWordWrap(true);
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_errorLine);
    m_progress = busyBar(QStringLiteral("EmailsProgress"), QStringLiteral("Loading templates"), tab);
    m_progress->setFixedHeight(4);
    layout->addWidget(m_progress);

    m_listBody = new QStackedWidget();
    auto* table = new TemplatesTable(
        [this](const QModelIndex& index) {
            if (index.isValid())
                openTemplate(m_filter->mapToSource(index).row());
        },
        m_listBody);
    m_table = recordTable(table, m_filter, QStringLiteral("EmailTemplatesTable"), QStringLiteral("Email templates"));
    m_table->setItemDelegate(new TemplateRowDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setMouseTracking(true);
    m_table->setCursor(Qt::PointingHandCursor);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_listBody->addWidget(m_table);
    m_empty = plainLabel(QStringLiteral("No templates match your search."), QStringLiteral("EmailsEmpty"),
                         m_listBody);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_listBody->addWidget(m_empty);
    layout->addWidget(new Panel(m_listBody, 0, tab), 1);
    return tab;
}

QWidget* EmailsPage::buildSenderTab(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("EmailsSenderScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("EmailsSenderContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(32, 32, 32, 32);
    QWidget* panel = nullptr;
    if (m_senderPanel) {
        panel = m_senderPanel(content);
    } else {
        panel = plainLabel(QStringLiteral("The sending account is not available in this build yet."),
                           QStringLiteral("EmailsSenderPlaceholder"), content);
        static_cast<QLabel*>(panel)->setWordWrap(true);
    }
    layout->addWidget(new Panel(panel, 24, content));
    layout->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

void EmailsPage::redraw() {
    if (!m_listView)
        return;
    for (int i = 0; i < m_tabs.size(); ++i)
        setStyleProperty(m_tabs[i], "selected", i == m_tabIndex);
    m_tabBodies->setCurrentIndex(m_tabIndex);
    m_refreshButton->setEnabled(!m_loading);
    m_createButton->setEnabled(!m_loading && m_catalog.has_value());
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
    m_progress->setVisible(m_loading);
    const bool nothingListed = !m_loading && m_filter->rowCount() == 0;
    m_listBody->setCurrentWidget(nothingListed ? static_cast<QWidget*>(m_empty) : m_table);
}
