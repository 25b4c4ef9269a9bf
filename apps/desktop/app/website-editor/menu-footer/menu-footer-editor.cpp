/*
 * Builds the screen that edits the website's shared menu and footer, held as one JSON frame in the
 * editor state. The builders, from screen() down to targetEditor(), create controls and return a
 * function that brings them up to date; refresh() sets off that chain. Parts whose set of controls
 * can change sit in a KeyedBlock, under a key that names their present shape. Records are
 * addressed by path and looked up again at each use, so controls hold no pointers into the frame.
 * Edits run inside EditorState::editNavigation().
 */
#include "website-editor/menu-footer/menu-footer-editor.h"

#include "foundation/contract.h"
#include "foundation/plain-text.h"
#include "foundation/request-id.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/plain-tool-tip.h"
#include "website-editor/shared-pages/web/site-preview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <utility>

namespace {

// These two values share the destination box's item data with the document ids, so neither may be
// equal to a document id.
const QString noAction = QStringLiteral("__none__");
const QString externalLink = QStringLiteral("__external__");

QString textAt(const Json* record, const char* key) {
    // A null record and a value without text both read as empty, so callers can pass the result of
    // a lookup unchecked.
    return record ? contentText(*record, Json::array({key})).value_or(QString()) : QString();
}

// A box of its own for the record `id` of a list (a link, a social link, a footer group).
QFrame* recordBox(const QString& objectName, const QString& id, QWidget* parent, QVBoxLayout*& column) {
    auto* box = new QFrame(parent);
    box->setObjectName(objectName);
    // This property is how recordHolding() and focusRecord() find a record's box again after its
    // widgets have been replaced.
    box->setProperty("recordId", id);
    column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(0);
    return box;
}

// The id of the record whose box holds `widget`, or an empty text.
QString recordHolding(QWidget* widget) {
    // The search climbs from the widget, so the nearest box wins: a field in a submenu link gives
    // that link's id, not the id of the menu link around it.
    for (; widget; widget = widget->parentWidget()) {
        const QVariant id = widget->property("recordId");
        if (id.isValid())
            return id.toString();
    }
    return {};
}

// Gives the keyboard to the toggle or first control of the shown record `id` below `root`.
void focusRecord(QWidget* root, const QString& id) {
    for (QFrame* box : root->findChildren<QFrame*>()) {
        // A hidden box is passed over, such as one inside a closed panel. Visibility is judged
        // relative to the root, so the test also works while the root itself is not on screen.
        if (box->property("recordId").toString() != id || !box->isVisibleTo(root))
            continue;
        if (auto* toggle = box->findChild<QToolButton*>(QStringLiteral("LinkPanelToggle")))
            toggle->setFocus(Qt::OtherFocusReason);
        return;
    }
}

} // namespace

MenuFooterEditor::MenuFooterEditor(EditorState& state, Settings settings, EditorState::MicrosecondClock now,
                                   QWidget* parent)
    : QWidget(parent), m_state(state), m_settings(std::move(settings)), m_now(std::move(now)) {
    setObjectName(QStringLiteral("MenuFooterEditor"));
    auto* layout = marginFree(new QVBoxLayout(this), 0);
    // Must exist before refresh(), which shows either state of the screen through it.
    m_screen = std::make_unique<KeyedBlock>(layout);
    refresh();
}

bool MenuFooterEditor::lockedLabel(const QString& label) {
    // Compiled once, on first use. "Trip", "TRIPS" and "Contact us" match; linkPanel() then leaves
    // out the label, destination and submenu controls of such a menu link.
    static const QRegularExpression locked = [] {
        QRegularExpression pattern = wholePattern(QStringLiteral("(trips?|contact.*)"));
        // Added to the options already set on the pattern, which a plain assignment would drop.
        pattern.setPatternOptions(pattern.patternOptions() | QRegularExpression::CaseInsensitiveOption);
        return pattern;
    }();
    return locked.match(label).hasMatch();
}

