#include "ops-auth/ops-sign-in.h"

#include "foundation/assets.h"
#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "ops-auth/google-sign-in.h"
#include "website-editor/shared-pages/controls/announcements.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/plain-tool-tip.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <future>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

const QString signInText = QStringLiteral("Sign in to Ops");
const QString checkingText = QStringLiteral("Checking Ops session…");
const QString otherFailure = QStringLiteral("Could not access the macOS Ops session. Sign in again.");

// Runs an action once, after the window it watches has first been exposed and
// painted (the expose event paints the widgets before it returns).
class AfterFirstExpose : public QObject {
  public:
    AfterFirstExpose(std::function<void()> action, QObject* parent)
        : QObject(parent), m_action(std::move(action)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(m_action));
            deleteLater();
        }
        return false;
    }

  private:
    std::function<void()> m_action;
};

constexpr int columnWidth = 420;

// The logo asset decoded at the width it is shown, at most the column's width
// in pixels of `ratio`: the plain asset where a point is one device pixel, its
// "@2x" variant where it is more (scaled down when it is still wider). The format is
// named and never guessed, so that no image plug-in is looked for or loaded
// (Qt reads PNG itself).
QImage decodeLogo(qreal ratio) {
    QImageReader reader(assetPath(ratio > 1 ? QStringLiteral("ops-login@2x.png") : QStringLiteral("ops-login.png")),
                        "png");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    const int width = qRound(columnWidth * ratio);
    if (size.isValid() && size.width() > width)
        reader.setScaledSize(QSize(width, qMax(1, qRound(qreal(size.height()) * width / size.width()))));
    return reader.read();
}

// An image asset drawn at `size` logical pixels of `ratio`, sharp on
// high-density screens (an image, so that a worker thread may draw it).
QImage svgImage(const QString& asset, QSize size, qreal ratio) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(assetPath(asset));
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

// The gate's images for one pixel ratio: the logo and the Google icon.
struct GateImages {
    QImage logo;
    QImage googleIcon;
};

GateImages drawGateImages(qreal ratio) {
    return {decodeLogo(ratio), svgImage(QStringLiteral("google-color.svg"), QSize(22, 22), ratio)};
}

// The images of the process's gates: made once for a pixel ratio, first on a
// worker thread while the console starts (see OpsSignIn::prepareImages).
struct GateImagesCache {
    qreal ratio = 0;
    std::shared_future<GateImages> images;
};

GateImagesCache& gateImagesCache() {
    static GateImagesCache cache;
    return cache;
}

// The images made for `ratio`, on a worker thread (std::launch::async) or by
// whoever first asks for them (std::launch::deferred).
GateImagesCache drawingGateImages(std::launch how, qreal ratio) {
    return {ratio, std::async(how, drawGateImages, ratio).share()};
}

const GateImages& gateImages(qreal ratio) {
    GateImagesCache& cache = gateImagesCache();
    if (!cache.images.valid() || cache.ratio != ratio)
        cache = drawingGateImages(std::launch::deferred, ratio);
    return cache.images.get();
}

