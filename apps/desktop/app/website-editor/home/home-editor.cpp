/*
 * Loads the homepage draft from the editor state, builds a form over it and keeps that form in
 * step with the state. Each control is made with a reader and a writer for its part of the draft:
 * writers go through edit() into EditorState::editHome, and readers are kept in m_refreshers,
 * which redraw() runs when the state signals a change. A different draft in the state restarts the
 * load and rebuilds the whole form. Only one body shows at a time (progress, failure or form), and
 * setBody() drops whatever pointed into the previous one.
 */
#include "website-editor/home/home-editor.h"

#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/choice-box.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/editor-buttons.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/web/home-preview.h"
#include "website-editor/shared-pages/web/rich-text-editor.h"
#include "website-editor/shared-pages/web/site-preview.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <optional>
#include <qcoro/qcorofuture.h>

namespace {

const QColor buttonInk(0x1f, 0x29, 0x33);

// The postcard photographs the second "Postcard photographs" group offers, by key.
const QStringList postcardPhotoKeys = {QStringLiteral("smiles"), QStringLiteral("dive"), QStringLiteral("walking"),
                                       QStringLiteral("learning")};

// Turns a zero-based index into a label counted from one: "Link " with index 0 gives "Link 1".
QString numbered(const QString& text, qsizetype index) {
    return text + QString::number(index + 1);
}

// The position of the question with `id` in the draft, or -1.
qsizetype faqIndex(const HomeDraft& draft, const QString& id) {
    // The first match wins when an id is repeated, and every reader and writer of a question goes
    // through this lookup, so they all agree on the same entry.
    for (qsizetype i = 0; i < draft.faqs.size(); ++i) {
        if (draft.faqs[i].id == id)
            return i;
    }
    return -1;
}

// The trip drafts a featured slot offers: the slot's own trip and every trip
// featured in no slot, in the editor state's order, as (id, title).
QList<std::pair<QString, QString>> slotChoices(const EditorState& state, const QStringList& featured,
                                               qsizetype slot) {
    // With slots holding a, b, c and trips a, b, c, d, slot 1 offers b (its own) and d (free).
    // Leaving out a and c keeps a trip from being picked for two slots.
    QList<std::pair<QString, QString>> choices;
    for (const TripDraftPtr& trip : state.trips()) {
        if (trip->id == featured.value(slot) || !featured.contains(trip->id))
            choices.append({trip->id, trip->title});
    }
    return choices;
}

// The canonical "postcard_images" entry `key` as text, or an empty text.
QString postcardSource(HomeDraft& draft, const QString& key) {
    // Nothing is written here. A missing key, an entry that is not an object and a "src" that is
    // not text all read as an empty text.
    const Json& images = draft.postcardImages();
    const auto entry = images.find(key.toStdString());
    if (entry == images.end() || !entry->is_object())
        return {};
    const auto src = entry->find("src");
    return src != entry->end() && src->is_string() ? QString::fromStdString(src->get<std::string>()) : QString();
}

} // namespace

// The state is held by reference, so it must outlive this widget. The connection is made before
// the first load starts; changes signalled during that load are held off by m_taking.
HomeEditor::HomeEditor(std::function<void()> onSave, std::function<bool()> busy, EditorState& state,
                       Settings settings, HomeImageSources images, QWidget* parent)
    : QWidget(parent), m_onSave(std::move(onSave)), m_busy(std::move(busy)), m_state(state),
      m_settings(std::move(settings)), m_images(std::move(images)) {
    setObjectName(QStringLiteral("HomeEditor"));
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    connect(&m_state, &EditorState::changed, this, &HomeEditor::redraw);
    takeDraft(this);
}

// ---------------------------------------------------------------- the draft

