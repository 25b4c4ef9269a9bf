#include "emails/email-templates-store.h"
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "support/stand-in-sample.h"
#include "support/stand-in-session.h"
#include "support/task-failure.h"

#include <QTest>

namespace {

// One text covers a stale template version, a stale selection version and a new template sent with
// version 1, so a test that means one cause has to keep the other number right.
const QString conflict = QStringLiteral("Bad state: This template or payment-email selection changed "
                                        "elsewhere. Your draft is retained. Return to "
                                        "All templates and refresh before replacing it.");

// The template `kind`:`id` of a catalogue; null when it holds none.
Json templateOf(const Json& catalogue, const char* kind, const char* id) {
    for (const Json& entry : catalogue["templates"]) {
        if (entry["kind"] == kind && entry["id"] == id)
            return entry;
    }
    return nullptr;
}

// What a save sends for a template of the catalogue: its keys but `version`.
Json draftOf(Json entry) {
    // The entry came by value, so the caller's catalogue keeps its version. The number travels as
    // the first argument of save() instead.
    entry.erase("version");
    return entry;
}

} // namespace

// The e-mail template catalogue of the stand-in services, driven by the console's own store.
class StandInEmailTemplatesTest : public QObject {
    Q_OBJECT
  private:
    StandInSession m_run;
    std::optional<EmailTemplatesStore> m_store;

  private slots:
    void init() {
        QVERIFY2(m_run.start(), m_run.standIn.output().constData());
        // Built after start(), since the store takes the session token and settings of the run;
        // emplace() drops the store of the test before.
        m_store.emplace(m_run.token, m_run.settings);
    }
    void cleanup() { m_run.standIn.stop(); }

    void loadsTheSampleCatalogue() {
        const Json catalogue = runTask(m_store->load());
        const Json sample = standInSampleFile(QStringLiteral("email-templates.json"));
        QCOMPARE_JSON(catalogue["templates"], sample["templates"]);
        QCOMPARE_JSON(catalogue["variables"], sample["variables"]);
        QCOMPARE_JSON(catalogue["selection_version"], sample["selection_version"]);
        // Every kind and format, and variables of every kind.
        QStringList seen;
        // Templates enter as kind and format, such as "receipt/html", variables as the bare kind,
        // such as "section". Repeats do no harm because only presence is checked.
        for (const Json& entry : catalogue["templates"])
            seen << textOf(entry["kind"]) + u'/' + textOf(entry["format"]);
        for (const Json& variable : catalogue["variables"])
            seen << textOf(variable["kind"]);
        for (const char* wanted : {"receipt/html", "receipt/text", "trip/html", "trip/text", "reminder/html",
                                   "reminder/text", "value", "section", "item"})
            QVERIFY2(seen.contains(QLatin1String(wanted)), wanted);
    }

    void savesAgainstVersions() {
        const Json catalogue = runTask(m_store->load());
        const qint64 selection = catalogue["selection_version"].get<qint64>();
        Json draft = draftOf(templateOf(catalogue, "trip", "packing-list"));
        draft["subject"] = "Pack for {{trip_name}}";
        // packing-list is at version 1 in the sample; the accepted save moves it to 2 and gives
        // back the catalogue as it then stands.
        const Json saved = runTask(m_store->save(1, selection, draft));
        QCOMPARE_JSON(templateOf(saved, "trip", "packing-list")["version"], 2);
        QCOMPARE_JSON(templateOf(saved, "trip", "packing-list")["subject"], "Pack for {{trip_name}}");
        QCOMPARE_JSON(saved["selection_version"], selection);

        // The version read before that save is stale now; so is a selection version of the past.
        QCOMPARE(taskFailure(m_store->save(1, selection, draft)), conflict);
        // Version 2 is the current one, so the refusal can only come from the selection version.
        QCOMPARE(taskFailure(m_store->save(2, selection - 1, draft)), conflict);

        // A template of a new id and kind starts at version 1, at the end of the list.
        Json fresh = draft;
        fresh["id"] = "template-0123456789abcdef0123456789abcdef";
        fresh["kind"] = "reminder";
        fresh["days_before_due"] = 14;
        // Version 0 stands for a template the catalogue does not hold yet. Expecting version 1 of
        // this new id is a conflict, as nothing exists at that version.
        QCOMPARE(taskFailure(m_store->save(1, selection, fresh)), conflict);
        const Json added = runTask(m_store->save(0, selection, fresh));
        QCOMPARE_JSON(added["templates"].back()["id"], fresh["id"]);
        QCOMPARE_JSON(added["templates"].back()["version"], 1);
        // The reply to a save has to equal a fresh load, so a caller can go on from it without
        // loading again.
        QCOMPARE_JSON(runTask(m_store->load()), added);
    }

