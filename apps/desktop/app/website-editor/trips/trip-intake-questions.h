#pragma once

#include "foundation/json.h"
#include "foundation/request-id.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class KeyedBlocks;
class QLabel;
class QPushButton;

// The questions of one intake form, as its owner (the timeline's form event)
// holds them: one card per question in list order, each with its wording, help
// text, "Required answer" and, for a choice question, its answer choices; and
// last the "Add intake question" menu. It owns no data: every change the user
// makes is handed to `onChange` as one edit, which the owner runs on the list
// (marking the form changed) before calling refresh(). Texts are stored as
// typed; the form's rules run when it is saved. Disabled (setEnabled(false),
// as while the owner saves), nothing takes input.
//
// Each card belongs to its question's id: when the list is reordered the card
// moves with its question, and the field being typed in keeps its text and caret.
class TripIntakeQuestions : public QWidget {
    Q_OBJECT
  public:
    static constexpr int maximumQuestions = 50;
    static constexpr int maximumChoices = 20;

    using Edit = std::function<void()>;

    // `questions` yields the form's question list (edited only inside the edits
    // handed to `onChange`); `now` stamps new question and choice ids.
    TripIntakeQuestions(std::function<Json&()> questions, std::function<void(const Edit& edit)> onChange,
                        std::function<qint64()> now = systemMicroseconds, QWidget* parent = nullptr);
    ~TripIntakeQuestions() override;

    // Shows the list as it is now.
    void refresh();

    // The card of the question at `index`.
    QWidget* card(int index) const;
    QPushButton* addQuestionButton() const { return m_add; }

    // A new question of `type` ("text", "choice" or "emergency_contact"), with the id
    // "question-<microseconds>"; a choice question gets the choices "<id>-one" and "<id>-two".
    static Json newQuestion(const QString& type, qint64 microseconds);

  private:
    // Runs `edit` on the question `id` (wherever it stands then) through onChange.
    void editQuestion(const QString& id, const std::function<void(Json& question, Json& list)>& edit);
    // Runs `edit` on the choice `choiceId` of the question `id` through onChange.
    void editChoice(const QString& id, const QString& choiceId, const std::function<void(Json& choice)>& edit);
    // Moves the question `id` one place by `step` (-1 or +1).
    void moveQuestion(const QString& id, int step);
    void addQuestion(const QString& type);
    // Fills `block` with the card of the question `id` of `type`.
    std::function<void(int index)> makeCard(QWidget* block, const QString& id, const QString& type);
    // Fills `block` with the row of the choice `choiceId` of the question `id`.
    std::function<void(const Json& choice, int count)> makeChoiceRow(QWidget* block, const QString& id,
                                                                     const QString& choiceId);

    std::function<Json&()> m_questions;
    std::function<void(const Edit&)> m_onChange;
    std::function<qint64()> m_now;
    std::unique_ptr<KeyedBlocks> m_cards;
    QLabel* m_empty = nullptr;
    QPushButton* m_add = nullptr;
};
