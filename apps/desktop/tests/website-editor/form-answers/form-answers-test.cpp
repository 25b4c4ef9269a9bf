// The form answers table and the Forms page, with scripted pages and downloads,
// clicked and typed in as a user would.
#include "foundation/errors.h"
#include "support/bus-reading.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/manual-gate.h"
#include "website-editor/form-answers/attachment-save-dialog.h"
#include "website-editor/form-answers/form-answers.h"
#include "website-editor/form-answers/forms-page.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/controls/whole-text-view.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

// The value is any JSON, so tests can pass a plain text or one made by jsonText for texts held in
// a QString.
Json answer(const char* id, const char* label, const char* type, Json value) {
    return {{"id", id}, {"label", label}, {"type", type}, {"value", std::move(value)}};
}

Json submission(const char* id, const char* form, Json answers, Json files = Json::array()) {
    return {{"id", id},           {"form_title", form},        {"submitted_at", "2026-03-01T12:30:00Z"},
            {"answers", answers}, {"files", std::move(files)}, {"consents", Json::array()}};
}

// Two attachments make this the submission for tests of several buttons in a cell and of the menu.
// The first file's name has a folder in it, which the table's texts keep.
const Json contact = submission("s-1", "Contact",
                                Json::array({answer("email", "Email", "email", "ada@x.org"),
                                             answer("message", "Message", "textarea", "Hello there")}),
                                Json::array({{{"id", "f-1"}, {"name", "uploads/cv.pdf"}},
                                             {{"id", "f-2"}, {"name", "letter.txt"}}}));
const Json signup = submission("s-2", "Signup", Json::array({answer("email", "Email", "email", "grace@x.org")}));
// Shares its form with the contact submission but has an address ending in .INVALID, which makes
// it the test submission that the embedded table hides until asked to show it.
const Json probe = submission("s-3", "Contact", Json::array({answer("email", "Email", "email", "qa@x.INVALID")}));

Json pageOf(Json submissions, Json next = nullptr) {
    return {{"contract_version", "website-forms-v1"}, {"submissions", std::move(submissions)}, {"next_before", next}};
}

// The pages the table is given, one per load, and what it asked for.
struct Pages {
    QList<Json> replies; // a text is thrown as a StateError
    // One entry for each load, in order, with no value for a load that starts at the newest page.
    // Its length is therefore the number of loads made.
    QList<std::optional<QString>> cursors;
    // Read anew at each load, so a test may set it after the first page has arrived to hold back
    // just the later ones.
    ManualGate* gate = nullptr;

    // The function returned keeps a pointer to this object, so Pages has to outlive the widget it
    // is given to. The tests declare it first, and locals are destroyed in reverse order.
    FormAnswersState::Load load() {
        return [this](std::optional<QString> before) -> QCoro::Task<Json> {
            cursors.append(before);
            // The reply is taken before the wait, so loads get their replies in the order they
            // were asked. When the list runs out, an empty last page is given rather than a
            // failure.
            Json reply = replies.isEmpty() ? pageOf(Json::array()) : replies.takeFirst();
            if (gate)
                co_await gate->opened();
            // Error texts in the replies carry no "Bad state: "; StateError adds it, which is why
            // the messages on screen are expected with it.
            if (reply.is_string())
                throw StateError(textOf(reply));
            co_return reply;
        };
    }
};

// The attachments the table asked to save.
struct Downloads {
    // Each entry joins the submission's id and the file's id, "s-1/f-2" for example, so a file
    // taken from the wrong row would be noticed.
    QStringList asked;
    ManualGate* gate = nullptr;
    std::optional<QString> failure;

    FormAnswersState::Download download() {
        return [this](QString id, Json file) -> QCoro::Task<> {
            // Noted before the gate, so a test can see that a save was asked for while it is still
            // under way.
            asked.append(id + QLatin1Char('/') + textOf(file["id"]));
            if (gate)
                co_await gate->opened();
            if (failure)
                throw StateError(*failure);
        };
    }
};

// Goes through the label's buddy rather than the box's own name, so it also checks that the label
// belongs to the box. It gives null when the label is absent, as in a waitlist.
QComboBox* formChoice(QWidget* root) {
    auto* label = root->findChild<QLabel*>(QStringLiteral("FormAnswersFormLabel"));
    return label ? qobject_cast<QComboBox*>(label->buddy()) : nullptr;
}

QStringList entries(QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// Finds the column by the heading as shown and returns its cells from top to bottom. An unknown
// heading gives an empty list, and so does one that was cut with "…", since the shown text is
// compared.
QStringList column(FormAnswers& answers, const QString& heading) {
    QAbstractItemModel& model = answers.model();
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() != heading)
            continue;
        for (int row = 0; row < model.rowCount(); ++row)
            cells.append(model.data(model.index(row, column), Qt::DisplayRole).toString());
    }
    return cells;
}

// Clicks attachment button `button` of row `row` where the table draws it.
void clickAttachment(FormAnswers& answers, int row, int button) {
    QTableView* table = answers.table();
    // The first button spans 8 to 38 pixels below the cell's top, so 23 is its middle; the next
    // begins 36 lower, with its middle at 59. A change to the button's height or gap has to be
    // made in this sum too.
    const QRect cell = table->visualRect(answers.model().index(row, answers.sheet().attachmentsColumn()));
    // The buttons start 8 pixels into the cell, each 30 high and 6 apart.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 20, cell.top() + 23 + 36 * button));
}

// The size and style are fixed because several tests click at computed places. The widget holds
// the functions of pages and downloads, so both have to be declared before the pointer returned
// here.
std::unique_ptr<FormAnswers> shownAnswers(Pages& pages, Downloads& downloads, FormAnswers::Options options = {}) {
    auto answers = std::make_unique<FormAnswers>(options, pages.load(), downloads.download());
    answers->setStyleSheet(opsStyleSheet());
    answers->resize(1100, 640);
    answers->show();
    return answers;
}

} // namespace

class FormAnswersTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs after each test, also when a failed check returned from it early, so a dialog left open
    // cannot take the keys meant for the next test.
    void cleanup() {
        rejectShownDialogs();
        deleteOpenDialogs();
    }

    void filtersResetWhenTestSubmissionsShow() {
        Pages pages;
        pages.replies = {pageOf(Json::array({contact, signup, probe}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        // Loading goes on in the event loop, so the state is polled while events are handled; a
        // plain check here would look too early.
        QTRY_VERIFY(!answers->state().loading());
        QComboBox* form = formChoice(answers.get());
        QVERIFY(form);
        // The hidden test submission adds nothing to the choices, and a form with several
        // submissions is listed once, after "All forms".
        QCOMPARE(entries(form), (QStringList{"All forms", "Contact", "Signup"}));
        QCOMPARE(column(*answers, "Email"), (QStringList{"ada@x.org", "grace@x.org"}));

        // Entry 0 is "All forms", so 1 is Contact.
        chooseEntry(form, 1);
        QCOMPARE(column(*answers, "Form"), QStringList{"Contact"});
        // The form's own answers become the columns.
        QCOMPARE(column(*answers, "Message"), QStringList{"Hello there"});

        triggerMenu(answers.get(), "FormAnswersMoreOptions", QStringLiteral("Show test submissions"));
        // Showing test submissions also drops the form that was chosen, so all three rows appear
        // and not just those of Contact.
        QCOMPARE(form->currentText(), QStringLiteral("All forms"));
        QCOMPARE(column(*answers, "Email"), (QStringList{"ada@x.org", "grace@x.org", "qa@x.INVALID"}));
        auto* more = answers->findChild<QToolButton*>(QStringLiteral("FormAnswersMoreOptions"));
        QVERIFY(more->menu()->actions().constFirst()->isChecked());
        QCOMPARE(more->accessibleName(), QStringLiteral("More options"));
    }

    void refreshThatLosesTheFormResetsTheFilter() {
        Pages pages;
        // The second page no longer holds a Contact submission, so the chosen form disappears from
        // the list with the refresh.
        pages.replies = {pageOf(Json::array({contact, signup})), pageOf(Json::array({signup}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        QTRY_VERIFY(!answers->state().loading());
        QComboBox* form = formChoice(answers.get());
        chooseEntry(form, 1);
        QLineEdit* search = answers->findChild<QLineEdit*>(QStringLiteral("FormAnswersSearch"));
        // The search matches nothing, so no row shows even though two submissions are loaded; the
        // message is the same as for an empty list.
        QTest::keyClicks(search, QStringLiteral("zzz"));
        QCOMPARE(answers->model().rowCount(), 0);
        QCOMPARE(shownTextStartingWith(answers.get(), QStringLiteral("No ")), QStringLiteral("No responses yet."));

        QTest::mouseClick(buttonNamed(answers.get(), QStringLiteral("Refresh")), Qt::LeftButton);
        QTRY_VERIFY(!answers->state().loading());
        QCOMPARE(form->currentText(), QStringLiteral("All forms"));
        QCOMPARE(entries(form), (QStringList{"All forms", "Signup"}));
        QCOMPARE(search->text(), QStringLiteral("zzz")); // the search stays
        // A refresh starts again at the newest page, so neither load has a cursor.
        QCOMPARE(pages.cursors, (QList<std::optional<QString>>{std::nullopt, std::nullopt}));
    }

    void clickingARowFiltersByItsForm() {
        Pages pages;
        pages.replies = {pageOf(Json::array({contact, signup}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        QTRY_VERIFY(!answers->state().loading());
        QTableView* table = answers->table();
        // Row 1 is the Signup submission. The filter follows after the time in which a second
        // click could come, so the next check polls for it.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(answers->model().index(1, 0)).center());
        // Once no double click follows.
        QTRY_COMPARE(formChoice(answers.get())->currentText(), QStringLiteral("Signup"));
        QCOMPARE(answers->model().rowCount(), 1);

        // Return on a cell chooses its row's form too.
        chooseEntry(formChoice(answers.get()), 0);
        QCOMPARE(answers->model().rowCount(), 2);
        giveKeyboard(table);
        QVERIFY(arrowToCell(table, 0, 1));
        // A key needs no such wait: the filter is expected as soon as Return has been handled.
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(formChoice(answers.get())->currentText(), QStringLiteral("Contact"));
        QCOMPARE(answers->model().rowCount(), 1);
    }

    // A waitlist shows its submissions as they come, without the form choice, the search field or
    // the options menu, so there is no way to hide a row; the test submission counts among them.
    void waitlistRowsShowEverySubmissionWithoutFilters() {
        Pages pages;
        pages.replies = {pageOf(Json::array({contact, probe}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads,
                                    {.title = QStringLiteral("Waitlist"),
                                     .subtitle = QStringLiteral("Waitlist submissions for Reef Rescue."),
                                     .waitlist = true});
        QTRY_VERIFY(!answers->state().loading());
        QVERIFY(!formChoice(answers.get()));
        QVERIFY(!answers->findChild<QLineEdit*>(QStringLiteral("FormAnswersSearch")));
        QVERIFY(!answers->findChild<QToolButton*>(QStringLiteral("FormAnswersMoreOptions")));
        QCOMPARE(shownTextStartingWith(answers.get(), QStringLiteral("Waitlist")), QStringLiteral("Waitlist"));
        QCOMPARE(shownTextStartingWith(answers.get(), QStringLiteral("Waitlist submissions")),
                 QStringLiteral("Waitlist submissions for Reef Rescue."));
        QCOMPARE(answers->model().rowCount(), 2); // the test submission too
        QTableView* table = answers->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(answers->model().index(0, 0)).center());
        QCOMPARE(answers->model().rowCount(), 2);
    }

    void loadsOlderPagesAndKeepsRowsOnFailure() {
        ManualGate gate;
        Pages pages;
        pages.gate = &gate;
        // Three loads: a page with a cursor to older answers, a failure, and the last page. The
        // cursor has a space and a + in it to show that the table passes it on unchanged, leaving
        // encoding to the store.
        pages.replies = {pageOf(Json::array({contact}), "older x+y"), Json("Could not load answers (502). Please try again when ready."),
                         pageOf(Json::array({signup}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        auto* progress = answers->findChild<QProgressBar*>(QStringLiteral("FormAnswersProgress"));
        // The gate is still closed, so this is the screen during the first load: the progress bar
        // shows and Refresh cannot start a second one.
        QVERIFY(progress->isVisible());
        QVERIFY(!buttonNamed(answers.get(), QStringLiteral("Refresh"))->isEnabled());
        // The gate stays in place for the later loads but no longer holds them back.
        gate.open();
        QTRY_VERIFY(!answers->state().loading());
        QVERIFY(!progress->isVisible());
        QPushButton* more = buttonNamed(answers.get(), QStringLiteral("Load more responses"));
        QVERIFY(more && more->isEnabled());

        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(!answers->state().loading());
        QCOMPARE(shownTextStartingWith(answers.get(), QStringLiteral("Bad state")),
                 QStringLiteral("Bad state: Could not load answers (502). Please try again when ready."));
        // A failed load of older answers keeps the rows already shown, and the button stays so
        // that the user can try again.
        QCOMPARE(answers->model().rowCount(), 1);
        QVERIFY(more->isVisible());

        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(!answers->state().loading());
        QCOMPARE(answers->model().rowCount(), 2);
        QVERIFY(shownTextStartingWith(answers.get(), QStringLiteral("Bad state")).isEmpty());
        QVERIFY(!buttonNamed(answers.get(), QStringLiteral("Load more responses")));
        // The retry sends the same cursor as the load that failed, so the failure neither skips a
        // page nor starts over.
        QCOMPARE(pages.cursors, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("older x+y"),
                                                                QStringLiteral("older x+y")}));
    }

    void firstLoadFailureSaysSo_data() {
        QTest::addColumn<bool>("waitlist");
        QTest::addColumn<QString>("message");
        QTest::newRow("forms") << false << QStringLiteral("Answers could not be loaded.");
        QTest::newRow("waitlist") << true << QStringLiteral("Waitlist could not be loaded.");
    }
    // With no rows to keep, a failed first load hides the table and puts a message in its place,
    // with the cause shown separately. The waitlist flag alone changes the wording.
    void firstLoadFailureSaysSo() {
        QFETCH(bool, waitlist);
        QFETCH(QString, message);
        Pages pages;
        pages.replies = {Json("The form service returned an invalid response.")};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.title = QStringLiteral("Waitlist"), .waitlist = waitlist});
        QTRY_VERIFY(!answers->state().loading());
        auto* shown = answers->findChild<QLabel*>(QStringLiteral("FormAnswersMessage"));
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->text(), message);
        QCOMPARE(shownTextStartingWith(answers.get(), QStringLiteral("Bad state")),
                 QStringLiteral("Bad state: The form service returned an invalid response."));
        QVERIFY(!answers->table()->isVisible());
    }

    void attachmentButtonsWaitWhileOneIsSaved() {
        ManualGate gate;
        Pages pages;
        // Rows of two forms, so that a press taken for a row choice would hide one.
        pages.replies = {pageOf(Json::array({contact, signup}))};
        Downloads downloads;
        downloads.gate = &gate;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        QTRY_VERIFY(!answers->state().loading());
        QCOMPARE(answers->model().rowCount(), 2);
        // Screen readers hear the names joined by commas, as they were sent, with the folder still
        // in the first.
        QCOMPARE(answers->model().data(answers->model().index(0, answers->sheet().attachmentsColumn()),
                                       Qt::AccessibleTextRole).toString(),
                 QStringLiteral("uploads/cv.pdf, letter.txt"));

        clickAttachment(*answers, 0, 1);
        // Checked without polling: the click starts the download at once, and the closed gate then
        // holds it so that the state during a save can be looked at.
        QCOMPARE(downloads.asked, QStringList{"s-1/f-2"});
        QCOMPARE(answers->state().savingFileId(), std::optional(QStringLiteral("f-2")));
        // The lock covers the table's other attachments too, not just the button pressed: the
        // first file is refused while the second is being saved.
        clickAttachment(*answers, 0, 0); // disabled: nothing happens
        QCOMPARE(downloads.asked, QStringList{"s-1/f-2"});
        gate.open();
        QTRY_COMPARE(answers->state().savingFileId(), std::nullopt);
        // A save that succeeds raises no notice; the one expected below comes from the failure set
        // for the second download.
        QCOMPARE(NoticeArea::of(answers.get())->current(), QString());

        downloads.gate = nullptr;
        downloads.failure = QStringLiteral("The answer response was too large.");
        clickAttachment(*answers, 0, 0);
        QTRY_COMPARE(NoticeArea::of(answers.get())->current(),
                     QStringLiteral("Could not save attachment: Bad state: The answer response was too large."));
        QCOMPARE(downloads.asked, (QStringList{"s-1/f-2", "s-1/f-1"}));
        // No press on a button was taken for a tap on its row: both forms still show.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        // A press taken for a row choice would filter after the double-click interval, so the test
        // has to wait longer than that before it can tell.
        QCOMPARE(answers->state().filter().formTitle, std::nullopt);
        QCOMPARE(answers->model().rowCount(), 2);
    }

    // A double click opens the cell it was made on: the first click does not
    // filter the rows away from under the pointer.
    void doubleClickOpensTheCellUnderThePointer() {
        Pages pages;
        // Contact stands in row 1 on purpose: filtering by its form would remove the row above and
        // move it up, so the second click would land on another cell or on none.
        pages.replies = {pageOf(Json::array({signup, contact}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        QTRY_VERIFY(!answers->state().loading());
        QTableView* table = answers->table();
        const int email = answers->sheet().headings().indexOf(QStringLiteral("Email"));
        const QPoint point = table->visualRect(answers->model().index(1, email)).center();
        // As the window system gives a double click: a click, then a press, the double click and a release.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, point);
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, point);
        auto* text = table->findChild<QPlainTextEdit*>(QStringLiteral("AnswerCellText"));
        QVERIFY(text && text->isVisible());
        QCOMPARE(text->toPlainText(), QStringLiteral("ada@x.org"));
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        // Also after the interval has passed no filter appears, so the double click cancelled the
        // first click's choice rather than delaying it.
        QCOMPARE(answers->state().filter().formTitle, std::nullopt);
        QCOMPARE(answers->model().rowCount(), 2);
    }

    // The keyboard's menu of several attachments saves the files it offered,
    // whatever a refresh did to the rows meanwhile.
    void attachmentMenuSavesWhatItOffered() {
        Pages pages;
        const Json other = submission("s-9", "Contact", Json::array(),
                                      Json::array({{{"id", "f-7"}, {"name", "a.pdf"}}, {{"id", "f-8"}, {"name", "b.pdf"}}}));
        // The refresh gives a page with another submission in front, so row 0 means s-1 when the
        // menu opens and s-9 when an entry is chosen.
        pages.replies = {pageOf(Json::array({contact})), pageOf(Json::array({other, contact}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.waitlist = true});
        QTRY_VERIFY(!answers->state().loading());
        QTableView* table = answers->table();
        giveKeyboard(table);
        QVERIFY(arrowToCell(table, 0, answers->sheet().attachmentsColumn()));
        QTest::keyClick(table, Qt::Key_Space);
        QMenu* menu = nullptr;
        // The menu is a popup of its own and may open a moment later, so the pointer is assigned
        // inside the polled condition.
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        answers->state().read(); // the refresh puts another submission in the first row
        QTRY_VERIFY(!answers->state().loading());
        QCOMPARE(column(*answers, "Attachments").constFirst(), QStringLiteral("a.pdf, b.pdf"));
        // Entry 1 was offered as letter.txt of s-1. Looking the row up again at this point would
        // save "s-9/f-8" instead.
        menu->actions().at(1)->trigger();
        QTRY_COMPARE(downloads.asked, QStringList{"s-1/f-2"});
        menu->close();
    }

    // A cell shows its whole wrapped text, the cell's padding included; a
    // text past what a cell can show is cut with "…" and stays whole when
    // opened or copied.
    void cellsShowTheirWholeWrappedText() {
        const QString essay = QStringLiteral("I would like to join the trip because ").repeated(12) +
                              QStringLiteral("\nSecond paragraph.\nThird line, the last one.");
        // 20,004 characters without a place to wrap, far past what a cell shows. The " end" at the
        // tail makes a lost end easy to notice.
        const QString endless = QString(20000, QLatin1Char('x')) + QStringLiteral(" end");
        Pages pages;
        pages.replies = {pageOf(Json::array({submission("s-5", "Scholarship",
                                                        Json::array({answer("why", "Why", "textarea", jsonText(essay)),
                                                                     answer("more", "More", "textarea", jsonText(endless))}))}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.waitlist = true});
        QTRY_VERIFY(!answers->state().loading());
        QTRY_VERIFY(answers->rowsMeasured());
        QTableView* table = answers->table();
        const int why = answers->sheet().headings().indexOf(QStringLiteral("Why"));
        const int more = answers->sheet().headings().indexOf(QStringLiteral("More"));
        // As wide as its widest wrapped line, up to the wrapping width and the padding.
        QVERIFY(table->columnWidth(why) > 240 && table->columnWidth(why) <= 280 + 24);
        // The lines the text takes at the wrapping width, with 8 pixels above and below and the row's line.
        const QRect needed = QFontMetrics(table->font())
                                 .boundingRect(QRect(0, 0, 280, 100000), Qt::TextWordWrap | Qt::TextWrapAnywhere, essay);
        // 16 is the padding above and below together, 1 the row's line. The height is compared
        // with at least, so a row may be taller than its text needs but not lower.
        QVERIFY2(table->rowHeight(0) >= needed.height() + 16 + 1,
                 qPrintable(QStringLiteral("%1 < %2").arg(table->rowHeight(0)).arg(needed.height() + 17)));
        QCOMPARE(answers->model().index(0, why).data().toString(), essay);

        const QString shown = answers->model().index(0, more).data().toString();
        // 2,000 characters of the text and the "…" itself.
        QCOMPARE(shown.size(), 2001);
        QVERIFY(shown.endsWith(QStringLiteral("…")));
        QVERIFY(!answers->model().index(0, more).data(Qt::ToolTipRole).toString().isEmpty());
        // The display text is cut, but the edit role keeps the whole answer. The opened cell has
        // to use this one, or copying from it would lose the end.
        QCOMPARE(answers->model().index(0, more).data(Qt::EditRole).toString(), endless);
        table->setCurrentIndex(answers->model().index(0, more));
        QTest::keyClick(table, Qt::Key_F2);
        auto* text = table->findChild<WholeTextView*>(QStringLiteral("AnswerCellText"));
        QVERIFY(text);
        // The view takes a long text in over time, so it says when it holds all of it; comparing
        // sooner could see a part.
        QTRY_VERIFY(text->isReady());
        QCOMPARE(text->wholeText(), endless);
        // The cell opens with its whole text selected, so copying right away takes the full
        // answer.
        QCOMPARE(text->textBetween(text->textCursor().selectionStart(), text->textCursor().selectionEnd()), endless);
    }

    // An opened cell covers at least the whole cell: a line that fits the
    // cell fits it, with no scroll bar; opened by F2 or a double click.
    void openedCellCoversTheCell_data() {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("an e-mail address, F2") << QStringLiteral("Email") << false;
        QTest::newRow("an e-mail address, double click") << QStringLiteral("Email") << true;
        QTest::newRow("a message, double click") << QStringLiteral("Message") << true;
        QTest::newRow("an address the cell wraps, double click") << QStringLiteral("Work email") << true;
    }
    void openedCellCoversTheCell() {
        QFETCH(QString, heading);
        QFETCH(bool, doubleClick);
        Pages pages;
        // Three texts of different shape: an address on one line, a short sentence, and an address
        // too long for the widest text column, which the cell has to break.
        pages.replies = {pageOf(Json::array({submission(
            "s-6", "Contact",
            Json::array({answer("email", "Email", "email", "ada.lovelace@clinic.example.org"),
                         answer("message", "Message", "textarea", "Two nurses for the Andes course."),
                         answer("work", "Work email", "email",
                                "margaret.okonkwo-lindqvist-and-partners@emergency-medicine.clinic.example.org")}))}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.waitlist = true});
        QTRY_VERIFY(!answers->state().loading());
        QTRY_VERIFY(answers->rowsMeasured());
        QTableView* table = answers->table();
        const QModelIndex index = answers->model().index(0, answers->sheet().headings().indexOf(heading));
        const QRect cell = table->visualRect(index);
        if (doubleClick) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            table->setCurrentIndex(index);
            QTest::keyClick(table, Qt::Key_F2);
        }
        auto* text = table->findChild<WholeTextView*>(QStringLiteral("AnswerCellText"));
        QVERIFY(text && text->isVisible());
        QTRY_VERIFY(text->isReady());
        // Both rectangles are measured in the table's viewport, so they can be compared directly.
        QVERIFY2(text->geometry().contains(cell),
                 qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(text->width()).arg(text->height()).arg(cell.width()).arg(cell.height())));
        QVERIFY(!text->verticalScrollBar()->isVisible());
        // As many lines as the cell shows, wrapped as it wraps at its text's width.
        QTextLayout cellText(index.data().toString(), table->font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        cellText.setTextOption(wrap);
        cellText.beginLayout();
        int lines = 0;
        for (QTextLine line = cellText.createLine(); line.isValid(); line = cellText.createLine(), ++lines)
            line.setLineWidth(table->columnWidth(index.column()) - 24);
        cellText.endLayout();
        // The answers here have no line breaks, so the first block holds all the text and its line
        // count is that of the view.
        QCOMPARE(text->document()->firstBlock().layout()->lineCount(), lines);
        QCOMPARE(text->wholeText(), index.data(Qt::EditRole).toString());
    }

    // Each heading fits its column as the header draws it (in capitals,
    // spaced, padded); one longer than a text column may be is cut with "…"
    // and shows whole in its tooltip.
    void headingsFitOrShowWholeInATooltip_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("filtered");
        // Two window sizes, each with and without a chosen form, make four rows.
        for (const QSize size : {QSize(1280, 860), QSize(1040, 700)}) {
            QTest::addRow("all forms at %dx%d", size.width(), size.height()) << size << false;
            QTest::addRow("one form at %dx%d", size.width(), size.height()) << size << true;
        }
    }
    void headingsFitOrShowWholeInATooltip() {
        QFETCH(QSize, size);
        QFETCH(bool, filtered);
        const QString longLabel = QStringLiteral("Tell us about your experience of wilderness medicine so far, and "
                                                 "what you hope to take home from the trip");
        Pages pages;
        pages.replies = {pageOf(Json::array({submission(
            "s-7", "Instructor application",
            Json::array({answer("name", "Name", "text", "Ada"), answer("stage", "Stage of training", "text", "PGY-2"),
                         answer("phone", "Phone", "tel", "1"), answer("long", longLabel.toUtf8().constData(), "text", "Yes")}))}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        answers->resize(size);
        QTRY_VERIFY(!answers->state().loading());
        // The filter is set on the state directly, as this test is about widths. With a form
        // chosen, its own questions become columns, so the long label appears as a heading in
        // those rows alone.
        if (filtered)
            answers->state().setFormTitle(QStringLiteral("Instructor application"));
        QTRY_VERIFY(answers->rowsMeasured());
        QTableView* table = answers->table();
        QHeaderView* header = table->horizontalHeader();
        const QStringList headings = answers->sheet().headings();
        QCOMPARE(headings.contains(QStringLiteral("Stage of training")), filtered);
        // What the header shows fits each column; the headings it cuts: only one wider than a
        // text column's widest, its start shown with "…".
        auto cut = [&] {
            QStringList cut;
            for (int column = 0; column < headings.size(); ++column) {
                const QString shown = answers->model().headerData(column, Qt::Horizontal).toString();
                // The header's size hint includes what the style adds to the text, so a column
                // narrower than the hint would clip its heading. Such a column is reported with a
                // prefix, so that it cannot pass for one that was properly cut.
                if (table->columnWidth(column) < header->sectionSizeHint(column))
                    cut.append(QStringLiteral("not fitting: ") + shown);
                else if (shown != headings.at(column))
                    cut.append(headings.at(column));
            }
            return cut;
        };
        // Widths settle over several turns of the event loop, so the list is made again until it
        // matches: empty for all forms, the long label alone for one form.
        QTRY_COMPARE(cut(), filtered ? QStringList{longLabel} : QStringList());
        if (!filtered)
            return;
        const int column = int(headings.indexOf(longLabel));
        // The widest a text column gets: 280 pixels for the text and 24 for the padding, 304 in
        // all.
        QCOMPARE(table->columnWidth(column), 280 + 24);
        const QString shown = answers->model().headerData(column, Qt::Horizontal).toString();
        QVERIFY(shown.endsWith(QStringLiteral("…")));
        // Without its last character, the "…", the shown heading has to be the true beginning of
        // the label, and more than a few letters of it.
        QVERIFY(longLabel.startsWith(shown.chopped(1)) && shown.size() > 10);
        QCOMPARE(answers->model().headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString(), longLabel);
        // Hovered, it shows whole.
        const QPoint point(header->sectionViewportPosition(column) + 20, header->height() / 2);
        // The event is sent by hand, so the test needs neither a real pointer nor the usual delay
        // before a tooltip.
        QHelpEvent help(QEvent::ToolTip, point, header->viewport()->mapToGlobal(point));
        QApplication::sendEvent(header->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // The tooltip may hold zero-width spaces as places to wrap; they are taken out before
        // comparing with the label's first 40 characters.
        QVERIFY(QToolTip::text().remove(QChar(0x200B)).contains(longLabel.left(40)));
        // A heading that fits shows none.
        const QPoint fits(header->sectionViewportPosition(0) + 10, header->height() / 2);
        QHelpEvent none(QEvent::ToolTip, fits, header->viewport()->mapToGlobal(fits));
        QApplication::sendEvent(header->viewport(), &none);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // A page of many long answers, each distinct: the rows are measured in
    // turns, those in view first, while the screen answers; each row ends at
    // its measured height and the column at its widest measured cell.
    void manyLongAnswersAreMeasuredInTurns() {
        Json submissions = Json::array();
        // The number in front makes each answer distinct. The phrase has 38 characters, so 52 of
        // them and the number come to at most 1,981, just under the 2,000 a cell shows, and no
        // text is cut.
        for (int i = 0; i < 1500; ++i) {
            const QString value = QString::number(i) + QStringLiteral(" ") +
                                  QStringLiteral("I would like to join the trip because ").repeated(52);
            submissions.push_back(submission("s-8", "Contact", Json::array({answer("name", "Name", "text", jsonText(value))})));
        }
        Pages pages;
        pages.replies = {pageOf(std::move(submissions))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        QTRY_VERIFY(!answers->state().loading());
        QTableView* table = answers->table();
        const int name = answers->sheet().headings().indexOf(QStringLiteral("Name"));
        // Compares a row's height with the size worked out directly for its text. Rows not yet
        // measured may differ, so this also tells whether a row's turn has come.
        auto exact = [&](int row) {
            return table->rowHeight(row) ==
                   FormAnswers::textCellSize(table->font(), answers->model().index(row, name).data().toString()).height();
        };
        // The rows in view are drawn at their measured heights.
        QTRY_VERIFY(exact(0) && exact(table->rowAt(table->viewport()->height() - 1)));
        // A search meanwhile shows what it matches, at its measured height.
        QLineEdit* search = answers->findChild<QLineEdit*>(QStringLiteral("FormAnswersSearch"));
        // Typed in lower case while the answer has a capital I, so the search ignores case. The
        // number leaves a single match, the last submission.
        QTest::keyClicks(search, QStringLiteral("1499 i would"));
        QTRY_COMPARE(answers->model().rowCount(), 1);
        QTRY_VERIFY(exact(0));
        search->clear();
        // Measuring all the rows takes longer than the usual time limit allows for, so this wait
        // has two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(answers->rowsMeasured(), 120000);
        QCOMPARE(answers->model().rowCount(), 1500);
        for (const int row : {0, 1, 700, 1499})
            QVERIFY(exact(row));
        QVERIFY(table->columnWidth(name) > 240 && table->columnWidth(name) <= 280 + 24);
    }

    // A page too long to make in one turn is made over the turns after it:
    // while its rows are made, a search that matches none of those made yet
    // shows no "No responses yet."; the row it matches shows once made.
    void aLongPageShowsNoEmptyMessageWhileItsRowsAreMade() {
        Json submissions = Json::array();
        for (int i = 0; i < 4000; ++i) {
            // The match is the very last of 4,000, so for most of the time the rows are being made
            // the search has nothing to show, which is when a false empty message could appear.
            const std::string name = i == 3999 ? "needle" : "Ada Okafor " + std::to_string(i);
            submissions.push_back(submission("s-9", "Contact",
                                             Json::array({answer("name", "Name", "text", name),
                                                          answer("email", "Email", "email", "ada@x.org"),
                                                          answer("message", "Message", "textarea", "Hello there")})));
        }
        ManualGate gate;
        Pages pages;
        // The closed gate holds the page back until the search is typed, so the filter is in place
        // before the first row is made.
        pages.gate = &gate;
        pages.replies = {pageOf(std::move(submissions))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        QTest::keyClicks(answers->findChild<QLineEdit*>(QStringLiteral("FormAnswersSearch")), QStringLiteral("needle"));
        auto* message = answers->findChild<QLabel*>(QStringLiteral("FormAnswersMessage"));
        QStringList messages;
        // A timer of zero fires whenever the event loop has nothing else waiting, so it looks at
        // the message between the steps of the work and catches one that shows for a moment.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (message->isVisible())
                messages.append(message->text());
        });
        watch.start(0);
        gate.open();
        // The reply's arrival and the making of its rows are two stages; loading() alone may end
        // while rows are still missing.
        QTRY_VERIFY_WITH_TIMEOUT(!answers->state().loading() && answers->rowsBuilt(), 60000);
        watch.stop();
        QCOMPARE(answers->model().rowCount(), 1);
        QCOMPARE(column(*answers, QStringLiteral("Name")), QStringList{QStringLiteral("needle")});
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('|'))));
        QVERIFY(answers->table()->isVisible());
    }

    // A name that fits its button shows whole: its advance is rounded up, never down.
    void attachmentNamesThatFitAreNotCut_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pixels");
        // Five font sizes and five names make 25 rows, because text widths are fractions of a
        // pixel and round differently at each size.
        for (const int pixels : {11, 12, 13, 14, 15}) {
            for (const char* name : {"cv.pdf", "i", "W", "letter.txt", "Lebenslauf Müller.pdf"})
                QTest::addRow("%s at %d px", name, pixels) << QString::fromUtf8(name) << pixels;
        }
    }
    void attachmentNamesThatFitAreNotCut() {
        QFETCH(QString, name);
        QFETCH(int, pixels);
        QFont font = QApplication::font();
        font.setPixelSize(pixels);
        // The width is worked out for the name and then used to draw it. If it were rounded down,
        // the name would lack a fraction of a pixel and be cut.
        QCOMPARE(attachmentButtonLabel(font, name, attachmentButtonWidth(font, name)), name);
        // The opposite case: two hundred copies cannot fit in 280 pixels, even for the narrow "i",
        // so the label has to be cut.
        const QString cut = attachmentButtonLabel(font, name.repeated(200), 280);
        QVERIFY(cut.contains(QStringLiteral("…")));
    }

    // From the keyboard: the table takes the focus, the arrows reach the
    // attachments, and Space saves the one or offers a menu of several.
    void attachmentsAreSavedFromTheKeyboard() {
        Pages pages;
        pages.replies = {pageOf(Json::array({contact, submission("s-4", "Contact", Json::array(),
                                                                 Json::array({{{"id", "f-9"}, {"name", "one.pdf"}}}))}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.waitlist = true});
        QTRY_VERIFY(!answers->state().loading());
        QTableView* table = answers->table();
        giveKeyboard(table);
        const int attachments = answers->sheet().attachmentsColumn();
        QVERIFY(arrowToCell(table, 1, attachments));
        // This row has one attachment, so Space saves it without a menu in between.
        QTest::keyClick(table, Qt::Key_Space);
        QTRY_COMPARE(downloads.asked, QStringList{"s-4/f-9"});

        // Other saves are refused while one runs, so the test waits for the first to end before
        // asking for the next.
        QTRY_COMPARE(answers->state().savingFileId(), std::nullopt);
        QVERIFY(arrowToCell(table, 0, attachments));
        QTest::keyClick(table, Qt::Key_Return);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("letter.txt"));
        // The first press of Down reaches the first entry, the second reaches letter.txt.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(downloads.asked, (QStringList{"s-4/f-9", "s-1/f-2"}));
        // The names are listed row by row, so the position equal to the attachments column is that
        // cell in the first row.
        QCOMPARE(accessibleCellNames(table).mid(attachments, 1), QStringList{"uploads/cv.pdf, letter.txt"});
    }

    void formsPageKeepsItsTablesWhileTabsSwitch() {
        Pages pages;
        pages.replies = {pageOf(Json::array({contact, signup}))};
        Downloads downloads;
        EditorState state;
        // The last argument is a callback the test has no use for; the co_return makes the empty
        // lambda a coroutine, as its type demands.
        FormsPage page(state, pages.load(), downloads.download(), [](QString) -> QCoro::Task<> { co_return; });
        page.setStyleSheet(opsStyleSheet());
        page.resize(1100, 700);
        page.show();
        QTRY_VERIFY(!page.submissions()->state().loading());
        QVERIFY(page.submissions()->isVisible());
        QLineEdit* search = page.findChild<QLineEdit*>(QStringLiteral("FormAnswersSearch"));
        // Filters the two rows down to one, which gives the table something to lose if a change of
        // tab were to make it anew.
        QTest::keyClicks(search, QStringLiteral("grace"));
        QCOMPARE(page.submissions()->model().rowCount(), 1);

        QTest::mouseClick(buttonNamed(&page, QStringLiteral("Templates")), Qt::LeftButton);
        QVERIFY(!page.submissions()->isVisible());
        QVERIFY(page.templates()->isVisible());
        QTest::mouseClick(buttonNamed(&page, QStringLiteral("Submissions")), Qt::LeftButton);
        QVERIFY(page.submissions()->isVisible());
        QCOMPARE(search->text(), QStringLiteral("grace"));
        QCOMPARE(page.submissions()->model().rowCount(), 1);
        // The state still holds both submissions; the search only narrows what the model shows.
        QCOMPARE(page.submissions()->state().submissions().size(), 2);
        QCOMPARE(pages.cursors.size(), 1); // no reload
    }

    // Tab goes through the Forms page as it reads: the tabs, the Form and
    // Search fields, then the actions at the end of their row, the table (one
    // stop, whose rows the arrows move through), "Load more responses". The
    // tabs read as page tabs, the chosen one selected, and "Form" is named by
    // its label, whichever form it shows.
    void tabFollowsTheFormsPage() {
        Pages pages;
        // The cursor is what makes "Load more responses" appear, the last stop in the order
        // checked below.
        pages.replies = {pageOf(Json::array({contact, signup}), "older")};
        Downloads downloads;
        EditorState state;
        FormsPage page(state, pages.load(), downloads.download(), [](QString) -> QCoro::Task<> { co_return; });
        page.setStyleSheet(opsStyleSheet());
        page.resize(1280, 860);
        page.show();
        QTRY_VERIFY(!page.submissions()->state().loading());
        QPushButton* submissions = buttonNamed(&page, QStringLiteral("Submissions"));
        QPushButton* templates = buttonNamed(&page, QStringLiteral("Templates"));
        QCOMPARE(pageTabs(&page), (QStringList{"Submissions", "Templates"}));
        QCOMPARE(chosenTabs(&page), QStringList{"Submissions"});
        QCOMPARE(busFace(submissions)->role(), QAccessible::PageTab); // not a check box
        QVERIFY(!busFace(submissions)->state().checkable);
        auto* form = page.findChild<QComboBox*>(QStringLiteral("FormAnswersForm"));
        QVERIFY(form && form->count() > 1);
        // With a form chosen, the box shows "Contact"; its accessible name must still be the
        // label's "Form" and not the text it shows.
        chooseEntry(form, 1);
        QTRY_COMPARE(form->currentIndex(), 1);
        QCOMPARE(busName(form), QStringLiteral("Form"));
        QVERIFY2(dropDownsMisread(&page).isEmpty(), qPrintable(dropDownsMisread(&page).join('\n')));
        // Back to all forms, so that the table has two rows again for the arrow key at the end.
        chooseEntry(form, 0);
        QTRY_COMPARE(form->currentIndex(), 0);

        giveKeyboard(submissions);
        QStringList visited;
        for (int step = 0; step < 7; ++step) {
            // Each Tab goes to whichever widget has the focus at that moment, as real keys do, so
            // the loop follows the true order. It starts on Submissions, which is why the list
            // begins with Templates.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->accessibleName();
        }
        QCOMPARE(visited, (QStringList{"Templates", "Form", "Search answers", "Refresh", "More options", "Form answers",
                                       "Load more responses"}));
        // The table is one stop: the arrows move through its rows.
        QTableView* table = page.submissions()->table();
        giveKeyboard(table);
        table->setCurrentIndex(page.submissions()->model().index(0, 0));
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentIndex().row(), 1);

        QTest::mouseClick(templates, Qt::LeftButton);
        QCOMPARE(chosenTabs(&page), QStringList{"Templates"});
        // A button that merely toggles would be switched off by a second click and leave no tab
        // chosen.
        QTest::mouseClick(templates, Qt::LeftButton); // the chosen tab stays chosen
        QCOMPARE(chosenTabs(&page), QStringList{"Templates"});
    }

    // "Refresh" and "Load more responses" are disabled while a read runs:
    // pressed from the keyboard, the focus stays in the screen and comes back.
    void focusStaysInTheScreenWhileReading_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("waitlist");
        QTest::newRow("Refresh") << QStringLiteral("Refresh") << false;
        QTest::newRow("Refresh of a waitlist") << QStringLiteral("Refresh") << true;
        QTest::newRow("Load more responses") << QStringLiteral("Load more responses") << false;
    }
    void focusStaysInTheScreenWhileReading() {
        QFETCH(QString, button);
        QFETCH(bool, waitlist);
        ManualGate gate;
        Pages pages;
        // The second page has a cursor of its own, so "Load more responses" is still there after
        // the read and can take the focus back.
        pages.replies = {pageOf(Json::array({contact}), "older"), pageOf(Json::array({signup}), "oldest"),
                         pageOf(Json::array({probe}))};
        Downloads downloads;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Stands in front of the table and can take the focus, so focus lost by the disabled
        // button would have somewhere wrong to go.
        auto* outside = new QPushButton(QStringLiteral("Sign out"), &window);
        layout->addWidget(outside);
        auto* answers = new FormAnswers({.title = QStringLiteral("Waitlist"), .embedded = !waitlist, .waitlist = waitlist},
                                        pages.load(), downloads.download(), &window);
        layout->addWidget(answers, 1);
        // As the app: its focus guard keeps the focus in the screen, which the workspace marks as one.
        installFocusGuard();
        markFocusScope(answers);
        window.resize(1040, 700);
        window.show();
        QTRY_VERIFY(!answers->state().loading());
        // Set after the first page is in, so it holds back just the read started by the key below.
        pages.gate = &gate;
        QPushButton* pressed = buttonNamed(answers, button);
        giveKeyboard(pressed);
        QTest::keyClick(pressed, Qt::Key_Space);
        QVERIFY(answers->state().loading());
        QWidget* focus = QApplication::focusWidget();
        // The pressed button is disabled now, so the focus has to be on something else: a widget
        // inside the answers, neither nothing nor the button outside.
        QVERIFY(focus && focus != outside && answers->isAncestorOf(focus));
        gate.open();
        QTRY_VERIFY(!answers->state().loading());
        QCOMPARE(QApplication::focusWidget(), pressed);
    }

    // The system's save dialog, as a user answers it.
    void saveDialogSuggestsTheNameAndGivesThePath() {
        QTemporaryDir folder;
        QWidget parent;
        parent.show();
        // Two levels, because there are two questions: the outer value says that the dialog was
        // answered, the inner one whether a path was chosen or the dialog cancelled.
        std::optional<std::optional<QString>> chosen;
        // Stores the answer when it comes. The task returned is not kept; a QCoro coroutine starts
        // at once and runs on without it, but the lambda and what it refers to have to live until
        // the answer is in.
        auto ask = [&]() -> QCoro::Task<> { chosen = co_await attachmentSaveDialog(&parent)(QStringLiteral("cv.pdf")); };
        ask();
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = parent.findChild<QFileDialog*>(QStringLiteral("AttachmentSaveDialog"))) &&
                    dialog->isVisible());
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(dialog->nameFilters().size() <= 1);
        // The object name that Qt's own file dialog gives its name field, so it can be found only
        // while the dialog is Qt's and not the system's native one.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("cv.pdf"));
        // A full path with a space in it replaces the suggestion, so the file goes to the
        // temporary folder and the path has to come back unchanged.
        name->setText(folder.filePath(QStringLiteral("saved cv.pdf")));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(chosen.has_value());
        QCOMPARE(*chosen, std::optional(folder.filePath(QStringLiteral("saved cv.pdf"))));

        // Emptied first, or the wait for the second answer would end at once with the first one.
        chosen.reset();
        ask();
        // Looks the dialog up again, since the pointer from the first round may no longer be
        // valid, and waits until one is visible.
        QTRY_VERIFY((dialog = parent.findChild<QFileDialog*>(QStringLiteral("AttachmentSaveDialog"))) &&
                    dialog->isVisible());
        dialog->reject();
        QTRY_VERIFY(chosen.has_value());
        // Cancelling gives an answer without a path, which the store takes as a download not
        // wanted rather than as a failure.
        QCOMPARE(*chosen, std::nullopt);
    }
};

// These tests show real widgets, so the program needs a QApplication, which this macro creates.
QTEST_MAIN(FormAnswersTest)
#include "form-answers-test.moc"
