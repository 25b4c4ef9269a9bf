/*
 * Builds the editor page for one trip: a header with save and preview, a row of tabs, the view of
 * the chosen tab, and a summary panel beside it when there is room. The page is laid out once in
 * the constructor; after that refresh brings it up to date, both when the editor state reports a
 * change and when a tab is selected. refresh asks tabIdentity for a string that names the view now
 * needed and has makeTabView build a new one only when that string differs, so edits in a tab do
 * not rebuild it. The draft, the state and the callbacks come from the bindings.
 */
#include "website-editor/trips/trip-editor.h"

#include "website-editor/form-answers/form-answers.h"
#include "website-editor/shared-pages/controls/accessible-controls.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/preview-images.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/web/site-preview.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/trips/trip-booking-editor.h"
#include "website-editor/trips/trip-content-editor.h"
#include "website-editor/trips/trip-details-tab.h"
#include "website-editor/trips/trip-participants.h"
#include "website-editor/trips/trip-photos-tab.h"
#include "website-editor/trips/trip-timeline.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <optional>

namespace {

const QColor iconInk(0x3d, 0x4a, 0x55);
const QColor iconAccent(0x1f, 0x5f, 0x8b);

// The size of the gallery picture, shared by the preview request and the label that shows it, so
// that the picture fills the label.
constexpr int photoWidth = 190;
constexpr int photoHeight = 125;

QPushButton* iconButton(const QString& text, const QString& variant, OpsIcon icon, const QColor& color,
                        QWidget* parent) {
    auto* button = actionButton(text, variant, parent);
    button->setIcon(opsIcon(icon, color));
    button->setIconSize(QSize(16, 16));
    return button;
}

// The shared "not available yet" panel, for an index that names no tab.
QWidget* unbuiltTab(const QString& title, const QString& identity, QWidget* parent) {
    QWidget* view = unavailableScreen(title, parent);
    if (!identity.isEmpty())
        view->setObjectName(identity);
    view->layout()->setContentsMargins(0, 0, 0, 0);
    return view;
}

} // namespace

// Asks for the picture of a photo reference, cropped to cover the gallery size, and hands it to
// `show`. An empty reference is not looked up in the media folders but requested as an empty file
// name. `ratio` is the device pixel ratio of the screen the picture is meant for.
void requestGalleryPhoto(const QString& reference, const WebsiteMediaFolders& folders, qreal ratio,
                         QObject* receiver, std::function<void(const QPixmap&)> show) {
    const QString file = reference.isEmpty() ? QString() : websiteMediaFile(reference, folders);
    requestPreview(file, PreviewShape{QSize(photoWidth, photoHeight), PreviewFit::Cover, ratio}, receiver,
                   std::move(show));
}

// The position of a label is the tab index that selectTab, tabIdentity and makeTabView work with,
// so a label moved or inserted here needs the same change in the tab constants.
const QStringList& TripEditor::tabLabels() {
    static const QStringList labels = {QStringLiteral("Details"),
                                       QStringLiteral("Page content"),
                                       QStringLiteral("Photos"),
                                       QStringLiteral("Spots & payments"),
                                       QStringLiteral("Participants"),
                                       QStringLiteral("Waitlist"),
                                       QStringLiteral("Timeline & Automation")};
    return labels;
}