    void movesThePaymentConfirmation() {
        const Json catalogue = runTask(m_store->load());
        const qint64 selection = catalogue["selection_version"].get<qint64>();
        QCOMPARE_JSON(templateOf(catalogue, "receipt", "purchase-receipt")["payment_confirmation"], true);
        Json draft = draftOf(templateOf(catalogue, "receipt", "refund-receipt"));
        // Setting the flag on refund-receipt clears it on purchase-receipt within the same save
        // and raises the selection version by 1.
        draft["payment_confirmation"] = true;
        const Json saved = runTask(m_store->save(1, selection, draft));
        QCOMPARE_JSON(templateOf(saved, "receipt", "purchase-receipt")["payment_confirmation"], false);
        QCOMPARE_JSON(templateOf(saved, "receipt", "refund-receipt")["payment_confirmation"], true);
        QCOMPARE_JSON(saved["selection_version"], selection + 1);

        // Any save sent with the selection as it was before is refused.
        const Json other = draftOf(templateOf(catalogue, "trip", "trip-welcome"));
        // trip-welcome is at version 2 in the sample. Both tries send that number, so the
        // selection version alone decides, and the refused try must leave the template at 2 for
        // the next one to pass.
        QCOMPARE(taskFailure(m_store->save(2, selection, other)), conflict);
        runTask(m_store->save(2, selection + 1, other));

        // Saving the confirmation unchanged keeps the selection's version.
        const Json again = runTask(m_store->save(2, selection + 1, draft));
        // refund-receipt went from version 1 to 2 with the first save, hence the 2 sent here. Its
        // flag was already true, so the selection did not move.
        QCOMPARE_JSON(again["selection_version"], selection + 1);
    }

    // Qt Test runs refusesUnknownVariables once for each row, with init() and cleanup() around
    // each run, so a row starts with its own service.
    void refusesUnknownVariables_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        // The body is plain, so the message must come from the subject.
        QTest::newRow("subject") << "Size {{shoe_size}}"
                                 << "Hello"
                                 << "Bad state: The template uses the unknown variable {{shoe_size}}.";
        // An unknown section is named without its mark: {{#rooms}} is reported as {{rooms}}.
        QTest::newRow("section") << "Hi"
                                 << "{{#rooms}}x{{/rooms}}"
                                 << "Bad state: The template uses the unknown variable {{rooms}}.";
        // payments is a known section, so only the missing {{/payments}} is at fault.
        QTest::newRow("open section") << "Hi"
                                      << "{{#payments}}x"
                                      << "Bad state: The section {{#payments}} is not closed.";
    }
    void refusesUnknownVariables() {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, expected);
        const Json catalogue = runTask(m_store->load());
        Json draft = draftOf(templateOf(catalogue, "trip", "packing-list"));
        draft["subject"] = subject.toStdString();
        draft["body"] = body.toStdString();
        // Both versions sent are current, which keeps a conflict from hiding the message under
        // test.
        QCOMPARE(taskFailure(m_store->save(1, catalogue["selection_version"].get<qint64>(), draft)),
                 expected);
        QCOMPARE_JSON(runTask(m_store->load()), catalogue);
    }

    void previewsWithSampleValues() {
        const Json html = runTask(m_store->preview(
            {{"subject", "Receipt for {{trip_name}}"},
             {"body", "<p>{{first_name}}</p><ul>{{#payments}}<li>{{payment_amount}}</li>{{/payments}}</ul>"},
             {"format", "html"}}));
        QCOMPARE_JSON(html["subject"], "Receipt for Bighorn Wilderness Medicine");
        // The section body is repeated for each sample payment: two amounts give two list items.
        QCOMPARE_JSON(html["html"], "<p>Avery</p><ul><li>$1,000.00</li><li>$2,895.00</li></ul>");

        const Json text = runTask(m_store->preview(
            {{"subject", "Hi"}, {"body", "Hello {{first_name}} <b>\nsee you\n\nBye"}, {"format", "text"}}));
        // Plain text becomes HTML: angle brackets are escaped, a single line break turns into a br
        // element, and the blank line ends one paragraph and starts the next.
        QCOMPARE_JSON(text["html"], "<p>Hello Avery &lt;b&gt;<br>see you</p>\n<p>Bye</p>\n");

        QCOMPARE(taskFailure(m_store->preview({{"subject", ""}, {"body", ""}, {"format", "text"}})),
                 QStringLiteral("Bad state: Write the message before previewing it."));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(StandInEmailTemplatesTest)
#include "stand-in-email-templates-test.moc"
