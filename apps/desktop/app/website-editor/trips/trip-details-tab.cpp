/*
 * Shows a trip's title, address, activity, dates and seat numbers as editable fields. Input goes
 * through edit, editAvailability or the date fields, and each of these changes the draft inside
 * EditorState::editTrip. The state's changed signal then leads to refresh, which copies the draft
 * back into the widgets. Seat fields also update the trip's entry in the state's catalog, so both
 * records have to change within the same edit.
 */
#include "website-editor/trips/trip-details-tab.h"

#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/choice-box.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/plain-tool-tip.h"
#include "website-editor/shared-pages/website/trip-draft.h"
#include "website-editor/trips/trip-date-field.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor iconInk(0x3d, 0x4a, 0x55);

const QString availabilityNote =
    QStringLiteral("Sold Out badge + waitlist registration automatically input when remaining seats = 0");

// What the activity menu shows for a category id: the id without one trailing " CME".
QString activityLabel(const QString& categoryId) {
    // The space belongs to the suffix: "Ski & Winter CME" becomes "Ski & Winter", while an id that
    // is just "CME" stays whole.
    static const QString suffix = QStringLiteral(" CME");
    return categoryId.endsWith(suffix) ? categoryId.chopped(suffix.size()) : categoryId;
}

// Two widgets side by side in equal widths.
QHBoxLayout* pairRow(QWidget* left, QWidget* right) {
    // Made without a parent, so the caller must add the row to a layout, which then owns it.
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    row->addWidget(left, 1, Qt::AlignTop);
    row->addWidget(right, 1, Qt::AlignTop);
    return row;
}

} // namespace

// These are the stored ids, not the texts shown. Their order here is their order in the menu.
const QStringList& tripActivityCategories() {
    static const QStringList categories = {
        QStringLiteral("Hiking & Mountaineering CME"),
        QStringLiteral("Tropical & Dive CME"),
        QStringLiteral("Ski & Winter CME"),
        QStringLiteral("Biking & Off-roading CME"),
        QStringLiteral("Wellness & Leadership CME"),
        QStringLiteral("Hunting & Fishing CME"),
    };
    return categories;
}

// Runs `apply`, which changes the draft, and then writes the number under `key` in the catalog.
// Both happen in one editTrip, so they count as a single change.
void editAvailability(EditorState& state, TripDraft& trip, const char* key, const QString& text,
                      const std::function<void()>& apply) {
    state.editTrip(trip, [&] {
        apply();
        TripCatalog& catalog = state.tripCatalog();
        const std::string id = trip.id.toStdString();
        // A trip without an object entry in the catalog gets none here; only its draft changes.
        if (!catalog.is_object() || !catalog.contains(id) || !catalog[id].is_object())
            return;
        catalog[id][key] = wholeNumberOrNull(text);
    });
}

