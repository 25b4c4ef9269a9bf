/*
 * Turns the chosen page into an address on the public site and opens it in the browser.
 * previewPath picks the path, hostedPreviewUri checks it and resolves it against the configured
 * origin, and showSitePreview reports the outcome in a notice. Refused paths and failed launches
 * both travel as exceptions to the one catch there.
 */
#include "website-editor/shared-pages/web/site-preview.h"

#include "foundation/browser-launcher.h"
#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QPointer>
#include <QWidget>

namespace {

int portOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // A missing port becomes the scheme's default, so an https address without a port and one with
    // port 443 both give 443 and compare equal.
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

QString previewPath(const EditorState& state, const SitePreviewPage& page) {
    if (page.pagePath)
        return *page.pagePath;
    // A slug "rome" gives "/trips/rome/"; a slug with a space in it is refused later by
    // hostedPreviewUri.
    if (page.trip)
        return QStringLiteral("/trips/") + page.trip->slug + QLatin1Char('/');
    return state.section() == WebsiteSection::trips ? QStringLiteral("/trips/") : QStringLiteral("/");
}

} // namespace

QUrl hostedPreviewUri(const QString& path, const Settings& settings) {
    // A path such as "//other/x" also starts with a slash, but resolving it would take "other" as
    // the host.
    const bool refused = !path.startsWith(QLatin1Char('/')) || path.startsWith(QStringLiteral("//")) ||
                         path.contains(QLatin1Char('\\')) ||
                         std::any_of(path.begin(), path.end(), [](QChar c) { return c.unicode() <= 0x20; });
    if (refused)
        throw ArgumentError(QStringLiteral("Preview must use a website page path."));
    const QUrl reference(path);
    const QUrl address = settings.publicSiteOrigin.resolved(reference);
    if (!reference.isValid() || !address.isValid() || !sameOrigin(address, settings.publicSiteOrigin))
        throw ArgumentError(QStringLiteral("Invalid preview destination."));
    return address;
}

void showSitePreview(QWidget* context, const EditorState& state, const SitePreviewPage& page,
                     const Settings& settings) {
    // The widget may be gone by the time a notice is due; a null context skips the notices but
    // still opens the page.
    const QPointer<QWidget> screen(context);
    try {
        const QUrl address = hostedPreviewUri(previewPath(state, page), settings);
        if (!openInChrome(address))
            throw StateError(QStringLiteral("Chrome could not open the hosted preview."));
        if (screen)
            showNotice(screen,
                       QStringLiteral("Hosted preview opened. Save & publish to show your latest changes."));
    } catch (const std::exception& error) {
        if (screen)
            showNotice(screen, QStringLiteral("Could not open preview: ") + errorText(error));
    }
}
