/*
 * Obtains a Google identity token through the user's browser and passes it on as a small JSON
 * credential. googleSignInCredential wraps googleCredential, which awaits authenticate, and that
 * runs one Attempt per call. The Attempt opens the browser, takes the redirect on a local
 * listener, intercepts the token request the Qt flow builds and sends it through serviceExchange
 * instead. Cancelling, errors, bad redirects and the token reply all end in Attempt::finish, where
 * m_ended lets only the first one set the outcome. Inner failures travel as GoogleSignInError and
 * leave googleCredential as OpsAuthException.
 */
#include "ops-auth/google-sign-in.h"

#include "foundation/browser-launcher.h"
#include "foundation/errors.h"
#include "foundation/request-id.h"
#include "foundation/service-request.h"
#include "foundation/settings.h"
#include "ops-auth/ops-auth.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFuture>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace {

const QString noIdentityToken = QStringLiteral("Google did not return a usable identity token.");

// The URL-safe alphabet without padding, as PKCE demands: 32 bytes become 43 characters, with no
// trailing "=".
QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

struct Cancelled {};
struct Failed {
    QString description;
};
using Outcome = std::variant<Cancelled, Failed, Json>;

// "Waiting for Google…" with Cancel, shown while the browser is out.
QDialog* waitingDialog() {
    // Widgets need a QApplication; without one there is no dialog and the attempt runs with a null
    // m_dialog, which start and finish both test for.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto* dialog = new QDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("GoogleWaitingDialog"));
    dialog->setWindowTitle(QStringLiteral("Sign in with Google"));
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(QStringLiteral("Waiting for Google…"), dialog);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

// The flow's own network access, through which nothing is ever sent: each
// request the flow makes is handed to `divert` (its address and body) and
// answered by a reply that never finishes.
class UnsentReply : public QNetworkReply {
  public:
    // Fills in what a caller may ask of a reply, but never emits finished, so the flow does not go
    // on to process a token answer of its own.
    UnsentReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent) {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        setOpenMode(QIODevice::ReadOnly);
    }
    void abort() override {}

  protected:
    // -1 tells QIODevice that there is nothing to read.
    qint64 readData(char*, qint64) override { return -1; }
};

class NothingSent : public QNetworkAccessManager {
  public:
    using Divert = std::function<void(Operation, const QUrl&, const QByteArray&)>;
    NothingSent(Divert divert, QObject* parent)
        : QNetworkAccessManager(parent), m_divert(std::move(divert)) {}

  protected:
    // Called by QNetworkAccessManager for each request made through it. The body is read out in
    // full here because the reply returned never consumes it. `divert` runs before the flow has
    // received its reply, so an attempt can already be finished when this returns.
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoing) override {
        const QByteArray body = outgoing && outgoing->isReadable() ? outgoing->readAll() : QByteArray();
        auto* reply = new UnsentReply(operation, request, this);
        m_divert(operation, request.url(), body);
        return reply;
    }

  private:
    Divert m_divert;
};

// The token reply's values: a 2xx JSON object without "error".
Outcome tokenOutcome(const HttpReply& reply) {
    // A 404, for example, becomes "The token endpoint answered 404." and its body is not looked
    // at.
    if (reply.status < 200 || reply.status > 299)
        return Failed{QStringLiteral("The token endpoint answered %1.").arg(reply.status)};
    Json tokens;
    try {
        tokens = parseJson(reply.body);
    } catch (const std::exception&) {
        return Failed{QStringLiteral("The token reply could not be read.")};
    }
    if (!tokens.is_object())
        return Failed{QStringLiteral("The token reply could not be read.")};
    // An "error" member counts as a failure even under a 2xx status.
    if (tokens.contains("error"))
        return Failed{QStringLiteral("The token endpoint answered an error.")};
    return tokens;
}

