/*
 * Moves the title and questions of an intake form into and out of the template library, through
 * two coroutines started by the buttons. Each coroutine awaits a dialog and then reports through
 * setOutcome, but only if the widget still exists. In the save dialog the handlers share one
 * SaveDialogParts: submit raises its saving flag, HeldWhileSaving reads it to keep the dialog
 * open, and storeTemplate lowers it when the save ends. A successful save finishes the dialog with
 * result 1, which saveIntakeTemplate returns as true.
 */
#include "website-editor/trips/intake-template-actions.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/editor-buttons.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/trips/template-picker.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Counted in QString's UTF-16 units; the name field's limit and the counter under it both use it,
// so they agree.
const int maximumNameLength = 160;

// The line under a template's name: its title, " · " and its number of questions.
QString templateDetail(const Json& intakeTemplate) {
    const Json& questions = member(intakeTemplate, "questions");
    // A template whose questions are not a list counts as 0. With the title "Ski week" and three
    // questions the line reads "Ski week · 3 questions".
    const std::size_t count = questions.is_array() ? questions.size() : 0;
    return textOf(member(intakeTemplate, "title")) + QStringLiteral(" · %1 questions").arg(count);
}

// Keeps a dialog open while a save runs: Escape and a close of the window do nothing then.
class HeldWhileSaving : public QObject {
  public:
    // Being a child of the dialog, the filter goes when the dialog goes. The flag is shared with
    // SaveDialogParts, so a change made by submit is seen here at once.
    HeldWhileSaving(QDialog* dialog, std::shared_ptr<bool> saving) : QObject(dialog), m_saving(std::move(saving)) {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!*m_saving)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Close) {
            // A close event starts out accepted, so it has to be ignored explicitly for the window
            // to stay; returning true alone only keeps it from the dialog's own handler.
            event->ignore();
            return true;
        }
        // Swallowed before QDialog sees it, because QDialog answers Escape with reject.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }

  private:
    std::shared_ptr<bool> m_saving;
};

// The save dialog's controls, shared by its handlers.
struct SaveDialogParts {
    // Turns null when the dialog is destroyed, which can happen while a save is still running.
    // After a wait, the raw pointers below may be used only once this one has been checked.
    QPointer<QDialog> dialog;
    QLineEdit* name = nullptr;
    QLabel* error = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* save = nullptr;
    std::shared_ptr<bool> saving = std::make_shared<bool>(false);

    // Raises or lowers the flag and the controls together. The flag is needed besides the disabled
    // controls: submit and HeldWhileSaving read it, not the buttons.
    void setSaving(bool on) {
        *saving = on;
        name->setEnabled(!on);
        cancel->setEnabled(!on);
        save->setEnabled(!on);
        save->setText(on ? QStringLiteral("Saving…") : QStringLiteral("Save template"));
    }
    // An empty text clears the label and hides it, so no blank line is left in the layout.
    void showError(const QString& text) {
        showBoundedText(error, text);
        error->setVisible(!text.isEmpty());
    }
};

// The parameters are taken by value so that they live in the coroutine's own frame: the handler
// that starts it returns at the first wait, long before the save completes.
QCoro::Task<> storeTemplate(std::shared_ptr<SaveDialogParts> parts, IntakeTemplateActions::SaveTemplate save,
                            Json intakeTemplate) {
    try {
        // Inside the try because the call itself may throw, not only the wait. The stored template
        // that comes back is not used.
        QCoro::Task<Json> saving = save(std::move(intakeTemplate));
        co_await std::move(saving);
        if (parts->dialog) {
            *parts->saving = false;
            // saveIntakeTemplate takes 1 as saved, while Cancel goes through reject and gives 0.
            // The flag is lowered first, so HeldWhileSaving no longer holds anything back when the
            // dialog finishes.
            parts->dialog->done(1);
        }
    } catch (const std::exception& error) {
        if (parts->dialog) {
            // Must come before setFocus, since a disabled field cannot take the focus. The name
            // was never cleared, so the user can try again with it.
            parts->setSaving(false);
            parts->showError(errorText(error));
            parts->name->setFocus();
        }
    }
}

} // namespace

// ---------------------------------------------------------------- the actions

