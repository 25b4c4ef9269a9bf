/*
 * Builds the form for an advertising page as one column of controls, each bound by a JSON path to
 * a value in the page's content. The constructor walks tables that pair a content key with its
 * wording, makes the controls once and ends with refresh(), which fills them. The fixed fields
 * belong to m_bindings and the numbered social links to m_socials, so a refresh has to reach both.
 * The content is looked up in the page through contentForTemplate each time instead of being held
 * here.
 */
#include "website-editor/opportunities/advertising-editor.h"

#include "foundation/contract.h"
#include "website-editor/shared-pages/controls/panels.h"

#include <QCheckBox>
#include <QList>
#include <QVBoxLayout>
#include <optional>

namespace {

// Passed to each contentForTemplate call in this file, so the bindings, the social links and ad()
// all ask the page for the same content.
const QString advertisingTemplate = QStringLiteral("advertising");

// An e-mail action's destination: shown empty when null; stored without the
// white space around it, and as null when nothing is left.
TextForm destinationForm() {
    // Reads the stored value for display. The text already on screen is ignored, so the field
    // follows what was stored, not what was typed.
    return {[](const Json& value, const QString&) -> std::optional<QString> {
                if (value.is_null())
                    return QString();
                // get<std::string>() throws on a value of another type, so a number or an object
                // leaves here as nullopt, which stays distinct from the empty text of a null.
                if (!value.is_string())
                    return std::nullopt;
                return QString::fromStdString(value.get<std::string>());
            },
            [](const QString& text) {
                // "  /contact " is stored as "/contact"; "   " trims to nothing and is stored as
                // null, which the reader above shows as an empty field again.
                const QString trimmed = trimText(text);
                return trimmed.isEmpty() ? Json(nullptr) : jsonText(trimmed);
            }};
}

} // namespace

// The key finds the entry in the content and the label is only its wording, and the two may
// differ: "receive_heading" is shown as "Benefits heading". A label can be reworded freely, but a
// changed key points at another entry.
const QList<LabelledKey>& AdvertisingEditor::richEntries() {
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<LabelledKey> entries = {
        {QStringLiteral("heading"), QStringLiteral("Desktop heading")},
        {QStringLiteral("mobile_heading"), QStringLiteral("Mobile heading")},
        {QStringLiteral("subtitle"), QStringLiteral("Subtitle")},
        {QStringLiteral("social_heading"), QStringLiteral("Social heading")},
        {QStringLiteral("audience_heading"), QStringLiteral("Audience heading")},
        {QStringLiteral("audience_body"), QStringLiteral("Audience details")},
        {QStringLiteral("jobs_heading"), QStringLiteral("Jobs heading")},
        {QStringLiteral("jobs_body"), QStringLiteral("Jobs details")},
        {QStringLiteral("jobs_note"), QStringLiteral("Jobs note")},
        {QStringLiteral("listing_heading"), QStringLiteral("Listing heading")},
        {QStringLiteral("featured_heading"), QStringLiteral("Featured heading")},
        {QStringLiteral("featured_body"), QStringLiteral("Featured details")},
        {QStringLiteral("standard_heading"), QStringLiteral("Standard heading")},
        {QStringLiteral("standard_body"), QStringLiteral("Standard details")},
        {QStringLiteral("receive_heading"), QStringLiteral("Benefits heading")},
        {QStringLiteral("receive_body"), QStringLiteral("Benefits details")},
        {QStringLiteral("products_heading"), QStringLiteral("Products heading")},
        {QStringLiteral("products_intro"), QStringLiteral("Products introduction")},
        {QStringLiteral("products_audience"), QStringLiteral("Products audience")},
        {QStringLiteral("products_partners"), QStringLiteral("Products partners")},
        {QStringLiteral("products_sponsorships"), QStringLiteral("Sponsorship options")},
        {QStringLiteral("products_note"), QStringLiteral("Products note")},
        {QStringLiteral("volunteer_heading"), QStringLiteral("Volunteer heading")},
        {QStringLiteral("volunteer_intro"), QStringLiteral("Volunteer introduction")},
        {QStringLiteral("volunteer_body"), QStringLiteral("Volunteer details")},
        {QStringLiteral("volunteer_note"), QStringLiteral("Volunteer note")},
        {QStringLiteral("pricing_heading"), QStringLiteral("Pricing heading")},
        {QStringLiteral("pricing_intro"), QStringLiteral("Pricing introduction")},
        {QStringLiteral("pricing_body"), QStringLiteral("Pricing details")},
        {QStringLiteral("contact_heading"), QStringLiteral("Contact heading")},
        {QStringLiteral("contact_intro"), QStringLiteral("Contact introduction")},
        {QStringLiteral("contact_note"), QStringLiteral("Contact note")},
    };
    return entries;
}

