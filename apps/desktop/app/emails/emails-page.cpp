/*
 * Runs the e-mail screen, which shows either a list with two tabs or an editor for one template.
 * m_selected decides which: actions set or clear it and call showSelected(), which builds the view
 * coming and discards the one going. Catalogues arrive from runLoad() and runSave(), both
 * coroutines that may outlive the page, and go through setCatalog() to the model and an open
 * editor. Search text, tab, error and loading state live on the page rather than in the widgets,
 * so redraw() can apply them to a newly built list.
 */
#include "emails/emails-page.h"

#include "emails/email-template-filter.h"
#include "emails/email-template-row-delegate.h"
#include "emails/email-templates-model.h"
#include "emails/email-templates-table.h"
#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/accessible-controls.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/record-table.h"
#include "website-editor/shared-pages/controls/search-field.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

// A template's key within the catalogue: its kind, ":" and its id.
QString templateKey(const Json& entry) {
    return textOf(member(entry, "kind")) + QLatin1Char(':') + textOf(member(entry, "id"));
}

// A JSON integer of a checked reply as qint64; 0 for anything else.
qint64 integerOf(const Json& value) {
    return value.is_number_integer() ? value.get<qint64>() : 0;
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
    // Version 0 is what runSave() then sends as the expected version, marking a template the
    // catalogue does not hold yet.
    entry["version"] = 0;
    entry["days_before_due"] = nullptr;
    entry["payment_confirmation"] = false;
    return entry;
}

} // namespace

EmailsPage::EmailsPage(Load load, Save save, Preview preview, SenderPanelFactory senderPanel,
                       RandomBytes random, QWidget* parent)
    : QWidget(parent), m_load(std::move(load)), m_save(std::move(save)), m_preview(std::move(preview)),
      m_senderPanel(std::move(senderPanel)), m_random(std::move(random)) {
    setObjectName(QStringLiteral("EmailsPage"));
    setAccessibleName(QStringLiteral("Email"));
    // The model and filter belong to the page, not to the list view, and must exist before
    // showSelected() builds a table over them. They survive each rebuilding of the list.
    m_model = new EmailTemplatesModel(this);
    m_filter = new EmailTemplateFilter(this);
    m_filter->setSourceModel(m_model);
    auto* layout = marginFree(new QVBoxLayout(this), 0);
    m_views = new QStackedWidget(this);
    layout->addWidget(m_views);
    showSelected();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The list is built before this, so the first redraw() has a progress bar to show.
    runLoad(this);
}

QList<EmailTemplate> EmailsPage::listedTemplates() const {
    QList<EmailTemplate> listed;
    // Walks the filter's rows, so the result has the order and the selection the user sees; each
    // row is mapped back to the model to fetch its entry.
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
    // A catalogue is needed first, because saving sends its selection version along.
    if (m_loading || !m_catalog)
        return;
    // Sixteen random bytes become 32 hex digits, so the id has 41 characters, all within what the
    // store's id check accepts.
    m_selected = newTemplate(QStringLiteral("template-") + QString::fromLatin1(m_random(16).toHex()));
    showSelected();
}

// `index` is a row of the unfiltered model. A row of the table has to be mapped through the filter
// first, as the table's callback does.
void EmailsPage::openTemplate(int index) {
    if (index < 0 || index >= m_model->rowCount())
        return;
    m_selected = m_model->entry(index);
    showSelected();
}

void EmailsPage::chooseTab(int index) {
    // Kept on the page, so the list comes back on the same tab after a visit to the editor.
    m_tabIndex = index;
    redraw();
}

void EmailsPage::setSearch(const QString& text) {
    m_search = text;
    m_filter->setSearch(text);
    // When the user types, the field already holds the text and is left alone, which keeps the
    // cursor in place. When the call comes from elsewhere, setText() triggers this method once
    // more with the same text, and the comparison ends the round there.
    if (m_searchField && m_searchField->text() != text)
        m_searchField->setText(text);
    redraw();
}

QCoro::Task<EmailTemplate> EmailsPage::saveTemplate(EmailTemplate draft) {
    return runSave(this, std::move(draft));
}

