// The form answers table and the Forms page, with scripted pages and downloads,
// clicked and typed in as a user would.
#include "foundation/errors.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/manual-gate.h"
#include "website-editor/form-answers/attachment-save-dialog.h"
#include "website-editor/form-answers/form-answers.h"
#include "website-editor/form-answers/forms-page.h"
#include "website-editor/shared-pages/controls/editor-controls.h"
#include "website-editor/shared-pages/controls/notice.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

Json answer(const char* id, const char* label, const char* type, Json value) {
    return {{"id", id}, {"label", label}, {"type", type}, {"value", std::move(value)}};
}

Json submission(const char* id, const char* form, Json answers, Json files = Json::array()) {
    return {{"id", id},           {"form_title", form},        {"submitted_at", "2026-03-01T12:30:00Z"},
            {"answers", answers}, {"files", std::move(files)}, {"consents", Json::array()}};
}

const Json contact = submission("s-1", "Contact",
                                Json::array({answer("email", "Email", "email", "ada@x.org"),
                                             answer("message", "Message", "textarea", "Hello there")}),
                                Json::array({{{"id", "f-1"}, {"name", "uploads/cv.pdf"}},
                                             {{"id", "f-2"}, {"name", "letter.txt"}}}));
const Json signup = submission("s-2", "Signup", Json::array({answer("email", "Email", "email", "grace@x.org")}));
const Json probe = submission("s-3", "Contact", Json::array({answer("email", "Email", "email", "qa@x.INVALID")}));

Json pageOf(Json submissions, Json next = nullptr) {
    return {{"contract_version", "website-forms-v1"}, {"submissions", std::move(submissions)}, {"next_before", next}};
}

// The pages the table is given, one per load, and what it asked for.
struct Pages {
    QList<Json> replies; // a text is thrown as a StateError
    QList<std::optional<QString>> cursors;
    ManualGate* gate = nullptr;

    FormAnswersState::Load load() {
        return [this](std::optional<QString> before) -> QCoro::Task<Json> {
            cursors.append(before);
            Json reply = replies.isEmpty() ? pageOf(Json::array()) : replies.takeFirst();
            if (gate)
                co_await gate->opened();
            if (reply.is_string())
                throw StateError(textOf(reply));
            co_return reply;
        };
    }
};

// The attachments the table asked to save.
struct Downloads {
    QStringList asked;
    ManualGate* gate = nullptr;
    std::optional<QString> failure;

    FormAnswersState::Download download() {
        return [this](QString id, Json file) -> QCoro::Task<> {
            asked.append(id + QLatin1Char('/') + textOf(file["id"]));
            if (gate)
                co_await gate->opened();
            if (failure)
                throw StateError(*failure);
        };
    }
};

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

