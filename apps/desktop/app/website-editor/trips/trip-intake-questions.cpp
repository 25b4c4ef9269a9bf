/*
 * Builds the editable cards of an intake form's questions and turns each user action into an edit
 * of the owner's JSON list. A widget signal wraps its change in an Edit and gives it to
 * m_onChange; after the owner has run it, refresh() writes the list back into the widgets.
 * makeCard and makeChoiceRow build the widgets and return a function that refills them later.
 * Edits find their question or choice by id when they run, so they do not depend on the position
 * it had when the card was built.
 */
#include "website-editor/trips/trip-intake-questions.h"

#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/editor-buttons.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/keyed-blocks.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The kinds of question: the word of the add menu and of a card's heading.
struct QuestionKind {
    const char* type;
    const char* menuWord;
    const char* headingWord;
};

// The table's order is the order of the add menu's entries. The `type` strings are the ones the
// intake contract accepts, so a new kind needs a change there too.
const QuestionKind questionKinds[] = {
    {"text", "Text answer", "Text answer"},
    {"choice", "Choose one answer", "Choose one answer"},
    {"emergency_contact", "Emergency contact (name + phone)", "Emergency contact"},
};

QString headingWord(const Json& type) {
    for (const QuestionKind& kind : questionKinds) {
        if (textEquals(type, kind.type))
            return QString::fromUtf8(kind.headingWord);
    }
    return textOf(type);
}

// The empty label is a starting state only: the contract wants 1 to 200 characters, so the user
// has to fill it in before the form passes.
Json newChoice(const QString& id) {
    return Json{{"id", jsonText(id)}, {"label", ""}, {"requires_detail", false}};
}

// The list's entries, or an empty list for anything that is no list.
const Json& entriesOf(const Json& list) {
    static const Json none = Json::array();
    return list.is_array() ? list : none;
}

// The keys of the blocks of `records`: their ids.
QStringList idsOf(const Json& records) {
    QStringList ids;
    for (const Json& record : entriesOf(records))
        ids.append(textOf(member(record, "id")));
    return ids;
}

// The index of the record `id` in `records`; -1 when there is none.
int indexOf(const Json& records, const QString& id) {
    const std::string key = id.toStdString();
    // Going through entriesOf gives -1 for a missing or non-array list, so a result of 0 or more
    // also proves to the callers that the list is an array they can index or erase from.
    const Json& entries = entriesOf(records);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (textEquals(member(entries[i], "id"), key))
            return int(i);
    }
    return -1;
}

QCheckBox* checkBox(const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QStringLiteral("IntakeCheck"));
    return box;
}

} // namespace

TripIntakeQuestions::TripIntakeQuestions(std::function<Json&()> questions,
                                         std::function<void(const Edit& edit)> onChange, std::function<qint64()> now,
                                         QWidget* parent)
    : QWidget(parent), m_questions(std::move(questions)), m_onChange(std::move(onChange)), m_now(std::move(now)) {
    setObjectName(QStringLiteral("TripIntakeQuestions"));
    auto* layout = marginFree(new QVBoxLayout(this), 12);
    auto* cards = new QWidget(this);
    m_cards = std::make_unique<KeyedBlocks>(marginFree(new QVBoxLayout(cards), 12));
    layout->addWidget(cards);
    m_empty = plainLabel(QStringLiteral("No questions added."), QStringLiteral("PageEditorNote"), this);
    layout->addWidget(m_empty);

    m_add = iconTextButton(QStringLiteral("Add intake question"), OpsIcon::Plus, this);
    m_add->setObjectName(QStringLiteral("IntakeAddQuestion"));
    m_add->setToolTip(QStringLiteral("Add intake question"));
    auto* menu = new QMenu(m_add);
    for (const QuestionKind& kind : questionKinds) {
        const QString type = QString::fromUtf8(kind.type);
        menu->addAction(QString::fromUtf8(kind.menuWord), this, [this, type] { addQuestion(type); });
    }
    m_add->setMenu(menu);
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    // Comes last because refresh() uses m_cards, m_empty and m_add. It also calls m_questions, so
    // the owner's list must already be available during construction.
    refresh();
}