QPixmap pixmapOf(const QImage& image, qreal ratio) {
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// A shield with a check mark: the account bar's signed-in sign.
QPixmap verifiedUserPixmap(int size, qreal ratio) {
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    QPainterPath shield;
    shield.moveTo(12, 1.5);
    shield.lineTo(21, 5);
    shield.lineTo(21, 11);
    shield.cubicTo(21, 16.5, 17.2, 21, 12, 22.5);
    shield.cubicTo(6.8, 21, 3, 16.5, 3, 11);
    shield.lineTo(3, 5);
    shield.closeSubpath();
    painter.fillPath(shield, QColor(0x2e, 0x7d, 0x32));
    QPen pen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPolyline(QPolygonF({QPointF(8, 12), QPointF(11, 15), QPointF(16.5, 9)}));
    return pixmap;
}

QPushButton* makeButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Inside a dialog, Return in a field must not press a button of its own accord.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

void OpsSignIn::prepareImages() {
    GateImagesCache& cache = gateImagesCache();
    if (cache.images.valid())
        return;
    const qreal ratio = qMax<qreal>(1.0, qApp ? qApp->devicePixelRatio() : 1.0);
    cache = drawingGateImages(std::launch::async, ratio);
}

OpsAuth OpsSignIn::defaultAuth() {
    return OpsAuth(Settings::build(), googleSignInCredential());
}

OpsSignIn::OpsSignIn(ChildFactory makeChild, SignedInCallback onSignedIn, OpsAuth auth, QWidget* parent)
    : QWidget(parent), m_makeChild(std::move(makeChild)), m_onSignedIn(std::move(onSignedIn)),
      m_auth(std::move(auth)) {
    setObjectName(QStringLiteral("OpsSignIn"));
    auto* layout = marginFree(new QVBoxLayout(this));
    m_pages = new QStackedWidget(this);
    // The account bar's page is made when a session first starts: the first
    // frame shows the form.
    m_pages->addWidget(buildForm());
    layout->addWidget(m_pages);
    refresh();
}

OpsSignIn::~OpsSignIn() {
    // The typed texts go with the gate.
    if (m_password)
        m_password->setText(QString());
}

QWidget* OpsSignIn::buildForm() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("SignInForm"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* outer = new QWidget(scroll);
    auto* outerLayout = new QHBoxLayout(outer);
    auto* column = new QWidget(outer);
    column->setObjectName(QStringLiteral("SignInColumn"));
    column->setFixedWidth(columnWidth);
    outerLayout->addStretch(1);
    outerLayout->addWidget(column, 0, Qt::AlignVCenter);
    outerLayout->addStretch(1);

    auto* form = new QVBoxLayout(column);
    form->setSpacing(12);
    form->addStretch(1);

    const qreal ratio = qMax<qreal>(1.0, devicePixelRatioF());
    const GateImages images = gateImages(ratio);
    auto* logo = new QLabel(column);
    logo->setObjectName(QStringLiteral("OpsLogo"));
    if (!images.logo.isNull())
        logo->setPixmap(pixmapOf(images.logo, ratio));
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(QStringLiteral("Tarnwick Ops"));
    form->addWidget(logo);

    auto* intro = new QLabel(QStringLiteral("Sign in with your existing Ops administrator account."), column);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignCenter);
    form->addWidget(intro);

    auto* emailLabel = new QLabel(QStringLiteral("Ops email"), column);
    emailLabel->setTextFormat(Qt::PlainText);
    m_email = new QLineEdit(column);
    m_email->setObjectName(QStringLiteral("OpsEmail"));
    m_email->setAccessibleName(emailLabel->text());
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                 Qt::ImhPreferLowercase);
    emailLabel->setBuddy(m_email);
    form->addWidget(emailLabel);
    form->addWidget(m_email);

    auto* passwordLabel = new QLabel(QStringLiteral("Password"), column);
    passwordLabel->setTextFormat(Qt::PlainText);
    m_password = new QLineEdit(column);
    m_password->setObjectName(QStringLiteral("OpsPassword"));
    m_password->setAccessibleName(passwordLabel->text());
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                    Qt::ImhNoAutoUppercase);
    passwordLabel->setBuddy(m_password);
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            startSignIn();
    });
    form->addWidget(passwordLabel);
    form->addWidget(m_password);

    m_formError = new QLabel(column);
    m_formError->setObjectName(QStringLiteral("SignInError"));
    m_formError->setTextFormat(Qt::PlainText);
    m_formError->setWordWrap(true);
    form->addWidget(m_formError);

    m_signInButton = makeButton(signInText, column);
    m_signInButton->setObjectName(QStringLiteral("SignInButton"));
    connect(m_signInButton, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            startSignIn();
    });
    form->addWidget(m_signInButton);

    auto* rule = new QHBoxLayout();
    auto makeLine = [column] {
        auto* line = new QFrame(column);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setObjectName(QStringLiteral("SignInRule"));
        return line;
    };
    auto* orLabel = new QLabel(QStringLiteral("or"), column);
    orLabel->setTextFormat(Qt::PlainText);
    rule->addWidget(makeLine(), 1);
    rule->addWidget(orLabel);
    rule->addWidget(makeLine(), 1);
    form->addLayout(rule);

    m_googleButton = makeButton(QStringLiteral("Sign in with Google"), column);
    m_googleButton->setObjectName(QStringLiteral("GoogleButton"));
    m_googleButton->setIconSize(QSize(22, 22));
    m_googleButton->setIcon(QIcon(pixmapOf(images.googleIcon, ratio)));
    connect(m_googleButton, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            startGoogle();
    });
    form->addWidget(m_googleButton);
    form->addStretch(1);

    scroll->setWidget(outer);
    return scroll;
}