QCoro::Task<> HomeEditor::takeDraft(QPointer<HomeEditor> self) {
    // Set before loadHome() is called, so that a change signalled during the load makes redraw()
    // return instead of starting a second load.
    self->m_taking = true;
    QFuture<HomeDraftPtr> future = self->m_state.loadHome();
    HomeDraftPtr draft;
    std::optional<QString> failure;
    try {
        // A draft that is already there is shown within this same call, without a progress bar
        // flashing up first. result() rethrows a stored error, so both branches report failure
        // through the same catch.
        if (future.isFinished()) {
            draft = future.result();
        } else {
            self->showPending();
            draft = co_await future;
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // The widget can be destroyed while the load is awaited; from here on nothing may touch self
    // unless the pointer still holds.
    if (!self)
        co_return;
    self->m_taking = false;
    // Assigned after a failed load too, when it is null: edit(), preview() and redraw() test
    // m_draft and do nothing without it. A later change signal that finds a draft in the state
    // then loads again.
    self->m_draft = draft;
    if (!failure && draft) {
        try {
            self->showDraft();
            co_return;
        } catch (const std::exception& error) {
            // What the home content's read says, in the place of a half-built editor.
            failure = errorText(error);
        }
    }
    // Also reached when the load ends without an error but yields no draft; the message then
    // carries no detail.
    self->showFailure(failure.value_or(QString()));
}

// Must run before the new body registers anything, because it empties the refreshers and resets
// the question blocks and the save button, all of which belong to the old body. The old body is
// hidden at once but deleted later, since the call can come from a signal of one of its own
// controls.
void HomeEditor::setBody(QWidget* body) {
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_refreshers.clear();
    m_faqs.reset();
    m_save = nullptr;
    m_body = body;
    m_outer->addWidget(body);
    body->show();
}

void HomeEditor::showPending() {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    auto* progress = busyBar(QStringLiteral("HomeEditorProgress"), QStringLiteral("Loading homepage"), body);
    progress->setFixedSize(240, 4);
    layout->addWidget(progress, 0, Qt::AlignCenter);
    setBody(body);
}

void HomeEditor::showFailure(const QString& text) {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    auto* label = plainLabel(QStringLiteral("Could not load homepage: ") + text,
                             QStringLiteral("HomeEditorFailure"), body);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 0, Qt::AlignCenter);
    setBody(body);
}

// Builds the form once per draft. Which groups exist, and how many trip slots and links they hold,
// is settled here; later redraws update the values in them, and only the questions can gain or
// lose blocks.
void HomeEditor::showDraft() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("HomeEditorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Comes before any field is made: done at the end, it would throw away the refreshers and the
    // question blocks registered below.
    setBody(scroll);
    // Parented to the scroll area from the start, so that if a read below throws, replacing the
    // scroll area also deletes the half-filled body.
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("HomeEditorBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(0);
    HomeDraft& draft = *m_draft;
    // Canonical content decides three things in the form: whether the mobile photograph is
    // offered, whether answers are edited as rich text or plain text, and which preview opens.
    const bool canonical = draft.canonicalContent() != nullptr;

    column->addWidget(new Eyebrow(QStringLiteral("Your website / Home Page"), body));
    column->addSpacing(8);
    column->addWidget(new PageHeading(QStringLiteral("Home Page"),
                                      QStringLiteral("Edit the page in the same order visitors see it."),
                                      previewButton(body), body));

    QVBoxLayout* photos = group(column, QStringLiteral("Postcard photographs"));
    photos->addWidget(image(
        photos->parentWidget(), QStringLiteral("Main postcard photograph"),
        [](const HomeDraft& d) { return d.heroImage; }, [](HomeDraft& d, const QString& text) { d.heroImage = text; }));
    if (canonical)
        photos->addWidget(image(
            photos->parentWidget(), QStringLiteral("Mobile background photograph"),
            [](const HomeDraft& d) { return d.mobileHeroImage; },
            [](HomeDraft& d, const QString& text) { d.mobileHeroImage = text; }));

    if (draft.postcardNote()) {
        QVBoxLayout* welcome = group(column, QStringLiteral("Postcard welcome"));
        welcome->addWidget(
            richField(
                welcome->parentWidget(), QStringLiteral("postcard welcome"),
                [](HomeDraft& d, Json document) { d.setPostcardNote(std::move(document)); },
                [](const HomeDraft& d) { return d.postcardNote(); }),
            0, Qt::AlignLeft);
    }

    if (!draft.postcardImages().empty()) {
        QVBoxLayout* postcards = group(column, QStringLiteral("Postcard photographs"));
        // Fields appear in the order the draft's entries are iterated, not in the order of
        // postcardPhotoKeys. Entries under other keys get no field and stay in the draft
        // untouched.
        for (const auto& [key, entry] : draft.postcardImages().items()) {
            const QString name = QString::fromStdString(key);
            if (!postcardPhotoKeys.contains(name))
                continue;
            // The name is captured by value because the loop variables are gone by the time the
            // field is read or changed. The cast only allows the call to postcardSource, which
            // reads and does not write.
            postcards->addWidget(image(
                postcards->parentWidget(), name + QStringLiteral(" photo URL"),
                [name](const HomeDraft& d) { return postcardSource(const_cast<HomeDraft&>(d), name); },
                [name](HomeDraft& d, const QString& text) {
                    // Looks the entry up again on each change and replaces only its "src", keeping
                    // its other members. If the entry has gone or is no longer an object, the text
                    // is dropped rather than creating a new entry.
                    Json& images = d.postcardImages();
                    const auto found = images.find(name.toStdString());
                    if (found != images.end() && found->is_object())
                        (*found)["src"] = text.toStdString();
                }));
        }
    }

    if (!draft.featuredTripIds().isEmpty()) {
        QVBoxLayout* featured = group(column, QStringLiteral("Featured homepage trips"));
        addFeaturedSlots(featured->parentWidget(), featured);
    }

    QVBoxLayout* tiles = group(column, QStringLiteral("Adventure categories"));
    addLinks(tiles->parentWidget(), tiles);

    QVBoxLayout* faqs = group(column, QStringLiteral("FAQs"));
    auto* faqList = new QWidget(faqs->parentWidget());
    faqList->setObjectName(QStringLiteral("HomeFaqs"));
    // The blocks themselves are made by refreshFaqs(), first reached through the redraw() at the
    // end of this method.
    m_faqs = std::make_unique<KeyedBlocks>(marginFree(new QVBoxLayout(faqList), 0));
    faqs->addWidget(faqList);
    auto* addFaq = actionButton(QStringLiteral("Add FAQ"), QStringLiteral("outlined"), faqs->parentWidget());
    addFaq->setIcon(opsIcon(OpsIcon::Plus, buttonInk));
    addFaq->setIconSize(QSize(16, 16));
    // Only the draft changes here. The new question gets its block when the state's change signal
    // leads to redraw().
    connect(addFaq, &QPushButton::clicked, this, [this] { edit([](HomeDraft& d) { d.addFaq(); }); });
    faqs->addSpacing(8);
    faqs->addWidget(addFaq, 0, Qt::AlignLeft);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(12);
    actions->addStretch(1);
    actions->addWidget(previewButton(body));
    // Assigned late in the build, and reset by setBody(): a null m_save tells redraw() that no
    // finished form is showing.
    m_save = actionButton(QStringLiteral("Save draft"), QStringLiteral("filled"), body);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The button's enabled state is only as fresh as the last redraw, so the click asks again
        // whether a save is running. Both callbacks may be empty.
        if (m_busy && m_busy())
            return;
        if (m_onSave)
            m_onSave();
    });
    actions->addWidget(m_save);
    column->addLayout(actions);
    column->addStretch(1);
    scroll->setWidget(body);
    // Fills in what the building steps left open: the question blocks and the text and enabled
    // state of the save button.
    redraw();
}