qint64 MenuFooterEditor::currentMicroseconds() {
    return systemMicroseconds();
}

Json& MenuFooterEditor::frame() const {
    // Requires a loaded frame, as the pointer is not checked. refresh() keeps to this by building
    // the screen only once the state has one.
    return *m_state.frame();
}

void MenuFooterEditor::editList(const ContentPath& path, const std::function<void(Json& list)>& edit) {
    frameBindings()->editList(path, edit);
}

std::shared_ptr<ContentBindings> MenuFooterEditor::frameBindings() {
    // The first function wraps a change so that it goes through the editor state; the second finds
    // the frame afresh at each call, so a frame that has been replaced is picked up. Both capture
    // this editor, so the bindings must not be used after it is gone.
    return std::make_shared<ContentBindings>(
        [this](const std::function<void()>& edit) { m_state.editNavigation(edit); },
        [this]() -> Json& { return frame(); });
}

QString MenuFooterEditor::stamp() const {
    // Ids of new records are built from this number, so the clock must have moved on between two
    // additions. Two links with one id would also share their open state in m_open.
    return QString::number(m_now());
}

Json MenuFooterEditor::newLink() const {
    // A null target is what targetEditor() shows as "No action". There is no "children" entry
    // here; the top menu's add button puts one in itself.
    return Json{{"id", jsonText(QStringLiteral("link-") + stamp())}, {"label", "New link"}, {"target", nullptr}};
}

void MenuFooterEditor::refresh() {
    // Both are needed: the screen's functions dereference the frame, and the destination boxes
    // offer the website's documents.
    if (!m_state.frame() || !m_state.websiteContentLoaded()) {
        m_screen->show(QStringLiteral("loading"), [](QWidget* block) -> std::function<void()> {
            auto* layout = marginFree(new QVBoxLayout(block), 0);
            layout->addWidget(plainLabel(QStringLiteral("Loading website menu and footer\u2026"),
                                         QStringLiteral("PageEditorNote"), block));
            return {};
        });
        return;
    }
    // Taken before the screen is shown, because targetEditor() reads this list for its key and its
    // choices during the same pass.
    m_documents = m_state.websiteDocuments();
    // The key stays the same while a frame is loaded. What changes inside is left to the returned
    // function and to the nested blocks with keys of their own.
    m_screen->show(QStringLiteral("frame"), screen());
}

// ---------------------------------------------------------------- the screen