QWidget* OpsSignIn::buildSignedIn() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("SignedIn"));
    m_signedInLayout = marginFree(new QVBoxLayout(page), 0);

    auto* bar = new QFrame(page);
    bar->setObjectName(QStringLiteral("AccountBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 4, 8, 4);

    auto* icon = new QLabel(bar);
    icon->setPixmap(verifiedUserPixmap(18, qMax<qreal>(1.0, devicePixelRatioF())));
    barLayout->addWidget(icon);

    m_accountLabel = new QLabel(bar);
    m_accountLabel->setObjectName(QStringLiteral("AccountLabel"));
    m_accountLabel->setTextFormat(Qt::PlainText);
    barLayout->addWidget(m_accountLabel);

    m_barError = new QLabel(bar);
    m_barError->setObjectName(QStringLiteral("AccountError"));
    m_barError->setTextFormat(Qt::PlainText);
    m_barError->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_barError->setMinimumWidth(0);
    barLayout->addWidget(m_barError, 1);

    m_signOutButton = makeButton(QStringLiteral("Sign out"), bar);
    m_signOutButton->setObjectName(QStringLiteral("SignOutButton"));
    m_signOutButton->setFlat(true);
    // Reached only when the user moves there, never handed the focus when the page below changes.
    takeFocusOnlyFromUser(m_signOutButton);
    connect(m_signOutButton, &QPushButton::clicked, this, &OpsSignIn::confirmSignOut);
    barLayout->addWidget(m_signOutButton);

    m_signedInLayout->addWidget(bar);
    return page;
}

void OpsSignIn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_restoreStarted)
        return;
    m_restoreStarted = true;
    // The form opens with the focus in "Ops email", once the restore has enabled it.
    if (m_pages->currentIndex() == 0)
        focusFirstControl(m_pages->currentWidget());
    // The restore wakes the keychain, which takes a while to start: the
    // window is drawn first.
    auto afterPaint = [this] {
        emit firstPainted();
        startRestore();
    };
    QWindow* window = this->window()->windowHandle();
    if (!window || window->isExposed()) {
        QTimer::singleShot(0, this, afterPaint);
        return;
    }
    window->installEventFilter(new AfterFirstExpose(afterPaint, this));
}

QCoro::Task<> OpsSignIn::run(QPointer<OpsSignIn> self, Action action, bool clearsPassword) {
    self->m_busy = true;
    self->m_error.reset();
    self->refresh();
    try {
        std::optional<OpsSession> session = co_await action();
        if (self) {
            self->setSession(std::move(session));
            if (self->m_session && self->m_onSignedIn)
                self->m_onSignedIn(*self->m_session);
        }
    } catch (const OpsAuthException& error) {
        if (self)
            self->m_error = error.message();
    } catch (...) {
        if (self)
            self->m_error = otherFailure;
    }
    if (!self)
        co_return;
    if (clearsPassword)
        self->m_password->setText(QString());
    self->m_busy = false;
    self->refresh();
    if (std::exchange(self->m_restoring, false))
        emit self->restoreEnded();
}