// Defined here, where KeyedBlocks is a complete type, as deleting through the unique_ptr to the
// class forward-declared in the header requires.
TripIntakeQuestions::~TripIntakeQuestions() = default;

QWidget* TripIntakeQuestions::card(int index) const {
    return m_cards->block(index);
}

Json TripIntakeQuestions::newQuestion(const QString& type, qint64 microseconds) {
    const QString id = QStringLiteral("question-") + QString::number(microseconds);
    Json choices = Json::array();
    // Starts with two choices because the contract refuses fewer. With 1700 microseconds the
    // question is "question-1700" and its choices "question-1700-one" and "question-1700-two";
    // other kinds keep the empty array that the contract demands of them.
    if (type == QLatin1String("choice")) {
        choices.push_back(newChoice(id + QStringLiteral("-one")));
        choices.push_back(newChoice(id + QStringLiteral("-two")));
    }
    return Json{{"id", jsonText(id)}, {"type", jsonText(type)}, {"label", ""},
                {"hint", ""},         {"required", true},       {"choices", std::move(choices)}};
}

void TripIntakeQuestions::refresh() {
    const Json& questions = m_questions();
    // A card shows one kind of question: a question that changes kind gets a new card.
    QStringList keys;
    for (const Json& question : entriesOf(questions))
        keys.append(textOf(member(question, "id")) + QLatin1Char('\n') + textOf(member(question, "type")));
    // The maker captures `questions` by reference, so it may only run during this call. The
    // updater that makeCard returns asks m_questions() afresh each time instead.
    m_cards->show(keys, [this, &questions](QWidget* block, int index) {
        const Json& question = entriesOf(questions)[std::size_t(index)];
        return makeCard(block, textOf(member(question, "id")), textOf(member(question, "type")));
    });
    const qsizetype count = qsizetype(entriesOf(questions).size());
    m_empty->setVisible(count == 0);
    // A value that is not an array shows the empty note too, but leaves the button off, as
    // addQuestion could not append to it.
    m_add->setEnabled(questions.is_array() && count < maximumQuestions);
}

// ---------------------------------------------------------------- edits

void TripIntakeQuestions::editQuestion(const QString& id,
                                       const std::function<void(Json& question, Json& list)>& edit) {
    // Everything is captured by value, because the owner decides when the edit runs and this call
    // may have returned by then. If the question has been removed since, the edit changes nothing.
    m_onChange([this, id, edit] {
        Json& list = m_questions();
        const int index = indexOf(list, id);
        if (index >= 0)
            edit(list[std::size_t(index)], list);
    });
}

void TripIntakeQuestions::editChoice(const QString& id, const QString& choiceId,
                                     const std::function<void(Json& choice)>& edit) {
    editQuestion(id, [choiceId, edit](Json& question, Json&) {
        Json& choices = question["choices"];
        const int index = indexOf(choices, choiceId);
        if (index >= 0)
            edit(choices[std::size_t(index)]);
    });
}

void TripIntakeQuestions::moveQuestion(const QString& id, int step) {
    m_onChange([this, id, step] {
        Json& list = m_questions();
        const int from = indexOf(list, id);
        const int to = from + step;
        // `from` needs its own test: for an id that is not found it is -1, and a step of +1 would
        // turn `to` into a plausible 0. Moves past either end are dropped.
        if (from < 0 || to < 0 || to >= int(list.size()))
            return;
        Json question = std::move(list[std::size_t(from)]);
        list.erase(list.begin() + from);
        // `to` is the position after the erase, which suits both directions: moving B down in A,
        // B, C leaves A, C and inserts at 2, the end, giving A, C, B.
        list.insert(list.begin() + to, std::move(question));
    });
}

