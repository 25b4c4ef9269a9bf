// The advertising page editor used as a user would: each field and box once,
// the 32 rich-text entries in the order of the page's layout (answered by a
// fake rich-text editor), and the photographs with and without a description.
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/page-editor-screen.h"
#include "website-editor/opportunities/advertising-editor.h"

#include <QTest>

namespace {

// The buttons of the page content, left column of the layout first, then the right one.
const QStringList contentButtons = {
    "Edit Desktop heading",     "Edit Mobile heading",      "Edit Subtitle",           "Edit Social heading",
    "Edit Audience heading",    "Edit Audience details",    "Edit Jobs heading",       "Edit Jobs details",
    "Edit Jobs note",           "Edit Listing heading",     "Edit Featured heading",   "Edit Featured details",
    "Edit Standard heading",    "Edit Standard details",    "Edit Benefits heading",   "Edit Benefits details",
    "Edit Products heading",    "Edit Products introduction", "Edit Products audience", "Edit Products partners",
    "Edit Sponsorship options", "Edit Products note",       "Edit Volunteer heading",  "Edit Volunteer introduction",
    "Edit Volunteer details",   "Edit Volunteer note",      "Edit Pricing heading",    "Edit Pricing introduction",
    "Edit Pricing details",     "Edit Contact heading",     "Edit Contact introduction", "Edit Contact note"};

// The JSON keys under "photos", shared by the loop that builds the fixture. The two that begin
// with "mobile_" are the renditions, which later lose their description.
const char* const photoKeys[] = {"audience", "mobile_audience", "jobs_one",           "jobs_two",
                                 "jobs_three", "products_one",  "mobile_products_one", "products_two"};

// Builds a fresh record on each call, so a test may erase or overwrite parts of its copy without
// touching what another test sees. The keys in the list become the page's rich-text entries, and
// richEntries addresses some of them by these names.
Json advertisingContent() {
    Json content = pageContent(
        "advertising", "Advertise with us", "/advertise/",
        {"heading",          "mobile_heading",    "subtitle",          "social_heading",        "audience_heading",
         "audience_body",    "jobs_heading",      "jobs_body",         "jobs_note",             "listing_heading",
         "featured_heading", "featured_body",     "standard_heading",  "standard_body",         "receive_heading",
         "receive_body",     "products_heading",  "products_intro",    "products_audience",     "products_partners",
         "products_sponsorships", "products_note", "volunteer_heading", "volunteer_intro",     "volunteer_body",
         "volunteer_note",   "pricing_heading",   "pricing_intro",     "pricing_body",          "contact_heading",
         "contact_intro",    "contact_note"});
    // A null destination stands for a button without a link. layoutFollowsThePage relies on it to
    // check that such a field opens empty, while the contact button below covers a destination
    // that is set.
    content["header_email"] = {{"label", "Email us"}, {"href", nullptr}};
    content["contact_email"] = {{"label", "Write to us"}, {"href", "mailto:ads@example.org"}};
    content["photos"] = Json::object();
    // Each photo gets a path and a description derived from its own key, for example
    // "/media/uploads/jobs_one.jpg" with the description "jobs_one", so a value shown or stored
    // under the wrong photo stands out.
    for (const char* key : photoKeys)
        content["photos"][key] = {{"src", std::string("/media/uploads/") + key + ".jpg"}, {"alt", key}};
    // The renditions carry no "alt" key at all, which matches the editor offering no description
    // row for them.
    for (const char* key : {"mobile_audience", "mobile_products_one"})
        content["photos"][key].erase("alt");
    // The two entries start with opposite "new_tab" values, so one click per box covers both
    // directions: the first goes from true to false, the second from false to true.
    content["socials"] = Json::array({{{"label", "Instagram"}, {"href", "https://instagram.example/"},
                                       {"icon", {{"src", "/icons/ig.svg"}}}, {"new_tab", true}},
                                      {{"label", "Podcast"}, {"href", "/podcast/"},
                                       {"icon", {{"src", "/icons/mic.svg"}}}, {"new_tab", false}}});
    // A key that no row of the tables below addresses, and a plain string rather than an object or
    // list. It gives the record something that edits elsewhere have to leave alone.
    content["sponsors"] = "kept";
    return content;
}

struct AdvertisingScreen : PageEditorScreen {
    explicit AdvertisingScreen(const Json& content) : PageEditorScreen(content, of<AdvertisingEditor>()) {}
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself
// but supplies the rows for the slot of the same name, so the two must be renamed together.
class AdvertisingEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // Yields 26 rows: four for the email buttons, fourteen for the photos, six for the social text
    // fields and two for their boxes. Paths are JSON arrays in text form, with names for object
    // keys and numbers for list positions.
    void eachControlStoresItsValue_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("typed");  // typed letter by letter after clearing; "tick" ticks the box
        QTest::addColumn<QString>("stored"); // the JSON value stored
        QTest::addColumn<QString>("shown");  // what the field shows afterwards

