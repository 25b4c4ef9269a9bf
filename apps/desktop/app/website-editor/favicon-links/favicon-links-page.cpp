/*
 * Builds a read-only page with two panels side by side: the favicon with a mock browser tab, and a
 * preview card of the home page link. Everything is put together once in the constructor from
 * fixed texts, two image assets and the public site origin in the settings. No reference to the
 * settings is kept, so a later change of the origin does not reach a page already built.
 * CoverImage paints the card's picture, and the panel functions return finished widgets for the
 * constructor to place.
 */
#include "website-editor/favicon-links/favicon-links-page.h"

#include "foundation/assets.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/labels.h"
#include "website-editor/shared-pages/controls/panels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// An image asset drawn into its box: scaled to cover it and cropped, with rounded corners.
class CoverImage : public QWidget {
  public:
    // `aspectRatio` is width divided by height and must not be zero, since heightForWidth()
    // divides by it. An asset that fails to load leaves a null pixmap, which paintEvent() handles.
    CoverImage(const QString& asset, qreal aspectRatio, int radius, QWidget* parent)
        : QWidget(parent), m_image(assetPath(asset)), m_aspectRatio(aspectRatio), m_radius(radius) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // sizePolicy() returns a copy, so the flag takes effect only once the policy is set again.
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // With a ratio of 1.91, a width of 382 gives a height of 200, and the minimum width of 80
    // gives 42 (41.88 rounded).
    int heightForWidth(int width) const override { return qRound(width / m_aspectRatio); }
    QSize sizeHint() const override { return {FaviconLinksPage::cardMaximumWidth, heightForWidth(FaviconLinksPage::cardMaximumWidth)}; }
    QSize minimumSizeHint() const override { return {80, heightForWidth(80)}; }

  protected:
    // Ties the height to the width the layout has given. The resize this causes keeps the width,
    // so the next call sets the same height and the chain ends.
    void resizeEvent(QResizeEvent*) override { setFixedHeight(heightForWidth(width())); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The clip is set before the null check so that the plain fill gets the same rounded
        // corners as the picture.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.setClipPath(clip);
        if (m_image.isNull()) {
            painter.fillRect(rect(), QColor(0xf1, 0xf4, 0xf6));
            return;
        }
        // Scales until both sides are covered. A 1000 × 1000 image in a 382 × 200 box becomes 382
        // × 382, and its top edge lands at (200 - 382) / 2 = -91, so 91 points are cut off above
        // and below.
        const QSize covered = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - covered.width()) / 2, (height() - covered.height()) / 2, covered.width(),
                           covered.height());
        painter.drawPixmap(target, m_image);
    }

  private:
    QPixmap m_image;
    qreal m_aspectRatio;
    int m_radius;
};

// The favicon at `side` points on a dark rounded tile of `tile` points.
QLabel* faviconTile(int side, int tile, int radius, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setFixedSize(tile, tile);
    label->setAlignment(Qt::AlignCenter);
    // The radius is only stored as a property here; this function draws no corners itself.
    label->setProperty("radius", radius);
    // The pixmap is made in device pixels and then marked with the ratio, so it stays sharp
    // without growing on screen: at ratio 2, a side of 104 gives 208 pixels shown as 104 points.
    const qreal ratio = qMax<qreal>(1.0, parent->devicePixelRatioF());
    const QPixmap favicon(assetPath(QStringLiteral("tarnwick-favicon.png")));
    // If the asset can't be loaded, the tile keeps its fixed size and stays empty, so the layout
    // does not shift.
    if (!favicon.isNull()) {
        QPixmap scaled = favicon.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        label->setPixmap(scaled);
    }
    return label;
}

// Returns the label it was given, so the call can be nested in addWidget().
QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

QWidget* faviconPanel(QWidget* parent) {
    auto* body = new QWidget();
    auto* layout = new QVBoxLayout(body);
    marginFree(layout, 0);
    layout->addWidget(new Eyebrow(QStringLiteral("Favicon"), body));
    layout->addSpacing(16);
    // A side of 104 in a tile of 136 leaves 16 points around the icon.
    QLabel* tile = faviconTile(104, 136, 20, QStringLiteral("FaviconTile"), body);
    tile->setAccessibleName(QStringLiteral("Current Tarnwick favicon"));
    tile->setAccessibleDescription(QStringLiteral("Current Tarnwick favicon"));
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    layout->addSpacing(14);
    layout->addWidget(centred(plainLabel(QStringLiteral("Tarnwick logo"), QStringLiteral("FaviconName"), body)));
    layout->addSpacing(2);
    // The format and size are fixed text, not read from the asset, so replacing the image means
    // editing this line as well.
    layout->addWidget(
        centred(plainLabel(QStringLiteral("PNG · 1563 × 1563"), QStringLiteral("FaviconCaption"), body)));
    layout->addSpacing(22);
    layout->addWidget(plainLabel(QStringLiteral("Browser tab preview"), QStringLiteral("FaviconCaption"), body));
    layout->addSpacing(8);

    auto* tab = new QFrame(body);
    tab->setObjectName(QStringLiteral("BrowserTab"));
    auto* tabRow = new QHBoxLayout(tab);
    tabRow->setContentsMargins(10, 8, 12, 8);
    tabRow->setSpacing(8);
    tabRow->addWidget(faviconTile(18, 22, 4, QStringLiteral("BrowserTabIcon"), tab));
    auto* tabTitle = new ElidedLabel(QStringLiteral("Tarnwick Adventures"), QStringLiteral("BrowserTabTitle"), tab);
    // The stretch gives the title the width the icon leaves.
    tabRow->addWidget(tabTitle, 1);
    layout->addWidget(tab);

    auto* panel = new Panel(body, 24, parent);
    panel->setObjectName(QStringLiteral("FaviconPanel"));
    panel->setFixedWidth(FaviconLinksPage::leftPanelWidth);
    return panel;
}

