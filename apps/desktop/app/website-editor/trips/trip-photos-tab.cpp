/*
 * Builds the trip's photo page and keeps it in step with the shared draft. The constructor creates
 * the fields, the placeholder and the gallery block once; refresh then fills them from the draft,
 * at the end of construction and again on each EditorState::changed. User input goes the other
 * way, from a field, a card button or the photo chooser through edit into the draft. Widgets are
 * therefore a view of the draft and not a second copy to be saved.
 */
#include "website-editor/trips/trip-photos-tab.h"

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/flow-layout.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/photo-choice.h"
#include "website-editor/shared-pages/controls/plain-tool-tip.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-draft.h"
#include "website-editor/trips/trip-editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor iconInk(0x3d, 0x4a, 0x55);
const QColor iconAccent(0x1f, 0x5f, 0x8b);

constexpr int pictureHeight = 125;

QString overviewSource(const TripDraft& trip) {
    return textOf(member(member(trip.websiteRecord, "overview_image"), "src"));
}

// A small button that shows only its icon; the tooltip is its name, until the card names the photo.
QPushButton* cardButton(const QString& name, OpsIcon icon, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("CardIconButton"));
    button->setIcon(opsIcon(icon, iconInk));
    button->setIconSize(QSize(16, 16));
    setPlainToolTip(button, name);
    button->setAccessibleName(name);
    // Inside a QDialog, Enter in another field can press an auto-default button. Turning this off
    // keeps Enter from moving or removing a photo.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// `state` is kept by reference and must outlive the tab, while the trip is shared. The fields and
// m_cards must exist before the closing refresh, which uses them without null checks.
TripPhotosTab::TripPhotosTab(EditorState& state, std::shared_ptr<TripDraft> trip, WebsiteMediaFolders folders,
                             QWidget* parent)
    : QWidget(parent), m_state(state), m_trip(std::move(trip)), m_folders(std::move(folders)) {
    setObjectName(QStringLiteral("TripPhotosTab"));
    auto* layout = new QVBoxLayout(this);
    marginFree(layout, 4);

    auto* heading = new QHBoxLayout();
    heading->addWidget(plainLabel(QStringLiteral("Trip photos"), QStringLiteral("TabHeading"), this));
    heading->addStretch(1);
    auto* add = actionButton(QStringLiteral("Add photo"), QStringLiteral("outlined"), this);
    add->setIcon(opsIcon(OpsIcon::AddPhoto, iconAccent));
    add->setIconSize(QSize(16, 16));
    // The task is not kept: a QCoro coroutine runs on after its Task is destroyed, and addPhoto
    // reports its own failures.
    connect(add, &QPushButton::clicked, this, [this] { addPhoto(this); });
    heading->addWidget(add);
    layout->addLayout(heading);
    layout->addWidget(
        plainLabel(QStringLiteral("The first photo appears on trip cards and opens the trip gallery."),
                   QStringLiteral("TabText"), this));
    layout->addSpacing(14);

    m_overview = new DraftField(
        QStringLiteral("Overview photo URL"), overviewSource(*m_trip),
        [this](const QString& text) { edit([&] { m_trip->setOverviewPhoto(text); }); }, 1, {}, {}, this);
    m_hero = new DraftField(
        QStringLiteral("Backdrop crop position"), m_trip->heroPosition(),
        [this](const QString& text) { edit([&] { m_trip->setHeroPosition(text); }); }, 1, {}, {}, this);
    m_overviewPosition = new DraftField(
        QStringLiteral("Overview crop position"), m_trip->overviewPosition(),
        [this](const QString& text) { edit([&] { m_trip->setOverviewPosition(text); }); }, 1, {}, {}, this);
    layout->addWidget(m_overview);
    auto* positions = new QHBoxLayout();
    positions->setSpacing(16);
    positions->addWidget(m_hero, 1);
    positions->addWidget(m_overviewPosition, 1);
    layout->addLayout(positions);

    m_placeholder = new ImageBlock(QStringLiteral("Add the first trip photo"), 200, this);
    layout->addWidget(m_placeholder);
    m_gallery = new QWidget(this);
    m_gallery->setObjectName(QStringLiteral("TripGallery"));
    m_cards = std::make_unique<KeyedBlock>(marginFree(new QVBoxLayout(m_gallery), 0));
    layout->addWidget(m_gallery);
    layout->addSpacing(16);
    auto* note =
        new Note(QStringLiteral("Choose photos from your Mac, use the first photo as the trip backdrop, "
                                "and choose the overview photo separately. Save your draft to keep "
                                "content changes."),
                 this);
    layout->addWidget(note);
    layout->addStretch(1);

    connect(&m_state, &EditorState::changed, this, &TripPhotosTab::refresh);
    refresh();
}