IntakeTemplateActions::IntakeTemplateActions(CurrentForm currentForm, ApplyTemplate applyTemplate,
                                             LoadTemplates loadTemplates, SaveTemplate saveTemplate,
                                             std::function<qint64()> now, QWidget* parent)
    : QWidget(parent), m_currentForm(std::move(currentForm)), m_applyTemplate(std::move(applyTemplate)),
      m_loadTemplates(std::move(loadTemplates)), m_saveTemplate(std::move(saveTemplate)), m_now(std::move(now)) {
    setObjectName(QStringLiteral("IntakeTemplateActions"));
    auto* layout = marginFree(new QVBoxLayout(this), 6);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    QPushButton* save = iconTextButton(QStringLiteral("Save as template"), OpsIcon::Bookmark, this);
    QPushButton* use = iconTextButton(QStringLiteral("Use template"), OpsIcon::Library, this);
    // The returned task is dropped: a QCoro task starts at once and runs on by itself. `this`
    // becomes a QPointer, which lets the coroutine notice that the widget has gone.
    connect(save, &QPushButton::clicked, this, [this] { saveAsTemplate(this); });
    connect(use, &QPushButton::clicked, this, [this] { useTemplate(this); });
    buttons->addWidget(save);
    buttons->addWidget(use);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_messageLabel = plainLabel(QString(), QStringLiteral("IntakeTemplateMessage"), this);
    m_messageLabel->setWordWrap(true);
    m_errorLabel = plainLabel(QString(), QStringLiteral("IntakeTemplateError"), this);
    m_errorLabel->setWordWrap(true);
    layout->addWidget(m_messageLabel);
    layout->addWidget(m_errorLabel);
    setOutcome(std::nullopt, std::nullopt);
}