TripDetailsTab::TripDetailsTab(EditorState& state, std::shared_ptr<TripDraft> trip, QUrl publicSiteOrigin,
                               EditorState::Clock today, QWidget* parent)
    : QWidget(parent), m_state(state), m_trip(std::move(trip)), m_host(publicSiteOrigin.host()) {
    setObjectName(QStringLiteral("TripDetailsTab"));
    auto* layout = new QVBoxLayout(this);
    marginFree(layout, 4);
    layout->addWidget(plainLabel(QStringLiteral("Trip details"), QStringLiteral("TabHeading"), this));
    layout->addWidget(plainLabel(QStringLiteral("Dates and details shown on your website."),
                                 QStringLiteral("TabText"), this));
    layout->addSpacing(14);

    m_title = new DraftField(
        QStringLiteral("Trip title"), m_trip->title,
        [this](const QString& text) { edit([&] { m_trip->title = text; }); }, 1, {}, {}, this);
    layout->addWidget(m_title);
    // The help text starts as a blank because refresh fills that label with the page's address.
    // The label is looked up by name just below.
    m_slug = new DraftField(
        QStringLiteral("Page URL"), m_trip->slug,
        [this](const QString& text) { edit([&] { m_trip->slug = text; }); }, 1, {}, QStringLiteral(" "),
        this);
    m_address = m_slug->findChild<QLabel*>(QStringLiteral("DraftFieldHelp"));
    layout->addWidget(m_slug);

    auto* activityCaption = plainLabel(QStringLiteral("Activity"), QStringLiteral("DraftFieldLabel"), this);
    m_activity = new ChoiceBox(this);
    m_activity->setObjectName(QStringLiteral("trip-activity"));
    m_activity->setAccessibleName(QStringLiteral("Activity"));
    m_activity->setPlaceholderText(QStringLiteral("Select activity"));
    m_activity->setFixedWidth(360);
    activityCaption->setBuddy(m_activity);
    // QComboBox emits activated only for a choice by the user, so filling the menu or setting its
    // index in refresh never starts an edit.
    connect(m_activity, &QComboBox::activated, this, &TripDetailsTab::chooseActivity);
    layout->addWidget(activityCaption);
    layout->addSpacing(2);
    layout->addWidget(m_activity, 0, Qt::AlignLeft);
    layout->addSpacing(16);

    // Both date fields share this tab's draft, so each picker sees the other field's current date
    // as its limit.
    m_start = new TripDateField(m_state, m_trip, QStringLiteral("Start date"), true, today, this);
    m_end = new TripDateField(m_state, m_trip, QStringLiteral("End date"), false, today, this);
    layout->addLayout(pairRow(m_start, m_end));
    layout->addWidget(dividerLine(this));
    layout->addSpacing(12);

    auto* seatsHeading = new QHBoxLayout();
    seatsHeading->setSpacing(6);
    seatsHeading->addWidget(
        plainLabel(QStringLiteral("Availability & seats"), QStringLiteral("TabSubheading"), this));
    auto* info = new QToolButton(this);
    info->setObjectName(QStringLiteral("InfoButton"));
    info->setIcon(opsIcon(OpsIcon::Info, iconInk));
    info->setIconSize(QSize(18, 18));
    info->setAutoRaise(true);
    setPlainToolTip(info, availabilityNote);
    info->setAccessibleName(QStringLiteral("About availability & seats"));
    connect(info, &QToolButton::clicked, this, [this] {
        // open() returns at once and leaves the dialog modal to its window, so no nested event
        // loop runs here.
        messageDialog(this, QStringLiteral("Availability & seats"), availabilityNote, false,
                      {{QStringLiteral("Got it"), true, 0}})
            ->open();
    });
    seatsHeading->addWidget(info);
    seatsHeading->addStretch(1);
    layout->addLayout(seatsHeading);
    layout->addSpacing(8);

    // The first text names the field, the key names the catalog number, and the member pointer
    // selects the draft's string. A later change to one of the last two must keep them describing
    // the same quantity.
    m_total = availabilityField(QStringLiteral("Total seats"), "total_spots", &TripDraft::totalSeats,
                                QStringLiteral("Not set"), {});
    m_filled =
        availabilityField(QStringLiteral("Filled seats"), "filled_spots", &TripDraft::filledSeats, {}, {});
    layout->addLayout(pairRow(m_total, m_filled));
    m_remaining = plainLabel(QString(), QStringLiteral("RemainingSeats"), this);
    layout->addWidget(m_remaining);
    layout->addSpacing(12);

    auto* advanced = new QToolButton(this);
    advanced->setObjectName(QStringLiteral("AdvancedToggle"));
    advanced->setText(QStringLiteral("Advanced"));
    advanced->setCheckable(true);
    advanced->setChecked(false);
    advanced->setAutoRaise(true);
    advanced->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    advanced->setArrowType(Qt::RightArrow);
    layout->addWidget(advanced, 0, Qt::AlignLeft);
    auto* advancedBody = new QWidget(this);
    // The name contains the trip's id, so it differs from one trip to another.
    advancedBody->setObjectName(m_trip->id + QStringLiteral(":advanced"));
    auto* advancedLayout = new QVBoxLayout(advancedBody);
    advancedLayout->setContentsMargins(0, 8, 0, 0);
    advancedLayout->setSpacing(4);
    m_threshold =
        availabilityField(QStringLiteral("Spots Left Badge appears when"), "limited_spots_threshold",
                          &TripDraft::limitedSpotsThreshold, {},
                          QStringLiteral("spots are left. The badge shows the actual number remaining."));
    m_expiration =
        availabilityField(QStringLiteral("Remove this Trip from the Website & Mobile App"), "expiration_days",
                          &TripDraft::expirationDays, {},
                          QStringLiteral("days after Trip End Date. Trip and booking history stay in Ops."));
    advancedLayout->addWidget(m_threshold);
    advancedLayout->addWidget(m_expiration);
    // The part starts closed, in line with the unchecked button and its right arrow. The open
    // state lives only in these widgets, so a newly built tab is closed again.
    advancedBody->setVisible(false);
    connect(advanced, &QToolButton::toggled, this, [advanced, advancedBody](bool open) {
        advanced->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        advancedBody->setVisible(open);
    });
    layout->addWidget(advancedBody);
    layout->addStretch(1);

    // This comes last because refresh uses the fields without null checks, apart from the address
    // label.
    connect(&m_state, &EditorState::changed, this, &TripDetailsTab::refresh);
    refresh();
}