void HomeEditor::redraw() {
    // takeDraft() builds the body itself when the load ends, so a change signalled meanwhile needs
    // no work here.
    if (m_taking)
        return;
    // Pointers are compared, not contents: edits inside the same draft only refresh the fields,
    // while another draft object means a rebuild. When the state holds no draft, the form stays on
    // the one it has.
    const HomeDraftPtr& current = m_state.home();
    if (current && current != m_draft) {
        // A saved-website load brought a new draft: edits go to the one the state holds.
        takeDraft(this);
        return;
    }
    // True while a failure shows, after a failed load or a form that could not be built.
    if (!m_draft || !m_save)
        return;
    try {
        // The questions come after this loop, not within it, because building a new question block
        // appends its fields' refreshers to m_refreshers, which must not grow while it is being
        // iterated.
        for (const auto& refresh : m_refreshers)
            refresh();
        refreshFaqs();
    } catch (const std::exception& error) {
        // Replaces the form and clears m_refreshers, which is possible here because the exception
        // has already left the loop over them.
        showFailure(errorText(error));
        return;
    }
    const bool busy = m_busy && m_busy();
    const QString saveText = busy ? QStringLiteral("Saving…") : QStringLiteral("Save draft");
    m_save->setText(buttonText(saveText));
    m_save->setAccessibleName(saveText);
    m_save->setEnabled(!busy);
}

