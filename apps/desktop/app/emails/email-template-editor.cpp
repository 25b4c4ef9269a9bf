#include "emails/email-template-editor.h"

#include "emails/html-preview.h"
#include "emails/message-field.h"
#include "foundation/contract.h"
#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/accessible-controls.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/labels.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <functional>
#include <qcoro/qcorotask.h>

namespace {

const QString contentTarget = QStringLiteral("Content");
const QString subjectTarget = QStringLiteral("Subject");

// The user-perceived characters of `text` (grapheme clusters).
int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The first `count` characters of `text`.
QString firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end);
}

// Holds what is typed or pasted into a field to a number of characters, as a
// maximum length would, but only for the user's own edits: a text the editor
// puts in (while `off` is set) may be longer. An edit that would pass the
// limit keeps as much of what it inserts as fits; nothing fits into a text
// already at or over the limit.
class TypingLimit : public QValidator {
  public:
    TypingLimit(QLineEdit* field, int limit, const bool& off)
        : QValidator(field), m_limit(limit), m_off(off), m_before(field->text()) {
        connect(field, &QLineEdit::textChanged, this, [this, field] { m_before = field->text(); });
    }

    State validate(QString& input, int& pos) const override {
        if (m_off || input.size() <= m_before.size() || characterCount(input) <= m_limit)
            return Acceptable;
        // The inserted part is what lies between the text's unchanged start and end.
        qsizetype prefix = 0;
        const qsizetype shorter = qMin(input.size(), m_before.size());
        while (prefix < shorter && input[prefix] == m_before[prefix])
            ++prefix;
        if (prefix > 0 && input[prefix - 1].isHighSurrogate())
            --prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix &&
               input[input.size() - 1 - suffix] == m_before[m_before.size() - 1 - suffix])
            ++suffix;
        if (suffix > 0 && input[input.size() - suffix].isLowSurrogate())
            --suffix;
        const QString rest = input.left(prefix) + input.right(suffix);
        const int room = qMax(0, m_limit - characterCount(rest));
        const QString kept = firstCharacters(input.mid(prefix, input.size() - prefix - suffix), room);
        input = input.left(prefix) + kept + input.right(suffix);
        pos = int(prefix + kept.size());
        return Acceptable;
    }

  private:
    int m_limit;
    const bool& m_off;
    QString m_before;
};

// A caption over a single-line field, the caption being the field's buddy.
QWidget* captioned(const QString& caption, QLineEdit* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = marginFree(new QVBoxLayout(box), 4);
    auto* label = plainLabel(caption, QStringLiteral("DraftFieldLabel"), box);
    label->setBuddy(field);
    field->setAccessibleName(caption);
    layout->addWidget(label);
    layout->addWidget(field);
    return box;
}

// One tab of the editor's strip, drawn dark and underlined while chosen.
TabButton* tabButton(const QString& text, QWidget* parent) {
    auto* tab = new TabButton(text, parent);
    tab->setProperty("variant", QStringLiteral("tab"));
    tab->setProperty("underlinedTab", true);
    return tab;
}

// The insertion of `variable`: a section wraps `selected`.
QString insertionOf(const Json& variable, const QString& selected) {
    const QString key = textOf(member(variable, "key"));
    if (textEquals(member(variable, "kind"), "section"))
        return QStringLiteral("{{#") + key + QStringLiteral("}}\n") + selected + QStringLiteral("\n{{/") +
               key + QStringLiteral("}}");
    return QStringLiteral("{{") + key + QStringLiteral("}}");
}

} // namespace

EmailTemplateEditor::EmailTemplateEditor(EmailTemplate templ, Json variables, Save save, Preview preview,
                                         std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_template(std::move(templ)), m_variables(std::move(variables)),
      m_save(std::move(save)), m_preview(std::move(preview)), m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("EmailTemplateEditor"));
    setAccessibleName(QStringLiteral("Email template"));
    m_payment = member(m_template, "payment_confirmation") == true;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 20);
    layout->setSpacing(12);
    layout->addWidget(buildTopBar());
    layout->addWidget(buildQuestion());
    layout->addWidget(buildFields());
    auto* strip = new QVBoxLayout();
    strip->setSpacing(0);
    strip->addWidget(buildTabs());
    strip->addWidget(dividerLine(this));
    layout->addLayout(strip);
    m_errorLine = plainLabel(QString(), QStringLiteral("EmailEditorError"), this);
    m_errorLine->setWordWrap(true);
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_errorLine);
    m_noticeLine = plainLabel(QString(), QStringLiteral("EmailEditorNotice"), this);
    layout->addWidget(m_noticeLine);
    layout->addWidget(buildMainArea(), 1);
    layout->addWidget(buildAdvanced());

    setTexts(textOf(member(m_template, "name")), textOf(member(m_template, "subject")),
             textOf(member(m_template, "body")));
    redraw();
}

