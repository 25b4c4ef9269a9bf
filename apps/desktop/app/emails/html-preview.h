#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

// The HTML of a rendered e-mail as a mail reader would show it, shut off from
// the outside: in a web view of the web engine plugin (EmailPreviewEngine)
// that runs no script, opens no window, keeps no cookie or cache and goes
// nowhere but its own address (an https address on a host under "invalid"),
// about: and data:. The web view is made and loads when the preview is first
// shown. A failed load, a load error the view reports or a plugin that cannot
// be loaded replaces the view by the failure's text, centred, for the rest of
// the preview's life.
class EmailHtmlPreview : public QWidget {
    Q_OBJECT
  public:
    explicit EmailHtmlPreview(QString html, QWidget* parent = nullptr);

    const QString& html() const { return m_html; }
    // Shows `html`: loads it when it differs from the HTML shown; the same text does not load again.
    void setHtml(const QString& html);
    // The failure shown in place of the view, if any.
    const std::optional<QString>& error() const { return m_error; }
    // The web view, once made.
    QWidget* view() const { return m_view; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void start();
    void load();
    void fail(const QString& text);

    QString m_html;
    std::optional<QString> m_error;
    QWidget* m_view = nullptr;
    QLabel* m_errorLabel = nullptr;
    bool m_started = false;
};
