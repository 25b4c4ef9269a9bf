#pragma once

#include "foundation/json.h"
#include "foundation/request-id.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

// The intake form's template actions: "Save as template" keeps the form's
// title and questions in the shared intake template library under a name;
// "Use template" replaces them with those of a template chosen from the
// library. Under the buttons, a small message after a success and the failure
// of the form copy in red. Disabled (setEnabled(false), as while the owner
// saves), neither action can be chosen. It owns no data: the form, the
// library and the change are reached through the callbacks it is given.
class IntakeTemplateActions : public QWidget {
    Q_OBJECT
  public:
    // A deep copy of the form being edited (an intake form); may fail.
    using CurrentForm = std::function<Json()>;
    // Replaces the form's title and questions with those of the template, through the owner's edit.
    using ApplyTemplate = std::function<void(const Json& intakeTemplate)>;
    // The library's templates (a JSON list).
    using LoadTemplates = std::function<QCoro::Task<Json>()>;
    // Stores one template; completes with the stored template.
    using SaveTemplate = std::function<QCoro::Task<Json>(Json intakeTemplate)>;

    IntakeTemplateActions(CurrentForm currentForm, ApplyTemplate applyTemplate, LoadTemplates loadTemplates,
                          SaveTemplate saveTemplate, std::function<qint64()> now = systemMicroseconds,
                          QWidget* parent = nullptr);

    // "Intake template saved." or "Template applied to this draft. Save intake forms to keep it."; none at first.
    const std::optional<QString>& message() const { return m_message; }
    // The failure of the form copy, as text; none at first.
    const std::optional<QString>& error() const { return m_error; }

  private:
    static QCoro::Task<> useTemplate(QPointer<IntakeTemplateActions> self);
    static QCoro::Task<> saveAsTemplate(QPointer<IntakeTemplateActions> self);
    void setOutcome(std::optional<QString> message, std::optional<QString> error);

    CurrentForm m_currentForm;
    ApplyTemplate m_applyTemplate;
    LoadTemplates m_loadTemplates;
    SaveTemplate m_saveTemplate;
    std::function<qint64()> m_now;
    std::optional<QString> m_message;
    std::optional<QString> m_error;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_errorLabel = nullptr;
};

// The dialog "Use intake template": it starts `load` at once and shows its
// progress, its failure ("Templates could not be loaded: " and the display
// text), "No intake templates saved yet." or one row per template (its name,
// and its title with the number of its questions). Completes with the
// template clicked, or none when the dialog is closed ("Close", Escape) or
// goes with `parent`; a list that arrives after that is dropped.
QCoro::Task<std::optional<Json>> chooseIntakeTemplate(QWidget* parent, IntakeTemplateActions::LoadTemplates load);

// The dialog "Save intake template" for the intake form `form` (object name
// "save-intake-template-dialog"): the template's name (at most 160
// characters) above the form's title. "Save template" stores {"title",
// "questions", "id", "name"} through `save` under one id,
// "intake-template-<microseconds>" made when it opens, for every attempt; a
// failure stays in the dialog with the name kept. Completes with true once
// saved, false on "Cancel" or Escape (not while saving).
QCoro::Task<bool> saveIntakeTemplate(QWidget* parent, Json form, IntakeTemplateActions::SaveTemplate save,
                                     qint64 microseconds);