// ---------------------------------------------------------------- building blocks

void HomeEditor::edit(const std::function<void(HomeDraft& draft)>& change) {
    // The local copy pins the change to one draft: m_draft can be replaced by a redraw that the
    // edit itself sets off.
    const HomeDraftPtr draft = m_draft;
    if (!draft)
        return;
    m_state.editHome([&] { change(*draft); });
}

// Returns the layout inside the new panel. Callers take the parent for their controls from its
// parentWidget(), so the layout has to sit on a widget before it is returned.
QVBoxLayout* HomeEditor::group(QVBoxLayout* column, const QString& heading) {
    auto* inner = new QWidget();
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(plainLabel(heading, QStringLiteral("HomeGroupHeading"), inner));
    layout->addSpacing(16);
    auto* panel = new Panel(inner, 24, column->parentWidget());
    panel->setAccessibleName(heading);
    column->addWidget(panel);
    column->addSpacing(24);
    return layout;
}

// Joins a text field to the draft in both directions: typed text goes through edit() to `change`,
// and each redraw puts `value` back into the field. `value` is also read at once, so m_draft must
// be set when this is called.
DraftField* HomeEditor::field(QWidget* parent, const QString& label, std::function<QString(const HomeDraft&)> value,
                              std::function<void(HomeDraft&, const QString&)> change, int lines) {
    auto* shown = new DraftField(
        label, value(*m_draft),
        [this, change](const QString& text) { edit([&](HomeDraft& d) { change(d, text); }); }, lines, {}, {},
        parent);
    // A refresher can outlast its field, as when a question's block is removed while the form
    // stays. The guarded pointer then turns it into a no-op.
    const QPointer<DraftField> guard(shown);
    m_refreshers.append([this, guard, value] {
        if (guard)
            guard->setValue(value(*m_draft));
    });
    return shown;
}

// Puts a preview above a text field for the same value. Each registers its own refresher, so a new
// address typed into the field reaches the preview by way of the draft and the next redraw.
QWidget* HomeEditor::image(QWidget* parent, const QString& label, std::function<QString(const HomeDraft&)> value,
                           std::function<void(HomeDraft&, const QString&)> change) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("HomeImageField"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* preview = new HomeImagePreview(m_images, box);
    preview->setAccessibleDescription(label);
    preview->setValue(value(*m_draft));
    layout->addWidget(preview);
    // `value` is copied here, not moved, because the preview's refresher below still needs it.
    layout->addWidget(field(box, label, value, std::move(change)));
    const QPointer<HomeImagePreview> guard(preview);
    m_refreshers.append([this, guard, value] {
        if (guard)
            guard->setValue(value(*m_draft));
    });
    return box;
}

