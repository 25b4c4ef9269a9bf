#pragma once

#include "foundation/json.h"
#include "support/fake-rich-editor.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "website-editor/shared-pages/editing/page-editing.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

// A page editor over a page of `content`, in a window of its own, refreshed
// whenever the editor state notifies (as the section editor does).
struct PageEditorScreen {
    using Make = std::function<PageEditorView*(EditorState& state, PageDraftPtr page, QWidget* parent)>;

    // Makes an editor of type `Editor`.
    template <typename Editor>
    static Make of() {
        return [](EditorState& state, PageDraftPtr page, QWidget* parent) {
            return new Editor(state, std::move(page), Settings::build(), parent);
        };
    }

    EditorState state;
    PageDraftPtr page;
    QWidget window;
    PageEditorView* editor = nullptr;

    PageEditorScreen(const Json& content, const Make& make, QSize size = QSize(1040, 860))
        : page(std::make_shared<PageDraft>(PageDraft::fromWebsiteContent(content))) {
        window.resize(size);
        auto* layout = new QVBoxLayout(&window);
        editor = make(state, page, &window);
        layout->addWidget(editor);
        QObject::connect(&state, &EditorState::changed, editor, [this] { editor->refresh(); });
        window.show();
    }
    Json& content() { return *page->websiteRecord; }
};

// The labels of the text fields and check boxes that `root` shows, in the
// order they were made (replaced rows waiting to be deleted are not shown).
inline QStringList rowLabels(QWidget* root) {
    QStringList labels;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root))
            continue;
        if (widget->objectName() == QStringLiteral("DraftFieldLabel"))
            labels.append(static_cast<QLabel*>(widget)->text());
        else if (qobject_cast<QCheckBox*>(widget))
            labels.append(widget->accessibleName());
    }
    return labels;
}

// The check box below `root` named `name`; null when there is none.
inline QCheckBox* checkBoxNamed(QWidget* root, const QString& name) {
    for (QCheckBox* box : root->findChildren<QCheckBox*>())
        if (box->accessibleName() == name)
            return box;
    return nullptr;
}

// The names of the "Edit …" buttons below `root`, in order.
inline QStringList editButtonNames(QWidget* root) {
    QStringList names;
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->accessibleName().startsWith(QStringLiteral("Edit ")))
            names.append(button->accessibleName());
    return names;
}

// Clears `field` and types `text` into it letter by letter.
inline void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Ticks or clears `box` with a click, as a user would.
inline void clickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// One field of a visitor form.
inline Json formField(const char* id, const char* type, Json options = Json::array()) {
    return Json{{"id", id},         {"type", type},     {"label", std::string("Your ") + id},
                {"placeholder", "Type here"}, {"required", false}, {"options", std::move(options)}};
}

// A visitor form's fields: a text field, a file field and a checkbox group of two choices.
inline Json formFields() {
    return Json::array({formField("name", "text"), formField("resume", "file"),
                        formField("topics", "checkbox-group",
                                  Json::array({{{"id", "wilderness"}, {"label", "Wilderness"}},
                                               {{"id", "dive"}, {"label", "Dive"}}}))});
}

// The content of a page of `pageTemplate` with a rich-text document under each of `richKeys`.
inline Json pageContent(const char* pageTemplate, const char* title, const char* path,
                        std::initializer_list<const char*> richKeys) {
    Json content = {{"id", std::string("page-") + pageTemplate}, {"template", pageTemplate}, {"title", title},
                    {"path", path}};
    for (const char* key : richKeys)
        content[key] = richParagraph(key);
    return content;
}

// Enters `typed` into the control labelled `control` as a user would ("tick"
// clicks the check box), then checks that the field shows `shown` (`typed`
// when not given), that the page is marked changed, and that its content is
// what it was with `stored` (JSON text) at `path` (a JSON array text).
inline void checkStoredValue(PageEditorScreen& screen, const QString& control, const QString& path,
                             const QString& typed, const QString& stored,
                             const std::optional<QString>& shown = std::nullopt) {
    Json expected = screen.content();
    Json* entry = contentAt(expected, parseJson(path.toUtf8()));
    QVERIFY2(entry, qPrintable(path));
    *entry = parseJson(stored.toUtf8());
    if (typed == QStringLiteral("tick")) {
        QCheckBox* box = checkBoxNamed(screen.editor, control);
        QVERIFY2(box, qPrintable(control));
        clickBox(box);
    } else {
        QLineEdit* field = fieldLabelled(screen.editor, control);
        QVERIFY2(field, qPrintable(control));
        retype(field, typed);
        QCOMPARE(field->text(), shown.value_or(typed));
    }
    QVERIFY(screen.page->dirty);
    QCOMPARE_JSON(screen.content(), expected);
}

// Presses the "Edit …" button `button`, answers the rich-text editor with a new
// document when `apply` (else cancels), and checks that the editor was given
// the document at `path` and that only an applied one is stored there, marking the page.
inline void checkRichEntry(PageEditorScreen& screen, const QString& button, const QString& path, bool apply) {
    const Json before = screen.content();
    const Json steps = parseJson(path.toUtf8());
    FakeRichEditor richEditor;
    if (apply)
        richEditor.answer = richParagraph("Rewritten.");
    QPushButton* edit = buttonNamed(screen.editor, button);
    QVERIFY2(edit, qPrintable(button));
    edit->click();
    QTRY_COMPARE(richEditor.opened.size(), 1);
    QCOMPARE_JSON(richEditor.opened[0], *contentAt(before, steps));
    QTest::qWait(10);
    Json expected = before;
    if (apply)
        *contentAt(expected, steps) = richParagraph("Rewritten.");
    QCOMPARE_JSON(screen.content(), expected);
    QCOMPARE(screen.page->dirty, apply);
}