// Makes a field whose typed text goes to two places. Typing "12" into the total seats stores "12"
// in totalSeats and the result of wholeNumberOrNull under "total_spots". The callback keeps `key`
// as a bare pointer, so callers must pass a string literal or something else that outlives the
// field.
DraftField* TripDetailsTab::availabilityField(const QString& label, const char* key, QString TripDraft::*text,
                                              const QString& hint, const QString& help) {
    return new DraftField(
        label, (*m_trip).*text,
        [this, key, text](const QString& typed) {
            TripDraft& trip = *m_trip;
            editAvailability(m_state, trip, key, typed, [&trip, text, &typed] { trip.*text = typed; });
        },
        1, hint, help, this);
}

// Exceptions from editTrip pass through to the caller; chooseActivity catches them itself to show
// a notice.
void TripDetailsTab::edit(const std::function<void()>& change) {
    m_state.editTrip(*m_trip, change);
}

// The fixed categories come first, then ids the trip holds that are not among them. Such an extra
// id is offered only while the trip holds it and leaves the menu after another choice.
QStringList TripDetailsTab::activityOptions() const {
    QStringList options = tripActivityCategories();
    for (const QString& id : m_trip->categoryIds()) {
        if (!options.contains(id))
            options << id;
    }
    return options;
}

void TripDetailsTab::chooseActivity(int index) {
    // This is a copy, so it stays usable if a refresh during the edit rebuilds the menu. An index
    // without data gives an empty string and changes nothing.
    const QString chosen = m_activity->itemData(index).toString();
    if (chosen.isEmpty())
        return;
    try {
        TripDraft& trip = *m_trip;
        edit([&trip, &chosen] {
            // Choosing one activity replaces all that were held: with two ids held, both are
            // cleared and the chosen one is set, in one edit. The list is taken first because the
            // loop changes the trip's categories.
            const QStringList held = trip.categoryIds();
            for (const QString& id : held)
                trip.setCategory(id, false);
            trip.setCategory(chosen, true);
        });
    } catch (const std::exception& error) {
        showNotice(this, errorText(error));
    }
}

void TripDetailsTab::refresh() {
    const TripDraft& trip = *m_trip;
    m_title->setValue(trip.title);
    m_slug->setValue(trip.slug);
    // Only the host is kept from the site's origin, so a slug "alps-week" reads as the host
    // followed by /trips/alps-week/, without a scheme.
    if (m_address)
        m_address->setText(m_host + QStringLiteral("/trips/") + trip.slug + QStringLiteral("/"));

    const QStringList options = activityOptions();
    // The menu's present ids are compared with the wanted ones, and the items are rebuilt only
    // when they differ. Compare ids, not labels, because the labels have lost their suffix.
    QStringList shown;
    for (int i = 0; i < m_activity->count(); ++i)
        shown << m_activity->itemData(i).toString();
    // Silences the menu until refresh ends, so that rebuilding it and setting its index notify
    // nobody.
    const QSignalBlocker blocker(m_activity);
    if (shown != options) {
        m_activity->clear();
        for (const QString& id : options)
            m_activity->addItem(activityLabel(id), id);
    }
    const QStringList held = trip.categoryIds();
    // A trip with several ids shows its first one. With none, index -1 leaves the placeholder
    // visible. The lookup can't miss, since activityOptions includes every held id.
    m_activity->setCurrentIndex(held.isEmpty() ? -1 : options.indexOf(held.first()));

    // The date fields don't listen to the state's changed signal themselves, so changes made
    // elsewhere reach them only through these calls.
    m_start->refresh();
    m_end->refresh();
    m_total->setValue(trip.totalSeats);
    m_filled->setValue(trip.filledSeats);
    // The draft works out this number, so it is read only after an edit has reached the draft. An
    // empty result is shown as "Not set".
    const QString remaining = trip.remainingSeats();
    m_remaining->setText(QStringLiteral("Remaining seats: ") +
                         (remaining.isEmpty() ? QStringLiteral("Not set") : remaining));
    m_threshold->setValue(trip.limitedSpotsThreshold);
    m_expiration->setValue(trip.expirationDays);
}