// Loads the catalogue and keeps a failure as text for the error line. `self` is tested after the
// co_await because the page may be destroyed while the reply is on its way. On failure the
// previous catalogue stays listed, and an earlier error stays until a load succeeds.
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
    // Reached after success and failure alike, so the refresh button cannot stay disabled once a
    // load has ended.
    self->m_loading = false;
    self->redraw();
}

// Saves a draft and returns the service's own copy of it. Failures are not caught here, unlike in
// runLoad(), but pass to whoever awaits the task, and m_error is not touched.
QCoro::Task<EmailTemplate> EmailsPage::runSave(QPointer<EmailsPage> self, EmailTemplate draft) {
    if (!self)
        throw StateError(QStringLiteral("The Email screen has closed."));
    // Both versions are read before the co_await, since the selection and the catalogue may change
    // while the save runs. After a save m_selected holds the new entry, so the next save of it
    // expects the new version.
    const qint64 expectedVersion = self->m_selected ? integerOf(member(*self->m_selected, "version")) : 0;
    const qint64 selectionVersion =
        self->m_catalog ? integerOf(member(*self->m_catalog, "selection_version")) : 0;
    QCoro::Task<EmailCatalog> saving = self->m_save(expectedVersion, selectionVersion, draft);
    EmailCatalog reply = co_await std::move(saving);
    const QString key = templateKey(draft);
    std::optional<EmailTemplate> saved;
    // The reply is the whole catalogue, so the saved template is found by its key. It is copied
    // into `saved` because `reply` is moved into the page afterwards.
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
    // The result is returned even when the page has gone, as the save itself succeeded.
    co_return *saved;
}

// ---------------------------------------------------------------- views

void EmailsPage::setCatalog(EmailCatalog catalog) {
    m_catalog = std::move(catalog);
    m_model->setTemplates(member(*m_catalog, "templates"));
    // Only the variables are passed on; the editor's template is left as it is, so a refresh does
    // not overwrite what is being typed.
    if (m_editor)
        m_editor->setVariables(member(*m_catalog, "variables"));
}

bool EmailsPage::holdsFocus() const {
    // The window's focus widget is asked rather than the application's, so the answer holds while
    // the window is inactive too.
    QWidget* focus = window()->focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

// Brings the visible view into line with m_selected: empty means the list, otherwise an editor. An
// editor already open on the same key is kept and given the new values, so a save does not rebuild
// it; another key gets a new editor.
void EmailsPage::showSelected() {
    // The view going away may hold the keyboard focus: the view coming takes
    // it before the other hides, so that it never leaves the page.
    const bool focusHere = holdsFocus();
    const bool focusInEditor = focusHere && m_editor && m_editor->isAncestorOf(window()->focusWidget());
    if (!m_selected) {
        const QString closedKey = m_editorKey;
        if (!m_listView) {
            m_listView = buildListView();
            m_views->addWidget(m_listView);
        }
        m_views->setCurrentWidget(m_listView);
        // This has to come before focusList(): it chooses between the table and the empty notice,
        // and focusList() looks at whether the table is visible.
        redraw();
        if (focusHere)
            focusList(closedKey);
        closeEditor();
        return;
    }
    const QString key = templateKey(*m_selected);
    const bool kept = m_editor && m_editorKey == key;
    if (kept) {
        m_editor->setTemplate(*m_selected);
    } else {
        closeEditor();
        // The editor's callbacks hold this guarded pointer instead of `this`. Once the page is
        // gone, a save throws and a close does nothing.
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
                // Clearing the selection first makes showSelected() take its list branch, which
                // also disposes of this editor.
                self->m_selected.reset();
                self->showSelected();
            },
            m_views);
        m_editorKey = key;
        m_views->addWidget(m_editor);
    }
    m_views->setCurrentWidget(m_editor);
    // After a save in the open editor, the focus stays in the field it was in. A new editor, or
    // one that did not have the focus, starts at its first field, provided the focus was on this
    // page at all.
    if (focusHere && !(kept && focusInEditor))
        m_editor->focusFirstField();
    // The list view is built anew when it shows again.
    if (m_listView) {
        // A click or key press in the table may have led here, so deletion waits for the event
        // loop. m_table and m_searchField are cleared because other methods test them; the list's
        // remaining pointers go stale and are used only behind a test of m_listView.
        m_listView->hide();
        m_listView->deleteLater();
        m_listView = nullptr;
        m_table = nullptr;
        m_searchField = nullptr;
    }
}