namespace {

// Each key names an object holding "label" and "href". The constructor makes two fields per row,
// in this order, so a new row needs no other change there.
const QList<LabelledKey> emailActions = {
    {QStringLiteral("header_email"), QStringLiteral("Top email button")},
    {QStringLiteral("contact_email"), QStringLiteral("Contact email button")},
};

// The prefix "mobile" carries meaning: the constructor tells renditions from main photos by it, so
// a main photo's key must not begin that way.
const QList<LabelledKey> photographs = {
    {QStringLiteral("audience"), QStringLiteral("Audience photo")},
    {QStringLiteral("mobile_audience"), QStringLiteral("Mobile audience rendition")},
    {QStringLiteral("jobs_one"), QStringLiteral("Jobs photo 1")},
    {QStringLiteral("jobs_two"), QStringLiteral("Jobs photo 2")},
    {QStringLiteral("jobs_three"), QStringLiteral("Jobs photo 3")},
    {QStringLiteral("products_one"), QStringLiteral("Products photo 1")},
    {QStringLiteral("mobile_products_one"), QStringLiteral("Mobile products rendition")},
    {QStringLiteral("products_two"), QStringLiteral("Products photo 2")},
};

} // namespace

// m_bindings is built from m_editing, so the header has to keep declaring m_editing first. `page`
// is copied rather than moved into it because the lambdas here and below capture the pointer too.
AdvertisingEditor::AdvertisingEditor(EditorState& state, PageDraftPtr page, Settings settings, QWidget* parent)
    : PageEditorView(parent), m_editing(this, state, page, std::move(settings)),
      m_bindings(m_editing, [page]() -> Json& { return page->contentForTemplate(advertisingTemplate); }) {
    setObjectName(QStringLiteral("AdvertisingEditor"));
    // Called only for its check, before the first control is made; the returned reference is
    // dropped.
    ad(); // a page of another template fails here
    QVBoxLayout* layout = panelColumn(this);
    // The widget the column is installed on becomes the parent of the controls, which Qt then
    // deletes along with it.
    QWidget* body = layout->parentWidget();
    addPageTop(layout, body, m_bindings, m_editing, QStringLiteral("Preview Advertising page"));
    addRichEntries(layout, body, m_bindings, m_editing, QStringLiteral("Page content"), richEntries());

    addSectionHeading(layout, QStringLiteral("Email actions"), body);
    layout->addWidget(new Note(QStringLiteral("The reference buttons have no observed destination. Leave a "
                                              "destination blank to preserve that state, or enter the intended link."),
                               body));
    layout->addSpacing(16);
    for (const LabelledKey& action : emailActions) {
        // For "header_email" the two paths are ["header_email", "label"] and ["header_email",
        // "href"].
        const std::string key = action.key.toStdString();
        layout->addWidget(
            m_bindings.textField(action.label + QStringLiteral(" label"), Json::array({key, "label"}), body));
        // Only the destination takes destinationForm(), since a blank one has to be stored as
        // null; the label keeps the default form.
        layout->addWidget(m_bindings.textField(action.label + QStringLiteral(" destination"),
                                               Json::array({key, "href"}), body, destinationForm()));
    }
    layout->addSpacing(24);

    addSectionHeading(layout, QStringLiteral("Photos"), body);
    layout->addWidget(
        new Note(QStringLiteral("Choose photos from your computer, then use Save draft to keep your changes."), body));
    layout->addSpacing(16);
    // True for "jobs_one", false for "mobile_audience": the same split the scholarship editor
    // makes by passing true or false for each photo.
    addPhotoEntries(layout, body, m_bindings, photographs,
                    [](const QString& key) { return !key.startsWith(QStringLiteral("mobile")); });

    layout->addSpacing(8);
    addSectionHeading(layout, QStringLiteral("Social links"), body);
    // The callback makes the controls of one social link. It must bind them to the `bindings` it
    // is handed, not to m_bindings, because m_socials is refreshed separately.
    m_socials = std::make_unique<NumberedEntries>(
        layout, body, m_editing, [page]() -> Json& { return page->contentForTemplate(advertisingTemplate); },
        Json::array({"socials"}), [](ContentBindings& bindings, QVBoxLayout* fields, QWidget* social, int index) {
            // Wording counts from 1 and paths from 0: index 0 gives "Social 1 label" on
            // ["socials", 0, "label"].
            const QString n = QString::number(index + 1);
            const QString name = QStringLiteral("Social ") + n;
            fields->addWidget(bindings.textField(name + QStringLiteral(" label"),
                                                 Json::array({"socials", index, "label"}), social));
            fields->addWidget(bindings.textField(name + QStringLiteral(" destination"),
                                                 Json::array({"socials", index, "href"}), social));
            fields->addWidget(bindings.textField(name + QStringLiteral(" icon URL"),
                                                 Json::array({"socials", index, "icon", "src"}), social));
            fields->addWidget(bindings.checkBox(QStringLiteral("Open social ") + n + QStringLiteral(" in a new tab"),
                                                Json::array({"socials", index, "new_tab"}), social));
        });

    // Has to come last, because refresh() dereferences m_socials, which is null until the
    // statement above.
    refresh();
}

// Const for the editor, not for the page: writing through this reference changes the page's
// content directly, without passing through m_editing.
Json& AdvertisingEditor::ad() const {
    return m_editing.page()->contentForTemplate(advertisingTemplate);
}

// Shows the page's current values in the controls that exist already. Neither call covers the
// other's controls, so leaving one out would keep old values on screen.
void AdvertisingEditor::refresh() {
    m_bindings.refresh();
    m_socials->refresh();
}