MenuFooterEditor::Maker MenuFooterEditor::screen() {
    return [this](QWidget* block) -> std::function<void()> {
        auto* layout = marginFree(new QVBoxLayout(block), 0);
        auto bindings = frameBindings();
        layout->addWidget(new PageHeading(QStringLiteral("Menu & footer"),
                                          QStringLiteral("Edit the content shared by every website page."), nullptr,
                                          block));
        auto* note = plainLabel(QStringLiteral("Use Save draft to keep menu and footer changes."),
                                QStringLiteral("PageEditorNote"), block);
        note->setWordWrap(true);
        layout->addWidget(note);
        layout->addSpacing(12);
        auto* preview = previewButton(QStringLiteral("Preview website"), block);
        connect(preview, &QPushButton::clicked, this,
                [this] { showSitePreview(this, m_state, SitePreviewPage{QStringLiteral("/")}, m_settings); });
        layout->addWidget(preview, 0, Qt::AlignLeft);
        layout->addSpacing(24);

        QVBoxLayout* top = panel(layout, block, QStringLiteral("Top menu"));
        // The fields need the panel's body as their parent widget; panel() returns just the column
        // laid out on it.
        QWidget* topBody = top->parentWidget();
        photo(top, topBody, *bindings, QStringLiteral("Header logo"), Json::array({"header_logo"}));
        top->addWidget(bindings->textField(QStringLiteral("Logo description"), Json::array({"header_home_label"}),
                                           topBody));
        const std::function<void()> menu = list(top, Json::array({"menu"}), ListKind::Menu);
        top->addWidget(addButton(QStringLiteral("Add menu link"), Json::array({"menu"}), *bindings, topBody,
                                 [this] {
                                     Json link = newLink();
                                     // An empty list rather than none: "Add submenu link" does
                                     // nothing unless "children" is an array.
                                     link["children"] = Json::array();
                                     return link;
                                 }),
                       0, Qt::AlignLeft);
        layout->addSpacing(24);

        QVBoxLayout* footer = panel(layout, block, QStringLiteral("Footer"));
        QWidget* footerBody = footer->parentWidget();
        photo(footer, footerBody, *bindings, QStringLiteral("Footer logo"), Json::array({"footer_logo"}));
        footer->addWidget(
            bindings->textField(QStringLiteral("Follow heading"), Json::array({"follow_heading"}), footerBody));
        footer->addWidget(
            bindings->textField(QStringLiteral("Copyright"), Json::array({"copyright"}), footerBody, TextForm::plain(), 2));
        footer->addSpacing(8);
        const std::function<void()> socials = list(footer, Json::array({"socials"}), ListKind::Socials);
        footer->addWidget(addButton(QStringLiteral("Add social link"), Json::array({"socials"}), *bindings,
                                    footerBody,
                                    [this] {
                                        Json link = newLink();
                                        // Gives the two icon fields made by photo() an entry each
                                        // to show and edit from the start.
                                        link["icon"] = Json{{"src", ""}, {"alt", ""}};
                                        return link;
                                    }),
                          0, Qt::AlignLeft);
        footer->addSpacing(16);
        const std::function<void()> groups = list(footer, Json::array({"groups"}), ListKind::Groups);
        footer->addWidget(addButton(QStringLiteral("Add footer group"), Json::array({"groups"}), *bindings,
                                    footerBody,
                                    [this] {
                                        return Json{{"id", jsonText(QStringLiteral("group-") + stamp())},
                                                    {"title", "New group"},
                                                    {"links", Json::array()}};
                                    }),
                          0, Qt::AlignLeft);

        // Capturing the shared bindings and the three list functions keeps them, and the keyed
        // blocks they own, alive as long as this function is held.
        return [bindings, menu, socials, groups] {
            bindings->refresh();
            menu();
            socials();
            groups();
        };
    };
}

QVBoxLayout* MenuFooterEditor::panel(QVBoxLayout* layout, QWidget* parent, const QString& title) {
    auto* body = new QWidget();
    auto* column = marginFree(new QVBoxLayout(body), 0);
    column->addWidget(sectionHeading(title, body));
    column->addSpacing(12);
    layout->addWidget(new Panel(body, 24, parent));
    return column;
}

void MenuFooterEditor::photo(QVBoxLayout* layout, QWidget* parent, ContentBindings& bindings, const QString& label,
                             const ContentPath& image) {
    // Both fields join the caller's bindings, so the caller's own refresh covers them and nothing
    // has to be returned.
    layout->addWidget(bindings.textField(label + QStringLiteral(" URL"), subPath(image, "src"), parent));
    layout->addWidget(bindings.textField(label + QStringLiteral(" description"), subPath(image, "alt"), parent));
}

QPushButton* MenuFooterEditor::addButton(const QString& text, ContentPath path, ContentBindings& bindings,
                                         QWidget* parent, std::function<Json()> record) {
    QPushButton* button = iconTextButton(text, OpsIcon::Plus, parent);
    connect(button, &QPushButton::clicked, this, [this, path, record] {
        // The record is made at the click and not when the button is built, so that each new one
        // gets its id from the clock at that moment.
        editList(path, [&](Json& list) { list.push_back(record()); });
    });
    bindings.bindToList(button, path);
    return button;
}

// ---------------------------------------------------------------- lists of records

