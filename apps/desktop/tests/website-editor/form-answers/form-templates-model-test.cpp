// The forms of the supporting pages as the Templates tab lists them (titles,
// pages, field counts, the search) and the live form each one opens, the
// waitlist's trip chosen on a fixed UTC day.
#include "support/json-compare.h"
#include "website-editor/form-answers/form-templates-model.h"

#include <QTest>

namespace {

// Builds small websites in memory and checks the plain form model against them, with no window
// involved. Each test makes a fresh EditorState, derives the list of form uses from it with
// formUses, and then asks about one use: its row in the list, its rich texts and consent flags, or
// the path of its live form. A use refers to the page draft and does not copy it, so edits made
// through the state or through the use show up in later answers. The fixed day is passed into the
// waitlist functions, so results don't depend on the clock.
const QDate today(2026, 5, 20);

// Makes questions that differ only in their id: fields(2) gives "field-0" and "field-1". The tests
// read nothing but the length of this list, so the other entries just give each question a full
// shape.
Json fields(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", "field-" + std::to_string(i)}, {"label", "Question"}, {"type", "text"},
                        {"placeholder", ""}, {"required", false}, {"options", Json::array()}});
    return list;
}

// Gives a page without "fields"; the caller adds them afterwards, so a page used as returned has
// no questions at all.
Json page(const char* id, const char* pageTemplate, const char* title, const char* path) {
    return {{"id", id}, {"template", pageTemplate}, {"title", title}, {"path", path}};
}

// A small website: a contact page, an e-mail list page of another title, an
// instructor page whose title starts in lower case, a scholarship page whose
// questions are inside "application", and two pages without a form.
std::unique_ptr<EditorState> smallWebsite() {
    auto state = std::make_unique<EditorState>();
    Json contact = page("page-contact", "contact", "Contact Us", "/contact/");
    contact["fields"] = fields(3);
    Json signup = page("page-signup", "email-list", "Stay in touch", "/trip-alerts/");
    signup["fields"] = fields(2);
    Json instructor = page("page-teach", "instructor", "apply to teach", "/careers/instructor/");
    instructor["fields"] = fields(4);
    Json scholarship = page("page-scholarship", "scholarship", "Scholarship", "/scholarship/");
    scholarship["fields"] = fields(9); // not the form's: its questions are in "application"
    scholarship["application"] = {{"fields", fields(1)}};
    // The scholarship's two lists differ in length on purpose: a listed count of 1 shows that the
    // nested list was read, while 9 would mean the outer one was.
    state->loadImportedPages(Json::array({contact, signup, instructor, scholarship,
                                          page("page-privacy", "text-page", "Privacy", "/privacy/"),
                                          page("page-story", "story", "Our Story", "/our-story/")}));
    return state;
}

// "title | used on | fields" of each use that passes `search`, in list order.
QStringList listed(const EditorState& state, const QString& search) {
    // A new model is filled on each call from freshly derived uses, so calling this again after an
    // edit shows the state as it is then.
    FormUsesModel model;
    model.show(formUses(state), search);
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        // Stops before EditColumn, so the cells joined are those in front of it: title, used on
        // and field count.
        for (int column = 0; column < FormUsesModel::EditColumn; ++column)
            cells.append(model.data(model.index(row, column), Qt::DisplayRole).toString());
        rows.append(cells.join(QStringLiteral(" | ")));
    }
    return rows;
}