QStringList column(FormAnswers& answers, const QString& heading) {
    FormAnswersTableModel& model = answers.model();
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
    const QRect cell = table->visualRect(answers.model().index(row, answers.model().attachmentsColumn()));
    // The buttons start 8 pixels into the cell, each 30 high and 6 apart.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 20, cell.top() + 23 + 36 * button));
}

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
    void cleanup() {
        rejectShownDialogs();
        deleteOpenDialogs();
    }

    void filtersResetWhenTestSubmissionsShow() {
        Pages pages;
        pages.replies = {pageOf(Json::array({contact, signup, probe}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        QTRY_VERIFY(!answers->state().loading());
        QComboBox* form = formChoice(answers.get());
        QVERIFY(form);
        QCOMPARE(entries(form), (QStringList{"All forms", "Contact", "Signup"}));
        QCOMPARE(column(*answers, "Email"), (QStringList{"ada@x.org", "grace@x.org"}));

        chooseEntry(form, 1);
        QCOMPARE(column(*answers, "Form"), QStringList{"Contact"});
        // The form's own answers become the columns.
        QCOMPARE(column(*answers, "Message"), QStringList{"Hello there"});

        triggerMenu(answers.get(), "FormAnswersMoreOptions", QStringLiteral("Show test submissions"));
        QCOMPARE(form->currentText(), QStringLiteral("All forms"));
        QCOMPARE(column(*answers, "Email"), (QStringList{"ada@x.org", "grace@x.org", "qa@x.INVALID"}));
        auto* more = answers->findChild<QToolButton*>(QStringLiteral("FormAnswersMoreOptions"));
        QVERIFY(more->menu()->actions().constFirst()->isChecked());
        QCOMPARE(more->accessibleName(), QStringLiteral("More options"));
    }

    void refreshThatLosesTheFormResetsTheFilter() {
        Pages pages;
        pages.replies = {pageOf(Json::array({contact, signup})), pageOf(Json::array({signup}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        QTRY_VERIFY(!answers->state().loading());
        QComboBox* form = formChoice(answers.get());
        chooseEntry(form, 1);
        QLineEdit* search = answers->findChild<QLineEdit*>(QStringLiteral("FormAnswersSearch"));
        QTest::keyClicks(search, QStringLiteral("zzz"));
        QCOMPARE(answers->model().rowCount(), 0);
        QCOMPARE(shownTextStartingWith(answers.get(), QStringLiteral("No ")), QStringLiteral("No responses yet."));

        QTest::mouseClick(buttonNamed(answers.get(), QStringLiteral("Refresh")), Qt::LeftButton);
        QTRY_VERIFY(!answers->state().loading());
        QCOMPARE(form->currentText(), QStringLiteral("All forms"));
        QCOMPARE(entries(form), (QStringList{"All forms", "Signup"}));
        QCOMPARE(search->text(), QStringLiteral("zzz")); // the search stays
        QCOMPARE(pages.cursors, (QList<std::optional<QString>>{std::nullopt, std::nullopt}));
    }

    void clickingARowFiltersByItsForm() {
        Pages pages;
        pages.replies = {pageOf(Json::array({contact, signup}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        QTRY_VERIFY(!answers->state().loading());
        QTableView* table = answers->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(answers->model().index(1, 0)).center());
        QCOMPARE(formChoice(answers.get())->currentText(), QStringLiteral("Signup"));
        QCOMPARE(answers->model().rowCount(), 1);
    }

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
        pages.replies = {pageOf(Json::array({contact}), "older x+y"), Json("Could not load answers (502). Please try again when ready."),
                         pageOf(Json::array({signup}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.embedded = true});
        auto* progress = answers->findChild<QProgressBar*>(QStringLiteral("FormAnswersProgress"));
        QVERIFY(progress->isVisible());
        QVERIFY(!buttonNamed(answers.get(), QStringLiteral("Refresh"))->isEnabled());
        gate.open();
        QTRY_VERIFY(!answers->state().loading());
        QVERIFY(!progress->isVisible());
        QPushButton* more = buttonNamed(answers.get(), QStringLiteral("Load more responses"));
        QVERIFY(more && more->isEnabled());

        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(!answers->state().loading());
        QCOMPARE(shownTextStartingWith(answers.get(), QStringLiteral("Bad state")),
                 QStringLiteral("Bad state: Could not load answers (502). Please try again when ready."));
        QCOMPARE(answers->model().rowCount(), 1);
        QVERIFY(more->isVisible());

        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(!answers->state().loading());
        QCOMPARE(answers->model().rowCount(), 2);
        QVERIFY(shownTextStartingWith(answers.get(), QStringLiteral("Bad state")).isEmpty());
        QVERIFY(!buttonNamed(answers.get(), QStringLiteral("Load more responses")));
        QCOMPARE(pages.cursors, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("older x+y"),
                                                                QStringLiteral("older x+y")}));
    }

    void firstLoadFailureSaysSo_data() {
        QTest::addColumn<bool>("waitlist");
        QTest::addColumn<QString>("message");
        QTest::newRow("forms") << false << QStringLiteral("Answers could not be loaded.");
        QTest::newRow("waitlist") << true << QStringLiteral("Waitlist could not be loaded.");
    }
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
        pages.replies = {pageOf(Json::array({contact}))};
        Downloads downloads;
        downloads.gate = &gate;
        auto answers = shownAnswers(pages, downloads);
        QTRY_VERIFY(!answers->state().loading());
        QCOMPARE(answers->model().data(answers->model().index(0, answers->model().attachmentsColumn()),
                                       Qt::AccessibleTextRole).toString(),
                 QStringLiteral("uploads/cv.pdf, letter.txt"));

        clickAttachment(*answers, 0, 1);
        QCOMPARE(downloads.asked, QStringList{"s-1/f-2"});
        QCOMPARE(answers->state().savingFileId(), std::optional(QStringLiteral("f-2")));
        clickAttachment(*answers, 0, 0); // disabled: nothing happens
        QCOMPARE(downloads.asked, QStringList{"s-1/f-2"});
        QCOMPARE(answers->model().rowCount(), 1); // and the row was not taken for a form choice
        gate.open();
        QTRY_COMPARE(answers->state().savingFileId(), std::nullopt);
        QCOMPARE(NoticeArea::of(answers.get())->current(), QString());

        downloads.gate = nullptr;
        downloads.failure = QStringLiteral("The answer response was too large.");
        clickAttachment(*answers, 0, 0);
        QTRY_COMPARE(NoticeArea::of(answers.get())->current(),
                     QStringLiteral("Could not save attachment: Bad state: The answer response was too large."));
        QCOMPARE(downloads.asked, (QStringList{"s-1/f-2", "s-1/f-1"}));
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
        const int attachments = answers->model().attachmentsColumn();
        QVERIFY(arrowToCell(table, 1, attachments));
        QTest::keyClick(table, Qt::Key_Space);
        QTRY_COMPARE(downloads.asked, QStringList{"s-4/f-9"});

        QTRY_COMPARE(answers->state().savingFileId(), std::nullopt);
        QVERIFY(arrowToCell(table, 0, attachments));
        QTest::keyClick(table, Qt::Key_Return);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("letter.txt"));
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(downloads.asked, (QStringList{"s-4/f-9", "s-1/f-2"}));
        QCOMPARE(accessibleCellNames(table).mid(attachments, 1), QStringList{"uploads/cv.pdf, letter.txt"});
    }

    void cellsCanBeReadAndCopied() {
        Pages pages;
        pages.replies = {pageOf(Json::array({contact}))};
        Downloads downloads;
        auto answers = shownAnswers(pages, downloads, {.waitlist = true});
        QTRY_VERIFY(!answers->state().loading());
        QTableView* table = answers->table();
        const int message = answers->model().sheet().headings.indexOf(QStringLiteral("Message"));
        const QModelIndex cell = answers->model().index(0, message);
        table->setFocus();
        table->setCurrentIndex(cell);
        QTest::keySequence(table, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Hello there"));
        // F2, as a keyboard user opens a cell, shows its whole text to select from.
        QTest::keyClick(table, Qt::Key_F2);
        auto* text = table->findChild<QPlainTextEdit*>(QStringLiteral("AnswerCellText"));
        QVERIFY(text && text->isReadOnly());
        QCOMPARE(text->toPlainText(), QStringLiteral("Hello there"));
    }

    void formsPageKeepsItsTablesWhileTabsSwitch() {
        Pages pages;
        pages.replies = {pageOf(Json::array({contact, signup}))};
        Downloads downloads;
        EditorState state;
        FormsPage page(state, pages.load(), downloads.download(), [](QString) -> QCoro::Task<> { co_return; });
        page.setStyleSheet(opsStyleSheet());
        page.resize(1100, 700);
        page.show();
        QTRY_VERIFY(!page.submissions()->state().loading());
        QVERIFY(page.submissions()->isVisible());
        QLineEdit* search = page.findChild<QLineEdit*>(QStringLiteral("FormAnswersSearch"));
        QTest::keyClicks(search, QStringLiteral("grace"));
        QCOMPARE(page.submissions()->model().rowCount(), 1);

        QTest::mouseClick(buttonNamed(&page, QStringLiteral("Templates")), Qt::LeftButton);
        QVERIFY(!page.submissions()->isVisible());
        QVERIFY(page.templates()->isVisible());
        QTest::mouseClick(buttonNamed(&page, QStringLiteral("Submissions")), Qt::LeftButton);
        QVERIFY(page.submissions()->isVisible());
        QCOMPARE(search->text(), QStringLiteral("grace"));
        QCOMPARE(page.submissions()->model().rowCount(), 1);
        QCOMPARE(page.submissions()->state().submissions().size(), 2);
        QCOMPARE(pages.cursors.size(), 1); // no reload
    }

    // The system's save dialog, as a user answers it.
    void saveDialogSuggestsTheNameAndGivesThePath() {
        QTemporaryDir folder;
        QWidget parent;
        parent.show();
        std::optional<std::optional<QString>> chosen;
        auto ask = [&]() -> QCoro::Task<> { chosen = co_await attachmentSaveDialog(&parent)(QStringLiteral("cv.pdf")); };
        ask();
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = parent.findChild<QFileDialog*>(QStringLiteral("AttachmentSaveDialog"))) &&
                    dialog->isVisible());
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(dialog->nameFilters().size() <= 1);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("cv.pdf"));
        name->setText(folder.filePath(QStringLiteral("saved cv.pdf")));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(chosen.has_value());
        QCOMPARE(*chosen, std::optional(folder.filePath(QStringLiteral("saved cv.pdf"))));

        chosen.reset();
        ask();
        QTRY_VERIFY((dialog = parent.findChild<QFileDialog*>(QStringLiteral("AttachmentSaveDialog"))) &&
                    dialog->isVisible());
        dialog->reject();
        QTRY_VERIFY(chosen.has_value());
        QCOMPARE(*chosen, std::nullopt);
    }
};

QTEST_MAIN(FormAnswersTest)
#include "form-answers-test.moc"