// The order matters at the end: tabs, tab host and summary must all exist before placeSummary and
// refresh run, because those two use them without checking.
TripEditor::TripEditor(TripEditorBindings bindings, WebsiteMediaFolders folders, QWidget* parent)
    : QWidget(parent), m_bindings(std::move(bindings)), m_folders(std::move(folders)) {
    setObjectName(QStringLiteral("TripEditor"));
    setAccessibleName(m_bindings.trip ? m_bindings.trip->title : QString());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = m_scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("TripEditorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("TripEditorPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(pageMargin, 24, pageMargin, 28);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addSpacing(20);
    layout->addWidget(buildTabs());
    layout->addWidget(dividerLine(page));
    layout->addSpacing(24);

    m_body = new QWidget(page);
    m_body->setObjectName(QStringLiteral("TripEditorBody"));
    auto* body = new QHBoxLayout(m_body);
    marginFree(body, 24);
    auto* host = new QWidget(m_body);
    m_tabHost = new QVBoxLayout(host);
    m_tabHost->setContentsMargins(0, 0, 0, 0);
    // The tab's panel takes all the width that is left over, while the summary keeps its fixed
    // width; both are aligned to the top, so a short one is not stretched to the height of the
    // other.
    body->addWidget(new Panel(host, 24, m_body), 1, Qt::AlignTop);
    m_summary = buildSummary();
    body->addWidget(m_summary, 0, Qt::AlignTop);
    // Installed only after m_summary is set, since the filter shows or hides it on the first
    // resize it sees.
    scroll->installEventFilter(this);
    layout->addWidget(m_body);
    layout->addSpacing(20);

    auto* remove = iconButton(QStringLiteral("Remove trip"), QStringLiteral("text"), OpsIcon::Delete,
                              QColor(0xb3, 0x26, 0x1e), page);
    remove->setObjectName(QStringLiteral("RemoveTrip"));
    // The returned task is not kept: a QCoro task starts at once and runs on without its handle,
    // and removeTrip watches for itself whether the editor is still there.
    connect(remove, &QPushButton::clicked, this, [this] { removeTrip(this); });
    layout->addWidget(remove, 0, Qt::AlignLeft);
    layout->addStretch(1);
    scroll->setWidget(page);

    // Each change of the editor state lands in refresh, whichever tab or page made it, so the
    // title, the unpublished mark and the summary follow edits without signals of their own.
    if (m_bindings.state)
        connect(m_bindings.state, &EditorState::changed, this, &TripEditor::refresh);
    placeSummary();
    refresh();
}

// Builds the header with empty texts; refresh fills in the title, the unpublished mark and the
// state of the save button.
QWidget* TripEditor::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    marginFree(row, 12);
    auto* left = new QVBoxLayout();
    left->setSpacing(6);
    auto* back = iconButton(QStringLiteral("All trips"), QStringLiteral("text"), OpsIcon::ArrowBack,
                            iconAccent, header);
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_bindings.state)
            m_bindings.state->openTrip(nullptr);
    });
    left->addWidget(back, 0, Qt::AlignLeft);
    m_title = plainLabel(QString(), QStringLiteral("TripEditorTitle"), header);
    m_title->setWordWrap(true);
    left->addWidget(m_title);
    m_unpublished =
        plainLabel(QStringLiteral("Unpublished edits"), QStringLiteral("TripEditorUnpublished"), header);
    left->addWidget(m_unpublished);
    row->addLayout(left, 1);

    auto* preview = iconButton(QStringLiteral("Preview"), QStringLiteral("outlined"), OpsIcon::OpenInNew,
                               iconInk, header);
    connect(preview, &QPushButton::clicked, this, [this] {
        if (m_bindings.state && m_bindings.trip)
            showSitePreview(this, *m_bindings.state, SitePreviewPage{std::nullopt, m_bindings.trip.get()},
                            m_bindings.settings);
    });
    row->addWidget(preview, 0, Qt::AlignBottom);
    m_saveButton = actionButton(QStringLiteral("Save & publish"), QStringLiteral("filled"), header);
    // Both conditions are asked again at the click, because the button's enabled state is only as
    // recent as the last refresh and a load, save or publish may have started since. A callback
    // that is not set counts as not running.
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (m_bindings.onSave && !(m_bindings.busy && m_bindings.busy()) &&
            !(m_bindings.publishing && m_bindings.publishing()))
            m_bindings.onSave();
    });
    row->addWidget(m_saveButton, 0, Qt::AlignBottom);
    return header;
}