// A trip draft added to `state` and set up from `spec`: "end", "days", "total",
// "filled", and "publication" of its catalogue row ("none": a row without one;
// missing: no row).
TripDraftPtr addTrip(EditorState& state, const Json& spec) {
    // The slug, "end" and "days" are read without a default, so every spec must hold them. The
    // slug also serves as the trip's title.
    const QString title = QString::fromStdString(spec["slug"].get<std::string>());
    TripDraftPtr trip = state.addTrip(title);
    state.editTrip(*trip, [&] {
        trip->slug = title;
        trip->endDate = QString::fromStdString(spec["end"].get<std::string>());
        trip->expirationDays = QString::fromStdString(spec["days"].get<std::string>());
        // Both seat counts fall back to 10, which makes a trip sold out unless its spec says
        // otherwise; the "not sold out" row overrides them with 9 of 10.
        trip->totalSeats = QString::number(spec.value("total", 10));
        trip->filledSeats = QString::number(spec.value("filled", 10));
    });
    if (spec.contains("publication")) {
        Json row = {{"trip_id", trip->id.toStdString()}};
        if (spec["publication"] != "none")
            row["publication"] = spec["publication"];
        // The row is stored under the id the trip received from the state, so it can only be added
        // once the trip exists.
        state.tripCatalog()[trip->id.toStdString()] = row;
    }
    return trip;
}

} // namespace

class FormTemplatesModelTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before listAndSearch and then runs that slot once per row. The values of
    // a row must follow the order of the columns, and QFETCH finds them by column name.
    void listAndSearch_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("rows");
        const QString contact = QStringLiteral("Contact Us | /contact/ | 3");
        const QString waitlist = QStringLiteral("Sold Out / Waitlist | Sold-out trips · shares Contact Us fields | 3");
        const QString signup = QStringLiteral("Trip Notifications / Email List | /trip-alerts/ | 2");
        const QString scholarship = QStringLiteral("Scholarship | /scholarship/ | 1");
        const QString instructor = QStringLiteral("apply to teach | /careers/instructor/ | 4");
        // Sorted by character codes: capitals before small letters.
        QTest::newRow("every form") << "" << QStringList{contact, scholarship, waitlist, signup, instructor};
        // The waitlist row shows no path, yet it is found by one: the text searched includes the
        // path of the page it shares, not just the cells on display.
        QTest::newRow("part of the contact path finds both uses") << "contact/" << QStringList{contact, waitlist};
        QTest::newRow("the e-mail list by its listed title, any case") << "NOTIFICATIONS" << QStringList{signup};
        QTest::newRow("not by its page title") << "stay in touch" << QStringList{};
        // The match runs from the end of "apply to teach" over the joining space into
        // "/careers/instructor/", so title and path are searched as one text.
        QTest::newRow("title and path joined by a space") << "teach /careers" << QStringList{instructor};
        QTest::newRow("the waitlist by its title") << "waitlist" << QStringList{waitlist};
        QTest::newRow("pages without a form are not listed") << "privacy" << QStringList{};
    }

    void listAndSearch() {
        QFETCH(QString, search);
        QFETCH(QStringList, rows);
        const auto state = smallWebsite();
        QCOMPARE(listed(*state, search), rows);
    }

    // The list shows the page path being typed, and a form without a list of
    // questions counts none; the rows follow the drafts.
    void listFollowsTheDrafts() {
        const auto state = smallWebsite();
        // Taken before the edits and kept, so the checks further down can tell whether an older
        // list of uses still sees the current content.
        const QList<FormUse> uses = formUses(*state);
        const FormUse contact = *findFormUse(uses, QStringLiteral("page-contact"), false);
        state->editPage(*contact.page, PageDraft::pageUrlField, QStringLiteral("/write-to-us/"));
        state->editSupportingPage(*contact.page, [&] { contact.content().erase("fields"); });
        // Both rows are found by the new path and both show a dash for the count, because the two
        // uses read the same page draft.
        QCOMPARE(listed(*state, QStringLiteral("write-to")),
                 (QStringList{"Contact Us | /write-to-us/ | —",
                              "Sold Out / Waitlist | Sold-out trips · shares Contact Us fields | —"}));
        // The use found in the older list reports no count either, so the count is worked out when
        // asked for and not stored with the use. An unknown page id finds nothing.
        QVERIFY(!findFormUse(uses, QStringLiteral("page-contact"), false)->fieldCount());
        QVERIFY(!findFormUse(uses, QStringLiteral("page-nowhere"), false));
        // Both uses of the contact page hold the page draft itself.
        QCOMPARE(findFormUse(uses, QStringLiteral("page-contact"), true)->page, contact.page);
        const FormUse scholarship = *findFormUse(uses, QStringLiteral("page-scholarship"), false);
        // The path tells where a form's entries lie within the page content: one level down for
        // the scholarship, at the top for the contact page.
        QCOMPARE_JSON(scholarship.pathOf(QStringLiteral("fields")), Json::array({"application", "fields"}));
        QCOMPARE_JSON(contact.pathOf(QStringLiteral("fields")), Json::array({"fields"}));
    }

    void richTextsAndFlags_data() {
        QTest::addColumn<QString>("pageId");
        QTest::addColumn<bool>("waitlist");
        QTest::addColumn<QStringList>("richTexts"); // key: label
        QTest::addColumn<QStringList>("flags");
        QTest::newRow("contact") << "page-contact" << false
                                 << QStringList{"submit_label: Submit button", "consent: Contact consent",
                                                "legal_links: Privacy and terms links"}
                                 << QStringList{"consent_required: Require contact consent"};
        // Same page as the row above, but the waitlist use offers no submit button text. The
        // consent entries stay, as they are shared.
        QTest::newRow("waitlist") << "page-contact" << true
                                  << QStringList{"consent: Contact consent", "legal_links: Privacy and terms links"}
                                  << QStringList{"consent_required: Require contact consent"};
        QTest::newRow("e-mail list")
            << "page-signup" << false
            << QStringList{"submit_label: Submit button", "form_heading: Form heading",
                           "transactional_consent: Transactional consent", "marketing_consent: Marketing consent",
                           "legal_links: Privacy and terms links"}
            << QStringList{"transactional_consent_required: Require transactional consent",
                           "marketing_consent_required: Require marketing consent"};
        QTest::newRow("instructor") << "page-teach" << false
                                    << QStringList{"submit_label: Submit button", "consent: Contact consent",
                                                   "legal_links: Privacy and terms links"}
                                    << QStringList{"consent_required: Require contact consent"};
        QTest::newRow("scholarship") << "page-scholarship" << false
                                     << QStringList{"submit_label: Submit button",
                                                    "contact_consent: Contact consent",
                                                    "rules_consent: Rules consent",
                                                    "legal_links: Privacy and terms links"}
                                     << QStringList{"contact_consent_required: Require contact consent",
                                                    "rules_consent_required: Require rules consent"};
    }

    void richTextsAndFlags() {
        QFETCH(QString, pageId);
        QFETCH(bool, waitlist);
        QFETCH(QStringList, richTexts);
        QFETCH(QStringList, flags);
        const auto state = smallWebsite();
        // The list of uses is a temporary that ends with this statement, so the use is copied out
        // of it.
        const FormUse use = *findFormUse(formUses(*state), pageId, waitlist);
        const auto named = [](const QList<FormEntry>& entries) {
            QStringList names;
            for (const FormEntry& entry : entries)
                names.append(entry.key + QStringLiteral(": ") + entry.label);
            return names;
        };
        // Compares key and label together and in order, so a swapped pair fails as much as a lost
        // entry.
        QCOMPARE(named(formRichEntries(use)), richTexts);
        QCOMPARE(named(formConsentFlags(use)), flags);
        // Checked for each row: a submit label held as plain text is accepted for the scholarship
        // form and for no other form here.
        QCOMPARE(acceptsPlainText(use, QStringLiteral("submit_label")), pageId == QStringLiteral("page-scholarship"));
    }

    void waitlistTrip_data() {
        QTest::addColumn<QString>("trips"); // a JSON list of trip specs (see addTrip)
        QTest::addColumn<QString>("shown"); // the slug of the trip whose waitlist shows, or ""
        // The last day shown lies before end date plus days. Here 20 May plus 0 is today, so
        // nothing shows; with one day the sum is 21 May and the trip shows.
        QTest::newRow("ends today, no days to expire")
            << R"([{"slug": "reef", "end": "2026-05-20", "days": "0", "publication": "launched"}])" << "";
        QTest::newRow("ends today, one day to expire")
            << R"([{"slug": "reef", "end": "2026-05-20", "days": "1", "publication": "launched"}])" << "reef";
        // The same limit reached from an earlier end: 13 May plus 7 is 20 May, which is today and
        // too late, while 8 days give 21 May.
        QTest::newRow("ended a week ago, seven days")
            << R"([{"slug": "reef", "end": "2026-05-13", "days": "7"}])" << "";
        QTest::newRow("ended a week ago, eight days")
            << R"([{"slug": "reef", "end": "2026-05-13", "days": "8"}])" << "reef";
        // The trip is sold out and ends a month ahead, so its draft publication alone keeps it
        // back. The next two rows show that lacking a row, or a publication in it, does not.
        QTest::newRow("a draft row") << R"([{"slug": "reef", "end": "2026-06-20", "days": "7", "publication": "draft"}])"
                                     << "";
        QTest::newRow("no catalogue row") << R"([{"slug": "reef", "end": "2026-06-20", "days": "7"}])" << "reef";
        QTest::newRow("a row without publication")
            << R"([{"slug": "reef", "end": "2026-06-20", "days": "7", "publication": "none"}])" << "reef";
        QTest::newRow("expiration days not whole")
            << R"([{"slug": "reef", "end": "2026-06-20", "days": "1.5"}])" << "";
        QTest::newRow("expiration days not a number")
            << R"([{"slug": "reef", "end": "2026-06-20", "days": "soon"}])" << "";
        QTest::newRow("an end date that is no day") << R"([{"slug": "reef", "end": "2026-02-30", "days": "7"}])" << "";
        QTest::newRow("not sold out")
            << R"([{"slug": "reef", "end": "2026-06-20", "days": "7", "total": 10, "filled": 9}])" << "";
        // Canyon expired yesterday (19 May plus 0) and is passed over. Reef and alpine both
        // qualify, and reef, added before alpine, is the one chosen.
        QTest::newRow("the first of two")
            << R"([{"slug": "canyon", "end": "2026-05-19", "days": "0"},
                   {"slug": "reef", "end": "2026-06-20", "days": "7", "publication": "launched"},
                   {"slug": "alpine", "end": "2026-07-20", "days": "7"}])"
            << "reef";
        // The number of days is the largest signed 64-bit value, so the sum lies past what a date
        // can hold. The trip must then count as unexpired and not wrap round into the past.
        QTest::newRow("far beyond any date")
            << R"([{"slug": "reef", "end": "2026-05-01", "days": "9223372036854775807"}])" << "reef";
    }

    void waitlistTrip() {
        QFETCH(QString, trips);
        QFETCH(QString, shown);
        const auto state = smallWebsite();
        for (const Json& spec : parseJson(trips.toUtf8()))
            addTrip(*state, spec);
        // The leading :: is needed: inside this class the plain name would mean the test slot
        // itself.
        const TripDraftPtr trip = ::waitlistTrip(*state, today);
        // With no trip the left side is a null QString, which compares equal to the empty text in
        // the row.
        QCOMPARE(trip ? trip->slug : QString(), shown);

        const QList<FormUse> uses = formUses(*state);
        // For "reef" the path is "/trips/reef/#waitlist". Without a trip there is no path at all,
        // which differs from an empty one.
        const std::optional<QString> path = liveFormPath(*findFormUse(uses, QStringLiteral("page-contact"), true), *state, today);
        QCOMPARE(path, shown.isEmpty() ? std::nullopt : std::optional(QStringLiteral("/trips/%1/#waitlist").arg(shown)));
        // The page's own use opens its page, whatever the trips.
        QCOMPARE(liveFormPath(*findFormUse(uses, QStringLiteral("page-contact"), false), *state, today),
                 std::optional(QStringLiteral("/contact/")));
    }
};

// Runs on a core application without a GUI, which is enough because no test here makes a widget.
QTEST_GUILESS_MAIN(FormTemplatesModelTest)
#include "form-templates-model-test.moc"