        // Labels keep the blanks around them, unlike the email destinations in the next rows,
        // where "  x  " is stored and shown as "x".
        QTest::newRow("top email label") << "Top email button label" << R"(["header_email","label"])" << " Mail "
                                         << R"(" Mail ")" << " Mail ";
        QTest::newRow("top email destination trimmed")
            << "Top email button destination" << R"(["header_email","href"])" << "  x  " << R"("x")" << "x";
        QTest::newRow("contact email label") << "Contact email button label" << R"(["contact_email","label"])" << ""
                                             << R"("")" << "";
        // Blanks alone trim down to nothing, and an empty destination is stored as null, not as
        // "". The fixture starts with a mailto link here, so the row also proves that an existing
        // link can be removed.
        QTest::newRow("contact email destination blank")
            << "Contact email button destination" << R"(["contact_email","href"])" << "   " << "null" << "";
        const QList<std::pair<QString, QString>> photos = {
            {"Audience photo", "audience"},       {"Mobile audience rendition", "mobile_audience"},
            {"Jobs photo 1", "jobs_one"},         {"Jobs photo 2", "jobs_two"},
            {"Jobs photo 3", "jobs_three"},       {"Products photo 1", "products_one"},
            {"Mobile products rendition", "mobile_products_one"}, {"Products photo 2", "products_two"}};
        // Each photo adds a URL row, and six of the eight add a description row too. The pair's
        // first part is the stem of the control's label, the second the key under "photos".
        for (const auto& [label, key] : photos) {
            QTest::addRow("%s URL", qPrintable(key)) << label + " URL" << QString(R"(["photos","%1","src"])").arg(key)
                                                     << "/media/uploads/b.png" << R"("/media/uploads/b.png")"
                                                     << "/media/uploads/b.png";
            // The renditions have no description control to look up, so a row for one would fail.
            if (!key.startsWith(QStringLiteral("mobile")))
                QTest::addRow("%s description", qPrintable(key))
                    << label + " description" << QString(R"(["photos","%1","alt"])").arg(key) << "On stage "
                    << R"("On stage ")" << "On stage ";
        }
        // Labels count from one but list positions from zero: "Social 2 label" writes to
        // ["socials",1,"label"].
        for (int n = 1; n <= 2; ++n) {
            const int i = n - 1;
            QTest::addRow("social %d label", n) << QString("Social %1 label").arg(n)
                                                << QString(R"(["socials",%1,"label"])").arg(i) << "Radio"
                                                << R"("Radio")" << "Radio";
            // Social destinations are stored exactly as typed, blanks included, in contrast to the
            // trimmed email destinations above.
            QTest::addRow("social %d destination keeps blanks", n)
                << QString("Social %1 destination").arg(n) << QString(R"(["socials",%1,"href"])").arg(i)
                << " https://radio.example/ " << R"(" https://radio.example/ ")" << " https://radio.example/ ";
            QTest::addRow("social %d icon", n) << QString("Social %1 icon URL").arg(n)
                                               << QString(R"(["socials",%1,"icon","src"])").arg(i) << "/r.svg"
                                               << R"("/r.svg")" << "/r.svg";
        }
        // A box has no text to compare, so its "shown" column stays empty.
        QTest::newRow("social 1 new tab cleared")
            << "Open social 1 in a new tab" << R"(["socials",0,"new_tab"])" << "tick" << "false" << "";
        QTest::newRow("social 2 new tab ticked")
            << "Open social 2 in a new tab" << R"(["socials",1,"new_tab"])" << "tick" << "true" << "";
    }