void EmailTemplateEditor::setTemplate(EmailTemplate templ) {
    m_template = std::move(templ);
    redraw();
}

void EmailTemplateEditor::focusFirstField() {
    m_name->setFocus(Qt::OtherFocusReason);
}

EmailHtmlPreview* EmailTemplateEditor::htmlPreview() const {
    return m_htmlPreview.data();
}

void EmailTemplateEditor::setVariables(Json variables) {
    m_variables = std::move(variables);
}

// ---------------------------------------------------------------- building

QWidget* EmailTemplateEditor::buildTopBar() {
    auto* bar = new QWidget(this);
    auto* row = marginFree(new QHBoxLayout(bar), 12);
    m_backButton = actionButton(QStringLiteral("All templates"), QStringLiteral("text"), bar);
    m_backButton->setIcon(opsIcon(OpsIcon::ArrowBack, QColor(0x1f, 0x5f, 0x8b)));
    connect(m_backButton, &QPushButton::clicked, this, &EmailTemplateEditor::back);
    row->addWidget(m_backButton);
    m_title = new ElidedLabel(QString(), QStringLiteral("EmailEditorTitle"), bar);
    row->addWidget(m_title, 1);
    m_unsaved = plainLabel(QStringLiteral("Unsaved changes"), QStringLiteral("EmailEditorUnsaved"), bar);
    row->addWidget(m_unsaved);
    m_saveButton = actionButton(QStringLiteral("Save template"), QStringLiteral("filled"), bar);
    connect(m_saveButton, &QPushButton::clicked, this, &EmailTemplateEditor::save);
    row->addWidget(m_saveButton);
    return bar;
}

