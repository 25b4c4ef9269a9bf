#include "ops-auth/google-sign-in.h"

#include "foundation/browser-launcher.h"
#include "foundation/errors.h"
#include "foundation/request-id.h"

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
#include <QVBoxLayout>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace {

const QString couldNotComplete = QStringLiteral(
    "Google sign-in could not complete. Check the macOS OAuth registration and signing configuration.");
const QString noIdentityToken = QStringLiteral("Google did not return a usable identity token.");

QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

struct Cancelled {};
struct Failed {
    QString description;
};
using Outcome = std::variant<Cancelled, Failed, QVariantMap>;

// "Waiting for Google…" with Cancel, shown while the browser is out.
QDialog* waitingDialog() {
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

// One sign-in attempt: the flow, its listener and the waiting dialog. The
// first outcome counts; the rest is torn down with the attempt.
class Attempt : public QObject {
  public:
    explicit Attempt(const Settings& settings) {
        m_promise.start();
        m_manager = new QNetworkAccessManager(this);
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_manager->setTransferTimeout(25000);

        m_flow = new QOAuth2AuthorizationCodeFlow(m_manager, this);
        m_flow->setAuthorizationUrl(settings.googleAuthorizationUrl);
        m_flow->setAccessTokenUrl(settings.googleTokenUrl);
        m_flow->setClientIdentifier(settings.googleClientId);
        if (!settings.googleClientSecret.isEmpty())
            m_flow->setClientIdentifierSharedKey(settings.googleClientSecret);
        m_flow->setScope(QStringLiteral("openid email"));

        // PKCE (S256): the verifier stays here; only its hash goes to the browser.
        const QByteArray verifier = base64Url(secureRandomBytes(32));
        const QByteArray challenge =
            base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
        m_flow->setModifyParametersFunction(
            [verifier, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
                if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                    parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
                    parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
                } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                    parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
                }
            });

        m_listener = new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, this);
        m_listener->setCallbackPath(QStringLiteral("callback"));
        m_flow->setReplyHandler(m_listener);

        connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl& url) {
            if (!openInChrome(url))
                finish(Failed{QStringLiteral("No browser could be opened.")});
        });
        connect(m_listener, &QAbstractOAuthReplyHandler::tokensReceived, this,
                [this](const QVariantMap& tokens) {
                    if (tokens.contains(QStringLiteral("error")))
                        finish(Failed{QStringLiteral("The token endpoint answered an error.")});
                    else
                        finish(tokens);
                });
        connect(m_flow, &QAbstractOAuth2::error, this,
                [this](const QString& error, const QString& description, const QUrl&) {
                    if (error == QLatin1String("access_denied"))
                        finish(Cancelled{});
                    else
                        finish(Failed{error + QStringLiteral(": ") + description});
                });
        connect(m_flow, &QAbstractOAuth::requestFailed, this, [this](QAbstractOAuth::Error) {
            finish(Failed{QStringLiteral("The token request failed.")});
        });
        // The flow drops a redirect without a code or with the wrong state, and
        // a token reply it cannot read, without a word: look after it has had
        // its turn.
        connect(
            m_listener, &QAbstractOAuthReplyHandler::callbackReceived, this,
            [this](const QVariantMap&) {
                if (m_flow->status() == QAbstractOAuth::Status::NotAuthenticated)
                    finish(Failed{QStringLiteral("The redirect carried no usable authorization code.")});
            },
            Qt::QueuedConnection);
        connect(m_manager, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
                finish(Failed{QStringLiteral("The token endpoint answered %1.").arg(status)});
                return;
            }
            QMetaObject::invokeMethod(
                this, [this] { finish(Failed{QStringLiteral("The token reply could not be read.")}); },
                Qt::QueuedConnection);
        });
    }

    ~Attempt() override {
        if (m_dialog)
            m_dialog->deleteLater();
        if (!m_ended)
            m_promise.finish();
    }

    QFuture<void> start() {
        if (!m_listener->isListening()) {
            finish(Failed{QStringLiteral("The redirect listener could not start.")});
            return m_promise.future();
        }
        m_dialog = waitingDialog();
        if (m_dialog) {
            connect(m_dialog, &QDialog::rejected, this, [this] { finish(Cancelled{}); });
            m_dialog->open();
        }
        m_flow->grant();
        return m_promise.future();
    }

    const Outcome& outcome() const { return m_outcome; }

  private:
    void finish(Outcome outcome) {
        if (m_ended)
            return;
        m_ended = true;
        m_outcome = std::move(outcome);
        m_listener->close();
        if (m_dialog) {
            m_dialog->disconnect(this);
            m_dialog->close();
        }
        m_promise.finish();
    }

    QNetworkAccessManager* m_manager;
    QOAuth2AuthorizationCodeFlow* m_flow;
    QOAuthHttpServerReplyHandler* m_listener;
    QPointer<QDialog> m_dialog;
    QPromise<void> m_promise;
    Outcome m_outcome = Cancelled{};
    bool m_ended = false;
};

bool isUsableEndpoint(const QUrl& url) {
    return isSecureServiceUrl(url) && !url.path().isEmpty();
}

} // namespace

GoogleSignInError::GoogleSignInError(QString description)
    : m_description(std::move(description)), m_what(m_description.toStdString()) {}

const char* GoogleSignInError::what() const noexcept {
    return m_what.c_str();
}

GoogleSignIn::GoogleSignIn(Settings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)) {}

GoogleSignIn::~GoogleSignIn() = default;

GoogleSignIn& GoogleSignIn::shared() {
    static GoogleSignIn* instance = new GoogleSignIn();
    return *instance;
}

void GoogleSignIn::initialise() {
    if (!m_initialised) {
        m_initialised = !m_settings.googleClientId.trimmed().isEmpty() &&
                        isUsableEndpoint(m_settings.googleAuthorizationUrl) &&
                        isUsableEndpoint(m_settings.googleTokenUrl);
    }
    if (!*m_initialised)
        throw GoogleSignInError(QStringLiteral("Google sign-in is not configured in this build."));
}

QCoro::Task<std::optional<QVariantMap>> GoogleSignIn::authenticate() {
    initialise();
    auto attempt = std::unique_ptr<Attempt, void (*)(Attempt*)>(new Attempt(m_settings),
                                                                [](Attempt* a) { a->deleteLater(); });
    co_await attempt->start();
    const Outcome outcome = attempt->outcome();
    if (std::holds_alternative<Cancelled>(outcome))
        co_return std::nullopt;
    if (const auto* failed = std::get_if<Failed>(&outcome))
        throw GoogleSignInError(failed->description);
    co_return std::get<QVariantMap>(outcome);
}

QCoro::Task<std::optional<Json>> googleCredential(GoogleSignIn& google) {
    std::optional<QVariantMap> tokens;
    try {
        tokens = co_await google.authenticate();
    } catch (const GoogleSignInError&) {
        throw OpsAuthException(couldNotComplete);
    }
    if (!tokens)
        co_return std::nullopt;
    const QVariant idToken = tokens->value(QStringLiteral("id_token"));
    if (idToken.typeId() != QMetaType::QString || idToken.toString().isEmpty())
        throw OpsAuthException(noIdentityToken);
    Json credential = Json::object();
    credential["idToken"] = jsonText(idToken.toString());
    co_return credential;
}
