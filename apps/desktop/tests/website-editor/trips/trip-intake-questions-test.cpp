/*
 * Drives the intake question editor through its real widgets and checks both the JSON list it
 * edits and the cards it shows. The control holds no list of its own in these tests: it asks a
 * callback for the list, passes each change to a second callback as an edit to run, and is
 * refreshed after it. A third callback supplies the numbers for new ids, which a counter makes
 * predictable. Beyond the stored values, the tests pin which widgets survive a change, where the
 * keyboard focus goes and the order in which Tab visits the cards.
 */
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/tab-walk.h"
#include "support/trip-record-fixtures.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/trips/trip-intake-questions.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

// The questions of one form in a window of their own, as the timeline's form
// event holds them: each edit runs on the form, then the control is refreshed.
// With `accountBar`, the window is the console's: an account bar with "Sign
// out" above the questions, which are a screen of their own.
struct QuestionsScreen {
    // Declared before the windows, so it is destroyed after them: the control's callbacks refer to
    // this form for as long as a window may hold the control.
    Json form;
    // Both windows are built for each screen; the constructor picks which one gets the control,
    // and "window" refers to that one.
    QWidget plainWindow;
    AccountBarWindow barWindow{QSize(720, 860)};
    QWidget& window;
    TripIntakeQuestions* questions = nullptr;
    // Counts the edits that were run, so a test can tell "nothing happened" from "changed and
    // changed back".
    int edits = 0;
    // Goes up by one per reading, so ids in a test follow from the order of the additions and
    // cannot collide.
    qint64 clock = 1760000000000000;

    // The callbacks capture this object, so a screen has to stay where it was built and must not
    // be copied or moved.
    explicit QuestionsScreen(Json list, bool accountBar = false)
        : form(intakeForm("form", 0)), window(accountBar ? static_cast<QWidget&>(barWindow) : plainWindow) {
        // The list has to be in the form before the control is created, so that the control's
        // first look through the callback finds it.
        form["questions"] = std::move(list);
        questions = new TripIntakeQuestions(
            [this]() -> Json& { return form["questions"]; },
            [this](const TripIntakeQuestions::Edit& edit) {
                // The edit changes the list first and the refresh then redraws from it; in the
                // other order the cards would lag one change behind. "questions" is set only once
                // the control's constructor has returned, so no edit may run during construction.
                edit();
                ++edits;
                questions->refresh();
            },
            [this] { return clock++; });
        // The account bar window places the control itself, so the plain layout below is skipped.
        if (accountBar) {
            barWindow.place(questions);
            return;
        }
        window.resize(720, 860);
        auto* layout = new QVBoxLayout(&window);
        questions->setParent(&window);
        layout->addWidget(questions);
        // Takes up the spare height, so a short list of cards stays at the top instead of being
        // stretched.
        layout->addStretch(1);
        window.show();
    }

    // Looks the list up again on each call, so it stays right after a test replaces the whole
    // list.
    Json& list() { return form["questions"]; }
    QWidget* card(int index) const { return questions->card(index); }
    QPushButton* button(int card, const char* name) const {
        return buttonNamed(this->card(card), QString::fromUtf8(name));
    }
    // The text field captioned `label` in the card `index` (the first of its kind there).
    QWidget* field(int index, const char* label) const {
        // Compares the accessible name of the inner editor and returns that editor, not the field
        // around it, so callers can type into it or cast it. Null means that the card has no such
        // field.
        for (auto* field : card(index)->findChildren<DraftField*>()) {
            if (field->editor()->accessibleName() == QLatin1String(label))
                return field->editor();
        }
        return nullptr;
    }
    QCheckBox* check(int index, const char* text) const {
        // Finds a box by its visible text. In a choice card the details box appears once per
        // choice, and the first one found is returned.
        for (auto* box : card(index)->findChildren<QCheckBox*>()) {
            if (box->text() == QLatin1String(text))
                return box;
        }
        return nullptr;
    }
    // Chooses `kind` in the "Add intake question" menu.
    void addQuestion(const char* kind) {
        // A failed QVERIFY leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        QPushButton* add = buttonNamed(&window, QStringLiteral("Add intake question"));
        QVERIFY(add && add->isEnabled());
        // The action is triggered without opening the menu. A kind that is not in the menu adds
        // nothing, which the caller's own checks then reveal.
        for (QAction* action : add->menu()->actions()) {
            if (action->text() == QLatin1String(kind))
                action->trigger();
        }
    }
};

Json questionsOf(int count, const std::string& type = "text") {
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(intakeQuestion("q" + std::to_string(i), type));
    return list;
}