QPushButton* HomeEditor::richField(QWidget* parent, const QString& label,
                                   std::function<void(HomeDraft&, Json document)> change,
                                   std::function<std::optional<Json>(const HomeDraft&)> document) {
    auto* button = actionButton(QStringLiteral("Edit ") + label, QStringLiteral("outlined"), parent);
    button->setIcon(opsIcon(OpsIcon::EditNote, buttonInk));
    button->setIconSize(QSize(16, 16));
    // The document is read at the moment of the click, so the editor opens on the current content;
    // if there is none, it gets a null document.
    connect(button, &QPushButton::clicked, this, [this, label, change, document] {
        if (m_draft)
            editRich(this, label, change, document(*m_draft).value_or(Json()));
    });
    return button;
}

QCoro::Task<> HomeEditor::editRich(QPointer<HomeEditor> self, QString label,
                                   std::function<void(HomeDraft&, Json document)> change, Json document) {
    // Callers drop the returned task, so an error that escaped would reach nobody; it becomes a
    // notice instead. The parameters are taken by value because the coroutine outlives the click
    // that started it.
    try {
        // Remembered to compare after the wait: a result written for one draft must not be put
        // into another that has since taken its place.
        const HomeDraftPtr draft = self->m_draft;
        std::optional<Json> result = co_await openRichContentEditor(self.data(), std::move(document));
        // A cancel, a closed screen or a draft replaced meanwhile: nothing changes.
        if (!self || !result || self->m_draft != draft)
            co_return;
        self->edit([&](HomeDraft& d) { change(d, std::move(*result)); });
    } catch (const std::exception& error) {
        if (self)
            showNotice(self, QStringLiteral("Could not edit ") + label + QStringLiteral(": ") + errorText(error));
    }
}

QPushButton* HomeEditor::previewButton(QWidget* parent) {
    // The :: is needed to reach the free function; without it the name would resolve to this
    // one-parameter member.
    auto* button = ::previewButton(QStringLiteral("Preview page"), parent);
    connect(button, &QPushButton::clicked, this, &HomeEditor::preview);
    return button;
}

void HomeEditor::preview() {
    if (!m_draft)
        return;
    // With canonical content the preview is made from the editor state for the path "/"; without
    // it, from this draft alone.
    if (m_draft->canonicalContent())
        showSitePreview(this, m_state, SitePreviewPage{QStringLiteral("/")}, m_settings);
    else
        previewHomePage(this, *m_draft);
}

// ---------------------------------------------------------------- featured trips

void HomeEditor::addFeaturedSlots(QWidget* parent, QVBoxLayout* layout) {
    // The number of slots is fixed here, and each slot keeps its index i for both reading and
    // writing.
    const qsizetype count = m_draft->featuredTripIds().size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString label = numbered(QStringLiteral("Featured trip "), i);
        auto* caption = plainLabel(label, QStringLiteral("DraftFieldLabel"), parent);
        auto* slot = new ChoiceBox(parent);
        slot->setObjectName(QStringLiteral("FeaturedTrip"));
        slot->setAccessibleName(label);
        caption->setBuddy(slot);
        layout->addWidget(caption);
        layout->addSpacing(6);
        layout->addWidget(slot);
        layout->addSpacing(16);
        // activated fires only on a choice by the user, so refilling the box from a refresher
        // cannot write back into the draft.
        connect(slot, &QComboBox::activated, this, [this, slot, i](int index) {
            const QString tripId = slot->itemData(index).toString();
            if (tripId.isEmpty())
                return;
            // Caught here because an exception must not pass out of a slot into Qt's signal
            // delivery.
            try {
                edit([&](HomeDraft& d) { d.setFeaturedTrip(i, tripId); });
            } catch (const std::exception& error) {
                showNotice(this, errorText(error));
            }
        });
        const QPointer<QComboBox> guard(slot);
        m_refreshers.append([this, guard, i] {
            if (guard)
                refreshFeaturedSlot(guard, i);
        });
        refreshFeaturedSlot(slot, i);
    }
}