QString MenuFooterEditor::recordKey(const Json& record, ListKind kind) const {
    // The key holds what decides which controls a panel has. A menu link "link-7" gives "link-7
    // locked" when its label is "Trips", "link-7 parent" when it has submenu links, and plain
    // "link-7" otherwise; locked wins when both hold. Other kinds of list use the id alone, as
    // their controls do not depend on the label or on children.
    QString key = textAt(&record, "id");
    if (kind == ListKind::Menu) {
        const bool locked = lockedLabel(textAt(&record, "label"));
        const Json* children = contentAt(record, Json::array({"children"}));
        const bool parent = children && children->is_array() && !children->empty();
        key += locked ? QStringLiteral(" locked") : parent ? QStringLiteral(" parent") : QString();
    }
    return key;
}

std::function<void()> MenuFooterEditor::list(QVBoxLayout* layout, ContentPath path, ListKind kind) {
    // Shared, because the returned function is copied into other functions and all copies must
    // work on the same block.
    auto block = std::make_shared<KeyedBlock>(layout);
    return [this, block, path, kind] {
        const Json* records = contentAt(frame(), path);
        // A missing entry or one that is not an array counts as an empty list.
        const int count = records && records->is_array() ? int(records->size()) : 0;
        QStringList keys;
        for (int i = 0; i < count; ++i)
            keys.append(recordKey((*records)[size_t(i)], kind));
        // A record rebuilt while it has the keyboard (a label typed until it
        // locks its link) keeps it: its new toggle takes the focus, so that the
        // next key lands nowhere else.
        const QPointer<QWidget> focused = window()->focusWidget(); // also while another window is active
        // Focus outside this editor gives an empty id, and the guard below then leaves it alone.
        const QString focusedRecord = focused && isAncestorOf(focused) ? recordHolding(focused) : QString();
        // Set up before show() so that it runs after it. The focused widget may by then be
        // deleted, which makes the QPointer null, or merely hidden; if it is still visible, the
        // focus is not touched.
        const auto keepFocus = qScopeGuard([this, focused, focusedRecord] {
            if (!focusedRecord.isEmpty() && (!focused || !focused->isVisible()))
                focusRecord(this, focusedRecord);
        });
        // Ids in list order make up the key, so adding, removing or moving a record changes it:
        // "a", "b" becomes "b", "a". Typing in a field normally does not, and so the field being
        // typed in stays.
        block->show(keys.join(QLatin1Char('\n')), [this, path, kind, count](QWidget* entries) {
            auto* column = marginFree(new QVBoxLayout(entries), 8);
            QList<std::function<void()>> shows;
            for (int i = 0; i < count; ++i) {
                switch (kind) {
                case ListKind::Menu:
                case ListKind::Links:
                    shows.append(linkPanel(column, entries, path, i, count, kind == ListKind::Menu));
                    break;
                case ListKind::Socials:
                    shows.append(socialBlock(column, entries, path, i, count));
                    break;
                case ListKind::Groups:
                    shows.append(groupBlock(column, entries, path, i, count));
                    break;
                }
            }
            if (count > 0)
                column->addSpacing(8);
            return [shows] {
                for (const std::function<void()>& show : shows)
                    show();
            };
        });
    };
}