// The fixture's two choices are dropped first, so the question ends up with exactly the number
// asked for.
Json choiceQuestionWith(int choices) {
    Json question = intakeQuestion("q1", "choice");
    question["choices"] = Json::array();
    for (int i = 1; i <= choices; ++i)
        question["choices"].push_back({{"id", "c" + std::to_string(i)}, {"label", "Choice"}, {"requires_detail", false}});
    return Json::array({question});
}

} // namespace

class TripIntakeQuestionsTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this after each test and each data row, so a dialog left open by one cannot
    // disturb the next.
    void cleanup() { deleteOpenDialogs(); }

    void emptyList() {
        QuestionsScreen screen(Json::array());
        QCOMPARE(shownTextStartingWith(&screen.window, QStringLiteral("No questions")),
                 QStringLiteral("No questions added."));
        QPushButton* add = buttonNamed(&screen.window, QStringLiteral("Add intake question"));
        QVERIFY(add && add->isEnabled());
        QCOMPARE(add->toolTip(), QStringLiteral("Add intake question"));
        // The menu is compared as a list, so the order of the kinds is fixed as well as their
        // wording.
        QStringList kinds;
        for (QAction* action : add->menu()->actions())
            kinds << action->text();
        QCOMPARE(kinds, (QStringList{"Text answer", "Choose one answer", "Emergency contact (name + phone)"}));
    }

    // Which controls can be used, for the card `card` of a list.
    void enabledStates_data() {
        // Rows for questions without choices give four states and rows for choice questions six;
        // the test uses the length to know which kind of card it has.
        QTest::addColumn<Json>("list");
        QTest::addColumn<int>("card");
        QTest::addColumn<bool>("disabled");
        // up, down, remove question, add question, add choice, remove choice
        QTest::addColumn<QList<bool>>("expected");
        QTest::newRow("first of three") << questionsOf(3) << 0 << false << QList<bool>{false, true, true, true};
        QTest::newRow("middle of three") << questionsOf(3) << 1 << false << QList<bool>{true, true, true, true};
        QTest::newRow("last of three") << questionsOf(3) << 2 << false << QList<bool>{true, false, true, true};
        QTest::newRow("single") << questionsOf(1) << 0 << false << QList<bool>{false, false, true, true};
        // At 49 questions one more may be added and at 50 none, matching the limit the contract
        // sets for a form.
        QTest::newRow("49 questions") << questionsOf(49) << 48 << false << QList<bool>{true, false, true, true};
        QTest::newRow("50 questions") << questionsOf(50) << 49 << false << QList<bool>{true, false, true, false};
        // Two choices are the minimum, so none can be removed; with three they can, and at 20 it
        // is adding that stops.
        QTest::newRow("2 choices") << choiceQuestionWith(2) << 0 << false
                                   << QList<bool>{false, false, true, true, true, false};
        QTest::newRow("3 choices") << choiceQuestionWith(3) << 0 << false
                                   << QList<bool>{false, false, true, true, true, true};
        QTest::newRow("20 choices") << choiceQuestionWith(20) << 0 << false
                                    << QList<bool>{false, false, true, true, false, true};
        // The middle card of three is used on purpose: when enabled it could move both ways, so
        // the false states come from disabling the control and not from its position.
        QTest::newRow("disabled") << Json::array({intakeQuestion("a"), intakeQuestion("b", "choice"),
                                                  intakeQuestion("c")})
                                  << 1 << true << QList<bool>{false, false, false, false, false, false};
    }
    void enabledStates() {
        QFETCH(Json, list);
        QFETCH(int, card);
        QFETCH(bool, disabled);
        QFETCH(QList<bool>, expected);
        QuestionsScreen screen(list);
        // Done after the control is built, so buttons that already exist have to follow the
        // change.
        screen.questions->setEnabled(!disabled);
        QCOMPARE(screen.button(card, "Move question up")->isEnabled(), expected[0]);
        QCOMPARE(screen.button(card, "Move question down")->isEnabled(), expected[1]);
        QCOMPARE(screen.button(card, "Remove intake question")->isEnabled(), expected[2]);
        QCOMPARE(buttonNamed(&screen.window, QStringLiteral("Add intake question"))->isEnabled(), expected[3]);
        if (expected.size() > 4) {
            QCOMPARE(screen.button(card, "Add answer choice")->isEnabled(), expected[4]);
            // There is one remove button per choice, and they all have to agree, because the limit
            // depends on the number of choices and not on which one is removed.
            for (QPushButton* remove : screen.card(card)->findChildren<QPushButton*>()) {
                if (remove->accessibleName() == QLatin1String("Remove answer choice"))
                    QCOMPARE(remove->isEnabled(), expected[5]);
            }
        } else {
            QVERIFY(!screen.button(card, "Add answer choice")); // only a choice question has one
        }
        if (disabled) {
            // Nothing of any card takes input: typing and clicking change nothing.
            for (QWidget* widget : screen.window.findChildren<QWidget*>()) {
                // Check boxes are found through QAbstractButton too, so the settings are covered
                // along with the push buttons.
                if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                    qobject_cast<QPlainTextEdit*>(widget))
                    QVERIFY2(!widget->isEnabled(), qPrintable(widget->accessibleName()));
            }
            // Sends real input as well as reading the flags: the edit count and the untouched list
            // show that none of it reached the form.
            QTest::keyClicks(screen.field(0, "Question wording"), QStringLiteral("typed"));
            QTest::mouseClick(screen.check(0, "Required answer"), Qt::LeftButton);
            QTest::mouseClick(screen.button(card, "Remove intake question"), Qt::LeftButton);
            QCOMPARE(screen.edits, 0);
            QCOMPARE_JSON(screen.list(), list);
        }
    }

    // New questions and choices get ids from the clock; a new choice question has two empty choices.
    void addsQuestionsAndChoices() {
        QuestionsScreen screen(Json::array());
        screen.addQuestion("Choose one answer");
        // A single clock reading serves the whole question: the two choice ids are the question id
        // with "-one" and "-two" added. The next addition therefore gets the number ending in 1.
        QCOMPARE_JSON(screen.list(), parseJson(R"([{"id":"question-1760000000000000","type":"choice","label":"",
            "hint":"","required":true,"choices":[
              {"id":"question-1760000000000000-one","label":"","requires_detail":false},
              {"id":"question-1760000000000000-two","label":"","requires_detail":false}]}])"));
        // isVisibleTo() asks whether the note would show inside the window, whatever the state of
        // the window itself.
        QVERIFY(!screen.questions->findChild<QLabel*>(QStringLiteral("PageEditorNote"))->isVisibleTo(&screen.window));
        QCOMPARE(screen.card(0)->findChild<QLabel*>(QStringLiteral("IntakeQuestionTitle"))->text(),
                 QStringLiteral("Question 1 · Choose one answer"));

        QTest::mouseClick(screen.button(0, "Add answer choice"), Qt::LeftButton);
        // The third choice, at index 2, takes its id from the second clock reading and has its own
        // "choice-" prefix.
        QCOMPARE_JSON(screen.list()[0]["choices"][2],
                      parseJson(R"({"id":"choice-1760000000000001","label":"","requires_detail":false})"));

        screen.addQuestion("Emergency contact (name + phone)");
        screen.addQuestion("Text answer");
        QCOMPARE_JSON(screen.list()[1],
                      parseJson(R"({"id":"question-1760000000000002","type":"emergency_contact","label":"",
                          "hint":"","required":true,"choices":[]})"));
        // The heading uses a shorter name than the menu entry, without the "(name + phone)" part.
        QCOMPARE(screen.card(1)->findChild<QLabel*>(QStringLiteral("IntakeQuestionTitle"))->text(),
                 QStringLiteral("Question 2 · Emergency contact"));
        QCOMPARE(screen.card(2)->findChild<QLabel*>(QStringLiteral("IntakeQuestionTitle"))->text(),
                 QStringLiteral("Question 3 · Text answer"));
        // The choice question, the added choice, the emergency contact and the text question make
        // one edit each.
        QCOMPARE(screen.edits, 4);
    }

    // Typing stores every text as typed, each change one edit; the boxes store their state.
    void editsAsTyped() {
        QuestionsScreen screen(Json::array({intakeQuestion("q1", "choice")}));
        QWidget* wording = screen.field(0, "Question wording");
        wording->setFocus();
        // Typed text goes in at the caret, so the caret is moved to the end first; otherwise the
        // new words could land before "Question q1".
        QTest::keyClick(wording, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(wording, QStringLiteral(" Any allergies? "));
        // The blank at the end stays in the draft, although the contract would refuse such a
        // label. Trimming while typing would swallow the space between two words.
        QCOMPARE_JSON(screen.list()[0]["label"], "Question q1 Any allergies? ");
        QTest::keyClick(screen.field(0, "Help text"), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(screen.field(0, "Help text"), QStringLiteral("Food"));
        QCOMPARE_JSON(screen.list()[0]["hint"], "Food");
        QTest::mouseClick(screen.check(0, "Required answer"), Qt::LeftButton);
        QCOMPARE_JSON(screen.list()[0]["required"], false);

        auto* answer = qobject_cast<QLineEdit*>(screen.field(0, "Answer choice"));
        QVERIFY(answer);
        // With the old text selected, the first key replaces it, so the label becomes just the
        // typed words.
        answer->selectAll();
        QTest::keyClicks(answer, QStringLiteral("Yes, severe"));
        QCOMPARE_JSON(screen.list()[0]["choices"][0]["label"], "Yes, severe");
        QCheckBox* detail = screen.check(0, "Require details when this answer is selected");
        QVERIFY(detail->isChecked()); // the fixture's first choice asks for details
        QTest::mouseClick(detail, Qt::LeftButton);
        QCOMPARE_JSON(screen.list()[0]["choices"][0]["requires_detail"], false);
    }

    // A card and the field being typed in move with their question.
    void cardsMoveWithTheirQuestions() {
        QuestionsScreen screen(questionsOf(3));
        screen.window.activateWindow();
        // A widget gets the keyboard focus only in an active window, so the focus check further
        // down depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        // The pointers are kept to prove identity later: the move has to carry the same widgets
        // along, not build equal ones.
        QWidget* secondCard = screen.card(1);
        auto* wording = qobject_cast<QPlainTextEdit*>(screen.field(1, "Question wording"));
        wording->setFocus();
        QTest::keyClick(wording, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(wording, QStringLiteral(" typed"));
        // Puts the caret inside the text, after "Ques". Setting the text again would reset it, so
        // finding it at 4 later shows that the editor was left alone.
        QTextCursor cursor = wording->textCursor();
        cursor.setPosition(4);
        wording->setTextCursor(cursor);

        screen.button(1, "Move question up")->click(); // as its owner would, leaving the focus where it is
        QCOMPARE_JSON(screen.list()[0]["id"], "q2");
        QCOMPARE(screen.card(0), secondCard);
        QCOMPARE(screen.field(0, "Question wording"), wording);
        QCOMPARE(wording->toPlainText(), QStringLiteral("Question q2 typed"));
        QCOMPARE(wording->textCursor().position(), 4);
        // Moving a widget in a layout can take its focus away for a moment, so the check retries
        // until the focus is back.
        QTRY_COMPARE(QApplication::focusWidget(), wording);
        QCOMPARE(secondCard->findChild<QLabel*>(QStringLiteral("IntakeQuestionTitle"))->text(),
                 QStringLiteral("Question 1 · Text answer"));
        QVERIFY(!screen.button(0, "Move question up")->isEnabled());

        // The card is found by its current position each time: the question goes from index 0 to 1
        // and then to 2, so the second click uses button 1.
        screen.button(0, "Move question down")->click();
        screen.button(1, "Move question down")->click();
        QCOMPARE_JSON(screen.list()[2]["id"], "q2");
        QCOMPARE(screen.card(2), secondCard);
        QCOMPARE(wording->textCursor().position(), 4);
        // Below the others on screen too.
        QTRY_VERIFY(secondCard->mapTo(&screen.window, QPoint()).y() > screen.card(1)->mapTo(&screen.window, QPoint()).y());
    }

    void removesQuestionsAndChoices() {
        QuestionsScreen screen(Json::array({intakeQuestion("a"), intakeQuestion("b", "choice")}));
        // The fixture has two choices, the minimum, and removing is off at that number. The third
        // one makes the removal below possible.
        QTest::mouseClick(screen.button(1, "Add answer choice"), Qt::LeftButton);
        QPushButton* removeFirst = nullptr;
        for (QPushButton* remove : screen.card(1)->findChildren<QPushButton*>()) {
            if (remove->accessibleName() == QLatin1String("Remove answer choice") && !removeFirst)
                removeFirst = remove;
        }
        QTest::mouseClick(removeFirst, Qt::LeftButton);
        // With "b-one" gone, the old second choice moves up to the front, and the added one
        // follows it.
        QCOMPARE_JSON(screen.list()[1]["choices"][0]["id"], "b-two");
        QCOMPARE(screen.list()[1]["choices"].size(), std::size_t(2));

        // The remaining question keeps its kind but is numbered again from 1.
        QTest::mouseClick(screen.button(0, "Remove intake question"), Qt::LeftButton);
        QCOMPARE(screen.list().size(), std::size_t(1));
        QCOMPARE(screen.card(0)->findChild<QLabel*>(QStringLiteral("IntakeQuestionTitle"))->text(),
                 QStringLiteral("Question 1 · Choose one answer"));
        QTest::mouseClick(screen.button(0, "Remove intake question"), Qt::LeftButton);
        // Questions have no minimum while editing, unlike choices: the last one can go too, and
        // the empty note comes back.
        QVERIFY(screen.list().empty());
        QVERIFY(screen.questions->findChild<QLabel*>(QStringLiteral("PageEditorNote"))->isVisibleTo(&screen.window));
    }

    // Removed from the keyboard, a question leaves the focus on the
    // neighbouring card, or on "Add intake question" after the last one, never
    // on "Sign out".
    void removingKeepsTheKeyboardInTheList_data() {
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("focusedCard"); // -1: "Add intake question"
        // Index 0 is right for the focus here because the second card moves up into the place of
        // the removed one. Likewise, removing index 1 leaves the former third card at index 1.
        QTest::newRow("the first of three") << 3 << 0 << 0;
        QTest::newRow("the middle one") << 3 << 1 << 1;
        // No card follows the last one, so the focus goes to the add button and not back to the
        // card before it.
        QTest::newRow("the last of three") << 3 << 2 << -1;
        QTest::newRow("the only one") << 1 << 0 << -1;
    }
    void removingKeepsTheKeyboardInTheList() {
        QFETCH(int, questions);
        QFETCH(int, removed);
        QFETCH(int, focusedCard);
        // Uses the window with the account bar, because there the focus has somewhere wrong to go:
        // "Sign out" is the control it must not fall to.
        QuestionsScreen screen(questionsOf(questions), true);
        QWidget* focus = pressFromKeyboard(screen.button(removed, "Remove intake question"));
        QCOMPARE(screen.list().size(), std::size_t(questions - 1));
        QVERIFY(focus && focus != screen.barWindow.signOut());
        // For a card it is enough that the focus is somewhere inside it; which of its controls has
        // it is left open.
        if (focusedCard < 0)
            QCOMPARE(focus, screen.questions->addQuestionButton());
        else
            QVERIFY2(screen.card(focusedCard)->isAncestorOf(focus), qPrintable(describeWidget(focus)));
    }

    // Tab goes card by card, each from its heading to its last answer choice
    // and "Add answer choice", then to "Add intake question"; also through
    // cards added, moved or made again later.
    void tabFollowsTheCards() {
        // Starts with one card of each kind, since a choice card has more stops than a text card.
        QuestionsScreen screen(Json::array({intakeQuestion("a", "choice"), intakeQuestion("b")}), true);
        TabWalk walk = walkTab(screen.questions);
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join('\n')));
        QCOMPARE(walk.visited.last(), screen.questions->addQuestionButton());

        screen.addQuestion("Choose one answer");
        QTest::mouseClick(screen.button(2, "Add answer choice"), Qt::LeftButton);
        // The card made last now stands in the middle. Qt's default Tab order follows creation, so
        // this fails unless the control sets the order again after a move.
        QTest::mouseClick(screen.button(2, "Move question up"), Qt::LeftButton);
        // The moved and added widgets need their pending events handled before the walk, or it
        // would run on an unfinished layout.
        settleScreen();
        walk = walkTab(screen.questions);
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join('\n')));
        QCOMPARE(walk.visited.last(), screen.questions->addQuestionButton());
        QVERIFY(unnamedControls(screen.questions).isEmpty());
    }

    // A list replaced from outside (a template applied) shows its own cards.
    void showsAReplacedList() {
        QuestionsScreen screen(questionsOf(2));
        QWidget* first = screen.card(0);
        // Written straight into the form, past the edit callback, so nothing refreshes the control
        // until the next line does.
        screen.form["questions"] = intakeTemplate("t", "T", 3)["questions"];
        screen.questions->refresh();
        // Widgets dropped with deleteLater() stay children until their delete event is handled.
        // Sending those events now keeps a discarded card out of the count below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(screen.questions->findChildren<QFrame*>(QStringLiteral("IntakeQuestionCard")).size(), 3);
        QVERIFY(screen.card(0) == first); // "q1" again, same card
        QCOMPARE(qobject_cast<QPlainTextEdit*>(screen.field(0, "Question wording"))->toPlainText(),
                 QStringLiteral("Question q1"));
        // The second question was a text question before and is a choice question now, so its card
        // has to show the choice controls of the new type.
        QVERIFY(screen.button(1, "Add answer choice"));
    }
};

// Widgets need a full QApplication, which this macro creates, unlike the guiless one used for the
// contract tests.
QTEST_MAIN(TripIntakeQuestionsTest)
#include "trip-intake-questions-test.moc"
