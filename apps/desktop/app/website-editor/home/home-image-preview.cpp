/*
 * Turns the value of a home page image field into a small picture or the placeholder. setValue()
 * sorts the value: template and media paths go to requestPreview() as a file, http and https
 * addresses wait on a single-shot timer before fetch() runs, and the rest goes straight to the
 * placeholder. Both routes end in showPicture(), where a null picture means failure. They share
 * m_generation, which rises with a new value; a result is shown if the number it set out with is
 * still current.
 */
#include "website-editor/home/home-image-preview.h"

#include "foundation/assets.h"
#include "foundation/http-exchange.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/preview-images.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace {

const QString templatePrefix = QStringLiteral("assets/");
const QString mediaPrefix = QStringLiteral("/media/");

// A web image: the whole exchange within 15 seconds, at most 10 MB.
constexpr std::chrono::milliseconds webTimeout{15000};
constexpr qint64 webImageCap = 10 * 1024 * 1024;
// Typing an address fetches only once the typing pauses.
constexpr std::chrono::milliseconds webDelay{300};

// The added slash compares whole folder names: "/t/home-old/a.jpg" is not inside "/t/home". Both
// paths must be cleaned first, because this is a plain text test that would let ".." through.
bool inside(const QString& path, const QString& folder) {
    return path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

HomeImageSources HomeImageSources::installed() {
    return {assetPath(QStringLiteral("homepage")), defaultWebsiteMediaFolders()};
}

QString homeTemplateImageFile(const QString& value, const QString& templateFolder) {
    if (!value.startsWith(templatePrefix) || templateFolder.isEmpty())
        return {};
    const QString folder = QDir::cleanPath(templateFolder);
    // Cleaning resolves ".." before the test below: with the folder "/t/home",
    // "assets/../../x.jpg" becomes "/t/x.jpg" and is refused.
    const QString file = QDir::cleanPath(folder + QLatin1Char('/') + value);
    if (!inside(file, folder))
        return {};
    // A link on the way may lead elsewhere: the real path must stay inside too.
    const QFileInfo info(file);
    // A missing file has no canonical path to compare, so its plain path is returned and the
    // caller has to cope with the absent file.
    if (info.exists()) {
        const QString realFolder = QFileInfo(folder).canonicalFilePath();
        if (realFolder.isEmpty() || !inside(info.canonicalFilePath(), realFolder))
            return {};
    }
    return file;
}

HomeImagePreview::HomeImagePreview(HomeImageSources sources, QWidget* parent)
    : QWidget(parent), m_sources(std::move(sources)) {
    setObjectName(QStringLiteral("HomeImagePreview"));
    setFixedSize(previewWidth, previewHeight);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("HomeImage"));
    m_image->setAlignment(Qt::AlignCenter);
    m_placeholder = new ImageBlock(QStringLiteral("Image preview unavailable"), previewHeight, this);
    m_stack->addWidget(m_image);
    m_stack->addWidget(m_placeholder);
    m_webDelay = new QTimer(this);
    m_webDelay->setSingleShot(true);
    m_webDelay->setInterval(webDelay);
    // Value and generation are read when the timer fires. They belong together, since setValue()
    // stops the timer whenever it changes them.
    connect(m_webDelay, &QTimer::timeout, this, [this] { fetch(this, m_generation, m_value.value_or(QString())); });
    setValue(QString());
}

void HomeImagePreview::setValue(const QString& value) {
    if (m_value == value)
        return;
    m_value = value;
    ++m_generation; // a fetch of an earlier value is dropped when it ends
    // Needed before the branches below: otherwise a fetch still waiting for an earlier address
    // would run for a value that is a local file or no address.
    m_webDelay->stop();
    if (value.startsWith(templatePrefix) || value.startsWith(mediaPrefix)) {
        const QString file = value.startsWith(templatePrefix)
                                 ? homeTemplateImageFile(value, m_sources.templateFolder)
                                 : websiteMediaFile(value, m_sources.media);
        showLoading();
        // A copy taken now; comparing the member with itself in the callback would let a late
        // picture of an earlier value through.
        const quint64 generation = m_generation;
        requestPreview(file, shape(), this, [this, generation](const QPixmap& picture) {
            if (generation == m_generation)
                showPicture(picture);
        });
        return;
    }
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        showUnavailable();
        return;
    }
    showLoading();
    m_webDelay->start();
}

PreviewShape HomeImagePreview::shape() const {
    return {QSize(previewWidth, previewHeight), PreviewFit::Inside, qMax<qreal>(1.0, devicePixelRatioF())};
}

void HomeImagePreview::showLoading() {
    m_shown = Shown::Loading;
    m_image->setPixmap(QPixmap());
    m_image->setAccessibleName(QStringLiteral("Loading image preview"));
    m_stack->setCurrentWidget(m_image);
}

void HomeImagePreview::showPicture(const QPixmap& picture) {
    if (picture.isNull()) {
        showUnavailable();
        return;
    }
    m_image->setPixmap(picture);
    m_image->setAccessibleName(QStringLiteral("Image preview"));
    m_stack->setCurrentWidget(m_image);
    // Set before the signal, so that a slot calling shown() reads the new state.
    m_shown = Shown::Image;
    emit settled();
}

void HomeImagePreview::showUnavailable() {
    m_image->setPixmap(QPixmap());
    m_stack->setCurrentWidget(m_placeholder);
    m_shown = Shown::Unavailable;
    emit settled();
}

// Static, with a QPointer and arguments by value, because the widget may be deleted or given
// another value while the coroutine is suspended.
QCoro::Task<> HomeImagePreview::fetch(QPointer<HomeImagePreview> self, quint64 generation, QString address) {
    QPixmap picture;
    try {
        HttpRequest request;
        request.url = QUrl(address, QUrl::StrictMode);
        request.contentType.clear();
        HttpLimits limits;
        limits.connectTimeout = webTimeout;
        limits.overallTimeout = webTimeout;
        limits.replyCap = webImageCap;
        const HttpReply reply = co_await httpExchange(std::move(request), limits);
        if (reply.status == 200 && self && self->m_generation == generation) {
            // Named before the co_await: GCC 12 destroys a temporary of a co_await expression twice.
            QCoro::Task<QPixmap> decoding = previewOfBytes(reply.body, self->shape());
            picture = co_await std::move(decoding);
        }
    } catch (const std::exception&) {
        // Time-out, refusal, a reply over the cap: the placeholder stands in.
    }
    // Checked again because decoding suspends too. It also stops a failed fetch of an old address
    // from putting the placeholder over a newer picture.
    if (!self || self->m_generation != generation)
        co_return;
    self->showPicture(picture);
}