QHBoxLayout* MenuFooterEditor::titleRow(QVBoxLayout* layout, QWidget* parent, QWidget* title, ContentPath path,
                                        int index, int count) {
    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    row->addWidget(title, 1);
    QPushButton* up = iconButton(OpsIcon::ArrowUp, QStringLiteral("Move up"), parent);
    QPushButton* down = iconButton(OpsIcon::ArrowDown, QStringLiteral("Move down"), parent);
    QPushButton* remove = iconButton(OpsIcon::Delete, QStringLiteral("Remove"), parent);
    // These limits keep the two swaps below inside the list: of three records, index 0 cannot move
    // up and index 2 cannot move down. The index is fixed when the row is built and holds because
    // a changed order or count gives the list another key.
    up->setEnabled(index != 0);
    down->setEnabled(index != count - 1);
    connect(up, &QPushButton::clicked, this, [this, path, index] {
        editList(path, [index](Json& list) { std::swap(list[size_t(index - 1)], list[size_t(index)]); });
    });
    connect(down, &QPushButton::clicked, this, [this, path, index] {
        editList(path, [index](Json& list) { std::swap(list[size_t(index)], list[size_t(index + 1)]); });
    });
    connect(remove, &QPushButton::clicked, this,
            [this, path, index] { editList(path, [index](Json& list) { list.erase(list.begin() + index); }); });
    row->addWidget(up);
    row->addWidget(down);
    row->addWidget(remove);
    layout->addLayout(row);
    return row;
}

std::function<void()> MenuFooterEditor::linkPanel(QVBoxLayout* layout, QWidget* parent, ContentPath path, int index,
                                                  int count, bool menu) {
    const ContentPath link = subPath(path, index);
    const Json* record = contentAt(frame(), link);
    const QString id = textAt(record, "id");
    // Locking applies to the top menu alone; a submenu or footer link labelled "Contact" keeps all
    // its fields.
    const bool locked = menu && lockedLabel(textAt(record, "label"));
    const Json* children = record ? contentAt(*record, Json::array({"children"})) : nullptr;
    const bool parentLink = children && children->is_array() && !children->empty();

    QVBoxLayout* column = nullptr;
    QFrame* box = recordBox(QStringLiteral("LinkPanel"), id, parent, column);
    auto* toggle = new QToolButton(box);
    toggle->setObjectName(QStringLiteral("LinkPanelToggle"));
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    titleRow(column, box, toggle, path, index, count);

    auto* body = new QWidget(box);
    auto* inner = marginFree(new QVBoxLayout(body), 0);
    inner->setContentsMargins(0, 8, 0, 0);
    auto bindings = frameBindings();
    if (!locked)
        inner->addWidget(bindings->textField(QStringLiteral("Link label"), subPath(link, "label"), body));
    std::function<void()> destination;
    // A menu link with submenu links has no destination of its own, so the choice is left out.
    // Removing its last submenu link drops " parent" from the key, and the rebuilt panel offers
    // the choice again.
    if (!menu || (!locked && !parentLink))
        destination = targetEditor(inner, link);
    std::function<void()> submenu;
    if (menu && !locked) {
        const ContentPath childPath = subPath(link, "children");
        // Children are listed as plain links, for which linkPanel() gets menu as false. They
        // therefore have no submenu of their own, and the nesting ends at this level.
        submenu = list(inner, childPath, ListKind::Links);
        QPushButton* add = iconTextButton(QStringLiteral("Add submenu link"), OpsIcon::Plus, body);
        connect(add, &QPushButton::clicked, this, [this, link, childPath] {
            // Both entries are looked up at the click and checked before the edit starts, so a
            // parent never loses its destination without gaining the new link.
            Json* parentRecord = contentAt(frame(), link);
            Json* list = contentAt(frame(), childPath);
            if (!parentRecord || !parentRecord->is_object() || !list || !list->is_array())
                return;
            // One edit for both changes: a link that opens a submenu stops leading anywhere
            // itself.
            m_state.editNavigation([&] {
                (*parentRecord)["target"] = nullptr;
                list->push_back(newLink());
            });
        });
        bindings->bindToList(add, childPath);
        inner->addWidget(add, 0, Qt::AlignLeft);
    }
    column->addWidget(body);
    layout->addWidget(box);

    connect(toggle, &QToolButton::toggled, this, [this, id](bool open) {
        // Stored by record id and not by position, so a panel stays open when its link is moved or
        // its widgets are rebuilt. The refresh that follows is what actually shows or hides the
        // body.
        m_open.insert(id, open);
        refresh();
    });
    return [this, link, id, toggle, body, bindings, destination, submenu] {
        const QString label = textAt(contentAt(frame(), link), "label");
        toggle->setText(buttonText(label));
        toggle->setAccessibleName(label);
        // A link not yet toggled, such as one just added, starts closed.
        const bool open = m_open.value(id, false);
        {
            // Without this, restoring the open state of a rebuilt panel would emit toggled and
            // start another refresh() in the middle of this one.
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(open);
        }
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        body->setVisible(open);
        bindings->refresh();
        // Either function may be empty, depending on what was left out when the panel was built.
        if (destination)
            destination();
        if (submenu)
            submenu();
    };
}