void HomeEditor::refreshFeaturedSlot(QComboBox* slot, qsizetype index) const {
    const QStringList featured = m_draft->featuredTripIds();
    const QList<std::pair<QString, QString>> choices = slotChoices(m_state, featured, index);
    // Every item is compared, not just the count. With trips a, b, c, d and slots a, b, c, slot 0
    // offers a and d; once slot 1 holds d it offers a and b, still two items. An unchanged list is
    // left alone, so a redraw does not rebuild it under the user.
    bool same = slot->count() == choices.size();
    for (qsizetype i = 0; same && i < choices.size(); ++i)
        same = slot->itemData(int(i)).toString() == choices[i].first && slot->itemText(int(i)) == choices[i].second;
    const QSignalBlocker quiet(slot);
    if (!same) {
        slot->clear();
        for (const auto& [id, title] : choices) {
            slot->addItem(title, id);
            slot->setItemData(slot->count() - 1, plainToolTip(title), Qt::ToolTipRole);
        }
    }
    // No trip draft with the slot's id: nothing is chosen.
    slot->setCurrentIndex(slot->findData(featured.value(index)));
}

// ---------------------------------------------------------------- category tiles

void HomeEditor::addLinks(QWidget* parent, QVBoxLayout* layout) {
    // One set of fields is made per link present now. The helpers below keep the index, not a
    // pointer into the list, and check it on each use: past the end, a read gives an empty text
    // and a write does nothing.
    const qsizetype count = m_draft->links.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString link = numbered(QStringLiteral("Link "), i);
        const auto linkAt = [i](HomeDraft& d) -> HomeLink* { return i < d.links.size() ? &d.links[i] : nullptr; };
        const auto shown = [i](const HomeDraft& d, QString HomeLink::*member) {
            return i < d.links.size() ? d.links[i].*member : QString();
        };
        // Given a member such as &HomeLink::url, returns the writer for that member of link i, so
        // the three fields below share one bounds check.
        const auto setter = [linkAt](QString HomeLink::*member) {
            return [linkAt, member](HomeDraft& d, const QString& text) {
                if (HomeLink* l = linkAt(d))
                    l->*member = text;
            };
        };
        layout->addWidget(dividerLine(parent));
        layout->addSpacing(16);
        layout->addWidget(plainLabel(numbered(QStringLiteral("Page link "), i), QStringLiteral("HomeLinkCaption"),
                                     parent));
        layout->addSpacing(10);
        layout->addWidget(field(
            parent, link + QStringLiteral(" title"), [shown](const HomeDraft& d) { return shown(d, &HomeLink::label); },
            setter(&HomeLink::label)));
        layout->addWidget(field(
            parent, link + QStringLiteral(" URL"), [shown](const HomeDraft& d) { return shown(d, &HomeLink::url); },
            setter(&HomeLink::url)));
        layout->addWidget(image(
            parent, link + QStringLiteral(" image"), [shown](const HomeDraft& d) { return shown(d, &HomeLink::image); },
            setter(&HomeLink::image)));
        layout->addSpacing(16);
    }
}

// ---------------------------------------------------------------- questions

