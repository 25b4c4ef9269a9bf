/*
 * Joins a home draft, the page template and its script into one HTML page and hands that page to
 * the preview target. previewHomePage loads both assets anew for each preview, and homePreviewPage
 * does the joining on text alone, without touching files.
 */
#include "website-editor/shared-pages/web/home-preview.h"

#include "foundation/assets.h"
#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/web/preview-launcher-native.h"

#include <QFile>
#include <QPointer>
#include <QWidget>

namespace {

const QString bodyEnd = QStringLiteral("</body>");

// The text of an installed asset of the home page template.
QString templateText(const QString& name) {
    QFile file(assetPath(QStringLiteral("homepage/") + name));
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(file.fileName() + QStringLiteral(": ") + file.errorString());
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString homePreviewPage(const QString& templatePage, const QString& bindingsScript, const Json& draftForm) {
    // The search is case-sensitive, so "</BODY>" does not count.
    const qsizetype at = templatePage.indexOf(bodyEnd);
    if (at < 0)
        return templatePage;
    QString json = QString::fromUtf8(encodeJson(draftForm));
    json.replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
    json.replace(QLatin1Char('>'), QStringLiteral("\\u003e"));
    json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    // The constant stands ahead of the bindings script so that the script can read it while
    // running. That script goes in unescaped and must not contain "</script>" itself, which would
    // end the element early.
    const QString insertion = QStringLiteral("<script>const homeDraft=") + json + QStringLiteral(";\n") +
                              bindingsScript + QStringLiteral("</script></body>");
    QString page = templatePage;
    page.replace(at, bodyEnd.size(), insertion);
    return page;
}

QCoro::Task<> previewHomePage(QWidget* context, HomeDraft draft) {
    // The widget may be destroyed while the call is suspended; the pointer then becomes null and
    // the notice is skipped.
    const QPointer<QWidget> screen(context);
    // The target and the template files are also set up inside the block, so their exceptions end
    // in the same notice.
    try {
        const PreviewTarget target;
        const QString page = homePreviewPage(templateText(QStringLiteral("index.html")),
                                             templateText(QStringLiteral("bindings.js")), draft.toJson());
        co_await target.show(page);
    } catch (const std::exception& error) {
        if (screen)
            NoticeArea::of(screen->window())
                ->show(QStringLiteral("Could not open page preview: ") + errorText(error), homePreviewNoticeMs);
    }
}

void closeWebsitePreview() {}