QFrame* MenuFooterEditor::footerEntry(QWidget* parent, const ContentPath& path, int index, int count,
                                      QVBoxLayout*& column, QLabel*& title) {
    QFrame* box = recordBox(QStringLiteral("FooterEntry"), textAt(contentAt(frame(), subPath(path, index)), "id"),
                            parent, column);
    // Created empty; the text comes from the function that socialBlock() or groupBlock() returns.
    // Those callers also add the finished box to their layout.
    title = plainLabel(QString(), QStringLiteral("FooterEntryTitle"), box);
    titleRow(column, box, title, path, index, count);
    column->addSpacing(8);
    return box;
}

std::function<void()> MenuFooterEditor::socialBlock(QVBoxLayout* layout, QWidget* parent, ContentPath path, int index,
                                                    int count) {
    const ContentPath link = subPath(path, index);
    QVBoxLayout* column = nullptr;
    QLabel* title = nullptr;
    QFrame* box = footerEntry(parent, path, index, count, column, title);
    auto bindings = frameBindings();
    column->addWidget(bindings->textField(QStringLiteral("Social label"), subPath(link, "label"), box));
    photo(column, box, *bindings, QStringLiteral("Social icon"), subPath(link, "icon"));
    const std::function<void()> destination = targetEditor(column, link);
    layout->addWidget(box);
    return [this, link, title, bindings, destination] {
        // The title repeats the label from the frame, so it follows the field below it without the
        // block being rebuilt.
        title->setText(textAt(contentAt(frame(), link), "label"));
        bindings->refresh();
        // Called without a test, unlike in linkPanel(), because a social link is always given a
        // destination editor.
        destination();
    };
}

std::function<void()> MenuFooterEditor::groupBlock(QVBoxLayout* layout, QWidget* parent, ContentPath path, int index,
                                                   int count) {
    const ContentPath group = subPath(path, index);
    const ContentPath links = subPath(group, "links");
    QVBoxLayout* column = nullptr;
    QLabel* title = nullptr;
    QFrame* box = footerEntry(parent, path, index, count, column, title);
    auto bindings = frameBindings();
    column->addWidget(bindings->textField(QStringLiteral("Footer group heading"), subPath(group, "title"), box));
    // The group's links have a keyed block of their own. Adding one changes that inner key, while
    // the outer list's key holds the group ids and stays, so the heading field remains in place.
    const std::function<void()> linkPanels = list(column, links, ListKind::Links);
    column->addWidget(
        addButton(QStringLiteral("Add footer link"), links, *bindings, box, [this] { return newLink(); }), 0,
        Qt::AlignLeft);
    layout->addWidget(box);
    return [this, group, title, bindings, linkPanels] {
        title->setText(textAt(contentAt(frame(), group), "title"));
        bindings->refresh();
        linkPanels();
    };
}

// ---------------------------------------------------------------- destinations