    // Each row opens its own screen on a new record, so an edit from one row cannot hide or cause
    // a failure in the next.
    void eachControlStoresItsValue() {
        QFETCH(QString, control);
        QFETCH(QString, path);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        AdvertisingScreen screen(advertisingContent());
        checkStoredValue(screen, control, path, typed, stored, shown);
    }

    void layoutFollowsThePage() {
        AdvertisingScreen screen(advertisingContent());
        // Compares whole lists, so a missing, extra or moved button fails the test. A new
        // rich-text entry must be added to contentButtons at its place in the layout.
        QCOMPARE(editButtonNames(screen.editor), contentButtons);
        const QStringList rows = rowLabels(screen.editor);
        QCOMPARE(rows.mid(0, 6), (QStringList{"Browser title", "Page URL", "Top email button label",
                                              "Top email button destination", "Contact email button label",
                                              "Contact email button destination"}));
        // The leading blank limits the match to labels with "description" as a separate word.
        // Eight photos less two renditions give six.
        QCOMPARE(rows.filter(QStringLiteral(" description")).size(), 6);
        QVERIFY(!rows.contains(QStringLiteral("Mobile audience rendition description")));
        QVERIFY(!rows.contains(QStringLiteral("Mobile products rendition description")));
        QCOMPARE(rows.mid(rows.size() - 4), (QStringList{"Social 2 label", "Social 2 destination",
                                                         "Social 2 icon URL", "Open social 2 in a new tab"}));
        // The renditions count here as well: they lack a description, not a preview.
        QCOMPARE(screen.editor->findChildren<PhotoPreview*>().size(), 8);
        QVERIFY(fieldLabelled(screen.editor, QStringLiteral("Top email button destination"))->text().isEmpty());
        QVERIFY(buttonNamed(screen.editor, QStringLiteral("Preview Advertising page")));
    }

    // Samples both ends of the layout and the end of its left column, where a button paired with
    // its neighbour's key would show up, plus one entry whose change is cancelled.
    void richEntries_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("apply");
        QTest::newRow("first, applied") << "Edit Desktop heading" << "heading" << true;
        QTest::newRow("last of the left column, applied") << "Edit Benefits details" << "receive_body" << true;
        QTest::newRow("last, applied") << "Edit Contact note" << "contact_note" << true;
        QTest::newRow("cancelled") << "Edit Sponsorship options" << "products_sponsorships" << false;
    }

    void richEntries() {
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(bool, apply);
        AdvertisingScreen screen(advertisingContent());
        // The entries sit at the top level of the record, so the key alone makes the path: heading
        // becomes ["heading"].
        checkRichEntry(screen, button, QString(R"(["%1"])").arg(key), apply);
    }

    // Damaged or incomplete content must still open. Without the list there are no social rows,
    // and a value of the wrong type locks its own field and not its neighbour.
    void aMissingSocialListShowsNoEntries() {
        Json content = advertisingContent();
        content.erase("socials");
        // A number is neither text nor null, the two kinds of destination the other tests use, so
        // the field cannot show it and has to be disabled.
        content["header_email"]["href"] = 7;
        AdvertisingScreen screen(content);
        // The boxes on this page belong to the social entries, so finding none proves that no
        // entry was built.
        QVERIFY(screen.editor->findChildren<QCheckBox*>().isEmpty());
        QVERIFY(!fieldLabelled(screen.editor, QStringLiteral("Top email button destination"))->isEnabled());
        QVERIFY(fieldLabelled(screen.editor, QStringLiteral("Contact email button destination"))->isEnabled());
    }
};

// Supplies main() and runs the slots above. The .moc include below is needed because the Q_OBJECT
// class is declared in this .cpp file and not in a header.
QTEST_MAIN(AdvertisingEditorTest)
#include "advertising-editor-test.moc"
