/*
 * Turns a JSON list of tasks into a read-only column of labels and shows it in a dialog. The
 * constructor does the whole layout in one pass, spending one budget for tasks and one for
 * questions that the forms share. dialog() puts that column in a scrolling frame with a Close
 * button, and show() waits on the dialog's result.
 */
#include "website-editor/trips/trip-task-detail.h"

#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/labels.h"
#include "website-editor/trips/trip-finance-display.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A `count` of 1 takes `one`, other counts `many`: "1 more task not shown.", "3 more tasks not
// shown."
QString moreNotShown(qsizetype count, const char* one, const char* many) {
    return QStringLiteral("%1 more %2 not shown.").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

TripTaskDetail::TripTaskDetail(const Json& tasks, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TripTaskDetailContent"));
    auto* column = new QVBoxLayout(this);
    marginFree(column, 6);
    if (!tasks.is_array())
        return;
    // However large the reply, the dialog lays out at most so many tasks and questions.
    qsizetype tasksLeft = shownTasks;
    qsizetype questionsLeft = shownQuestions;
    for (const Json& task : tasks) {
        // The test comes before the decrement, so 200 tasks pass and the 201st finds 0: of 203
        // tasks the last line reads "3 more tasks not shown.", and a list of exactly 200 gets no
        // such line.
        if (tasksLeft-- == 0) {
            column->addWidget(wrappedLabel(moreNotShown(qsizetype(tasks.size()) - shownTasks, "task", "tasks"),
                                           QStringLiteral("TasksNotShown"), this));
            break;
        }
        const Json& definition = member(task, "definition");
        column->addWidget(wrappedLabel(textOf(member(definition, "title")), QStringLiteral("TaskTitle"), this));
        column->addWidget(wrappedLabel(taskDueLine(task), QStringLiteral("TaskDue"), this));
        column->addSpacing(4);
        if (textEquals(member(task, "kind"), "preparation")) {
            column->addWidget(wrappedLabel(textOf(member(definition, "note")), QStringLiteral("TaskNote"), this));
        } else {
            const bool open = member(task, "completed_at").is_null();
            static const Json noQuestions = Json::array();
            const Json& listed = member(definition, "questions");
            // Anything but an array counts as a form without questions. Both sides are lvalues, so
            // the list is referred to and not copied.
            const Json& questions = listed.is_array() ? listed : noQuestions;
            const TaskAnswers answers(open ? noQuestions : member(task, "answers"));
            qsizetype shown = 0;
            for (const Json& question : questions) {
                // The budget carries over from form to form: after one of 250 questions, a form of
                // 100 shows 50 and says that 50 more are not shown; a later form shows its title,
                // due line and count alone.
                if (questionsLeft == 0)
                    break;
                --questionsLeft;
                ++shown;
                column->addWidget(wrappedLabel(textOf(member(question, "label")), QStringLiteral("TaskQuestion"), this));
                const QString answer =
                    open ? QStringLiteral("Awaiting submission") : taskAnswer(question, answers.answerFor(question));
                column->addWidget(wrappedLabel(answer, QStringLiteral("TaskAnswer"), this));
                column->addSpacing(6);
            }
            if (shown < qsizetype(questions.size()))
                column->addWidget(wrappedLabel(moreNotShown(qsizetype(questions.size()) - shown, "question", "questions"),
                                               QStringLiteral("QuestionsNotShown"), this));
        }
        column->addSpacing(8);
        column->addWidget(dividerLine(this));
        column->addSpacing(8);
    }
    column->addStretch(1);
}

QDialog* TripTaskDetail::dialog(QWidget* parent, const Json& tasks) {
    QDialog* dialog = dialogFrame(parent, QStringLiteral("TripTaskDetail"), QStringLiteral("Intake & preparation"),
                                  dialogWidthFor(contentWidth));
    addScrollingContent(dialog, new TripTaskDetail(tasks), contentWidth);
    const QList<QPushButton*> buttons = addDialogButtons(dialog, {{QStringLiteral("Close"), false, 0}});
    QObject::connect(buttons.first(), &QPushButton::clicked, dialog, &QDialog::reject);
    return dialog;
}

// The list is copied into the coroutine, so the caller's may go while the dialog is open.
QCoro::Task<> TripTaskDetail::show(QWidget* parent, Json tasks) {
    try {
        co_await dialogResult(dialog(parent, tasks));
    } catch (...) {
        // Showing a dialog has nothing to report.
    }
}
