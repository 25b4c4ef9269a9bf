#include "website-editor/trips/trip-task-detail.h"

#include "website-editor/shared-pages/controls/editor-controls.h"
#include "website-editor/trips/trip-finance-display.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* wrappedLabel(const QString& text, const QString& objectName, QWidget* parent) {
    QLabel* label = plainLabel(text, objectName, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TripTaskDetail::TripTaskDetail(const Json& tasks, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TripTaskDetailContent"));
    auto* column = new QVBoxLayout(this);
    marginFree(column, 6);
    if (!tasks.is_array())
        return;
    for (const Json& task : tasks) {
        const Json& definition = member(task, "definition");
        column->addWidget(wrappedLabel(textOf(member(definition, "title")), QStringLiteral("TaskTitle"), this));
        column->addWidget(wrappedLabel(taskDueLine(task), QStringLiteral("TaskDue"), this));
        column->addSpacing(4);
        if (textEquals(member(task, "kind"), "preparation")) {
            column->addWidget(wrappedLabel(textOf(member(definition, "note")), QStringLiteral("TaskNote"), this));
        } else {
            const bool open = member(task, "completed_at").is_null();
            static const Json noQuestions = Json::array();
            const Json& questions = member(definition, "questions");
            for (const Json& question : questions.is_array() ? questions : noQuestions) {
                column->addWidget(wrappedLabel(textOf(member(question, "label")), QStringLiteral("TaskQuestion"), this));
                const QString answer = open ? QStringLiteral("Awaiting submission")
                                            : taskAnswer(question, answerFor(member(task, "answers"), question));
                column->addWidget(wrappedLabel(answer, QStringLiteral("TaskAnswer"), this));
                column->addSpacing(6);
            }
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

QCoro::Task<> TripTaskDetail::show(QWidget* parent, Json tasks) {
    try {
        co_await dialogResult(dialog(parent, tasks));
    } catch (...) {
        // Showing a dialog has nothing to report.
    }
}
