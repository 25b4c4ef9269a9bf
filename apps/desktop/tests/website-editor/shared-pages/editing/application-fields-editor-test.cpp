// The wording of a form's fields edited as a user would: which rows a list of
// fields shows, what each edit stores and hands to `change`, and how rows of
// entries that are missing or of another kind behave.
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/page-editor-screen.h"
#include "website-editor/shared-pages/editing/application-fields-editor.h"

#include <QTest>

namespace {

// The editor over a form whose fields are `fields`, with a `change` that counts the operations it runs.
struct FieldsScreen {
    Json content;
    int operations = 0;
    QWidget window;
    ApplicationFieldsEditor* editor = nullptr;

    explicit FieldsScreen(Json fields) : content({{"form", {{"fields", std::move(fields)}, {"other", "kept"}}}}) {
        window.resize(600, 800);
        auto* layout = new QVBoxLayout(&window);
        editor = new ApplicationFieldsEditor(
            [this]() -> Json& { return content; }, Json::array({"form", "fields"}),
            [this](const std::function<void()>& edit) {
                ++operations;
                edit();
                editor->refresh(); // the owner shows the change, as a page editor does
            },
            &window);
        layout->addWidget(editor);
        layout->addStretch(1);
        window.show();
    }
};

} // namespace

class ApplicationFieldsEditorTest : public QObject {
    Q_OBJECT

