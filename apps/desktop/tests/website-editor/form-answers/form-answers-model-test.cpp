/*
 * Checks how form submissions become the rows, texts and messages of the answers table, with no
 * window or server. Small builders make submissions as Json; visibleSubmissions picks the
 * positions a filter lets through, and formAnswersSheet turns those into headings and rows, which
 * the table model then serves. The later tests drive FormAnswersState through fake load and
 * download callbacks, with runTask waiting for each coroutine to end. The expected times hold only
 * in the time zone that initTestCase sets before the other tests run.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "website-editor/form-answers/form-answers-model.h"

#include <QTest>
#include <QTimer>
#include <ctime>
#include <qcoro/qcorotimer.h>

// QTest keeps the columns of a data table as meta types, so addColumn and QFETCH need these two
// declared. The macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(FormAnswersFilter)

namespace {

// The search text is expected to write these keys in the order id, label, type, value, so a change
// of keys here also changes what the search tests find.
Json answer(const char* id, const char* label, const char* type, Json value) {
    return {{"id", id}, {"label", label}, {"type", type}, {"value", std::move(value)}};
}

// Every submission gets the same time, 12:30 UTC on 1 March, which the test zone shows as
// 2026-03-02 01:30. A test that needs another time overwrites the field afterwards.
Json submission(const char* id, const char* form, Json answers, Json files = Json::array(),
                Json consents = Json::array()) {
    return {{"id", id},           {"form_title", form},          {"submitted_at", "2026-03-01T12:30:00Z"},
            {"answers", answers}, {"files", std::move(files)}, {"consents", std::move(consents)}};
}

// The type matters more than the id: the same address in an answer of type "text" does not mark a
// submission as a test.
Json emailAnswer(const char* value, const char* type = "email") {
    return answer("email", "Email", type, value);
}

// Hidden answers that name the trip. A waitlist sheet is expected to give none of the three a
// column, so a submission holding only these counts as having no answers to show.
Json tripAnswers() {
    return Json::array({answer("waitlist_trip_id", "Trip", "hidden", "trip-reef"),
                        answer("waitlist_trip_name", "Trip name", "hidden", "Reef Rescue"),
                        answer("waitlist_trip_dates", "Dates", "hidden", "Nov. 2nd – Nov. 9th")});
}

// Two form submissions: a contact message with a full name, a phone and an
// array answer; a signup with first and last names and two e-mail answers.
QList<Json> formFixture() {
    // The phone label is padded with spaces on purpose: the fixed Phone column must still find the
    // answer, while the sheet of one form keeps the label as written. The second submission has no
    // phone, file or consent, which shows how absent values read.
    return {submission("s-1", "Contact",
                       Json::array({answer("name", "Full name", "text", "Ada Lovelace"), emailAnswer("ada@x.org"),
                                    answer("phone", " Phone number ", "tel", "555 0100"),
                                    answer("topics", "Topics", "checkbox-group", Json::array({"a", "b"}))}),
                       Json::array({{{"id", "f-1"}, {"name", "uploads/cv.pdf"}}}),
                       Json::array({{{"name", "marketing_updates"}, {"accepted", false}},
                                    {{"name", "terms"}, {"accepted", true}}})),
            submission("s-2", "Signup",
                       Json::array({answer("first", "First name", "text", "Grace"),
                                    answer("last", "Last name", "text", "Hopper"), emailAnswer("g@x.org"),
                                    answer("work", "Work email", "email", "h@x.org")}))};
}

QStringList column(const FormAnswersSheet& sheet, const QString& heading) {
    const qsizetype at = sheet.headings.indexOf(heading);
    QStringList cells;
    for (const FormAnswersSheet::Row& row : sheet.rows)
        cells.append(at < 0 ? QStringLiteral("<none>") : row.cells.value(at));
    return cells;
}

// The filter is used twice: first to choose the rows, then to choose the columns, which differ
// between all forms, one form and a waitlist.
FormAnswersSheet sheetOf(const QList<Json>& submissions, const FormAnswersFilter& filter) {
    return formAnswersSheet(submissions, visibleSubmissions(submissions, filter), filter);
}

// A load callback answering from a queue of replies (or failures) and recording its cursors.
struct FakePages {
    // Functions rather than finished pages, so that an entry can throw when it is asked for. Each
    // load takes one from the front, and takeFirst() must not meet an empty list, so a test queues
    // at least as many replies as it makes reads.
    QList<std::function<Json()>> replies;
    // One entry for each load, with nullopt for a read from the start. It is added before the
    // reply runs, so failed loads are recorded too.
    QList<std::optional<QString>> cursors;

    // The callback keeps a pointer to this object, so the FakePages must outlive the state that
    // holds the callback. The tests declare it before the state for that reason.
    FormAnswersState::Load load() {
        return [this](std::optional<QString> before) -> QCoro::Task<Json> {
            cursors.append(before);
            // The reply leaves the queue before it is called, so one that throws is used up and
            // the next read gets the one after it.
            const std::function<Json()> next = replies.takeFirst();
            co_return next();
        };
    }
};

// The list is taken by value so that its items can be moved into the page. A null next marks the
// last page; a string is the cursor for the page that follows.
Json pageOf(QList<Json> submissions, Json next = nullptr) {
    Json list = Json::array();
    for (Json& s : submissions)
        list.push_back(std::move(s));
    return {{"contract_version", "website-forms-v1"}, {"submissions", std::move(list)}, {"next_before", next}};
}

} // namespace

class FormAnswersModelTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // Local time 13 hours ahead of UTC, without summer time.
        qputenv("TZ", "TST-13");
        // Makes the C library read TZ again after the change. POSIX counts zones west of UTC as
        // positive, so the -13 in the name means 13 hours ahead.
        tzset();
    }

    // The items of an array are joined with ", " and no brackets, but an array inside it keeps its
    // brackets. Null and an empty array both give an empty text, which the sheet later shows as a
    // dash.
    void answerTexts_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("a text") << Json("Ada") << QStringLiteral("Ada");
        QTest::newRow("an array") << Json::array({"a", "b"}) << QStringLiteral("a, b");
        QTest::newRow("an empty array") << Json::array() << QString();
        QTest::newRow("a number") << Json(3) << QStringLiteral("3");
        QTest::newRow("a truth value") << Json(true) << QStringLiteral("true");
        QTest::newRow("null") << Json() << QString();
        QTest::newRow("an array in an array") << Json::array({"a", Json::array({"b", "c"})}) << QStringLiteral("a, [b, c]");
    }
    void answerTexts() {
        QFETCH(Json, value);
        QFETCH(QString, text);
        QCOMPARE(answerText(value), text);
    }

    // A submission is a test when an answer of type email, or an item of its array value, ends in
    // ".invalid" in any letter case. One such answer is enough, wherever it stands.
    void findsTestSubmissions_data() {
        QTest::addColumn<Json>("answers");
        QTest::addColumn<bool>("test");
        QTest::newRow(".INVALID") << Json::array({emailAnswer("qa@example.INVALID")}) << true;
        QTest::newRow(".invalid in an array")
            << Json::array({answer("email", "Email", "email", Json::array({"qa@x.invalid"}))}) << true;
        // The address is not trimmed before its ending is compared, so a space after it makes this
        // an ordinary submission.
        QTest::newRow(".invalid and a space") << Json::array({emailAnswer("qa@example.invalid ")}) << false;
        QTest::newRow("not an e-mail answer")
            << Json::array({answer("note", "Note", "text", "qa@example.invalid")}) << false;
        QTest::newRow("the second e-mail")
            << Json::array({emailAnswer("a@b.org"), answer("alt", "Alt", "email", Json::array({"qa@x.invalid"}))})
            << true;
        QTest::newRow("no answers") << Json::array() << false;
    }
    void findsTestSubmissions() {
        QFETCH(Json, answers);
        QFETCH(bool, test);
        const QList<Json> submissions{submission("s-1", "Contact", answers)};
        QCOMPARE(isTestSubmission(submissions[0]), test);
        // Hidden in forms mode until asked, never in waitlist mode.
        QCOMPARE(visibleSubmissions(submissions, {}).size(), test ? 0 : 1);
        // Showing test submissions adds them to the others and does not leave them alone in the
        // list, so the count is 1 for both kinds of row.
        QCOMPARE(visibleSubmissions(submissions, {.showTestSubmissions = true}).size(), 1);
        QCOMPARE(visibleSubmissions(submissions, {.waitlist = true}).size(), 1);
    }

    // Without a chosen form the headings are fixed, since different forms ask different questions.
    // Answers that fit none of them, such as Topics here, get no column.
    void columnsWithoutAFilter() {
        const FormAnswersSheet sheet = sheetOf(formFixture(), {});
        QCOMPARE(sheet.headings, (QStringList{"Submitted", "Form", "Name", "Email", "Phone", "Consent", "Attachments"}));
        QCOMPARE(column(sheet, "Form"), (QStringList{"Contact", "Signup"}));
        // First and last names from separate answers are joined by a line break, as several e-mail
        // addresses are in the next check.
        QCOMPARE(column(sheet, "Name"), (QStringList{"Ada Lovelace", "Grace\nHopper"}));
        QCOMPARE(column(sheet, "Email"), (QStringList{"ada@x.org", "g@x.org\nh@x.org"}));
        QCOMPARE(column(sheet, "Phone"), (QStringList{"555 0100", "—"}));
        // Each consent takes one line, with the underscores of its name turned into spaces. A
        // refused consent is listed too; the dash is for a submission with no consents at all.
        QCOMPARE(column(sheet, "Consent"), (QStringList{"marketing updates: Not accepted\nterms: Accepted", "—"}));
        QCOMPARE(sheet.rows[0].attachments.size(), 1);
        QCOMPARE(sheet.rows[0].attachments[0].name, QStringLiteral("uploads/cv.pdf"));
        QCOMPARE(sheet.rows[0].attachments[0].submissionId, QStringLiteral("s-1"));
        // The row keeps the whole file object beside the submission id, the two things saveFile is
        // called with.
        QCOMPARE_JSON(sheet.rows[0].attachments[0].file, Json({{"id", "f-1"}, {"name", "uploads/cv.pdf"}}));
        QVERIFY(sheet.rows[1].attachments.isEmpty());
    }

    // With a form chosen, the labels of its answers become the headings, in the order of the
    // answers, between the fixed columns at both ends.
    void columnsOfOneForm() {
        const FormAnswersSheet sheet = sheetOf(formFixture(), {.formTitle = QStringLiteral("Contact")});
        QCOMPARE(sheet.headings, (QStringList{"Submitted", "Form", "Full name", "Email", " Phone number ", "Topics",
                                              "Consent", "Attachments"}));
        QCOMPARE(sheet.rows.size(), 1);
        // Seven cells under eight headings: files are kept in the row's attachments list and have
        // no text cell, so Attachments has to stay the last heading.
        QCOMPARE(sheet.rows[0].cells, (QStringList{"2026-03-02 01:30", "Contact", "Ada Lovelace", "ada@x.org",
                                                   "555 0100", "a, b",
                                                   "marketing updates: Not accepted\nterms: Accepted"}));

        // The work address has its own column here, whereas the sheet of all forms puts both
        // addresses into one Email cell.
        const FormAnswersSheet signup = sheetOf(formFixture(), {.formTitle = QStringLiteral("Signup")});
        QCOMPARE(signup.headings, (QStringList{"Submitted", "Form", "First name", "Last name", "Email", "Work email",
                                               "Consent", "Attachments"}));
    }

    void columnsOfAWaitlist() {
        Json joined = tripAnswers();
        joined.push_back(answer("name", "Name", "text", "Lin"));
        joined.push_back(answer("notes", "Notes", "text", ""));
        const QList<Json> submissions{submission("w-1", "Waitlist", joined),
                                      submission("w-2", "Waitlist", tripAnswers()),
                                      submission("w-3", "Waitlist", Json::array({emailAnswer("qa@x.invalid")}))};
        const FormAnswersSheet sheet = sheetOf(submissions, {.waitlist = true});
        // Headings follow the order in which labels first appear over all rows: Name and Notes
        // come from the first submission, Email from the third. There is no Form column in this
        // mode.
        QCOMPARE(sheet.headings, (QStringList{"Submitted", "Name", "Notes", "Email", "Consent", "Attachments"}));
        QCOMPARE(column(sheet, "Name"), (QStringList{"Lin", "—", "—"}));
        // An answer that is present but empty reads the same as one that is absent.
        QCOMPARE(column(sheet, "Notes"), (QStringList{"—", "—", "—"}));
        QCOMPARE(column(sheet, "Email"), (QStringList{"—", "—", "qa@x.invalid"}));

        // Only the trip's own answers: the fixed columns, each empty.
        const FormAnswersSheet bare = sheetOf({submissions[1]}, {.waitlist = true});
        // With no label left to make a column from, the sheet falls back to Name, Email and Phone.
        QCOMPARE(bare.headings, (QStringList{"Submitted", "Name", "Email", "Phone", "Consent", "Attachments"}));
        // mid(1) skips the submitted time. The four dashes are Name, Email, Phone and Consent, as
        // attachments have no cell.
        QCOMPARE(bare.rows[0].cells.mid(1), (QStringList{"—", "—", "—", "—"}));
    }

    // What cannot be shown reads "—", and the row stays.
    void oddValuesShowADash() {
        Json odd = submission("s-9", "Contact",
                              Json::array({{{"id", "x"}, {"label", 5}, {"type", "text"}, {"value", "kept out"}},
                                           answer("name", "Name", "text", "Ada")}),
                              Json::array({{{"id", "f-1"}, {"name", 7}}}),
                              Json::array({{{"name", 1}, {"accepted", true}}}));
        // A number where a time text is expected, which must give a dash and not be read as a
        // date.
        odd["submitted_at"] = 20260301;
        const FormAnswersSheet sheet = sheetOf({odd}, {.formTitle = QStringLiteral("Contact")});
        // The answer labelled with the number 5 adds no heading, so its value appears nowhere in
        // the row. The consent with a number for a name does stay, with a dash in the name's
        // place.
        QCOMPARE(sheet.headings, (QStringList{"Submitted", "Form", "Name", "Consent", "Attachments"}));
        QCOMPARE(sheet.rows[0].cells, (QStringList{"—", "Contact", "Ada", "—: Accepted"}));
        QCOMPARE(sheet.rows[0].attachments[0].name, QStringLiteral("—"));
    }

    void submittedTimes_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC") << Json("2026-03-01T12:30:00Z") << QStringLiteral("2026-03-02 01:30");
        // 12:30 at +02:00 is 10:30 UTC, and 13 hours on it is 23:30 of the same day.
        QTest::newRow("an offset") << Json("2026-03-01T12:30:00+02:00") << QStringLiteral("2026-03-01 23:30");
        QTest::newRow("no zone: local") << Json("2026-03-01T12:30:00") << QStringLiteral("2026-03-01 12:30");
        // Seconds are cut off, not rounded: 10:59:59.999 UTC is 23:59:59.999 local time and stays
        // 23:59, where rounding would show the next year.
        QTest::newRow("fractions") << Json("2026-12-31T10:59:59.999Z") << QStringLiteral("2026-12-31 23:59");
        QTest::newRow("soon") << Json("soon") << QStringLiteral("—");
        QTest::newRow("a number") << Json(5) << QStringLiteral("—");
        QTest::newRow("null") << Json() << QStringLiteral("—");
    }
    void submittedTimes() {
        QFETCH(Json, value);
        QFETCH(QString, text);
        QCOMPARE(submittedText(value), text);
    }

    void searchesEveryPartOfTheAnswers_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty") << QString() << QStringList{"s-1", "s-2", "s-3"};
        // The search runs over the answers written out with their keys, so "label" is found in any
        // submission that has an answer. The third has none and drops out.
        QTest::newRow("LABEL: every row with an answer") << QStringLiteral("LABEL") << QStringList{"s-1", "s-2"};
        QTest::newRow("a label") << QStringLiteral("full NAME") << QStringList{"s-1"};
        QTest::newRow("a type") << QStringLiteral("checkbox-group") << QStringList{"s-1"};
        QTest::newRow("an answer id") << QStringLiteral("topics") << QStringList{"s-1"};
        // Brackets count here because the search text keeps them around an array, although the
        // cell for the same answer reads "a, b".
        QTest::newRow("an array value as written") << QStringLiteral("[a, b]") << QStringList{"s-1"};
        QTest::newRow("key and value") << QStringLiteral("value: grace") << QStringList{"s-2"};
        QTest::newRow("the form title") << QStringLiteral("signup") << QStringList{"s-2"};
        QTest::newRow("a consent is not searched") << QStringLiteral("marketing") << QStringList{};
        // In the search text a brace follows "Lovelace", not a space, so the search with its
        // closing space finds nothing.
        QTest::newRow("not trimmed") << QStringLiteral("lovelace ") << QStringList{};
    }
    void searchesEveryPartOfTheAnswers() {
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        QList<Json> submissions = formFixture();
        submissions.append(submission("s-3", "Empty", Json::array()));
        QStringList shown;
        // visibleSubmissions gives positions in the list it was handed, not submissions, so they
        // are valid only for that same list.
        for (qsizetype position : visibleSubmissions(submissions, {.search = search}))
            shown.append(textOf(submissions[position]["id"]));
        QCOMPARE(shown, ids);
        // Waitlist mode has no search.
        QCOMPARE(visibleSubmissions(submissions, {.waitlist = true, .search = search}).size(), 3);
    }

    // The form title comes first, then the answers in brackets with unquoted texts and their own
    // letter case. Files and consents take no part, so a search cannot find them.
    void searchTextIsTheAnswersWrittenOut() {
        const Json s = submission("s-1", "Contact", Json::array({answer("t", "Topics", "checkbox", Json::array({"a", "b"})),
                                                                 answer("n", "Age", "number", 42)}));
        QCOMPARE(submissionSearchText(s),
                 QStringLiteral("Contact [{id: t, label: Topics, type: checkbox, value: [a, b]}, "
                                "{id: n, label: Age, type: number, value: 42}]"));
    }

    // Plain code order, not the order of a language: B (66) comes before a (97) and b (98), and Á
    // (193) comes last. The title "b" occurs twice in the list and is offered once.
    void formChoicesAreSortedByCode() {
        QList<Json> submissions{submission("1", "b", Json::array()), submission("2", "B", Json::array()),
                                submission("3", "\u00C1", Json::array()), submission("4", "a", Json::array()),
                                submission("5", "b", Json::array()),
                                submission("6", "Tests only", Json::array({emailAnswer("q@x.invalid")}))};
        QList<SubmissionKeys> keys;
        for (const Json& each : submissions)
            keys.append(submissionKeys(each));
        // "Tests only" has nothing but a test submission, so it is offered only while those are
        // shown, as the next check does. T (84) then falls between B and a.
        QCOMPARE(formChoices(keys, {}), (QStringList{"B", "a", "b", "\u00C1"}));
        QCOMPARE(formChoices(keys, {.showTestSubmissions = true}),
                 (QStringList{"B", "Tests only", "a", "b", "\u00C1"}));
    }

    // A cell shows at most 40 lines and 2,000 characters of its text.
    void cellPreviewsAreBounded_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preview");
        // 39 ended lines and one without an end make exactly 40, so this text passes whole and one
        // more line is what brings the ellipsis.
        const QString lines40 = QStringLiteral("line\n").repeated(39) + QStringLiteral("line");
        QTest::newRow("short") << QStringLiteral("Hello there") << QStringLiteral("Hello there");
        QTest::newRow("40 lines") << lines40 << lines40;
        QTest::newRow("41 lines") << lines40 + QStringLiteral("\nmore") << lines40 + QStringLiteral("…");
        QTest::newRow("2,000 characters") << QString(2000, QLatin1Char('a')) << QString(2000, QLatin1Char('a'));
        // 1 << 20 is 1,048,576 characters, of which 2,000 are kept. The ellipsis comes on top of
        // the limit and is not counted in it.
        QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('a')) << QString(2000, QLatin1Char('a')) + QStringLiteral("…");
        // The emoji takes two UTF-16 units, at positions 1999 and 2000. A cut at 2,000 would keep
        // only its first half, so the preview stops one unit earlier.
        QTest::newRow("never half a character")
            << QString(1999, QLatin1Char('a')) + QStringLiteral("\U0001F600tail") << QString(1999, QLatin1Char('a')) + QStringLiteral("…");
        // Every line end starts a line: 990 lines of one letter stop at 40.
        const QList<std::pair<const char*, QString>> ends = {
            {"LF", QStringLiteral("\n")},          {"CR", QStringLiteral("\r")},
            {"CR LF", QStringLiteral("\r\n")},     {"VT", QStringLiteral("\u000B")},
            {"FF", QStringLiteral("\u000C")},      {"NEL", QStringLiteral("\u0085")},
            {"U+2028", QStringLiteral("\u2028")}, {"U+2029", QStringLiteral("\u2029")}};
        for (const auto& [name, end] : ends) {
            // With a one-character end, 990 lines are 1,980 characters, under the other limit, so
            // only the line count can cut them. CR LF must count as one end; taken as two, the
            // preview would stop after about 20 lines. The end of the 40th line is dropped before
            // the ellipsis.
            const QString line = QStringLiteral("x") + end;
            QTest::addRow("990 lines ending in %s", name)
                << line.repeated(990) << line.repeated(39) + QStringLiteral("x…");
        }
    }
    void cellPreviewsAreBounded() {
        QFETCH(QString, text);
        QFETCH(QString, preview);
        QCOMPARE(answerCellPreview(text), preview);
    }

    // The kept keys give the rows visibleSubmissions gives from the submissions.
    void keptKeysFilterAlike_data() {
        QTest::addColumn<FormAnswersFilter>("filter");
        QTest::newRow("all") << FormAnswersFilter{};
        QTest::newRow("tests shown") << FormAnswersFilter{.showTestSubmissions = true};
        QTest::newRow("a form") << FormAnswersFilter{.formTitle = QStringLiteral("Contact")};
        QTest::newRow("a search") << FormAnswersFilter{.search = QStringLiteral("EMAIL")};
        // No answer contains "zzz", but a waitlist ignores the search, so both ways must give
        // every row and not an empty list.
        QTest::newRow("waitlist") << FormAnswersFilter{.waitlist = true, .search = QStringLiteral("zzz")};
    }
    void keptKeysFilterAlike() {
        QFETCH(FormAnswersFilter, filter);
        const QList<Json> submissions = formFixture();
        QList<SubmissionKeys> keys;
        for (const Json& submission : submissions)
            keys.append(submissionKeys(submission));
        QCOMPARE(visibleSubmissions(keys, filter), visibleSubmissions(submissions, filter));
    }

    // A search typed further looks only among the rows the shorter one showed, and finds the same.
    void longerSearchLooksAmongTheShown_data() {
        QTest::addColumn<FormAnswersFilter>("wider");
        QTest::addColumn<FormAnswersFilter>("narrower");
        QTest::addColumn<bool>("narrows");
        QTest::newRow("a letter more") << FormAnswersFilter{.search = QStringLiteral("ad")}
                                       << FormAnswersFilter{.search = QStringLiteral("ADA")} << true;
        // An empty search is contained in any other, so typing the first letters already narrows.
        QTest::newRow("from no search") << FormAnswersFilter{} << FormAnswersFilter{.search = QStringLiteral("mail")}
                                        << true;
        // "ma" contains "a" without beginning with it. Containing the old search is enough,
        // because any row with the longer text also has the shorter.
        QTest::newRow("under a form") << FormAnswersFilter{.formTitle = QStringLiteral("Contact"), .search = QStringLiteral("a")}
                                      << FormAnswersFilter{.formTitle = QStringLiteral("Contact"), .search = QStringLiteral("ma")}
                                      << true;
        // "e" can match rows that "em" had hidden, so the rows shown before are too few to start
        // from.
        QTest::newRow("a letter taken back") << FormAnswersFilter{.search = QStringLiteral("em")}
                                             << FormAnswersFilter{.search = QStringLiteral("e")} << false;
        QTest::newRow("another form") << FormAnswersFilter{.formTitle = QStringLiteral("Contact")}
                                      << FormAnswersFilter{.search = QStringLiteral("a")} << false;
        // Turning test submissions on can bring back hidden rows, so this does not narrow even
        // though the search grew.
        QTest::newRow("tests shown") << FormAnswersFilter{}
                                     << FormAnswersFilter{.showTestSubmissions = true, .search = QStringLiteral("a")}
                                     << false;
    }
    void longerSearchLooksAmongTheShown() {
        QFETCH(FormAnswersFilter, wider);
        QFETCH(FormAnswersFilter, narrower);
        QFETCH(bool, narrows);
        // The new filter is the first argument and the old one the second; swapped, the answers
        // would be reversed for most of these rows.
        QCOMPARE(narrowsFilter(narrower, wider), narrows);
        const QList<Json> submissions = formFixture();
        QList<SubmissionKeys> keys;
        for (const Json& submission : submissions)
            keys.append(submissionKeys(submission));
        // Passing the earlier rows is correct only when the filter narrows. Otherwise a row hidden
        // before could never come back, as only the positions in the list are looked at.
        if (narrows) {
            const QList<qsizetype> shown = visibleSubmissions(keys, wider);
            QCOMPARE(visibleSubmissions(keys, narrower, &shown), visibleSubmissions(submissions, narrower));
        }
    }

    void emptyMessages_data() {
        QTest::addColumn<bool>("anyLoaded");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("waitlist");
        QTest::addColumn<QString>("message");
        // Loaded rows decide first: if there are any, the message is this one, whatever the other
        // two flags say. Failure comes next, and the waitlist flag then picks the wording.
        QTest::newRow("rows all hidden") << true << false << false << QStringLiteral("No responses yet.");
        QTest::newRow("rows all hidden, failed refresh") << true << true << true << QStringLiteral("No responses yet.");
        QTest::newRow("no answers") << false << false << false << QStringLiteral("No form answers yet.");
        QTest::newRow("no waitlist") << false << false << true << QStringLiteral("No waitlist submissions yet.");
        QTest::newRow("answers failed") << false << true << false << QStringLiteral("Answers could not be loaded.");
        QTest::newRow("waitlist failed") << false << true << true << QStringLiteral("Waitlist could not be loaded.");
    }
    void emptyMessages() {
        QFETCH(bool, anyLoaded);
        QFETCH(bool, failed);
        QFETCH(bool, waitlist);
        QFETCH(QString, message);
        QCOMPARE(emptyAnswersMessage(anyLoaded, failed, waitlist), message);
    }

    void tableModelGivesTextsAndAttachments() {
        FormAnswersTableModel model;
        model.setSheet(sheetOf(formFixture(), {}));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 7);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Submitted"));
        QCOMPARE(model.data(model.index(1, 3), Qt::AccessibleTextRole).toString(), QStringLiteral("g@x.org\nh@x.org"));
        // File names come as a list under their own role, since this column has no text cell in
        // the row. A row without files still gives assistive tools a dash.
        QCOMPARE(model.data(model.index(0, 6), FormAnswersTableModel::AttachmentsRole).toStringList(),
                 QStringList{"uploads/cv.pdf"});
        QCOMPARE(model.data(model.index(1, 6), Qt::AccessibleTextRole).toString(), QStringLiteral("—"));
        // Editable is what lets the view open a cell's text in an editor; the attachments column
        // must not open one.
        QVERIFY(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
        QVERIFY(!(model.flags(model.index(0, 6)) & Qt::ItemIsEditable));
    }

    // ---------------------------------------------------------------- the state

    void readsPagesAndKeepsRowsOnFailure() {
        FakePages pages;
        const QList<Json> fixture = formFixture();
        // One reply for each read below, in order: a page with a cursor, a failure, the last page,
        // a refused session. The throwing lambdas need "-> Json" because they have no return from
        // which the type could be deduced.
        pages.replies = {[&] { return pageOf({fixture[0]}, "next x+y"); },
                         [&]() -> Json { throw StateError(QStringLiteral("Could not load answers (502). Please try again when ready.")); },
                         [&] { return pageOf({fixture[1]}); },
                         [&]() -> Json { throw OpsAuthException(QStringLiteral("Sign in again.")); }};
        FormAnswersState state(false, pages.load(), {});
        int changes = 0;
        connect(&state, &FormAnswersState::changed, this, [&] { ++changes; });

        runTask(state.read());
        QCOMPARE(state.submissions().size(), 1);
        QCOMPARE(state.nextBefore(), std::optional(QStringLiteral("next x+y")));
        QVERIFY(!state.loading());
        // Counted after the first read alone: one successful read sends exactly two changed
        // signals.
        QCOMPARE(changes, 2);

        // A failed "Load more responses" keeps the rows and the cursor.
        runTask(state.read(true));
        // A StateError is shown with the prefix "Bad state: ", unlike the sign-in failure at the
        // end, which is shown as its message alone.
        QCOMPARE(state.error(), std::optional(QStringLiteral("Bad state: Could not load answers (502). Please try again when ready.")));
        QCOMPARE(state.submissions().size(), 1);
        QCOMPARE(state.nextBefore(), std::optional(QStringLiteral("next x+y")));

        // Asked again, the same page comes and is appended.
        runTask(state.read(true));
        // A read that succeeds clears the error left by the one before.
        QCOMPARE(state.error(), std::nullopt);
        QCOMPARE(state.submissions().size(), 2);
        QCOMPARE_JSON(state.submissions()[1]["id"], "s-2");
        QCOMPARE(state.nextBefore(), std::nullopt);

        // A refused session reads as its message alone.
        runTask(state.read());
        QCOMPARE(state.error(), std::optional(QStringLiteral("Sign in again.")));
        // A failed refresh keeps the old rows too; they are replaced only when a new first page
        // has arrived.
        QCOMPARE(state.submissions().size(), 2);
        // The retry sends the same cursor as the failed try, and a refresh sends none. The space
        // and plus sign reach the callback unchanged, so the state does no encoding of its own.
        QCOMPARE(pages.cursors, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("next x+y"),
                                                                QStringLiteral("next x+y"), std::nullopt}));
    }

    void refreshReplacesRowsAndDropsALostForm() {
        FakePages pages;
        const QList<Json> fixture = formFixture();
        pages.replies = {[&] { return pageOf(fixture); }, [&] { return pageOf({fixture[0]}); },
                         [&] { return pageOf({fixture[1]}); }};
        FormAnswersState state(false, pages.load(), {});
        runTask(state.read());
        state.setFormTitle(QStringLiteral("Contact"));
        state.setSearch(QStringLiteral("ada"));
        runTask(state.read());
        QCOMPARE(state.submissions().size(), 1);
        // The new page still has a Contact submission, so the chosen form survives the refresh.
        QCOMPARE(state.filter().formTitle, std::optional(QStringLiteral("Contact")));
        runTask(state.read());
        // Only a Signup submission is left, and keeping Contact would filter by a form that is no
        // longer among the rows. The search is not tied to the rows and stays.
        QCOMPARE(state.filter().formTitle, std::nullopt);
        QCOMPARE(state.filter().search, QStringLiteral("ada"));
    }

    void showingTestSubmissionsClearsTheFormFilter() {
        // Neither callback is called in this test, so both may be empty.
        FormAnswersState state(false, {}, {});
        state.setFormTitle(QStringLiteral("Contact"));
        state.toggleTestSubmissions();
        QVERIFY(state.filter().showTestSubmissions);
        QCOMPARE(state.filter().formTitle, std::nullopt);
        state.toggleTestSubmissions();
        QVERIFY(!state.filter().showTestSubmissions);
    }

    void savesOneAttachmentAtATime() {
        QList<QString> asked;
        bool failNext = false;
        FormAnswersState::Download download = [&](QString id, Json file) -> QCoro::Task<> {
            asked.append(id + QLatin1Char('/') + textOf(file["id"]));
            // Keeps the first save unfinished long enough for the second to be tried. The call is
            // recorded before the wait, so an ignored save would show up in asked if it got this
            // far.
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            if (failNext)
                throw OpsAuthException(QStringLiteral("Sign in with an Ops administrator account to read answers."));
        };
        FormAnswersState state(false, {}, download);
        QStringList failures;
        connect(&state, &FormAnswersState::saveFailed, this, [&](const QString& text) { failures.append(text); });

        // A QCoro task starts running when it is called, so the file id is already set before
        // anything waits for the task.
        QCoro::Task<> first = state.saveFile(QStringLiteral("s-1"), {{"id", "f-1"}, {"name", "a.pdf"}});
        QCOMPARE(state.savingFileId(), std::optional(QStringLiteral("f-1")));
        // A second save while one runs is ignored.
        runTask(state.saveFile(QStringLiteral("s-1"), {{"id", "f-2"}, {"name", "b.pdf"}}));
        runTask(std::move(first));
        // Only the first file was asked for: the second save ended without calling the download
        // and, as the check of failures shows, without reporting an error.
        QCOMPARE(asked, QList<QString>{QStringLiteral("s-1/f-1")});
        QCOMPARE(state.savingFileId(), std::nullopt);
        QVERIFY(failures.isEmpty());

        failNext = true;
        // The failure arrives through the saveFailed signal and not as an exception from the task.
        // The file id is cleared here as well, otherwise no later save could start.
        runTask(state.saveFile(QStringLiteral("s-1"), {{"id", "f-2"}, {"name", "b.pdf"}}));
        QCOMPARE(failures, QStringList{QStringLiteral(
                               "Could not save attachment: Sign in with an Ops administrator account to read answers.")});
        QCOMPARE(state.savingFileId(), std::nullopt);
    }

    void resultsAfterTheStateHasGoneChangeNothing() {
        auto* state = new FormAnswersState(
            false,
            [](std::optional<QString>) -> QCoro::Task<Json> {
                // The wait makes sure the load is still pending when the state is deleted. The
                // lambda captures nothing, so its coroutine needs nothing from the callback that
                // goes with the state.
                co_await QCoro::sleepFor(std::chrono::milliseconds(30));
                co_return pageOf({});
            },
            {});
        // The task is kept in a variable of its own so that it outlives the state and can be run
        // to its end after the delete.
        QCoro::Task<> reading = state->read();
        delete state;
        runTask(std::move(reading)); // ends without touching the deleted state
    }
};

// The guiless main makes a QCoreApplication: no display is needed, but the timers behind sleepFor
// do need its event loop.
QTEST_GUILESS_MAIN(FormAnswersModelTest)
#include "form-answers-model-test.moc"