QWidget* linkPanel(const Settings& settings, QWidget* parent) {
    auto* body = new QWidget();
    auto* layout = new QVBoxLayout(body);
    marginFree(layout, 0);
    layout->addWidget(new Eyebrow(QStringLiteral("Home Page Link"), body));
    layout->addSpacing(6);
    layout->addWidget(plainLabel(QStringLiteral("Image & title preview"), QStringLiteral("LinkPreviewCaption"), body));
    layout->addSpacing(16);

    auto* card = new QFrame(body);
    card->setObjectName(QStringLiteral("LinkCard"));
    // Together with the expanding policy, the card grows with the panel up to this width and then
    // stops.
    card->setMaximumWidth(FaviconLinksPage::cardMaximumWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* cardLayout = new QVBoxLayout(card);
    // No side margins, so the picture reaches the card's edges; the title and host labels bring
    // their own margins of 14 instead.
    cardLayout->setContentsMargins(0, 0, 0, 14);
    cardLayout->setSpacing(0);
    auto* picture = new CoverImage(QStringLiteral("home-link-preview.png"), 1.91, 10, card);
    picture->setObjectName(QStringLiteral("LinkCardImage"));
    picture->setAccessibleName(QStringLiteral("Home page link picture"));
    picture->setAccessibleDescription(
        QStringLiteral("Tarnwick homepage postcard with a welcome note and Himalayan trip photograph"));
    cardLayout->addWidget(picture);
    cardLayout->addSpacing(12);
    auto* title = plainLabel(QStringLiteral("Tarnwick Adventures"), QStringLiteral("LinkCardTitle"), card);
    title->setContentsMargins(14, 0, 14, 0);
    cardLayout->addWidget(title);
    cardLayout->addSpacing(2);
    // host() leaves out the scheme, port and path, while the address below the card shows the
    // origin in full.
    auto* host = plainLabel(settings.publicSiteOrigin.host(), QStringLiteral("LinkCardHost"), card);
    host->setContentsMargins(14, 0, 14, 0);
    cardLayout->addWidget(host);
    layout->addWidget(card);
    layout->addSpacing(10);

    // Works on a copy because the settings are const. Setting the path replaces one the origin may
    // have, so the line shows the root of the site.
    QUrl origin = settings.publicSiteOrigin;
    origin.setPath(QStringLiteral("/"));
    auto* address = plainLabel(origin.toString(), QStringLiteral("LinkAddress"), body);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(address);

    auto* panel = new Panel(body, 24, parent);
    panel->setObjectName(QStringLiteral("HomeLinkPanel"));
    return panel;
}

} // namespace

FaviconLinksPage::FaviconLinksPage(const Settings& settings, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FaviconLinksPage"));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("FaviconLinksScroll"));
    // The body follows the width of the viewport. As the horizontal scroll bar is off, content
    // added here must be able to narrow, or its right side can't be scrolled into view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nothing here takes the keyboard: an empty stop would only be an unnamed pause for Tab.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("FaviconLinksBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(0);
    layout->addWidget(new PageHeading(QStringLiteral("Favicon & Links"),
                                      QStringLiteral("The Tarnwick icon and a first look at your home page link."),
                                      nullptr, body));
    layout->addWidget(new Note(QStringLiteral("Hard coded, not wired to back end for changes. This preview does not "
                                              "update the website or links sent in messages."),
                               body));
    layout->addSpacing(24);
    auto* row = new QHBoxLayout();
    row->setSpacing(24);
    // The favicon panel keeps its fixed width and the link panel takes the rest. Top alignment
    // lets each keep its own height instead of stretching to match the taller one.
    row->addWidget(faviconPanel(body), 0, Qt::AlignTop);
    row->addWidget(linkPanel(settings, body), 1, Qt::AlignTop);
    layout->addLayout(row);
    // Takes up spare height, so the panels stay at the top of a tall window.
    layout->addStretch(1);
    // Called once the body has its layout, as QScrollArea requires; the scroll area then owns the
    // body.
    scroll->setWidget(body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}