  private slots:
    void rowsFollowTheFields_data() {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("empty list") << "[]" << QStringList{};
        QTest::newRow("text, file and checkbox group")
            << R"([{"id":"name","type":"text","label":"Name","placeholder":"","required":true,"options":[]},
                   {"id":"cv","type":"file","label":"CV","required":false,"options":[]},
                   {"id":"days","type":"checkbox-group","label":"Days","required":false,"options":[]}])"
            << QStringList{"Question: name", "Placeholder: name", "Required: name", "Question: cv", "Required: cv",
                           "Question: days", "Required: days"};
        QTest::newRow("three options in order")
            << R"([{"id":"level","type":"select","label":"Level","placeholder":"Pick","required":false,
                    "options":[{"id":"c","label":"C"},{"id":"a","label":"A"},{"id":"b","label":"B"}]}])"
            << QStringList{"Question: level", "Placeholder: level", "Required: level", "Choice: level / c",
                           "Choice: level / a", "Choice: level / b"};
        QTest::newRow("no options key")
            << R"([{"id":"note","type":"textarea","label":"Note","placeholder":"","required":false}])"
            << QStringList{"Question: note", "Placeholder: note", "Required: note"};
        QTest::newRow("options not a list")
            << R"([{"id":"note","type":"textarea","label":"Note","placeholder":"","required":false,"options":"a"}])"
            << QStringList{"Question: note", "Placeholder: note", "Required: note"};
    }

    void rowsFollowTheFields() {
        QFETCH(QString, fields);
        QFETCH(QStringList, rows);
        FieldsScreen screen(parseJson(fields.toUtf8()));
        QCOMPARE(rowLabels(screen.editor), rows);
        for (QWidget* widget : screen.editor->findChildren<QLineEdit*>())
            QVERIFY(widget->isEnabled());
    }

    // Each control once: one operation per keystroke or tick, changing only its own entry, texts as typed.
    void eachEditChangesOneEntry_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("path"); // inside the form's fields
        QTest::addColumn<QString>("typed"); // typed after clearing; "tick" ticks the box
        QTest::addColumn<QString>("stored");
        QTest::newRow("question") << "Question: name" << R"([0,"label"])" << " Full name " << R"(" Full name ")";
        QTest::newRow("placeholder") << "Placeholder: name" << R"([0,"placeholder"])" << "Jo" << R"("Jo")";
        QTest::newRow("required") << "Required: resume" << R"([1,"required"])" << "tick" << "true";
        QTest::newRow("choice") << "Choice: topics / dive" << R"([2,"options",1,"label"])" << "Diving" << R"("Diving")";
        QTest::newRow("question emptied") << "Question: topics" << R"([2,"label"])" << "" << R"("")";
    }

    void eachEditChangesOneEntry() {
        QFETCH(QString, control);
        QFETCH(QString, path);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        FieldsScreen screen(formFields());
        Json expected = screen.content;
        Json steps = parseJson(path.toUtf8());
        steps.insert(steps.begin(), {"form", "fields"});
        *contentAt(expected, steps) = parseJson(stored.toUtf8());
        if (typed == QStringLiteral("tick")) {
            clickBox(checkBoxNamed(screen.editor, control));
            QCOMPARE(screen.operations, 1);
        } else {
            QLineEdit* field = fieldLabelled(screen.editor, control);
            QVERIFY(field);
            retype(field, typed);
            QCOMPARE(field->text(), typed);
            QCOMPARE(screen.operations, typed.size() + 1); // the clearing, then each letter
        }
        QCOMPARE_JSON(screen.content, expected);
    }

    void aRowOfAnotherKindIsDisabledAndTheOthersWork() {
        Json fields = formFields();
        fields[0]["label"] = 42;
        fields[2]["options"][0].erase("label");
        FieldsScreen screen(fields);
        const Json before = screen.content;

        QLineEdit* question = fieldLabelled(screen.editor, QStringLiteral("Question: name"));
        QVERIFY(!question->isEnabled());
        QVERIFY(question->parentWidget()->toolTip().contains(QStringLiteral("label")));
        QVERIFY(!fieldLabelled(screen.editor, QStringLiteral("Choice: topics / wilderness"))->isEnabled());

        QLineEdit* placeholder = fieldLabelled(screen.editor, QStringLiteral("Placeholder: name"));
        QVERIFY(placeholder->isEnabled());
        retype(placeholder, QStringLiteral("Jo"));
        clickBox(checkBoxNamed(screen.editor, QStringLiteral("Required: name")));
        Json expected = before;
        expected["form"]["fields"][0]["placeholder"] = "Jo";
        expected["form"]["fields"][0]["required"] = true;
        QCOMPARE_JSON(screen.content, expected);
    }

    // The owner's refresh shows an outside change in place, and new rows when a field comes.
    void refreshShowsChangesMadeElsewhere() {
        FieldsScreen screen(formFields());
        QLineEdit* question = fieldLabelled(screen.editor, QStringLiteral("Question: name"));
        screen.content["form"]["fields"][0]["label"] = "Name";
        screen.editor->refresh();
        QCOMPARE(fieldLabelled(screen.editor, QStringLiteral("Question: name")), question);
        QCOMPARE(question->text(), QStringLiteral("Name"));

        screen.content["form"]["fields"].push_back(formField("email", "email"));
        screen.editor->refresh();
        QTRY_VERIFY(fieldLabelled(screen.editor, QStringLiteral("Placeholder: email")));
        QCOMPARE(rowLabels(screen.editor).size(), 3 + 2 + 4 + 3);
    }

    // An edit that lengthens the list from one of the list's own fields: the
    // rows are made again while that field is inside its own signal (the old
    // rows go later, never under it), and the new rows show what was typed.
    void aListLengthenedFromOneOfItsOwnFieldsIsShownAgain() {
        Json content = {{"fields", Json::array({{{"id", "name"}, {"label", ""}}})}};
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        ApplicationFieldsEditor* editor = nullptr;
        editor =
            new ApplicationFieldsEditor([&content]() -> Json& { return content; }, Json::array({"fields"}),
                                        [&](const std::function<void()>& edit) {
                                            edit();
                                            Json& fields = content["fields"];
                                            if (fields.size() == 1 && fields[0]["label"] == "Name")
                                                fields.push_back(Json{{"id", "email"}, {"label", "Email"}});
                                            editor->refresh();
                                        },
                                        &window);
        layout->addWidget(editor);
        window.show();
        QLineEdit* name = fieldLabelled(editor, QStringLiteral("Question: name"));
        QVERIFY(name);
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Name"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(content["fields"].size(), std::size_t(2));
        QCOMPARE(fieldLabelled(editor, QStringLiteral("Question: name"))->text(), QStringLiteral("Name"));
        QCOMPARE(fieldLabelled(editor, QStringLiteral("Question: email"))->text(), QStringLiteral("Email"));
    }
};

QTEST_MAIN(ApplicationFieldsEditorTest)
#include "application-fields-editor-test.moc"