void TripIntakeQuestions::addQuestion(const QString& type) {
    Json question = newQuestion(type, m_now());
    m_onChange([this, question] {
        Json& list = m_questions();
        // Tested again when the edit runs, since the button's state reflects only the last
        // refresh.
        if (list.is_array() && list.size() < std::size_t(maximumQuestions))
            list.push_back(question);
    });
}

// ---------------------------------------------------------------- a question's card

std::function<void(int index)> TripIntakeQuestions::makeCard(QWidget* block, const QString& id,
                                                             const QString& type) {
    // Builds the widgets without the question's contents; the returned function fills them and is
    // the only part that uses the position. The signal handlers hold the id instead, so they still
    // reach the right question after a move.
    auto* outer = marginFree(new QVBoxLayout(block), 0);
    auto* card = new QFrame(block);
    card->setObjectName(QStringLiteral("IntakeQuestionCard"));
    outer->addWidget(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);

    auto* heading = new QHBoxLayout();
    heading->setSpacing(4);
    QLabel* title = plainLabel(QString(), QStringLiteral("IntakeQuestionTitle"), card);
    heading->addWidget(title, 1);
    QPushButton* up = iconButton(OpsIcon::ArrowUp, QStringLiteral("Move question up"), card);
    QPushButton* down = iconButton(OpsIcon::ArrowDown, QStringLiteral("Move question down"), card);
    QPushButton* remove = iconButton(OpsIcon::Delete, QStringLiteral("Remove intake question"), card);
    connect(up, &QPushButton::clicked, this, [this, id] { moveQuestion(id, -1); });
    connect(down, &QPushButton::clicked, this, [this, id] { moveQuestion(id, 1); });
    connect(remove, &QPushButton::clicked, this, [this, id] {
        m_onChange([this, id] {
            Json& list = m_questions();
            const int index = indexOf(list, id);
            if (index >= 0)
                list.erase(list.begin() + index);
        });
    });
    heading->addWidget(up);
    heading->addWidget(down);
    heading->addWidget(remove);
    layout->addLayout(heading);

    // `key` is kept as a bare pointer, so textSetter may only be given string literals or other
    // text that lives as long as the field.
    const auto textSetter = [this, id](const char* key) {
        return [this, id, key](const QString& text) {
            editQuestion(id, [key, text](Json& question, Json&) { question[key] = jsonText(text); });
        };
    };
    auto* wording = new DraftField(QStringLiteral("Question wording"), QString(), textSetter("label"), 2, QString(),
                                   QString(), card);
    auto* help = new DraftField(QStringLiteral("Help text"), QString(), textSetter("hint"), 2, QString(), QString(),
                                card);
    layout->addWidget(wording);
    layout->addWidget(help);
    QCheckBox* required = checkBox(QStringLiteral("Required answer"), card);
    // clicked, unlike toggled, is not emitted by setChecked, so filling the box during a refresh
    // does not come back as an edit.
    connect(required, &QCheckBox::clicked, this, [this, id](bool on) {
        editQuestion(id, [on](Json& question, Json&) { question["required"] = on; });
    });
    layout->addWidget(required, 0, Qt::AlignLeft);

    // The answer choices, each row belonging to its choice's id.
    auto* choiceColumn = new QWidget(card);
    // Shared, because the returned updater must be copyable to fit std::function, and its copy
    // keeps the KeyedBlocks alive between refreshes.
    auto choices = std::make_shared<KeyedBlocks>(marginFree(new QVBoxLayout(choiceColumn), 14));
    // The choices being shown, while they are.
    auto shownChoices = std::make_shared<const Json*>(nullptr);
    layout->addWidget(choiceColumn);
    QPushButton* addChoice = nullptr;
    if (type == QLatin1String("choice")) {
        addChoice = iconTextButton(QStringLiteral("Add answer choice"), OpsIcon::Plus, card);
        connect(addChoice, &QPushButton::clicked, this, [this, id] {
            const Json choice = newChoice(QStringLiteral("choice-") + QString::number(m_now()));
            editQuestion(id, [choice](Json& question, Json&) {
                Json& list = question["choices"];
                if (list.is_array() && list.size() < std::size_t(maximumChoices))
                    list.push_back(choice);
            });
        });
        layout->addWidget(addChoice, 0, Qt::AlignLeft);
    }

    const QString kindWord = headingWord(jsonText(type));
    // Captures the widget pointers and both shared pointers by value, since the local variables
    // are gone when it is called. `index` is not checked and must be a valid position in the
    // current list.
    return [=, this](int index) {
        const Json& list = m_questions();
        const Json& question = entriesOf(list)[std::size_t(index)];
        const int count = int(entriesOf(list).size());
        title->setText(QStringLiteral("Question %1 · %2").arg(index + 1).arg(kindWord));
        card->setAccessibleName(QStringLiteral("Question %1").arg(index + 1));
        up->setEnabled(index > 0);
        down->setEnabled(index < count - 1);
        wording->setValue(textOf(member(question, "label")));
        help->setValue(textOf(member(question, "hint")));
        // Comparing with true leaves the box clear for a missing or non-boolean value instead of
        // throwing.
        required->setChecked(member(question, "required") == true);

        const Json& choiceList = entriesOf(member(question, "choices"));
        const int choiceCount = int(choiceList.size());
        *shownChoices = &choiceList;
        // The row functions outlive this refresh, while the choices' JSON may be replaced. They
        // therefore read through shownChoices, which points at the current list just before show()
        // and is cleared after it, so they may run only inside show().
        choices->show(idsOf(choiceList), [this, id, shownChoices](QWidget* row, int at) {
            const Json& list = **shownChoices;
            const auto show = makeChoiceRow(row, id, textOf(member(list[std::size_t(at)], "id")));
            return [show, shownChoices](int position) {
                const Json& current = **shownChoices;
                show(current[std::size_t(position)], int(current.size()));
            };
        });
        *shownChoices = nullptr;
        if (addChoice)
            addChoice->setEnabled(choiceCount < maximumChoices);
    };
}