std::function<void()> MenuFooterEditor::targetEditor(QVBoxLayout* layout, ContentPath link) {
    auto block = std::make_shared<KeyedBlock>(layout);
    return [this, block, link] {
        const Json* record = contentAt(frame(), link);
        const Json* target = record ? contentAt(*record, Json::array({"target"})) : nullptr;
        // The entry chosen: nothing when the target is neither null nor an object.
        std::optional<QString> selection;
        // Null means no action, an object with "document_id" a page, and another object an
        // external link. "document_id" is tested first, so it decides when "href" is there as
        // well. A missing target, or one of another type, leaves the selection unset.
        if (target && target->is_null())
            selection = noAction;
        else if (target && target->is_object() && target->contains("document_id"))
            selection = contentText(*target, Json::array({"document_id"}));
        else if (target && target->is_object())
            selection = externalLink;
        // Kept apart from the selection: an object with neither entry still shows as "External
        // link", but has no "href" for the URL field to edit.
        const bool external = target && target->is_object() && target->contains("href");
        QStringList fingerprint;
        for (const auto& [id, title] : m_documents)
            fingerprint << id << title;
        // Ids and titles of the documents are part of the key, so the choices are rebuilt when a
        // page is added, removed or renamed. With one page "p1" titled "About", a link "link-7" to
        // it gives "link-7-p1", "p1", "About" on three lines. The URL itself is left out, so
        // typing it does not replace its field.
        const QString key = textAt(record, "id") + QLatin1Char('-') + selection.value_or(QStringLiteral("?")) +
                            (external ? QStringLiteral(" href\n") : QStringLiteral("\n")) +
                            fingerprint.join(QLatin1Char('\n'));
        block->show(key, [this, link, selection, external](QWidget* controls) -> std::function<void()> {
            auto* column = marginFree(new QVBoxLayout(controls), 0);
            QComboBox* choice = labelledChoice(QStringLiteral("Destination"), column, controls);
            choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            choice->addItem(QStringLiteral("No action"), noAction);
            choice->addItem(QStringLiteral("External link"), externalLink);
            bool known = false;
            for (const auto& [id, title] : m_documents)
                known = known || id == selection;
            // A link to a page that is no longer listed keeps its stored id as an entry. The box
            // can then show that something is set, and the id stays until another entry is chosen.
            if (selection && *selection != noAction && *selection != externalLink && !known)
                choice->addItem(QStringLiteral("Removed page"), *selection);
            for (const auto& [id, title] : m_documents)
                choice->addItem(title, id);
            choice->setCurrentIndex(selection ? choice->findData(*selection) : -1);
            // With no readable target the box is shown empty and disabled, and the tip names the
            // path of the entry concerned.
            if (!selection) {
                choice->setEnabled(false);
                setPlainToolTip(choice, missingEntryTip(QStringLiteral("destination"), subPath(link, "target")));
            }
            // activated comes from the user's choice and not from setCurrentIndex() above, so
            // building the box does not edit the frame.
            connect(choice, &QComboBox::activated, this, [this, link, choice](int index) {
                const QString value = choice->itemData(index).toString();
                Json* record = contentAt(frame(), link);
                if (!record || !record->is_object())
                    return;
                // The target is replaced as a whole: going from an external link to a page drops
                // the URL and the new-tab setting. Null stays in place for "No action".
                Json target = nullptr;
                if (value == externalLink)
                    target = Json{{"href", ""}, {"new_tab", false}};
                else if (value != noAction)
                    target = Json{{"document_id", jsonText(value)}};
                m_state.editNavigation([&] { (*record)["target"] = std::move(target); });
            });
            // Without "href" there are no further fields, hence nothing to refresh; choosing
            // "External link" adds the entry, which changes the key and brings the fields in.
            if (!external)
                return {};
            auto bindings = frameBindings();
            column->addWidget(bindings->textField(QStringLiteral("Link URL"), subPath(subPath(link, "target"), "href"),
                                                  controls));
            column->addWidget(bindings->checkBox(QStringLiteral("Open in a new tab"),
                                                 subPath(subPath(link, "target"), "new_tab"), controls));
            column->addSpacing(8);
            return [bindings] { bindings->refresh(); };
        });
    };
}