void OpsSignIn::startRestore() {
    m_restoring = true;
    run(
        this, [auth = m_auth] { return auth.restore(); }, false);
}

void OpsSignIn::startSignIn() {
    // The texts are sent as they are: the service decides about empty ones.
    run(
        this,
        [auth = m_auth, email = m_email->text(),
         password = m_password->text()]() mutable -> QCoro::Task<std::optional<OpsSession>> {
            co_return co_await auth.signIn(email, std::exchange(password, QString()));
        },
        true);
}

void OpsSignIn::startGoogle() {
    run(
        this, [auth = m_auth] { return auth.providerLogin(); }, false);
}

void OpsSignIn::confirmSignOut() {
    if (m_busy || !m_session)
        return;
    auto* dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("SignOutDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Sign out of Ops?"));
    dialog->setText(
        QStringLiteral("Unsaved website changes will be discarded. Save your drafts before signing out."));
    dialog->setTextFormat(Qt::PlainText);
    QPushButton* cancel = dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* signOut = dialog->addButton(QStringLiteral("Sign out"), QMessageBox::AcceptRole);
    signOut->setObjectName(QStringLiteral("SignOutConfirmButton"));
    // The box has polished its buttons already: the filled look comes with this change.
    setStyleProperty(signOut, "variant", QStringLiteral("filled"));
    // Return answers with the filled "Sign out"; Escape with "Cancel".
    dialog->setDefaultButton(signOut);
    dialog->setEscapeButton(cancel);
    const std::optional<OpsSession> drawnFor = m_session;
    connect(dialog, &QMessageBox::finished, this, [this, dialog, signOut, drawnFor] {
        if (dialog->clickedButton() != signOut || m_busy || !m_session ||
            m_session->token() != drawnFor->token())
            return;
        startSignOut();
    });
    dialog->open();
}

void OpsSignIn::startSignOut() {
    run(
        this,
        [auth = m_auth, session = *m_session]() -> QCoro::Task<std::optional<OpsSession>> {
            co_await auth.signOut(session);
            co_return std::nullopt;
        },
        false);
}

void OpsSignIn::setSession(std::optional<OpsSession> session) {
    const bool wasSignedIn = m_session.has_value();
    m_session = std::move(session);
    if (m_session && !wasSignedIn) {
        if (!m_signedInPage) {
            m_signedInPage = buildSignedIn();
            m_pages->addWidget(m_signedInPage);
        }
        m_child = m_makeChild ? m_makeChild(m_signedInPage) : nullptr;
        if (!m_child)
            m_child = new QWidget(m_signedInPage);
        m_signedInLayout->addWidget(m_child, 1);
    } else if (!m_session && m_child) {
        delete m_child;
    }
}

void OpsSignIn::refresh() {
    if (m_session) {
        m_accountLabel->setText(QStringLiteral("Tarnwick Ops · ") + m_session->primaryEmail());
        // Empty, the error text still takes the bar's free width, keeping "Sign out" at the right.
        const QString barError = boundedText(m_error.value_or(QString()));
        if (barError != m_barError->text() && !barError.isEmpty())
            announceMessage(m_barError); // a sign-out that failed
        m_barError->setText(barError);
        setPlainToolTip(m_barError, m_error.value_or(QString()));
        m_signOutButton->setEnabled(!m_busy);
        // The focus in the form goes on to the first control of the content.
        turnStackTo(m_pages, m_signedInPage);
    } else {
        m_email->setEnabled(!m_busy);
        m_password->setEnabled(!m_busy);
        showBoundedText(m_formError, m_error.value_or(QString()));
        m_formError->setVisible(m_error.has_value());
        m_signInButton->setText(m_busy ? checkingText : signInText);
        m_signInButton->setEnabled(!m_busy);
        m_googleButton->setEnabled(!m_busy);
        // After a sign-out the form takes the focus in "Ops email".
        turnStackTo(m_pages, m_pages->widget(0));
    }
}