// One sign-in attempt: the flow, its listener and the waiting dialog. The
// first outcome counts; the rest is torn down with the attempt.
//
// QtNetworkAuth opens the browser, listens for the redirect and checks its
// state; the token request it then builds (code, redirect address, client and
// PKCE verifier) goes out once through serviceExchange with the
// authentication client's limits (a capped reply, never resent, https or
// loopback only), never through the flow's own network access.
class Attempt : public QObject {
  public:
    explicit Attempt(const Settings& settings) : m_tokenUrl(settings.googleTokenUrl) {
        // A promise must be started before it is finished; the future given out by start()
        // completes when finish() calls m_promise.finish().
        m_promise.start();
        auto* network = new NothingSent(
            [this](QNetworkAccessManager::Operation operation, const QUrl& url, const QByteArray& body) {
                // Only a POST to exactly the configured token address is taken for the token
                // request. Any other request ends the attempt instead of being left with a reply
                // that never finishes.
                if (operation == QNetworkAccessManager::PostOperation && url == m_tokenUrl)
                    requestTokens(body);
                else
                    finish(Failed{QStringLiteral("The sign-in flow asked for an unexpected request.")});
            },
            this);
        m_flow = new QOAuth2AuthorizationCodeFlow(network, this);
        m_flow->setAuthorizationUrl(settings.googleAuthorizationUrl);
        m_flow->setAccessTokenUrl(settings.googleTokenUrl);
        m_flow->setClientIdentifier(settings.googleClientId);
        // The secret is optional: without one, the client is identified by its id alone, and PKCE
        // ties the code to this attempt.
        if (!settings.googleClientSecret.isEmpty())
            m_flow->setClientIdentifierSharedKey(settings.googleClientSecret);
        m_flow->setScope(QStringLiteral("openid email"));

        // PKCE (S256): the verifier stays here; only its hash goes to the browser.
        const QByteArray verifier = base64Url(secureRandomBytes(32));
        // S256 hashes the encoded verifier text, not the 32 random bytes behind it. The SHA-256
        // result is again 32 bytes, so the challenge also has 43 characters.
        const QByteArray challenge =
            base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
        // The flow calls this once it has gathered its own parameters for a stage. The challenge
        // belongs to the browser address and the verifier to the token request, where the server
        // hashes it and compares the two.
        m_flow->setModifyParametersFunction(
            [verifier, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
                if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                    parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
                    parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
                } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                    parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
                }
            });

        // Port 0 lets the system choose a free port. Listening begins in this constructor, so a
        // failure shows in isListening(), which start() checks before the browser is opened.
        m_listener = new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, this);
        m_listener->setCallbackPath(QStringLiteral("callback"));
        m_flow->setReplyHandler(m_listener);

        connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl& url) {
            if (!openInChrome(url))
                finish(Failed{QStringLiteral("No browser could be opened.")});
        });
        connect(m_flow, &QAbstractOAuth2::error, this,
                [this](const QString& error, const QString& description, const QUrl&) {
                    // Refusing consent on Google's page is treated like pressing Cancel: the
                    // caller gets no tokens rather than an error.
                    if (error == QLatin1String("access_denied"))
                        finish(Cancelled{});
                    else
                        finish(Failed{error + QStringLiteral(": ") + description});
                });
        // The flow drops a redirect without a code or with the wrong state
        // without a word: look after it has had its turn.
        connect(
            m_listener, &QAbstractOAuthReplyHandler::callbackReceived, this,
            [this](const QVariantMap&) {
                // The queued connection runs this after the flow's own handling of the redirect. A
                // status still at NotAuthenticated then means the flow did not accept the code. If
                // the error signal has already ended the attempt, finish ignores this second
                // outcome.
                if (m_flow->status() == QAbstractOAuth::Status::NotAuthenticated)
                    finish(Failed{QStringLiteral("The redirect carried no usable authorization code.")});
            },
            Qt::QueuedConnection);
    }

    // finish only closes the dialog; it is deleted here. An attempt destroyed before it had an
    // outcome finishes its promise normally, whereas QPromise's own destructor would cancel the
    // future.
    ~Attempt() override {
        if (m_dialog)
            m_dialog->deleteLater();
        if (!m_ended)
            m_promise.finish();
    }

    // Call once per attempt. When the listener is not running, the future returned is already
    // finished and holds the wait no longer than a moment; the failure is read from outcome().
    QFuture<void> start() {
        if (!m_listener->isListening()) {
            finish(Failed{QStringLiteral("The redirect listener could not start.")});
            return m_promise.future();
        }
        m_dialog = waitingDialog();
        if (m_dialog) {
            // rejected covers the Cancel button, Escape and closing the window. It is connected
            // before the dialog opens, and open() returns at once, so the browser can be started
            // while the dialog is up.
            connect(m_dialog, &QDialog::rejected, this, [this] { finish(Cancelled{}); });
            m_dialog->open();
        }
        // Makes the flow build the authorization address and emit authorizeWithBrowser, which the
        // constructor connected to openInChrome.
        m_flow->grant();
        return m_promise.future();
    }

    const Outcome& outcome() const { return m_outcome; }

  private:
    // Sends the token request the flow built (its form body), once: the
    // one-time code never goes out twice.
    void requestTokens(const QByteArray& flowBody) {
        // Also drops a request that arrives after the user has cancelled.
        if (m_tokenRequested || m_ended)
            return;
        m_tokenRequested = true;
        ServiceRequest request;
        request.method = "POST";
        request.base = m_tokenUrl;
        // Path and query travel together in request.path: a token address ending in "/token?a=1"
        // gives "/token?a=1".
        request.path = m_tokenUrl.path(QUrl::FullyEncoded);
        if (m_tokenUrl.hasQuery())
            request.path += u'?' + m_tokenUrl.query(QUrl::FullyEncoded);
        // The fields as the flow meant them, encoded again by the routine.
        const QUrlQuery fields(QString::fromUtf8(flowBody));
        // Decoding first avoids escaping twice: a value sent as "4%2Fab" is appended as "4/ab",
        // and would otherwise go out as "4%252Fab".
        for (const auto& [name, value] : fields.queryItems(QUrl::FullyDecoded))
            request.form.append({name, value});
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        sendTokenRequest(this, std::move(request));
    }

    // Static, with its arguments held by value, so the exchange does not depend on the attempt
    // still existing. Exceptions are turned into a Failed outcome here, since nobody awaits this
    // task to receive them.
    static QCoro::Task<> sendTokenRequest(QPointer<Attempt> self, ServiceRequest request) {
        Outcome outcome;
        try {
            const HttpReply reply = co_await serviceExchange(std::move(request), opsAuthLimits());
            outcome = tokenOutcome(reply);
        } catch (const std::exception& failure) {
            outcome =
                Failed{QStringLiteral("The token request failed: ") + QString::fromUtf8(failure.what())};
        }
        // The attempt may have been cancelled and deleted during the exchange; its outcome is then
        // discarded.
        if (self)
            self->finish(std::move(outcome));
    }

    // Ends the attempt with the first outcome given; later calls do nothing. The outcome is stored
    // before the promise finishes, because the waiter reads it as soon as it resumes.
    void finish(Outcome outcome) {
        if (m_ended)
            return;
        m_ended = true;
        m_outcome = std::move(outcome);
        // Stops accepting redirects and releases the port.
        m_listener->close();
        if (m_dialog) {
            // Closing a dialog emits rejected, which would call finish(Cancelled) from within this
            // call; the connection is cut first.
            m_dialog->disconnect(this);
            m_dialog->close();
        }
        m_promise.finish();
    }

    const QUrl m_tokenUrl;
    QOAuth2AuthorizationCodeFlow* m_flow;
    QOAuthHttpServerReplyHandler* m_listener;
    QPointer<QDialog> m_dialog;
    QPromise<void> m_promise;
    Outcome m_outcome = Cancelled{};
    bool m_tokenRequested = false;
    bool m_ended = false;
};

