/*
 * Works out which forms the supporting pages carry and answers what the Templates tab needs to
 * know about each: title, paths into the content, rich texts, consent flags and live path.
 * formUses makes the FormUse values; each holds a pointer to its page draft, so its answers follow
 * the draft as it stands when asked. The template name kept in the use steers nearly every choice.
 * FormUsesModel keeps the uses that pass a search beside their ready-made texts, matched row by
 * row, and changes only when show() is called with fresh uses.
 */
#include "website-editor/form-answers/form-templates-model.h"

#include "website-editor/shared-pages/website/trip-dates.h"

#include <QDateTime>
#include <algorithm>

namespace {

const QString contactTemplate = QStringLiteral("contact");
const QString emailListTemplate = QStringLiteral("email-list");
const QString instructorTemplate = QStringLiteral("instructor");
const QString scholarshipTemplate = QStringLiteral("scholarship");

// The gate for formUses: a page with another template gets no row at all. The comparison is exact,
// capitals included.
bool carriesForm(const QString& pageTemplate) {
    return pageTemplate == contactTemplate || pageTemplate == emailListTemplate ||
           pageTemplate == instructorTemplate || pageTemplate == scholarshipTemplate;
}

// The consent kinds of a template: each has a rich text "<kind>_consent" and a flag "<kind>_consent_required".
QStringList consentKinds(const QString& pageTemplate) {
    // The order here becomes the order of the buttons and check boxes, and each word becomes part
    // of a key: "marketing" gives "marketing_consent" and "marketing_consent_required".
    if (pageTemplate == emailListTemplate)
        return {QStringLiteral("transactional"), QStringLiteral("marketing")};
    if (pageTemplate == scholarshipTemplate)
        return {QStringLiteral("contact"), QStringLiteral("rules")};
    return {};
}

// These two templates have a single "consent" text and its flag in place of named kinds; no
// template has both.
bool hasConsentText(const QString& pageTemplate) {
    return pageTemplate == contactTemplate || pageTemplate == instructorTemplate;
}

// The text under `key` of an object, or nothing.
std::optional<QString> textMember(const Json& object, const char* key) {
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    // The kind is checked before the conversion, so a number or a null under the key gives nothing
    // instead of an exception.
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// A trip's catalogue row lets it show the waitlist: there is none, it has no
// publication, or the trip is launched.
bool launchedOrUnlisted(const TripCatalog& catalog, const QString& tripId) {
    if (!catalog.is_object())
        return true;
    const auto row = catalog.find(tripId.toStdString());
    if (row == catalog.end() || !row->is_object())
        return true;
    const auto publication = row->find("publication");
    // A null publication counts as none. Once there is a value, only the exact text "launched"
    // passes.
    return publication == row->end() || publication->is_null() || *publication == "launched";
}

} // namespace

// ---------------------------------------------------------------- FormUse

QString FormUse::title() const {
    // Tested first because a waitlist use also carries the contact template and page, and would
    // otherwise be listed under the contact page's own title.
    if (waitlist)
        return QStringLiteral("Sold Out / Waitlist");
    if (pageTemplate == emailListTemplate)
        return QStringLiteral("Trip Notifications / Email List");
    return page->title;
}

Json& FormUse::content() const {
    return page->contentForTemplate(pageTemplate);
}

Json FormUse::formPath() const {
    return pageTemplate == scholarshipTemplate ? Json::array({"application"}) : Json::array();
}

Json FormUse::pathOf(const QString& key) const {
    // The key "fields" gives ["application", "fields"] on a scholarship page and ["fields"] on the
    // others.
    Json path = formPath();
    path.push_back(key.toStdString());
    return path;
}

QString FormUse::pageUrl() const {
    return page->field(PageDraft::pageUrlField).value_or(QString());
}

QString FormUse::usedOn() const {
    return waitlist ? QStringLiteral("Sold-out trips · shares Contact Us fields") : pageUrl();
}

std::optional<qsizetype> FormUse::fieldCount() const {
    if (!page->websiteRecord)
        return std::nullopt;
    const Json* form = &*page->websiteRecord;
    if (pageTemplate == scholarshipTemplate) {
        // For a record that is no object the end iterator is only a filler; the next condition
        // tests the kind first and returns before comparing it.
        const auto application = form->is_object() ? form->find("application") : form->end();
        if (!form->is_object() || application == form->end())
            return std::nullopt;
        form = &*application;
    }
    if (!form->is_object())
        return std::nullopt;
    const auto fields = form->find("fields");
    if (fields == form->end() || !fields->is_array())
        return std::nullopt;
    // An empty list gives 0, which is not the same as nothing: the table shows "0" for the one and
    // "—" for the other.
    return qsizetype(fields->size());
}

QString FormUse::pageId() const {
    return page->websiteRecord ? textMember(*page->websiteRecord, "id").value_or(QString()) : QString();
}

bool FormUse::passes(const QString& search) const {
    // The two texts are joined before the search, so a match may run across the space between
    // them: "us /con" finds "Contact Us" at "/contact/".
    return (title() + QLatin1Char(' ') + pageUrl()).toLower().contains(search.toLower());
}

QList<FormUse> formUses(const EditorState& state) {
    QList<FormUse> uses;
    for (const QList<PageDraftPtr>& section : state.pages()) {
        for (const PageDraftPtr& page : section) {
            if (!page->websiteRecord)
                continue;
            const QString pageTemplate = textMember(*page->websiteRecord, "template").value_or(QString());
            if (!carriesForm(pageTemplate))
                continue;
            uses.append({page, pageTemplate, false});
            // Both uses point to the same draft, so an edit made through either one shows in the
            // other.
            if (pageTemplate == contactTemplate)
                uses.append({page, pageTemplate, true});
        }
    }
    std::stable_sort(uses.begin(), uses.end(),
                     [](const FormUse& a, const FormUse& b) { return a.title() < b.title(); });
    return uses;
}

std::optional<FormUse> findFormUse(const QList<FormUse>& uses, const QString& pageId, bool waitlist) {
    // The page id alone is not enough, since a contact page's two uses share it; the flag tells
    // them apart.
    for (const FormUse& use : uses) {
        if (use.waitlist == waitlist && use.pageId() == pageId)
            return use;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- rich texts and flags

QList<FormEntry> formRichEntries(const FormUse& use) {
    QList<FormEntry> entries;
    if (!use.waitlist)
        entries.append({QStringLiteral("submit_label"), QStringLiteral("Submit button")});
    if (use.pageTemplate == emailListTemplate)
        entries.append({QStringLiteral("form_heading"), QStringLiteral("Form heading")});
    if (hasConsentText(use.pageTemplate))
        entries.append({QStringLiteral("consent"), QStringLiteral("Contact consent")});
    // "transactional" becomes the key "transactional_consent" with the label "Transactional
    // consent".
    for (const QString& kind : consentKinds(use.pageTemplate))
        entries.append({kind + QStringLiteral("_consent"),
                        kind.left(1).toUpper() + kind.mid(1) + QStringLiteral(" consent")});
    entries.append({QStringLiteral("legal_links"), QStringLiteral("Privacy and terms links")});
    return entries;
}

QList<FormEntry> formConsentFlags(const FormUse& use) {
    QList<FormEntry> flags;
    if (hasConsentText(use.pageTemplate))
        flags.append({QStringLiteral("consent_required"), QStringLiteral("Require contact consent")});
    for (const QString& kind : consentKinds(use.pageTemplate))
        flags.append({kind + QStringLiteral("_consent_required"), QStringLiteral("Require ") + kind +
                                                                       QStringLiteral(" consent")});
    return flags;
}

bool acceptsPlainText(const FormUse& use, const QString& key) {
    return use.pageTemplate == scholarshipTemplate && key == QStringLiteral("submit_label");
}

// ---------------------------------------------------------------- the live form

QDate utcToday() {
    // Taken in UTC so that the answer does not depend on the time zone of the computer.
    return QDateTime::currentDateTimeUtc().date();
}

TripDraftPtr waitlistTrip(const EditorState& state, QDate today) {
    for (const TripDraftPtr& trip : state.trips()) {
        if (!trip->soldOut())
            continue;
        // With an end date of 10 June and 5 expiration days, daysTo gives 4 on 14 June and 5 > 4
        // holds; on 15 June 5 > 5 fails, so 14 June is the last day. Before the end date daysTo is
        // negative, so 0 expiration days still pass then.
        const std::optional<QDate> end = tripDate(trip->endDate);
        const std::optional<qint64> expirationDays = parseWholeNumber(trip->expirationDays);
        if (!end || !expirationDays || !launchedOrUnlisted(state.tripCatalog(), trip->id))
            continue;
        // The end date plus the expiration days is after today (no date arithmetic that can overflow).
        if (*expirationDays > end->daysTo(today))
            return trip;
    }
    return nullptr;
}

std::optional<QString> liveFormPath(const FormUse& use, const EditorState& state, QDate today) {
    // The page's own form gives a path even when its field is empty; only the waitlist use can
    // give nothing.
    if (!use.waitlist)
        return use.pageUrl();
    const TripDraftPtr trip = waitlistTrip(state, today);
    if (!trip)
        return std::nullopt;
    return QStringLiteral("/trips/") + trip->slug + QStringLiteral("/#waitlist");
}

// ---------------------------------------------------------------- FormUsesModel

const QString FormUsesModel::editText = QStringLiteral("Edit →");

void FormUsesModel::show(const QList<FormUse>& all, const QString& search) {
    QList<FormUse> uses;
    QList<QStringList> texts;
    for (const FormUse& use : all) {
        if (!use.passes(search))
            continue;
        const std::optional<qsizetype> count = use.fieldCount();
        texts.append({use.title(), use.usedOn(), count ? QString::number(*count) : QStringLiteral("—")});
        uses.append(use);
    }
    // With unchanged texts no reset is sent, so the view keeps its selection and scroll position.
    // The uses are still replaced, because opening a row must reach the current drafts and not the
    // ones from before a reload.
    if (texts == m_texts && uses.size() == m_uses.size()) {
        m_uses = uses; // the same rows, perhaps of reloaded page drafts
        return;
    }
    // Both lists change inside one reset: rowCount counts m_uses while data reads m_texts, so they
    // must stay the same length.
    beginResetModel();
    m_uses = uses;
    m_texts = texts;
    endResetModel();
}

int FormUsesModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, hence no rows under a valid parent.
    return parent.isValid() ? 0 : int(m_uses.size());
}

int FormUsesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FormUsesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_texts.size())
        return {};
    const QStringList& texts = m_texts[index.row()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // Handled before the lookup below because a row has only three texts, and the button
        // column's index would run past them. The button cell gets no tool tip.
        if (index.column() == EditColumn)
            return role == Qt::DisplayRole ? editText : QVariant();
        return texts[index.column()];
    }
    return {};
}

QVariant FormUsesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The button column falls to the default and gets an empty heading.
    switch (section) {
    case FormColumn:
        return QStringLiteral("Form");
    case UsedOnColumn:
        return QStringLiteral("Used on");
    case FieldsColumn:
        return QStringLiteral("Fields");
    default:
        return QString();
    }
}

Qt::ItemFlags FormUsesModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