// Works as makeCard does, but the returned function is handed the choice itself and the number of
// choices, so it need not look up either.
std::function<void(const Json& choice, int count)> TripIntakeQuestions::makeChoiceRow(QWidget* block,
                                                                                     const QString& id,
                                                                                     const QString& choiceId) {
    auto* layout = marginFree(new QVBoxLayout(block), 0);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* answer = new DraftField(
        QStringLiteral("Answer choice"), QString(),
        [this, id, choiceId](const QString& text) {
            editChoice(id, choiceId, [text](Json& choice) { choice["label"] = jsonText(text); });
        },
        1, QString(), QString(), block);
    row->addWidget(answer, 1);
    QPushButton* remove = iconButton(OpsIcon::Close, QStringLiteral("Remove answer choice"), block);
    connect(remove, &QPushButton::clicked, this, [this, id, choiceId] {
        editQuestion(id, [choiceId](Json& question, Json&) {
            Json& choices = question["choices"];
            const int index = indexOf(choices, choiceId);
            // The contract's minimum of two is kept here as well as by the disabled button,
            // because the number of choices may have changed since the last refresh.
            if (index >= 0 && choices.size() > 2)
                choices.erase(choices.begin() + index);
        });
    });
    // Level with the text field, above the room a field leaves under itself.
    auto* removeColumn = new QVBoxLayout();
    removeColumn->addStretch(1);
    removeColumn->addWidget(remove);
    removeColumn->addSpacing(17);
    row->addLayout(removeColumn);
    layout->addLayout(row);
    QCheckBox* detail = checkBox(QStringLiteral("Require details when this answer is selected"), block);
    connect(detail, &QCheckBox::clicked, this, [this, id, choiceId](bool on) {
        editChoice(id, choiceId, [on](Json& choice) { choice["requires_detail"] = on; });
    });
    layout->addWidget(detail, 0, Qt::AlignLeft);

    return [answer, remove, detail](const Json& choice, int count) {
        answer->setValue(textOf(member(choice, "label")));
        remove->setEnabled(count > 2);
        detail->setChecked(member(choice, "requires_detail") == true);
    };
}
