#pragma once

#include "emails/email-templates-store.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class EmailHtmlPreview;
class ElidedLabel;
class QCheckBox;
class QLabel;
class QLineEdit;
class MessageField;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TabButton;

// Edits one template of the e-mail catalogue: its name, subject and message
// (plain text in both formats, monospace for HTML) and whether it is the
// payment-confirmation template. "Insert variable" puts one of the catalogue's
// variables into the subject or the message, whichever had the focus last
// (the message at first), in place of its selection: "{{key}}", or for a
// section "{{#key}}", a line break, the selection, a line break and "{{/key}}".
// The Preview tab shows the draft as the service renders it; "Save template"
// sends the draft through `save`. It never talks to the service itself.
// Edits mark it unsaved; leaving with unsaved changes asks first. A failure
// shows its text in red and keeps everything typed.
class EmailTemplateEditor : public QWidget {
    Q_OBJECT
  public:
    // Saves a draft (the template's keys but `version`); yields the template as saved.
    using Save = std::function<QCoro::Task<EmailTemplate>(EmailTemplate draft)>;
    // Renders {subject, body, format}; yields the checked preview reply.
    using Preview = std::function<QCoro::Task<HtmlPreview>(Json request)>;

    // The limits of typing in the two fields, in characters; texts a variable
    // insertion makes may be longer (and then fail at save).
    static constexpr int nameTypingLimit = 160;
    static constexpr int subjectTypingLimit = 200;

    EmailTemplateEditor(EmailTemplate templ, Json variables, Save save, Preview preview,
                        std::function<void()> onClose, QWidget* parent = nullptr);

    // The open template as the page now holds it (after a save: with its new
    // version) and the catalogue's variables; the typed texts are left alone.
    void setTemplate(EmailTemplate templ);
    void setVariables(Json variables);
    const EmailTemplate& templateShown() const { return m_template; }
    // Gives the keyboard focus to the first field, "Template name".
    void focusFirstField();

    // What a save sends: the template without `version`, with the three texts
    // trimmed and the payment-confirmation switch. StateError "Enter a template
    // name, subject and content before saving." when a text is empty or too long.
    EmailTemplate draft() const;

    bool isDirty() const { return m_dirty; }
    bool isSaving() const { return m_saving; }
    bool isPreviewLoading() const { return m_previewLoading; }
    bool showsPreview() const { return m_showPreview; }
    bool asksToDiscard() const { return m_confirmDiscard; }
    // "Subject" or "Content": where the next variable goes.
    const QString& target() const { return m_target; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& notice() const { return m_notice; }
    // The preview of the last rendered result, while it is shown.
    EmailHtmlPreview* htmlPreview() const;

    // The editor's actions, as its controls run them.
    void save();
    void preview();
    void showMessage();
    void back();
    void insertVariable(const Json& variable);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static QCoro::Task<> runSave(QPointer<EmailTemplateEditor> self);
    static QCoro::Task<> runPreview(QPointer<EmailTemplateEditor> self);

    QWidget* buildTopBar();
    QWidget* buildQuestion();
    QWidget* buildFields();
    QWidget* buildTabs();
    QWidget* buildMainArea();
    QWidget* buildAdvanced();

    void edited();
    // Puts texts in the fields without counting them as edits.
    void setTexts(const QString& name, const QString& subject, const QString& body);
    void fillVariableMenu();
    void redraw();
    // The controls a running save disables.
    QList<QWidget*> busyControls() const;

    EmailTemplate m_template;
    Json m_variables;
    Save m_save;
    Preview m_preview;
    std::function<void()> m_onClose;

    bool m_payment = false;
    bool m_saving = false;
    bool m_previewLoading = false;
    bool m_showPreview = false;
    bool m_dirty = false;
    bool m_confirmDiscard = false;
    QString m_target = QStringLiteral("Content");
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    std::optional<HtmlPreview> m_previewResult;
    // Texts are being put in the fields by the editor itself: not edits.
    bool m_settingTexts = false;
    // The editor itself changes a field's text (putting texts in, inserting a
    // variable): the typing limits do not apply.
    bool m_programText = false;
    // Whether each field's cursor has been placed since its text was last set;
    // until then a variable goes at the end of its text.
    bool m_subjectPlaced = false;
    // The subject's selection, start and end, when it lost the focus with
    // one; none once it has the focus again.
    std::optional<std::pair<qsizetype, qsizetype>> m_subjectLeft;
    bool m_bodyPlaced = false;

    QPushButton* m_backButton = nullptr;
    ElidedLabel* m_title = nullptr;
    QLabel* m_unsaved = nullptr;
    QPushButton* m_saveButton = nullptr;
    QWidget* m_question = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_subject = nullptr;
    TabButton* m_messageTab = nullptr;
    TabButton* m_previewTab = nullptr;
    QToolButton* m_insert = nullptr;
    QMenu* m_variableMenu = nullptr;
    QPushButton* m_refresh = nullptr;
    QLabel* m_errorLine = nullptr;
    QLabel* m_noticeLine = nullptr;
    QStackedWidget* m_main = nullptr;
    MessageField* m_body = nullptr;
    QWidget* m_previewLoadingPage = nullptr;
    QWidget* m_previewFailedPage = nullptr;
    QPointer<EmailHtmlPreview> m_htmlPreview;
    QCheckBox* m_paymentSwitch = nullptr;
};