std::function<void(int index)> HomeEditor::faqBlock(QWidget* block, const QString& id) {
    // The controls of a block remember the question's id and look up its position on each use,
    // because removing a question shifts the ones after it. The id also prefixes the object names
    // of the question and answer controls.
    block->setObjectName(id);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    layout->addWidget(dividerLine(block));
    layout->addSpacing(16);
    auto* top = new QHBoxLayout();
    QLabel* number = plainLabel(QString(), QStringLiteral("FaqNumber"), block);
    top->addWidget(number, 1);
    auto* remove = actionButton(QStringLiteral("Remove FAQ"), QStringLiteral("text"), block);
    remove->setIcon(opsIcon(OpsIcon::Delete, buttonInk));
    remove->setIconSize(QSize(16, 16));
    connect(remove, &QPushButton::clicked, this, [this, id] {
        edit([&](HomeDraft& d) {
            // A question already gone from the draft gives -1, and the removal does nothing.
            const qsizetype index = faqIndex(d, id);
            if (index >= 0)
                d.faqs.removeAt(index);
        });
    });
    top->addWidget(remove);
    layout->addLayout(top);
    layout->addSpacing(12);

    const auto questionText = [id](const HomeDraft& d) {
        const qsizetype index = faqIndex(d, id);
        return index >= 0 ? d.faqs[index].question : QString();
    };
    DraftField* question = field(
        block, QStringLiteral("Question"), questionText,
        [id](HomeDraft& d, const QString& text) {
            const qsizetype index = faqIndex(d, id);
            if (index >= 0)
                d.faqs[index].question = text;
        },
        2);
    question->setObjectName(id + QStringLiteral("/q"));
    layout->addWidget(question);

    QPushButton* answerButton = nullptr; // with canonical content; otherwise a field
    if (m_draft->canonicalContent()) {
        answerButton = actionButton(QString(), QStringLiteral("outlined"), block);
        answerButton->setObjectName(id + QStringLiteral("/a"));
        answerButton->setIcon(opsIcon(OpsIcon::EditNote, buttonInk));
        answerButton->setIconSize(QSize(16, 16));
        connect(answerButton, &QPushButton::clicked, this, [this, id] {
            // The position is looked up at the click, since it serves both the dialog's label and
            // the document to open.
            const qsizetype index = m_draft ? faqIndex(*m_draft, id) : -1;
            if (index < 0)
                return;
            editRich(
                this, numbered(QStringLiteral("FAQ answer "), index),
                [id](HomeDraft& d, Json document) {
                    // Looked up again when the dialog delivers its result: the question may have
                    // moved or been removed while it was open, and in the latter case the result
                    // is dropped.
                    const qsizetype at = faqIndex(d, id);
                    if (at >= 0)
                        d.faqs[at].answerDocument.set(std::move(document));
                },
                m_draft->faqs[index].answerDocument.get());
        });
        layout->addWidget(answerButton, 0, Qt::AlignLeft);
    } else {
        DraftField* answerField = field(
            block, QStringLiteral("Answer"),
            [id](const HomeDraft& d) {
                const qsizetype index = faqIndex(d, id);
                return index >= 0 ? d.faqs[index].answer() : QString();
            },
            [id](HomeDraft& d, const QString& text) {
                const qsizetype index = faqIndex(d, id);
                if (index >= 0)
                    d.faqs[index].setAnswer(text);
            },
            6);
        answerField->setObjectName(id + QStringLiteral("/a"));
        layout->addWidget(answerField);
    }
    // The returned function sets the texts that depend on position: when the first of three
    // questions is removed, "Question 3" becomes "Question 2". It holds plain pointers into the
    // block, so it must not be called once the block is destroyed. With a plain answer field there
    // is no button to relabel.
    return [number, answerButton](int index) {
        number->setText(numbered(QStringLiteral("Question "), index));
        if (answerButton) {
            const QString text = QStringLiteral("Edit ") + numbered(QStringLiteral("FAQ answer "), index);
            answerButton->setText(buttonText(text));
            answerButton->setAccessibleName(text);
        }
    };
}

void HomeEditor::refreshFaqs() {
    if (!m_faqs)
        return;
    // Rebuilt from the draft on each redraw, so added and removed questions show up as a
    // difference in the ids passed on.
    QStringList order;
    for (const HomeFaq& faq : m_draft->faqs) {
        if (!order.contains(faq.id)) // a repeated id keeps the block of its first question
            order.append(faq.id);
    }
    // The index counts within `order`, where repeated ids are left out, so it must be resolved
    // there and not in the draft's own list.
    m_faqs->show(order, [this, order](QWidget* block, int index) { return faqBlock(block, order[index]); });
}