QWidget* TripEditor::buildTabs() {
    auto* tabs = new QWidget(this);
    tabs->setObjectName(QStringLiteral("TripTabs"));
    auto* row = new QHBoxLayout(tabs);
    marginFree(row, 4);
    // The buttons are collected in label order, so refresh can compare a button's position with
    // m_selectedTab, and each click carries its own copy of the index.
    for (int i = 0; i < tabLabels().size(); ++i) {
        auto* tab = new TabButton(tabLabels()[i], tabs);
        tab->setProperty("variant", QStringLiteral("tab"));
        tab->setProperty("tripTab", true);
        connect(tab, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        row->addWidget(tab);
        m_tabs << tab;
    }
    row->addStretch(1);
    return tabs;
}

// Builds the summary panel with its texts empty. The photo and the "No photo selected" block are
// both in the column, and refreshSummary switches between them when a picture request is answered.
QWidget* TripEditor::buildSummary() {
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    marginFree(column, 8);
    column->addWidget(new Eyebrow(QStringLiteral("Gallery preview"), content));
    m_photo = new QLabel(content);
    m_photo->setObjectName(QStringLiteral("GalleryPhoto"));
    m_photo->setFixedSize(photoWidth, photoHeight);
    column->addWidget(m_photo);
    m_noPhoto = new ImageBlock(QStringLiteral("No photo selected"), photoHeight, content);
    column->addWidget(m_noPhoto);
    column->addSpacing(4);
    m_summaryTitle = plainLabel(QString(), QStringLiteral("SummaryTitle"), content);
    m_summaryTitle->setWordWrap(true);
    column->addWidget(m_summaryTitle);
    m_summaryDates = plainLabel(QString(), QStringLiteral("SummaryDates"), content);
    m_summaryDates->setWordWrap(true);
    column->addWidget(m_summaryDates);
    column->addSpacing(6);
    column->addWidget(dividerLine(content));
    column->addSpacing(6);
    column->addWidget(new Eyebrow(QStringLiteral("Appears in"), content));
    m_listings = plainLabel(QString(), QStringLiteral("SummaryListings"), content);
    m_listings->setWordWrap(true);
    column->addWidget(m_listings);
    auto* panel = new Panel(content, 20, this);
    panel->setObjectName(QStringLiteral("TripSummary"));
    panel->setFixedWidth(summaryWidth);
    return panel;
}

// isHidden tells whether placeSummary has hidden the panel itself. isVisible would also be false
// while the editor's window is not shown yet.
bool TripEditor::showsSummary() const {
    return !m_summary->isHidden();
}

// Only watches: the event is passed on, so the scroll area still handles its own resize.
bool TripEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll && event->type() == QEvent::Resize)
        placeSummary();
    return QWidget::eventFilter(watched, event);
}

// Measures the scroll area less the page margin on both sides, which is the width the tab and the
// summary have to share. A width exactly at the threshold still hides the summary.
void TripEditor::placeSummary() {
    m_summary->setVisible(m_scroll->width() - 2 * pageMargin > summaryThreshold);
}

// An index without a label is ignored. Choosing the open tab again only refreshes, as its identity
// is unchanged and its view is kept.
void TripEditor::selectTab(int index) {
    if (index < 0 || index >= tabLabels().size())
        return;
    m_selectedTab = index;
    refresh();
}

// Names the view a tab needs at this moment; refresh rebuilds the view when the name changes. If
// Spots & payments is opened before the website has loaded, the name is "spots-not-loaded"; the
// first refresh after loading yields "spots", and the editor is built anew with the loaded data.
// Whatever should force a rebuild has to show in this string, and whatever changes while typing
// must stay out of it, or the field being edited would be replaced.
QString TripEditor::tabIdentity(int index) const {
    switch (index) {
    case SpotsAndPayments:
        return m_bindings.websiteLoaded && m_bindings.websiteLoaded() ? QStringLiteral("spots")
                                                                      : QStringLiteral("spots-not-loaded");
    case Participants:
        return QStringLiteral("trip-participants-") + m_bindings.tripId;
    case Waitlist:
        return QStringLiteral("trip-waitlist-") + m_bindings.tripId;
    // A trip without a saved version gets the pointer page, and the first refresh after it is
    // saved swaps in the real timeline.
    case Timeline:
        return m_bindings.inSavedCatalog && m_bindings.inSavedCatalog()
                   ? QStringLiteral("trip-timeline-") + m_bindings.tripId
                   : QStringLiteral("timeline-pointer");
    // The remaining tabs need no rebuild while they are open, so their label is enough.
    default:
        return tabLabels()[index];
    }
}

