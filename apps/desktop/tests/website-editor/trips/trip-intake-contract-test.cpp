/*
 * Feeds JSON values to the trip intake validators and compares the exact failure sentence, or an
 * empty string where the value must be accepted. Each table of rows is filled by a slot ending in
 * "_data", and Qt Test then runs the slot of the same name once per row. Most rows start from a
 * valid fixture and change one place by a patch, so the sentence that comes back can be tied to
 * that change. The tables go from the inside out: forms and questions first, then templates,
 * libraries of templates and the whole reply, whose later rows check that inner failures keep
 * their own sentence.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/task-failure.h"
#include "support/trip-record-fixtures.h"
#include "website-editor/trips/trip-intake-contract.h"

#include <QTest>

namespace {

// The sentences are compared in full, prefix included, so a rewording in the validators has to be
// repeated here. A value that is no list at all gets this one too.
const QString tooManyForms = QStringLiteral("Bad state: A trip can have up to 20 intake forms.");
// Answers everything wrong with the form itself: its keys, its id, a repeated id, the title, the
// date and the send setting. Faults inside its questions have sentences of their own.
const QString badForm =
    QStringLiteral("Bad state: Give each intake a title, valid YYYY-MM-DD deadline and immediate-email setting.");
const QString questionCount = QStringLiteral("Bad state: Add between 1 and 50 questions to each intake.");
// Covers the question as a whole, including its hint and a "choices" value that is not a list. How
// many choices there are, and what each one holds, is reported by the sentences below.
const QString badQuestion =
    QStringLiteral("Bad state: Give every question a unique identity, wording, valid type and required setting.");
const QString choiceCount = QStringLiteral("Bad state: Give each choice question between 2 and 20 answer choices.");
// Also the answer to a repeated choice id and to an extra key on a choice.
const QString badChoice =
    QStringLiteral("Bad state: Give every answer choice unique wording and a follow-up detail setting.");
const QString choicesOnText = QStringLiteral("Bad state: Only choice questions can contain answer choices.");
const QString badTemplate = QStringLiteral("Bad state: Invalid intake template.");
const QString badLibrary = QStringLiteral("Bad state: Invalid sandbox intake template library.");
const QString duplicateTemplate = QStringLiteral("Bad state: Duplicate intake template identity.");
const QString badReply = QStringLiteral("Bad state: Invalid sandbox intake response.");

// Builds the reply and is also the id the validator is told to expect, so the two agree unless a
// row patches the reply.
const std::string tripId = "trip-alpine";

// Ids run from "form-1" to "form-<count>" and are distinct, so forms(21) can fail on the count but
// not on a repeated id.
Json forms(int count) {
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(intakeForm("form-" + std::to_string(i)));
    return list;
}

// Borrows the question list of a fixture form. The list is copied into the return value before the
// temporary form is destroyed.
Json questions(int count) {
    return intakeForm("form", count)["questions"];
}

// The ids differ (c1, c2, ...) while the label is the same for all, so the accepted row with 20
// choices also shows that equal labels pass.
Json choices(int count) {
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({{"id", "c" + std::to_string(i)}, {"label", "Choice"}, {"requires_detail", false}});
    return list;
}

// One form with these questions.
Json formWith(Json questionList) {
    // The fixture's own questions are replaced whole, so a failure comes from the list passed in
    // and not from the form around it.
    Json form = intakeForm("form-1");
    form["questions"] = std::move(questionList);
    return Json::array({form});
}

// Patch paths start at the question, not at the list: "/choices/1/id" is the id of its second
// choice. With type "choice" the fixture brings two choices, the first with the id "q1-one".
Json oneQuestion(const QStringList& operations, const std::string& type = "text") {
    return Json::array({patched(intakeQuestion("q1", type), operations)});
}

// Lets a row spell an invisible character as an escape in a u"" literal. The text must end in a
// null character, as such literals do, because no length is passed.
QString utf16(const char16_t* text) {
    return QString::fromUtf16(text);
}

} // namespace

class TripIntakeContractTest : public QObject {
    Q_OBJECT
  private slots:
    // Limits are tested in pairs, the last accepted value and the first refused one, so that
    // moving a limit by one breaks a row. The second argument of set() is JSON text, which is why
    // strings carry their own quotes or go through jsonString().
    void formLists_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << Json::array() << QString();
        QTest::newRow("20 forms") << forms(20) << QString();
        QTest::newRow("21 forms") << forms(21) << tooManyForms;
        // Being a list and having at most 20 entries are reported alike, so an object or null gets
        // the count sentence and not the one for a bad form.
        QTest::newRow("not a list") << Json::object() << tooManyForms;
        QTest::newRow("null") << Json() << tooManyForms;
        QTest::newRow("form not a map") << Json::array({"form"}) << badForm;
        // A form has exactly five keys: id, title, due_date, send_immediately and questions. One
        // more is refused even when the five are right, and the next row shows that one fewer is
        // refused too.
        QTest::newRow("sixth key") << Json::array({patched(intakeForm("f"), {set("/notes", "1")})}) << badForm;
        QTest::newRow("missing title") << Json::array({patched(intakeForm("f"), {removed("/title")})}) << badForm;
        QTest::newRow("same id twice") << Json::array({intakeForm("f"), intakeForm("f")}) << badForm;
        // Ids are limited in their characters as well as in length: a slash is refused here, a
        // space in the template rows.
        QTest::newRow("id with a slash") << Json::array({intakeForm("a/b")}) << badForm;
        QTest::newRow("id of 121") << Json::array({intakeForm(std::string(121, 'a'))}) << badForm;
        QTest::newRow("id of 120") << Json::array({intakeForm(std::string(120, 'a'))}) << QString();
        // The patch sets a title of one space, so a title that is not empty can still count as
        // blank.
        QTest::newRow("blank title") << Json::array({patched(intakeForm("f"), {set("/title", R"(" ")")})}) << badForm;
        QTest::newRow("title of 161") << Json::array({patched(intakeForm("f"), {set("/title", jsonString(QString(161, 'T')))})})
                                      << badForm;
        QTest::newRow("title of 160") << Json::array({patched(intakeForm("f"), {set("/title", jsonString(QString(160, 'T')))})})
                                      << QString();
        // Has the right YYYY-MM-DD shape but names no real day, so matching the pattern alone
        // would let it through.
        QTest::newRow("due 2025-02-30") << Json::array({patched(intakeForm("f"), {set("/due_date", R"("2025-02-30")")})})
                                        << badForm;
        // A real calendar day that is refused for being too early, which makes the year part of
        // the rule.
        QTest::newRow("due 1999-12-31") << Json::array({patched(intakeForm("f"), {set("/due_date", R"("1999-12-31")")})})
                                        << badForm;
        // 2024 is a leap year, so 29 February exists and must pass. With the 30 February row
        // above, this pins a check against the real calendar.
        QTest::newRow("due 2024-02-29") << Json::array({patched(intakeForm("f"), {set("/due_date", R"("2024-02-29")")})})
                                        << QString();
        // Null does not stand for false: the setting has to be an actual boolean.
        QTest::newRow("send immediately null")
            << Json::array({patched(intakeForm("f"), {set("/send_immediately", "null")})}) << badForm;
        // A form's questions are checked before the next form.
        QTest::newRow("questions before the next form")
            << Json::array({patched(intakeForm("f1"), {set("/questions", "[]")}), intakeForm("f1")}) << questionCount;
        // The same repeated id as in the row above, now with good questions in the first form.
        // Only then does the check get as far as the second form and report it.
        QTest::newRow("next form after good questions")
            << Json::array({intakeForm("f1"), intakeForm("f1")}) << badForm;
        // Question ids have to be unique within one form, not across the forms of a trip.
        QTest::newRow("question ids repeat across forms") << forms(2) << QString();
    }
    void formLists() {
        QFETCH(Json, value);
        QFETCH(QString, expected);
        // The failure text is empty when the validator returns normally, so accepted and refused
        // rows go through the same comparison.
        QCOMPARE(callFailure([&] { validateTripIntakeForms(value); }), expected);
    }

    // Here the rows hold bare question lists, without a form around them. The slot below wraps
    // them in one for a second pass.
    void questionLists_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0 questions") << Json::array() << questionCount;
        QTest::newRow("1 question") << questions(1) << QString();
        QTest::newRow("50 questions") << questions(50) << QString();
        QTest::newRow("51 questions") << questions(51) << questionCount;
        QTest::newRow("not a list") << Json("q") << questionCount;
        QTest::newRow("question not a map") << Json::array({1}) << badQuestion;
        QTest::newRow("same id twice") << Json::array({intakeQuestion("q"), intakeQuestion("q")}) << badQuestion;
        // The types accepted in this table are "text", "choice" and "emergency_contact"; any new
        // one needs rows here for its choices as well.
        QTest::newRow("unknown type") << oneQuestion({set("/type", R"("date")")}) << badQuestion;
        // A question has exactly six keys: id, type, label, hint, required and choices. All six
        // must be there, even where the hint or the choices are empty.
        QTest::newRow("seventh key") << oneQuestion({set("/order", "1")}) << badQuestion;
        QTest::newRow("missing hint") << oneQuestion({removed("/hint")}) << badQuestion;
        QTest::newRow("empty label") << oneQuestion({set("/label", R"("")")}) << badQuestion;
        // Outer blanks are refused rather than trimmed away, so the stored wording is exactly what
        // was checked.
        QTest::newRow("label with a trailing blank") << oneQuestion({set("/label", R"("Allergies ")")}) << badQuestion;
        // U+FEFF counts as a blank at the end of a label. QString::trimmed() does not remove it,
        // so a check built on that call alone would accept this row.
        QTest::newRow("label with a byte order mark")
            << oneQuestion({set("/label", jsonString(utf16(u"Allergies\uFEFF")))}) << badQuestion;
        QTest::newRow("label of 2000") << oneQuestion({set("/label", jsonString(QString(2000, 'L')))}) << QString();
        QTest::newRow("label of 2001") << oneQuestion({set("/label", jsonString(QString(2001, 'L')))}) << badQuestion;
        // Unlike the label, the hint may be empty. It still has a length limit and may not begin
        // with a blank, as the next two rows show.
        QTest::newRow("empty hint") << oneQuestion({set("/hint", R"("")")}) << QString();
        QTest::newRow("hint of 1001") << oneQuestion({set("/hint", jsonString(QString(1001, 'h')))}) << badQuestion;
        QTest::newRow("hint with a leading blank") << oneQuestion({set("/hint", R"(" Help")")}) << badQuestion;
        QTest::newRow("required null") << oneQuestion({set("/required", "null")}) << badQuestion;
        // A wrong type for "choices" is a fault of the question. A list of the wrong length gets
        // the choice count sentence instead, as in the row with 1 choice.
        QTest::newRow("choices not a list") << oneQuestion({set("/choices", "{}")}) << badQuestion;
        QTest::newRow("emergency contact") << oneQuestion({}, "emergency_contact") << QString();
        // One choice would also be too few, yet the type is what gets reported: for a question
        // that takes no choices, any entry is the fault, not the number of them.
        QTest::newRow("choices on a text question")
            << oneQuestion({set("/choices", QString::fromUtf8(encodeJson(choices(1))))}) << choicesOnText;
        QTest::newRow("choices on an emergency contact")
            << oneQuestion({set("/choices", QString::fromUtf8(encodeJson(choices(2))))}, "emergency_contact")
            << choicesOnText;
        QTest::newRow("1 choice") << oneQuestion({set("/choices", QString::fromUtf8(encodeJson(choices(1))))}, "choice")
                                  << choiceCount;
        QTest::newRow("2 choices") << oneQuestion({}, "choice") << QString();
        QTest::newRow("20 choices") << oneQuestion({set("/choices", QString::fromUtf8(encodeJson(choices(20))))}, "choice")
                                    << QString();
        QTest::newRow("21 choices") << oneQuestion({set("/choices", QString::fromUtf8(encodeJson(choices(21))))}, "choice")
                                    << choiceCount;
        // Gives the second choice the id that the fixture already gave the first.
        QTest::newRow("choice ids repeat") << oneQuestion({set("/choices/1/id", R"("q1-one")")}, "choice") << badChoice;
        // The first choice of "r" takes the id "q-one" of the first choice of "q". This passes
        // because choice ids are compared within one question.
        QTest::newRow("choice ids repeat across questions")
            << Json::array({intakeQuestion("q", "choice"), patched(intakeQuestion("r", "choice"),
                                                                   {set("/choices/0/id", R"("q-one")")})})
            << QString();
        QTest::newRow("empty choice label") << oneQuestion({set("/choices/0/label", R"("")")}, "choice") << badChoice;
        QTest::newRow("choice label of 201")
            << oneQuestion({set("/choices/0/label", jsonString(QString(201, 'c')))}, "choice") << badChoice;
        QTest::newRow("choice detail null") << oneQuestion({set("/choices/1/requires_detail", "null")}, "choice")
                                            << badChoice;
        // A choice has exactly three keys: id, label and requires_detail.
        QTest::newRow("choice with a fourth key") << oneQuestion({set("/choices/1/note", R"("")")}, "choice")
                                                  << badChoice;
        // The whole question is checked before its choices.
        QTest::newRow("bad label and one choice")
            << oneQuestion({set("/label", R"("")"), removed("/choices/1")}, "choice") << badQuestion;
    }
    void questionLists() {
        QFETCH(Json, value);
        QFETCH(QString, expected);
        // Each list is checked twice, alone and as the questions of an otherwise valid form. The
        // second pass is left out for the row whose value is a plain string.
        QCOMPARE(callFailure([&] { validateIntakeQuestions(value); }), expected);
        // Inside a form list, the same sentence.
        if (value.is_array())
            QCOMPARE(callFailure([&] { validateTripIntakeForms(formWith(value)); }), expected);
    }

    // A template is a form without its deadline and send setting but with a name: exactly four
    // keys, id, name, title and questions.
    void templates_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("valid") << intakeTemplate("tpl") << QString();
        // The deadline is a good date and valid on a form. It is refused because a template may
        // not carry one.
        QTest::newRow("fifth key") << patched(intakeTemplate("tpl"), {set("/due_date", R"("2027-01-01")")})
                                   << badTemplate;
        QTest::newRow("blank name") << patched(intakeTemplate("tpl"), {set("/name", R"("  ")")}) << badTemplate;
        QTest::newRow("empty title") << patched(intakeTemplate("tpl"), {set("/title", R"("")")}) << badTemplate;
        QTest::newRow("name of 161") << patched(intakeTemplate("tpl"), {set("/name", jsonString(QString(161, 'n')))})
                                     << badTemplate;
        QTest::newRow("bad id") << patched(intakeTemplate("tpl"), {set("/id", R"("a b")")}) << badTemplate;
        // Faults in the questions keep the question sentences instead of turning into the template
        // one, so the user is told what to mend.
        QTest::newRow("no questions") << patched(intakeTemplate("tpl"), {set("/questions", "[]")}) << questionCount;
        QTest::newRow("incomplete question")
            << patched(intakeTemplate("tpl"), {set("/questions/0/label", R"("")")}) << badQuestion;
        QTest::newRow("a list") << Json::array({intakeTemplate("tpl")}) << badTemplate;
    }
    void templates() {
        QFETCH(Json, value);
        QFETCH(QString, expected);
        // The result is compared inside the guarded call, so an accepted template must also come
        // back equal to what went in.
        QCOMPARE(callFailure([&] { QCOMPARE_JSON(validateIntakeTemplate(value), value); }), expected);
    }

    void libraries_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected");
        // Built once outside the rows because two of them share it: the ids are "tpl-0" to
        // "tpl-999", and the larger list is a copy with "tpl-1000" added. That id is new, so the
        // 1001st entry can be refused for the count but not as a duplicate.
        Json thousand = Json::array();
        for (int i = 0; i < 1000; ++i)
            thousand.push_back(intakeTemplate("tpl-" + std::to_string(i)));
        Json thousandAndOne = thousand;
        thousandAndOne.push_back(intakeTemplate("tpl-1000"));
        QTest::newRow("empty") << intakeTemplateLibrary(Json::array()) << QString();
        QTest::newRow("1000 templates") << intakeTemplateLibrary(thousand) << QString();
        QTest::newRow("1001 templates") << intakeTemplateLibrary(thousandAndOne) << badLibrary;
        // The two entries called "a" are neither neighbours nor equal in their other text, so
        // comparing adjacent entries or whole templates would miss them.
        QTest::newRow("same id twice")
            << intakeTemplateLibrary(Json::array({intakeTemplate("a"), intakeTemplate("b"), intakeTemplate("a", "Again")}))
            << duplicateTemplate;
        // Every entry is checked before ids are compared.
        QTest::newRow("same id, then a bad template")
            << intakeTemplateLibrary(Json::array(
                   {intakeTemplate("a"), intakeTemplate("a"), patched(intakeTemplate("c"), {set("/name", R"("")")})}))
            << badTemplate;
        // This row and the three after it break the wrapper while the list inside stays empty or
        // is replaced, so no template can be the cause.
        QTest::newRow("live mode") << patched(intakeTemplateLibrary(Json::array()), {set("/mode", R"("live")")})
                                   << badLibrary;
        QTest::newRow("other contract")
            << patched(intakeTemplateLibrary(Json::array()), {set("/contract_version", R"("tarnwick-intake-templates-v2")")})
            << badLibrary;
        QTest::newRow("extra key") << patched(intakeTemplateLibrary(Json::array()), {set("/next", "null")})
                                   << badLibrary;
        QTest::newRow("templates not a list") << patched(intakeTemplateLibrary(Json::array()), {set("/templates", "{}")})
                                              << badLibrary;
        // The second question of the fixture template is a choice question. Emptying its choices
        // gives the count sentence, carried unchanged through the template and the library.
        QTest::newRow("a template's question")
            << intakeTemplateLibrary(Json::array({patched(intakeTemplate("a"), {set("/questions/1/choices", "[]")})}))
            << choiceCount;
    }
    void libraries() {
        QFETCH(Json, value);
        QFETCH(QString, expected);
        // Unlike the single template check, this one hands back the bare list without its wrapper.
        QCOMPARE(callFailure([&] { QCOMPARE_JSON(validateIntakeTemplates(value), value["templates"]); }), expected);
    }

    void intakeReplies_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected");
        // Shared base for the patches: version 4 and two valid forms.
        const Json reply = tripIntakeReply(tripId, 4, forms(2));
        QTest::newRow("valid") << reply << QString();
        QTest::newRow("version 0, no forms") << tripIntakeReply(tripId, 0, Json::array()) << QString();
        // 2^53 - 1 is the largest whole number up to which a double holds every integer exactly.
        // The next row is one higher and is refused.
        QTest::newRow("version 2^53 - 1") << patched(reply, {set("/version", "9007199254740991")}) << QString();
        QTest::newRow("version 2^53") << patched(reply, {set("/version", "9007199254740992")}) << badReply;
        QTest::newRow("version -1") << patched(reply, {set("/version", "-1")}) << badReply;
        QTest::newRow("version 1.5") << patched(reply, {set("/version", "1.5")}) << badReply;
        // Equal to 4 in value but written as a fraction, so the JSON number type is checked and
        // not just the value.
        QTest::newRow("version 4.0") << patched(reply, {set("/version", "4.0")}) << badReply;
        QTest::newRow("version as text") << patched(reply, {set("/version", R"("4")")}) << badReply;
        QTest::newRow("extra key") << patched(reply, {set("/served_at", R"("now")")}) << badReply;
        QTest::newRow("missing forms") << patched(reply, {removed("/forms")}) << badReply;
        // The reply is well formed but belongs to another trip than the one asked for, so it has
        // to be refused before its forms are used.
        QTest::newRow("another trip") << patched(reply, {set("/trip_id", R"("trip-bighorn")")}) << badReply;
        QTest::newRow("live mode") << patched(reply, {set("/mode", R"("live")")}) << badReply;
        QTest::newRow("other contract") << patched(reply, {set("/contract_version", R"("tarnwick-trips-v1")")})
                                        << badReply;
        QTest::newRow("a list") << Json::array({reply}) << badReply;
        // With a good wrapper, failures of the forms and of their questions come through in their
        // own words.
        QTest::newRow("21 forms") << tripIntakeReply(tripId, 4, forms(21)) << tooManyForms;
        QTest::newRow("a bad question") << patched(reply, {set("/forms/1/questions/0/type", R"("essay")")})
                                        << badQuestion;
    }
    void intakeReplies() {
        QFETCH(Json, value);
        QFETCH(QString, expected);
        // The expected trip id goes in beside the reply, and an accepted reply must come back
        // whole, wrapper included.
        QCOMPARE(callFailure([&] { QCOMPARE_JSON(validateTripIntake(value, QString::fromStdString(tripId)), value); }),
                 expected);
    }
};

// Nothing here needs a widget or a screen, so the application object is made without a GUI. The
// .moc include below is needed because the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TripIntakeContractTest)
#include "trip-intake-contract-test.moc"