QWidget* EmailTemplateEditor::buildQuestion() {
    m_question = new QFrame(this);
    m_question->setObjectName(QStringLiteral("EmailDiscardQuestion"));
    auto* row = new QHBoxLayout(m_question);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(8);
    auto* text = plainLabel(QStringLiteral("You have unsaved changes."), QStringLiteral("EmailDiscardText"),
                            m_question);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* keep = actionButton(QStringLiteral("Keep editing"), QStringLiteral("text"), m_question);
    connect(keep, &QPushButton::clicked, this, [this] {
        m_confirmDiscard = false;
        redraw();
    });
    row->addWidget(keep);
    auto* discard = actionButton(QStringLiteral("Discard changes"), QStringLiteral("outlined"), m_question);
    connect(discard, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    row->addWidget(discard);
    // The question goes: its buttons give the focus to "All templates", which asked it.
    setFocusSuccessor(m_question, [this] { return m_backButton; });
    return m_question;
}

QWidget* EmailTemplateEditor::buildFields() {
    auto* fields = new QWidget(this);
    auto* row = marginFree(new QHBoxLayout(fields), 16);
    m_name = new QLineEdit(fields);
    m_name->setObjectName(QStringLiteral("EmailTemplateName"));
    m_name->setValidator(new TypingLimit(m_name, nameTypingLimit, m_programText));
    m_subject = new QLineEdit(fields);
    m_subject->setObjectName(QStringLiteral("EmailTemplateSubject"));
    m_subject->setValidator(new TypingLimit(m_subject, subjectTypingLimit, m_programText));
    m_subject->installEventFilter(this);
    for (QLineEdit* field : {m_name, m_subject}) {
        field->setInputMethodHints(Qt::ImhNoPredictiveText);
        connect(field, &QLineEdit::textChanged, this, &EmailTemplateEditor::edited);
    }
    row->addWidget(captioned(QStringLiteral("Template name"), m_name, fields), 2);
    row->addWidget(captioned(QStringLiteral("Subject"), m_subject, fields), 3);
    return fields;
}

QWidget* EmailTemplateEditor::buildTabs() {
    auto* strip = new QWidget(this);
    auto* row = marginFree(new QHBoxLayout(strip), 4);
    m_messageTab = tabButton(textEquals(member(m_template, "format"), "html") ? QStringLiteral("HTML")
                                                                              : QStringLiteral("Message"),
                             strip);
    connect(m_messageTab, &QPushButton::clicked, this, &EmailTemplateEditor::showMessage);
    row->addWidget(m_messageTab);
    m_previewTab = tabButton(QStringLiteral("Preview"), strip);
    connect(m_previewTab, &QPushButton::clicked, this, &EmailTemplateEditor::preview);
    row->addWidget(m_previewTab);
    row->addStretch(1);

    m_insert = new QToolButton(strip);
    m_insert->setObjectName(QStringLiteral("InsertVariable"));
    m_insert->setProperty("variant", QStringLiteral("menu"));
    m_insert->setText(QStringLiteral("Insert variable"));
    m_insert->setToolTip(QStringLiteral("Insert variable"));
    m_insert->setAccessibleName(QStringLiteral("Insert variable"));
    m_insert->setIcon(opsIcon(OpsIcon::Plus));
    m_insert->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_insert->setPopupMode(QToolButton::InstantPopup);
    m_insert->setArrowType(Qt::NoArrow);
    m_variableMenu = new QMenu(m_insert);
    m_variableMenu->setObjectName(QStringLiteral("VariableMenu"));
    connect(m_variableMenu, &QMenu::aboutToShow, this, &EmailTemplateEditor::fillVariableMenu);
    m_insert->setMenu(m_variableMenu);
    row->addWidget(m_insert);

    m_refresh = actionButton(QStringLiteral("Refresh preview"), QStringLiteral("text"), strip);
    m_refresh->setIcon(opsIcon(OpsIcon::Refresh, QColor(0x1f, 0x5f, 0x8b)));
    connect(m_refresh, &QPushButton::clicked, this, &EmailTemplateEditor::preview);
    row->addWidget(m_refresh);
    return strip;
}

QWidget* EmailTemplateEditor::buildMainArea() {
    m_main = new QStackedWidget(this);
    m_body = new MessageField(m_main);
    m_body->setObjectName(QStringLiteral("EmailMessage"));
    // Not "Message": that is the name of the tab showing it, for a plain-text template.
    m_body->setAccessibleName(QStringLiteral("Message body"));
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setTabChangesFocus(true);
    m_body->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    const bool html = textEquals(member(m_template, "format"), "html");
    QFont font = html ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : m_body->font();
    font.setPixelSize(13);
    m_body->setFont(font);
    m_body->setPlaceholderText(html ? QStringLiteral("Write or paste your HTML here")
                                    : QStringLiteral("Write your message here"));
    m_body->installEventFilter(this);
    m_body->viewport()->installEventFilter(this);
    connect(m_body, &QPlainTextEdit::textChanged, this, &EmailTemplateEditor::edited);
    m_main->addWidget(m_body);

    m_previewLoadingPage = new QWidget(m_main);
    auto* loading = new QVBoxLayout(m_previewLoadingPage);
    auto* spinner = busyBar(QStringLiteral("EmailPreviewProgress"),
                            QStringLiteral("Loading preview"), m_previewLoadingPage);
    spinner->setFixedSize(160, 4);
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    m_main->addWidget(m_previewLoadingPage);

    m_previewFailedPage = new QWidget(m_main);
    auto* failed = new QVBoxLayout(m_previewFailedPage);
    failed->addWidget(plainLabel(QStringLiteral("Preview could not be loaded."),
                                 QStringLiteral("EmailPreviewFailed"), m_previewFailedPage),
                      0, Qt::AlignCenter);
    m_main->addWidget(m_previewFailedPage);

    return new Panel(m_main, 0, this);
}

QWidget* EmailTemplateEditor::buildAdvanced() {
    auto* box = new QWidget(this);
    auto* layout = marginFree(new QVBoxLayout(box), 4);
    auto* toggle = new QToolButton(box);
    toggle->setObjectName(QStringLiteral("AdvancedToggle"));
    toggle->setText(QStringLiteral("Advanced"));
    toggle->setAccessibleName(QStringLiteral("Advanced"));
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    auto* body = new QWidget(box);
    body->setObjectName(QStringLiteral("EmailAdvanced"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 4, 0, 0);
    bodyLayout->setSpacing(2);
    m_paymentSwitch = new QCheckBox(QStringLiteral("Payment Confirmation Email"), body);
    m_paymentSwitch->setObjectName(QStringLiteral("Switch"));
    m_paymentSwitch->setChecked(m_payment);
    connect(m_paymentSwitch, &QCheckBox::clicked, this, [this](bool on) {
        m_payment = on;
        edited();
    });
    bodyLayout->addWidget(m_paymentSwitch);
    auto* subtitle =
        plainLabel(QStringLiteral("Use this template for purchase receipts. Only one can be selected."),
                   QStringLiteral("EmailSwitchSubtitle"), body);
    subtitle->setWordWrap(true);
    bodyLayout->addWidget(subtitle);
    body->hide();
    connect(toggle, &QToolButton::toggled, this, [toggle, body](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        body->setVisible(open);
    });
    layout->addWidget(body);
    return box;
}

// ---------------------------------------------------------------- state

bool EmailTemplateEditor::eventFilter(QObject* watched, QEvent* event) {
    // A field becomes the target when it gains the focus or is clicked. While a
    // save runs, the focus only passes through the fields as they are disabled,
    // and the subject's range is kept.
    const QEvent::Type type = event->type();
    if (watched == m_subject && !m_saving) {
        if (type == QEvent::FocusOut && m_subject->hasSelectedText()) {
            // Before the field drops its selection.
            m_subjectLeft = std::pair<qsizetype, qsizetype>(m_subject->selectionStart(), m_subject->selectionEnd());
        } else if (type == QEvent::FocusOut || type == QEvent::FocusIn) {
            m_subjectLeft.reset();
        }
    }
    if ((type == QEvent::FocusIn || type == QEvent::MouseButtonPress) && !m_saving) {
        if (watched == m_subject) {
            m_target = subjectTarget;
            m_subjectPlaced = true;
        } else if (watched == m_body || watched == m_body->viewport()) {
            m_target = contentTarget;
            m_bodyPlaced = true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EmailTemplateEditor::edited() {
    if (m_settingTexts) {
        redraw(); // the title follows the name
        return;
    }
    m_dirty = true;
    m_error.reset();
    m_notice.reset();
    redraw();
}

void EmailTemplateEditor::setTexts(const QString& name, const QString& subject, const QString& body) {
    m_settingTexts = true;
    m_programText = true;
    m_name->setText(name);
    m_subject->setText(subject);
    m_body->setText(body);
    m_programText = false;
    m_settingTexts = false;
    m_subjectPlaced = m_subject->hasFocus();
    m_subjectLeft.reset();
    m_bodyPlaced = m_body->hasFocus();
}

EmailTemplate EmailTemplateEditor::draft() const {
    EmailTemplate result = m_template;
    result.erase("version");
    const QString name = trimText(m_name->text());
    const QString subject = trimText(m_subject->text());
    const QString body = trimText(m_body->text());
    result["name"] = jsonText(name);
    result["subject"] = jsonText(subject);
    result["body"] = jsonText(body);
    result["payment_confirmation"] = m_payment;
    const auto within = [](const QString& text, qsizetype most) {
        return utf16Length(text) >= 1 && utf16Length(text) <= most;
    };
    if (!within(name, 160) || !within(subject, 200) || !within(body, 10000))
        throw StateError(QStringLiteral("Enter a template name, subject and content before saving."));
    return result;
}

// ---------------------------------------------------------------- actions

void EmailTemplateEditor::save() {
    runSave(this);
}

void EmailTemplateEditor::preview() {
    runPreview(this);
}

void EmailTemplateEditor::showMessage() {
    m_showPreview = false;
    redraw();
}

void EmailTemplateEditor::back() {
    if (m_saving)
        return;
    if (m_dirty) {
        m_confirmDiscard = true;
        redraw();
        return;
    }
    if (m_onClose)
        m_onClose();
}

void EmailTemplateEditor::insertVariable(const Json& variable) {
    if (m_saving)
        return;
    if (m_target == subjectTarget) {
        // Until the field is first placed, the variable goes at the end of its text.
        const QString text = m_subject->text();
        qsizetype start = text.size();
        qsizetype end = text.size();
        if (m_subjectPlaced && m_subject->hasSelectedText()) {
            start = m_subject->selectionStart();
            end = m_subject->selectionEnd();
        } else if (m_subjectPlaced && m_subjectLeft) {
            // The field dropped its selection when the focus left it (for
            // "Insert variable"): the range is the one it had then.
            start = qMin(m_subjectLeft->first, text.size());
            end = qBound(start, m_subjectLeft->second, text.size());
        } else if (m_subjectPlaced) {
            start = end = m_subject->cursorPosition();
        }
        const QString inserted = insertionOf(variable, text.mid(start, end - start));
        // In place of the range, through the field's own undo history; not
        // held to the typing limit.
        if (end > start)
            m_subject->setSelection(int(start), int(end - start));
        else
            m_subject->setCursorPosition(int(start));
        m_programText = true;
        m_subject->insert(inserted);
        m_programText = false;
        m_subjectPlaced = true;
        m_subject->setFocus(Qt::OtherFocusReason);
    } else {
        QTextCursor cursor = m_body->textCursor();
        if (!m_bodyPlaced)
            cursor.movePosition(QTextCursor::End);
        // The selection as the document holds it, so that its characters and
        // line ends go back in unchanged.
        cursor.insertText(insertionOf(variable, cursor.selectedText()));
        m_body->setTextCursor(cursor);
        m_bodyPlaced = true;
        m_body->setFocus(Qt::OtherFocusReason);
    }
    edited();
}

void EmailTemplateEditor::fillVariableMenu() {
    m_variableMenu->clear();
    const bool subject = m_target == subjectTarget;
    for (const Json& variable : m_variables) {
        if (subject && !textEquals(member(variable, "kind"), "value"))
            continue;
        QString label = textOf(member(variable, "label"));
        if (label.isEmpty())
            label = QStringLiteral("{{") + textOf(member(variable, "key")) + QStringLiteral("}}");
        QAction* action = m_variableMenu->addAction(buttonText(label));
        connect(action, &QAction::triggered, this, [this, variable] { insertVariable(variable); });
    }
}

QCoro::Task<> EmailTemplateEditor::runSave(QPointer<EmailTemplateEditor> self) {
    if (!self || self->m_saving)
        co_return;
    self->m_saving = true;
    self->m_error.reset();
    self->redraw();
    try {
        EmailTemplate sent = self->draft();
        QCoro::Task<EmailTemplate> saving = self->m_save(std::move(sent));
        const EmailTemplate saved = co_await std::move(saving);
        if (self) {
            self->setTexts(textOf(member(saved, "name")), textOf(member(saved, "subject")),
                           textOf(member(saved, "body")));
            self->m_payment = member(saved, "payment_confirmation") == true;
            self->m_dirty = false;
            self->m_notice = QStringLiteral("Template saved.");
            self->m_confirmDiscard = false;
        }
    } catch (...) {
        if (self)
            self->m_error = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    self->m_saving = false;
    self->redraw();
}

QCoro::Task<> EmailTemplateEditor::runPreview(QPointer<EmailTemplateEditor> self) {
    if (!self || self->m_previewLoading)
        co_return;
    self->m_previewLoading = true;
    self->m_previewResult.reset();
    self->m_showPreview = true;
    self->m_error.reset();
    if (self->m_htmlPreview)
        self->m_htmlPreview->deleteLater();
    self->redraw();
    try {
        Json request = Json::object();
        request["subject"] = jsonText(trimText(self->m_subject->text()));
        request["body"] = jsonText(trimText(self->m_body->text()));
        request["format"] = member(self->m_template, "format");
        QCoro::Task<HtmlPreview> rendering = self->m_preview(std::move(request));
        HtmlPreview result = co_await std::move(rendering);
        if (self)
            self->m_previewResult = std::move(result);
    } catch (...) {
        if (self)
            self->m_error = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    self->m_previewLoading = false;
    if (self->m_previewResult) {
        // Each rendered result gets a fresh view.
        self->m_htmlPreview = new EmailHtmlPreview(textOf((*self->m_previewResult)["html"]), self->m_main);
        self->m_main->addWidget(self->m_htmlPreview);
        // In the Tab order where the message stands.
        setTabOrder(self->m_body, self->m_htmlPreview);
    }
    self->redraw();
}

// ---------------------------------------------------------------- drawing

QList<QWidget*> EmailTemplateEditor::busyControls() const {
    return {m_backButton, m_saveButton, m_name, m_subject, m_body, m_paymentSwitch, m_insert};
}

void EmailTemplateEditor::redraw() {
    const QString name = m_name->text();
    m_title->setText(name.isEmpty() ? QStringLiteral("New template") : name);
    m_title->update();
    m_unsaved->setVisible(m_dirty);
    const QString saveText = m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save template");
    m_saveButton->setText(buttonText(saveText));
    m_saveButton->setAccessibleName(saveText);
    m_question->setVisible(m_confirmDiscard);
    for (QWidget* control : busyControls())
        control->setEnabled(!m_saving);
    m_paymentSwitch->setChecked(m_payment);

    m_messageTab->setChosen(!m_showPreview);
    m_previewTab->setChosen(m_showPreview);
    m_insert->setVisible(!m_showPreview);
    m_refresh->setVisible(m_showPreview);
    m_refresh->setEnabled(!m_previewLoading);

    showBoundedText(m_errorLine, m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
    m_noticeLine->setText(m_notice.value_or(QString()));
    m_noticeLine->setVisible(m_notice.has_value());

    if (!m_showPreview)
        m_main->setCurrentWidget(m_body);
    else if (m_previewLoading)
        m_main->setCurrentWidget(m_previewLoadingPage);
    else if (!m_previewResult || !m_htmlPreview)
        m_main->setCurrentWidget(m_previewFailedPage);
    else
        m_main->setCurrentWidget(m_htmlPreview);
}