bool isUsableEndpoint(const QUrl& url) {
    return isSecureServiceUrl(url) && !url.path().isEmpty();
}

} // namespace

// m_what is built from m_description, which relies on m_description being declared first in the
// class. The std::string is kept as a member so that the pointer what() returns stays valid as
// long as the exception.
GoogleSignInError::GoogleSignInError(QString description)
    : m_description(std::move(description)), m_what(m_description.toStdString()) {}

const char* GoogleSignInError::what() const noexcept {
    return m_what.c_str();
}

GoogleSignIn::GoogleSignIn(Settings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)) {}

GoogleSignIn::~GoogleSignIn() = default;

// Made on the first call and never deleted, so references to it stay valid until the process ends.
GoogleSignIn& GoogleSignIn::shared() {
    static GoogleSignIn* instance = new GoogleSignIn();
    return *instance;
}

void GoogleSignIn::initialise() {
    // An unset value means not checked yet. A stored false skips the check and throws again on
    // later calls. A client id of spaces only counts as missing.
    if (!m_initialised) {
        m_initialised = !m_settings.googleClientId.trimmed().isEmpty() &&
                        isUsableEndpoint(m_settings.googleAuthorizationUrl) &&
                        isUsableEndpoint(m_settings.googleTokenUrl);
    }
    if (!*m_initialised)
        throw GoogleSignInError(QStringLiteral("Google sign-in is not configured in this build."));
}

QCoro::Task<std::optional<Json>> GoogleSignIn::authenticate() {
    initialise();
    // The deleter defers destruction to the event loop, on normal return and on a throw alike, so
    // the attempt is not destroyed while one of its own signals may still be on the stack.
    auto attempt = std::unique_ptr<Attempt, void (*)(Attempt*)>(new Attempt(m_settings),
                                                                [](Attempt* a) { a->deleteLater(); });
    co_await attempt->start();
    // A copy, so the result does not depend on the attempt's lifetime.
    const Outcome outcome = attempt->outcome();
    if (std::holds_alternative<Cancelled>(outcome))
        co_return std::nullopt;
    if (const auto* failed = std::get_if<Failed>(&outcome))
        throw GoogleSignInError(failed->description);
    co_return std::get<Json>(outcome);
}

// Waits for the sign-in and reduces the token reply to the identity token. `google` is held by
// reference across the wait, so it must outlive the task.
QCoro::Task<std::optional<Json>> googleCredential(GoogleSignIn& google) {
    std::optional<Json> tokens;
    try {
        tokens = co_await google.authenticate();
    } catch (const GoogleSignInError&) {
        // The detailed description stops here; the user sees one fixed sentence whatever went
        // wrong inside.
        throw OpsAuthException(googleSignInFailure());
    }
    if (!tokens)
        co_return std::nullopt;
    const Json& idToken = member(*tokens, "id_token");
    if (!idToken.is_string() || idToken.get_ref<const std::string&>().empty())
        throw OpsAuthException(noIdentityToken);
    // Only the identity token is passed on; other values of the reply, such as an access token,
    // are left behind.
    Json credential = Json::object();
    credential["idToken"] = idToken;
    co_return credential;
}

// A null `google` is resolved when the function is called, not when it is made, so creating the
// credential source does not yet create the shared instance. A given pointer must stay valid as
// long as the function is used.
GoogleCredential googleSignInCredential(GoogleSignIn* google) {
    return [google] { return googleCredential(google ? *google : GoogleSignIn::shared()); };
}