// The one way from this tab into the draft: field edits, card buttons and added photos all pass
// through here, so EditorState is given each change to run.
void TripPhotosTab::edit(const std::function<void()>& change) {
    m_state.editTrip(*m_trip, change);
}

// `index` is the zero-based place in the gallery when the card is built, and the click handlers
// keep that number. It stays right only because a changed photo list rebuilds the cards; reusing a
// card after a reorder would move or remove a different photo.
QWidget* TripPhotosTab::photoCard(QWidget* parent, const QString& reference, int index) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("PhotoCard"));
    card->setFixedWidth(cardWidth);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(8);
    auto* picture = new QLabel(card);
    picture->setObjectName(QStringLiteral("PhotoCardPicture"));
    picture->setFixedSize(cardWidth, pictureHeight);
    requestGalleryPhoto(reference, m_folders, devicePixelRatioF(), picture,
                        [picture](const QPixmap& pixmap) { picture->setPixmap(pixmap); });
    setPlainToolTip(picture, reference);
    column->addWidget(picture);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    // Captions count from one: index 0 gets the status label, index 1 reads "Photo 2".
    if (index == 0)
        row->addWidget(
            plainLabel(QStringLiteral("First gallery photo"), QStringLiteral("PhotoStatus"), card));
    else
        row->addWidget(
            plainLabel(QStringLiteral("Photo %1").arg(index + 1), QStringLiteral("PhotoCaption"), card));
    row->addStretch(1);
    // The first card is already in front, so it gets no such button.
    if (index > 0) {
        auto* first = cardButton(QStringLiteral("Show first in gallery"), OpsIcon::ArrowBack, card);
        first->setAccessibleName(QStringLiteral("Show photo %1 first in gallery").arg(index + 1));
        connect(first, &QPushButton::clicked, this, [this, index] {
            // Qt does not support exceptions that leave a slot, so a failed move ends in a notice
            // here.
            try {
                edit([&] { m_trip->movePhotoFirst(index); });
            } catch (const std::exception& error) {
                showNotice(this, errorText(error));
            }
        });
        row->addWidget(first);
    }
    auto* remove = cardButton(QStringLiteral("Remove photo"), OpsIcon::Delete, card);
    remove->setAccessibleName(QStringLiteral("Remove photo %1").arg(index + 1));
    connect(remove, &QPushButton::clicked, this, [this, index] {
        try {
            edit([&] { m_trip->removePhoto(index); });
        } catch (const std::exception& error) {
            showNotice(this, errorText(error));
        }
    });
    row->addWidget(remove);
    column->addLayout(row);
    return card;
}

void TripPhotosTab::refresh() {
    const TripDraft& trip = *m_trip;
    m_overview->setValue(overviewSource(trip));
    m_hero->setValue(trip.heroPosition());
    m_overviewPosition->setValue(trip.overviewPosition());

    const QStringList photos = trip.photos();
    // The joined references are the key that decides whether the cards are rebuilt. Photos a and b
    // give a different key from b and a, so a reorder counts as a change just as an added or
    // removed photo does, while a new crop position leaves the cards alone. The builder holds its
    // own copy of the list.
    m_cards->show(photos.join(QLatin1Char('\n')), [this, photos](QWidget* block) -> std::function<void()> {
        auto* cards = new FlowLayout(cardGap, block);
        for (int i = 0; i < photos.size(); ++i)
            cards->addWidget(photoCard(block, photos[i], i));
        return {};
    });
    // One of the two shows at a time: with no photos the placeholder takes the gallery's place.
    m_placeholder->setVisible(photos.isEmpty());
    m_gallery->setVisible(!photos.isEmpty());
}

// Static, with a QPointer in place of `this`, because the tab may be destroyed while the chooser
// is open. The pointer lives in the coroutine frame and turns null in that case.
QCoro::Task<> TripPhotosTab::addPhoto(QPointer<TripPhotosTab> self) {
    try {
        const std::optional<QString> reference = co_await selectWebsitePhoto(self.data());
        // Covers both a tab that is gone and a chooser that yielded no photo; either ends without
        // a notice.
        if (!self || !reference)
            co_return;
        TripDraft& trip = *self->m_trip;
        self->edit([&trip, &reference] { trip.addWebsitePhoto(*reference); });
    } catch (const std::exception& error) {
        // The exception may arrive after the tab has gone, so the pointer is tested again.
        if (self)
            showNotice(self, QStringLiteral("Could not import photo: ") + errorText(error));
    }
}
