#include "foundation/plain-text.h"
#include "support/find-widgets.h"
#include "website-editor/trips/trip-task-detail.h"

#include <QDialog>
#include <QLabel>
#include <QTest>

namespace {

// A completed intake form of `count` text questions, answered in the reverse order.
Json intakeForm(int count, const std::string& longLabel = {}) {
    Json questions = Json::array();
    Json answers = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = "q-" + std::to_string(i);
        questions.push_back({{"id", id}, {"label", i == 0 && !longLabel.empty() ? longLabel : "Question " + std::to_string(i)},
                             {"type", "text"}});
    }
    for (int i = count - 1; i >= 0; --i)
        answers.push_back({{"question_id", "q-" + std::to_string(i)}, {"type", "text"}, {"text", "Answer " + std::to_string(i)}});
    return {{"kind", "intake"},
            {"due_date", "2027-04-01"},
            {"completed_at", "2027-03-30T10:00:00Z"},
            {"definition", {{"title", "Medical intake"}, {"questions", questions}}},
            {"answers", answers}};
}

} // namespace

class TripTaskDetailTest : public QObject {
    Q_OBJECT
  private slots:
    // A form of 20,000 questions (a tasks reply of 2 MB, within its cap) opens
    // showing the first questions, each with its own answer, and says how many
    // more there are.
    void aHugeFormOpensWithItsFirstQuestions() {
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        const Json tasks = Json::array({intakeForm(20000, std::string(5000, 'x'))});
        QDialog* dialog = TripTaskDetail::dialog(&parent, tasks);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QStringList questions = shownTexts(dialog, QStringLiteral("TaskQuestion"));
        const QStringList answers = shownTexts(dialog, QStringLiteral("TaskAnswer"));
        QCOMPARE(questions.size(), TripTaskDetail::shownQuestions);
        QCOMPARE(answers.size(), TripTaskDetail::shownQuestions);
        QCOMPARE(questions.first(), wrappableText(boundedText(QString(5000, QLatin1Char('x')))));
        QCOMPARE(questions.last(), QStringLiteral("Question 299"));
        QCOMPARE(answers.first(), QStringLiteral("Answer 0"));
        QCOMPARE(answers.last(), QStringLiteral("Answer 299"));
        QCOMPARE(shownTexts(dialog, QStringLiteral("QuestionsNotShown")),
                 QStringList{QStringLiteral("19700 more questions not shown.")});
        dialog->reject();
    }

    // The budget of questions runs over the tasks in order; tasks past their own
    // budget are counted in one line at the end.
    void manyTasksShareTheBudget() {
        Json tasks = Json::array({intakeForm(250), intakeForm(51)});
        for (int i = 0; i < 300; ++i)
            tasks.push_back({{"kind", "preparation"}, {"due_date", "2027-05-20"},
                             {"definition", {{"title", "Note " + std::to_string(i)}, {"note", "Bring a headlamp."}}}});
        TripTaskDetail detail(tasks);
        QCOMPARE(shownTexts(&detail, QStringLiteral("TaskQuestion")).size(), TripTaskDetail::shownQuestions);
        QCOMPARE(shownTexts(&detail, QStringLiteral("QuestionsNotShown")),
                 QStringList{QStringLiteral("1 more question not shown.")});
        QCOMPARE(shownTexts(&detail, QStringLiteral("TaskTitle")).size(), TripTaskDetail::shownTasks);
        QCOMPARE(shownTexts(&detail, QStringLiteral("TasksNotShown")),
                 QStringList{QStringLiteral("102 more tasks not shown.")});
    }
};

QTEST_MAIN(TripTaskDetailTest)
#include "trip-task-detail-test.moc"