void EmailsPage::focusList(const QString& key) {
    // With no visible row to take the focus, the search field gets it, if there is one.
    if (!m_table || !m_table->isVisible() || m_filter->rowCount() == 0) {
        if (m_searchField)
            m_searchField->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The row of the template just closed, when it is listed.
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QModelIndex index = m_filter->index(row, EmailTemplatesModel::NameColumn);
        if (templateKey(m_model->entry(m_filter->mapToSource(index).row())) == key) {
            m_table->setCurrentIndex(index);
            break;
        }
    }
    // The closed template may be hidden by the search or never have been saved. A newly built
    // table has no current row then, so the first one is taken and the arrow keys have a place to
    // start.
    if (!m_table->currentIndex().isValid())
        m_table->setCurrentIndex(m_filter->index(0, EmailTemplatesModel::NameColumn));
    m_table->setFocus(Qt::OtherFocusReason);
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
    // The buttons in it belonged to the previous list view and go with that view.
    m_tabs.clear();
    const QStringList names{QStringLiteral("Templates"), QStringLiteral("Sending account")};
    for (int i = 0; i < names.size(); ++i) {
        auto* tab = new TabButton(names[i], strip);
        tab->setProperty("variant", QStringLiteral("tab"));
        tab->setProperty("underlinedTab", true);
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
    // The bodies must be added in the order of `names`: redraw() uses m_tabIndex both for the
    // chosen button and for the body shown, 0 for the templates and 1 for the account.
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
    // Connected after the old text is put back, so that restoring it does not run setSearch()
    // during the building.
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
    // The table reports rows of the filter, while openTemplate() takes rows of the model. If a
    // search leaves model rows 2 and 5 in that order, a click on shown row 1 opens row 5.
    auto* table = new EmailTemplatesTable(
        [this](const QModelIndex& index) {
            if (index.isValid())
                openTemplate(m_filter->mapToSource(index).row());
        },
        m_listBody);
    m_table = recordTable(table, m_filter, QStringLiteral("EmailTemplatesTable"), QStringLiteral("Email templates"));
    m_table->setItemDelegate(new EmailTemplateRowDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setMouseTracking(true);
    m_table->setCursor(Qt::PointingHandCursor);
    // The table's resizeEvent() fits the columns to the viewport, so there is nothing to scroll to
    // sideways.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setWordWrap(false);
    // One Tab stop: the arrows move through the rows.
    m_table->setTabKeyNavigation(false);
    // A table view takes its row heights from this header, not from the delegate's sizeHint(), so
    // the same constant is set here to keep the two equal.
    m_table->verticalHeader()->setDefaultSectionSize(EmailTemplateRowDelegate::rowHeight);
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
    // The factory runs each time the list view is built, so the panel is a new one after every
    // visit to the editor and keeps nothing in its widgets between visits.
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

// Applies the page's state to the list's widgets. Without a list view it must return first, since
// the widget pointers used below may belong to a deleted view; the state is not lost, as
// showSelected() calls this again after building a list.
void EmailsPage::redraw() {
    if (!m_listView)
        return;
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setChosen(i == m_tabIndex);
    m_tabBodies->setCurrentIndex(m_tabIndex);
    m_refreshButton->setEnabled(!m_loading);
    m_createButton->setEnabled(!m_loading && m_catalog.has_value());
    showBoundedText(m_errorLine, m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
    m_progress->setVisible(m_loading);
    // While a load runs, an empty table is shown rather than the notice, so the words about the
    // search do not appear before the first reply has come.
    const bool nothingListed = !m_loading && m_filter->rowCount() == 0;
    m_listBody->setCurrentWidget(nothingListed ? static_cast<QWidget*>(m_empty) : m_table);
}