// Each tab's view.
QWidget* TripEditor::makeTabView(int index) {
    const QString identity = tabIdentity(index);
    switch (index) {
    case Details:
        return new TripDetailsTab(*m_bindings.state, m_bindings.trip, m_bindings.settings.publicSiteOrigin,
                                  &QDate::currentDate, this);
    case PageContent:
        return new TripContentEditor(*m_bindings.state, m_bindings.trip, this);
    case Photos:
        return new TripPhotosTab(*m_bindings.state, m_bindings.trip, m_folders, this);
    case SpotsAndPayments:
        return new TripBookingEditor(*m_bindings.state, m_bindings.trip,
                                     m_bindings.websiteLoaded && m_bindings.websiteLoaded(),
                                     secureRandomBytes, this);
    case Participants:
        // The callbacks are matched by position, so their order has to follow the fields of the
        // struct they fill.
        return new TripParticipants({m_bindings.loadTripParticipants, m_bindings.loadTripPaymentReview,
                                     m_bindings.refundTripPayment, m_bindings.submitTripDisputeEvidence,
                                     m_bindings.collectTripBalance},
                                    identity, &QDateTime::currentDateTimeUtc, this);
    case Waitlist:
        return waitlistView(identity);
    case Timeline:
        // Decided by the identity and not by asking inSavedCatalog again, so the view always
        // agrees with the name refresh stores for it.
        if (identity == QStringLiteral("timeline-pointer"))
            return timelinePointer();
        return timelineView();
    default:
        return unbuiltTab(tabLabels()[index], QString(), this);
    }
}

// The trip's waitlist: the answers table in waitlist mode, in a box 600 high
// (the tab's panel around it gives the padding).
QWidget* TripEditor::waitlistView(const QString& identity) {
    const QString title = m_bindings.trip ? m_bindings.trip->title : QString();
    auto* box = new QWidget(this);
    box->setObjectName(identity);
    box->setFixedHeight(600);
    marginFree(new QVBoxLayout(box))
        ->addWidget(new FormAnswers({.title = QStringLiteral("Waitlist"),
                                     .subtitle = QStringLiteral("Waitlist submissions for ") + title + QLatin1Char('.'),
                                     .waitlist = true},
                                    m_bindings.loadTripWaitlist, m_bindings.downloadFormAttachment, box));
    return box;
}

// The trip's timeline, for a trip of the saved catalogue; its drafts live in
// the editor state, so its unsaved edits outlive the tab.
QWidget* TripEditor::timelineView() {
    const QString startDate = m_bindings.trip ? m_bindings.trip->startDate : QString();
    return new TripTimeline(*m_bindings.state, m_bindings.tripId, startDate, timelineLoaders(m_bindings),
                            timelineSavers(m_bindings),
                            {m_bindings.loadIntakeTemplates, m_bindings.saveIntakeTemplate,
                             m_bindings.loadEmailTemplates, m_bindings.saveEmailTemplate},
                            {}, this);
}

// Shown instead of the timeline for a trip that is not in the saved catalogue; its button leads to
// the tab where the setup starts.
QWidget* TripEditor::timelinePointer() {
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("timeline-pointer"));
    auto* column = new QVBoxLayout(view);
    marginFree(column, 10);
    column->addWidget(
        plainLabel(QStringLiteral("Timeline & Automation"), QStringLiteral("TabHeading"), view));
    auto* text =
        plainLabel(QStringLiteral("Set up and save this trip’s Spots & payments before adding payment "
                                  "dates, forms, emails or notes."),
                   QStringLiteral("TabText"), view);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* open = actionButton(QStringLiteral("Open Spots & payments"), QStringLiteral("outlined"), view);
    // This click replaces the very view the button sits in. That works because refresh removes the
    // old view with deleteLater, after the click has been handled.
    connect(open, &QPushButton::clicked, this, [this] { selectTab(SpotsAndPayments); });
    column->addSpacing(4);
    column->addWidget(open, 0, Qt::AlignLeft);
    return view;
}