// Replaces both outcomes at once, so a new message also removes an old error. An absent value
// hides its label; the fields behind message() and error() stay in step with what is shown.
void IntakeTemplateActions::setOutcome(std::optional<QString> message, std::optional<QString> error) {
    m_message = std::move(message);
    m_error = std::move(error);
    m_messageLabel->setText(m_message.value_or(QString()));
    m_messageLabel->setVisible(m_message.has_value());
    showBoundedText(m_errorLabel, m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

// Static with a QPointer instead of a plain member, because the widget may be destroyed while the
// dialog is awaited. Before the first wait `self` is the widget just clicked and needs no check.
QCoro::Task<> IntakeTemplateActions::useTemplate(QPointer<IntakeTemplateActions> self) {
    self->setOutcome(std::nullopt, std::nullopt);
    try {
        QCoro::Task<std::optional<Json>> choosing = chooseIntakeTemplate(self, self->m_loadTemplates);
        const std::optional<Json> chosen = co_await std::move(choosing);
        // `self` has to be tested before it is used again. Closing the dialog without a choice
        // also ends here, with the outcome cleared above.
        if (!self || !chosen)
            co_return;
        // The message follows only when the owner's edit has returned; if it throws, the catch
        // below shows its text instead.
        self->m_applyTemplate(*chosen);
        self->setOutcome(QStringLiteral("Template applied to this draft. Save intake forms to keep it."),
                         std::nullopt);
    } catch (const std::exception& error) {
        if (self)
            self->setOutcome(std::nullopt, errorText(error));
    }
}

QCoro::Task<> IntakeTemplateActions::saveAsTemplate(QPointer<IntakeTemplateActions> self) {
    Json form;
    try {
        // The form is copied before the dialog opens, so the template holds the form as it was at
        // the click. If the copy fails, no dialog appears.
        form = self->m_currentForm();
    } catch (const std::exception& error) {
        self->setOutcome(std::nullopt, errorText(error));
        co_return;
    }
    // The clock is read once here and becomes the template's id. A failing save is shown inside
    // the dialog, so only saved or not saved comes back.
    QCoro::Task<bool> dialog = saveIntakeTemplate(self, std::move(form), self->m_saveTemplate, self->m_now());
    const bool saved = co_await std::move(dialog);
    if (self && saved)
        self->setOutcome(QStringLiteral("Intake template saved."), std::nullopt);
}

// ---------------------------------------------------------------- the dialogs

QCoro::Task<std::optional<Json>> chooseIntakeTemplate(QWidget* parent, IntakeTemplateActions::LoadTemplates load) {
    TemplatePicker picker{QStringLiteral("use-intake-template-dialog"),
                          QStringLiteral("Use intake template"),
                          QStringLiteral("IntakeTemplates"),
                          QStringLiteral("Intake templates"),
                          QStringLiteral("No intake templates saved yet."),
                          QStringLiteral("Close"),
                          460,
                          320,
                          templateDetail};
    return chooseTemplate(parent, std::move(picker), std::move(load));
}

QCoro::Task<bool> saveIntakeTemplate(QWidget* parent, Json form, IntakeTemplateActions::SaveTemplate save,
                                     qint64 microseconds) {
    QDialog* dialog = dialogFrame(parent, QStringLiteral("save-intake-template-dialog"),
                                  QStringLiteral("Save intake template"), 420 + 48);
    // The cast is unchecked and relies on dialogFrame giving the dialog a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(dialog->layout());
    auto parts = std::make_shared<SaveDialogParts>();
    parts->dialog = dialog;

    QLabel* label = plainLabel(QStringLiteral("Template name"), QStringLiteral("DraftFieldLabel"), dialog);
    parts->name = new QLineEdit(dialog);
    parts->name->setObjectName(QStringLiteral("IntakeTemplateName"));
    parts->name->setAccessibleName(label->text());
    parts->name->setMaxLength(maximumNameLength);
    label->setBuddy(parts->name);
    QLabel* counter = plainLabel(QStringLiteral("0/%1").arg(maximumNameLength),
                                 QStringLiteral("IntakeTemplateNameCounter"), dialog);
    counter->setAlignment(Qt::AlignRight);
    // Counts the text as typed, before trimming: "Alps " shows 5/160 though four characters are
    // stored.
    QObject::connect(parts->name, &QLineEdit::textChanged, counter, [counter](const QString& text) {
        counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(maximumNameLength));
    });
    layout->addWidget(label);
    layout->addWidget(parts->name);
    layout->addWidget(counter);
    QLabel* title = plainLabel(textOf(member(form, "title")), QStringLiteral("IntakeTemplateFormTitle"), dialog);
    title->setWordWrap(true);
    title->setVisible(!title->text().isEmpty());
    layout->addWidget(title);
    parts->error = plainLabel(QString(), QStringLiteral("IntakeTemplateError"), dialog);
    parts->error->setWordWrap(true);
    parts->error->hide();
    layout->addWidget(parts->error);

    const QList<QPushButton*> buttons =
        addDialogButtons(dialog, {{QStringLiteral("Cancel")}, {QStringLiteral("Save template"), true}});
    // The indexes follow the order of the list above: Cancel first, then Save template.
    parts->cancel = buttons[0];
    parts->save = buttons[1];
    new HeldWhileSaving(dialog, parts->saving);
    QObject::connect(parts->cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    // One id for every attempt of this dialog.
    const QString id = QStringLiteral("intake-template-") + QString::number(microseconds);
    // Runs for a click on the button and for Enter in the name field. It captures copies because
    // it is called after this coroutine has suspended in dialogResult, and once for each retry.
    const auto submit = [parts, form, save, id] {
        // Lets one save run at a time, whichever of the two signals comes next.
        if (*parts->saving)
            return;
        // A name of spaces only trims to nothing and is refused; the dialog stays open and no save
        // starts.
        const QString name = trimText(parts->name->text());
        if (name.isEmpty()) {
            parts->showError(QStringLiteral("Enter a template name."));
            return;
        }
        parts->setSaving(true);
        parts->showError(QString());
        // Only the title and the questions are taken from the form; its other fields do not reach
        // the library.
        const Json intakeTemplate{{"title", member(form, "title")},
                                  {"questions", member(form, "questions")},
                                  {"id", jsonText(id)},
                                  {"name", jsonText(name)}};
        storeTemplate(parts, save, intakeTemplate);
    };
    QObject::connect(parts->save, &QPushButton::clicked, dialog, submit);
    QObject::connect(parts->name, &QLineEdit::returnPressed, dialog, submit);
    parts->name->setFocus();

    const int result = co_await dialogResult(dialog);
    // Every other result, such as the 0 of reject, means that nothing was saved through this
    // dialog.
    co_return result == 1;
}