// Brings the header, the tab buttons, the tab view and the summary in line with the draft. It runs
// on each state change, so it must stay cheap and must not replace a view that is still the right
// one. Without a trip or a state it does nothing.
void TripEditor::refresh() {
    const std::shared_ptr<TripDraft>& trip = m_bindings.trip;
    if (!trip || !m_bindings.state)
        return;
    m_title->setText(trip->title);
    m_unpublished->setVisible(trip->dirty);
    const bool busy = m_bindings.busy && m_bindings.busy();
    const bool publishing = m_bindings.publishing && m_bindings.publishing();
    // The label passes through buttonText because Qt reads a single "&" in a button's text as the
    // mark of a shortcut key.
    m_saveButton->setText(busy ? QStringLiteral("Saving…") : buttonText(QStringLiteral("Save & publish")));
    m_saveButton->setEnabled(!busy && !publishing);
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setChosen(i == m_selectedTab);

    const QString identity = tabIdentity(m_selectedTab);
    // The second condition covers the first run, when no view exists yet.
    if (identity != m_tabIdentity || !m_tabView) {
        if (m_tabView) {
            // The old view is taken out of the layout and hidden at once, since deleteLater keeps
            // it alive until control is back in the event loop; it would otherwise show next to
            // the new one. Deleting it directly could destroy a widget whose signal is still being
            // handled.
            m_tabHost->removeWidget(m_tabView);
            m_tabView->hide();
            m_tabView->deleteLater();
        }
        m_tabView = makeTabView(m_selectedTab);
        m_tabIdentity = identity;
        m_tabHost->addWidget(m_tabView);
    }
    refreshSummary();
}

// Relies on refresh having checked that there is a trip.
void TripEditor::refreshSummary() {
    const TripDraft& trip = *m_bindings.trip;
    const QStringList photos = trip.photos();
    const QString reference = photos.isEmpty() ? QString() : photos.first();
    // The first photo stands for the trip. It is requested only when the reference changes, so
    // typing in a text field does not load the picture again.
    if (reference != m_photoReference) {
        // Stored before the request, so that an answer given at once already passes the check in
        // the callback.
        m_photoReference = reference;
        requestGalleryPhoto(reference, m_folders, devicePixelRatioF(), this, [this, reference](const QPixmap& picture) {
            // Answers may arrive late: if photo A is replaced by B while A is loading, A's picture
            // no longer matches the stored reference and is dropped.
            if (reference != m_photoReference)
                return;
            m_photo->setPixmap(picture);
            m_photo->setVisible(!picture.isNull());
            m_noPhoto->setVisible(picture.isNull());
        });
    }
    m_summaryTitle->setText(trip.title);
    m_summaryDates->setText(trip.dates());
    // A trip is listed under "All Trips" whatever its categories, so that line comes first and one
    // line per category id follows; two categories give three lines.
    QStringList listings{QStringLiteral("All Trips")};
    listings << trip.categoryIds();
    m_listings->setText(listings.join(QLatin1Char('\n')));
}

// Asks for confirmation and then removes the trip from the editor state. The editor is passed as a
// QPointer because it can be deleted while the dialog is open, and the code after the wait has to
// notice that.
QCoro::Task<> TripEditor::removeTrip(QPointer<TripEditor> self) {
    if (!self || self->m_removing || !self->m_bindings.state || !self->m_bindings.trip)
        co_return;
    // Keeps a second click from opening another dialog. Each way out that still has an editor
    // resets it, or the button would stay without effect.
    self->m_removing = true;
    try {
        QDialog* dialog = messageDialog(
            self, QStringLiteral("Remove this trip?"),
            QStringLiteral(
                "This removes the trip from your working website. Save & publish to keep the removal. "
                "The live website is unchanged."),
            false, {{QStringLiteral("Cancel"), false, 0}, {QStringLiteral("Remove trip"), true, 1}});
        const int answer = co_await dialogResult(dialog);
        if (!self)
            co_return;
        // Reset before the removal, after which this coroutine does not touch the editor again
        // unless an error is thrown.
        self->m_removing = false;
        // Only the "Remove trip" button answers 1; with any other result the trip stays.
        if (answer == 1)
            self->m_bindings.state->removeTrip(*self->m_bindings.trip);
    } catch (const std::exception& error) {
        // A failure of the dialog or of the removal ends up here and is shown as a notice,
        // provided the editor still exists to show it on.
        if (self) {
            self->m_removing = false;
            showNotice(self, QString::fromUtf8(error.what()));
        }
    }
}
