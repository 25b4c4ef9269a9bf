/*
 * Drives a whole Google sign-in against local fakes: one HTTP service plays Google's authorization
 * and token endpoints, the other the Ops authentication service, and a fake browser path records
 * what would be opened. The authorization route answers with a 302 to the sign-in's own redirect
 * address, built according to the shared `redirect` member, and a browser set to follow redirects
 * carries it there. The sign-in then posts the code to the token route and hands the identity
 * token to the Ops service. `init` must have created the fakes before `settings()` is called,
 * because the settings hold their URLs.
 */
#include "foundation/errors.h"
#include "ops-auth/google-sign-in.h"
#include "ops-auth/ops-auth.h"
#include "support/fake-browser-path.h"
#include "support/fake-http-service.h"
#include "support/find-widgets.h"
#include "support/ops-auth-fixtures.h"
#include "support/run-task.h"
#include "support/session-host-fixture.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

namespace {

// Shared by the routes, the settings and the request lookups, so a lookup that finds nothing means
// that no request was made, not that the paths differ.
const QString authorizePath = QStringLiteral("/o/oauth2/v2/auth");
const QString tokenPath = QStringLiteral("/token");
// One text covers a bad setup, an authorization error and a failed token exchange. The tests
// compare it whole.
const QString couldNotComplete = QStringLiteral(
    "Google sign-in could not complete. Check the macOS OAuth registration and signing configuration.");
// Expected when the token reply is a readable object without an error, but its `id_token` is
// missing or empty.
const QString noIdentityToken = QStringLiteral("Google did not return a usable identity token.");

// What the fake authorization endpoint sends back to the redirect address.
enum class Redirect { Code, WrongState, NoCode, AccessDenied, ServerError };

// Searches anew on each call, which lets the tests poll it while the dialog opens and closes.
QDialog* waitingDialog() {
    return shownDialog(QStringLiteral("GoogleWaitingDialog"));
}

} // namespace

// The declaration specialises a Qt template, so it has to stand outside the unnamed namespace.
// Without it the type could not travel through the test data columns.
Q_DECLARE_METATYPE(Redirect)
Q_DECLARE_METATYPE(FakeResponse)

class GoogleSignInTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHttpService> provider;
    // Kept apart from `provider` so that a test can show the Ops service got no request although
    // Google's endpoints did.
    std::unique_ptr<FakeHttpService> service;
    std::unique_ptr<SessionHostFixture> channel;
    // Read when the authorization request arrives, not when the route is installed, so a test may
    // change it until the sign-in starts.
    Redirect redirect = Redirect::Code;

    // Both Google endpoints resolve against the provider fake's URL. The paths start with a slash,
    // so they replace the path of that URL.
    Settings settings() const {
        Settings settings = settingsWithAuth(service->url());
        settings.googleClientId = QStringLiteral("client-1.apps.example");
        settings.googleClientSecret = QStringLiteral("desktop-secret");
        settings.googleAuthorizationUrl = provider->url().resolved(QUrl(authorizePath));
        settings.googleTokenUrl = provider->url().resolved(QUrl(tokenPath));
        return settings;
    }

    // Installs both Google endpoints: the authorization answer is worked out for each request,
    // while the token answer is the fixed reply passed in.
    void routeProvider(const FakeResponse& tokenReply) {
        provider->route("GET", authorizePath, [this](const RecordedRequest& request) {
            QUrl target(request.query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
            QUrlQuery back;
            const QString state = request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
            switch (redirect) {
            case Redirect::Code:
                back.addQueryItem(QStringLiteral("code"), QStringLiteral("4/code-1"));
                back.addQueryItem(QStringLiteral("state"), state);
                break;
            // The code is a usable one, so the state alone can be the reason for the refusal.
            case Redirect::WrongState:
                back.addQueryItem(QStringLiteral("code"), QStringLiteral("4/code-1"));
                back.addQueryItem(QStringLiteral("state"), QStringLiteral("forged"));
                break;
            case Redirect::NoCode:
                back.addQueryItem(QStringLiteral("state"), state);
                break;
            // Both errors return the right state, so the sign-in has to tell them apart by the
            // error value: a denial ends quietly, a server error ends with a message.
            case Redirect::AccessDenied:
            case Redirect::ServerError:
                back.addQueryItem(QStringLiteral("error"), redirect == Redirect::AccessDenied
                                                               ? QStringLiteral("access_denied")
                                                               : QStringLiteral("server_error"));
                back.addQueryItem(QStringLiteral("state"), state);
                break;
            }
            target.setQuery(back);
            return FakeResponse::redirect(302, target.toEncoded());
        });
        provider->route("POST", tokenPath, tokenReply);
    }

    // The argument goes in as raw JSON, so the caller supplies the quotes: `"id-token-1"` with its
    // quotes gives `"id_token":"id-token-1"}` at the end of the reply.
    static FakeResponse tokenReply(const QByteArray& idTokenJson) {
        return FakeResponse::json(200, R"({"access_token":"at-1","expires_in":3599,"scope":"openid email",)"
                                       R"("token_type":"Bearer","id_token":)" +
                                           idTokenJson + "}");
    }

  private slots:
    // Qt Test runs this before each test and each data row, so request counts start at zero and a
    // row's redirect kind does not reach the next row.
    void init() {
        provider = std::make_unique<FakeHttpService>();
        service = std::make_unique<FakeHttpService>();
        channel = std::make_unique<SessionHostFixture>();
        redirect = Redirect::Code;
    }

    void cleanup() {
        channel.reset();
        service.reset();
        provider.reset();
    }

    void signsInWithTheIdentityToken() {
        FakeBrowserPath browser;
        // Without this the redirect would not be carried back and the sign-in would go on waiting,
        // which is the situation the cancel test sets up.
        browser.setFollowRedirects(true);
        routeProvider(tokenReply(R"("id-token-1")"));
        // One reply serves both the credential exchange and the session check that follows it.
        const QByteArray session = sessionReply(QStringLiteral("tok-g"), QStringLiteral("ops@x.test"));
        service->route("POST", QStringLiteral("/auth/ops/google"), FakeResponse::json(200, session));
        service->route("GET", QStringLiteral("/auth/admin-session"), FakeResponse::json(200, session));

        GoogleSignIn google(settings());
        // The credential is made from a pointer to `google`, which therefore has to outlive the
        // login. The temporary `OpsAuth` lives until `runTask` returns.
        const std::optional<OpsSession> signedIn = runTask(OpsAuth(settings(), googleSignInCredential(&google)).providerLogin());
        QVERIFY(signedIn);
        QCOMPARE(signedIn->primaryEmail(), QStringLiteral("ops@x.test"));
        QCOMPARE(channel->token(), QStringLiteral("tok-g"));
        // Polled, since the dialog may go away slightly after the task has its result.
        QTRY_VERIFY(!waitingDialog());

        // The browser was given the authorization address alone.
        const QList<RecordedRequest> authorizations = provider->requests("GET", authorizePath);
        QCOMPARE(authorizations.size(), 1);
        QCOMPARE(browser.launches().size(), 1);
        QCOMPARE(browser.launches()[0].size(), 1);
        QCOMPARE(QUrl(browser.launches()[0][0]).path(), authorizePath);
        const QUrlQuery asked = authorizations[0].query;
        // Decodes percent escapes but leaves a plus sign as it is, so the scope matches `openid
        // email` only when its space was sent as `%20`.
        auto value = [](const QUrlQuery& query, const char* key) {
            return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
        };
        QCOMPARE(value(asked, "response_type"), QStringLiteral("code"));
        QCOMPARE(value(asked, "client_id"), QStringLiteral("client-1.apps.example"));
        QCOMPARE(value(asked, "scope"), QStringLiteral("openid email"));
        QCOMPARE(value(asked, "code_challenge_method"), QStringLiteral("S256"));
        QVERIFY(!value(asked, "state").isEmpty());
        const QUrl redirectUri(value(asked, "redirect_uri"));
        // The redirect has to go to the loopback address by number. The port is not compared.
        QCOMPARE(redirectUri.scheme(), QStringLiteral("http"));
        QCOMPARE(redirectUri.host(), QStringLiteral("127.0.0.1"));

        // The code goes back with the PKCE verifier that matches the challenge.
        const QList<RecordedRequest> tokens = provider->requests("POST", tokenPath);
        QCOMPARE(tokens.size(), 1);
        // It went through the console's own exchange routine, as a form.
        QCOMPARE(tokens[0].header("user-agent"), QByteArray("TarnwickOps/1.0"));
        QCOMPARE(tokens[0].header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        const QUrlQuery exchange(QString::fromUtf8(tokens[0].body));
        QCOMPARE(value(exchange, "grant_type"), QStringLiteral("authorization_code"));
        QCOMPARE(value(exchange, "code"), QStringLiteral("4/code-1"));
        QCOMPARE(value(exchange, "client_id"), QStringLiteral("client-1.apps.example"));
        QCOMPARE(value(exchange, "client_secret"), QStringLiteral("desktop-secret"));
        // OAuth requires the exchange to repeat the redirect address of the authorization request.
        QCOMPARE(QUrl(value(exchange, "redirect_uri")), redirectUri);
        const QByteArray verifier = value(exchange, "code_verifier").toLatin1();
        // PKCE permits no verifier shorter than 43 characters, which is the length of 32 bytes in
        // unpadded base64url.
        QVERIFY(verifier.size() >= 43);
        QCOMPARE(value(asked, "code_challenge").toLatin1(),
                 QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));

        // Only the identity token goes to the authentication service.
        const QList<RecordedRequest> google_ = service->requests("POST", QStringLiteral("/auth/ops/google"));
        QCOMPARE(google_.size(), 1);
        // Comparing the whole body shows that the access token `at-1` from the same reply is not
        // passed on.
        QCOMPARE(google_[0].body, QByteArray(R"({"idToken":"id-token-1"})"));
        QCOMPARE(google_[0].header("authorization"), QByteArray());
    }

    void cancelGivesNothing() {
        FakeBrowserPath browser; // opens nothing: the user is still looking at Google's page
        routeProvider(tokenReply(R"("id-token-1")"));
        GoogleSignIn google(settings());
        bool done = false;
        // The outer optional tells whether the attempt got as far as a result, the inner one
        // whether that result holds a credential. A cancel must give a filled outer and an empty
        // inner one.
        std::optional<std::optional<Json>> result;
        // The lambda captures nothing and takes references to locals of the test, so the coroutine
        // does not depend on the lambda object after it suspends.
        auto attempt = [](GoogleSignIn& signIn, bool& finished,
                          std::optional<std::optional<Json>>& outcome) -> QCoro::Task<> {
            outcome = co_await googleCredential(signIn);
            finished = true;
        };
        // A QCoro task starts at once and comes back here at its first wait. The polling below
        // then runs the event loop that carries it on.
        auto task = attempt(google, done, result);
        QTRY_VERIFY(waitingDialog());
        QCOMPARE(waitingDialog()->findChild<QLabel*>()->text(), QStringLiteral("Waiting for Google…"));
        // Cancelling after the launch makes sure the click lands while the sign-in is waiting for
        // the redirect.
        QVERIFY(browser.waitForLaunches(1));
        QTest::mouseClick(buttonNamed(waitingDialog(), QStringLiteral("Cancel")), Qt::LeftButton);
        QTRY_VERIFY(done);
        QVERIFY(result && !result->has_value());
        // Not polled: the dialog has to be gone by the time the caller learns of the cancel.
        QVERIFY(!waitingDialog());
        QVERIFY(provider->requests("POST", tokenPath).isEmpty());
        QVERIFY(service->requests().isEmpty());
    }

    // Rows that fail at the redirect carry a good token reply, so the redirect is the one thing
    // that can stop them. The other rows use a good redirect and vary the token reply.
    void failures_data() {
        QTest::addColumn<Redirect>("redirectKind");
        QTest::addColumn<FakeResponse>("tokenReply");
        QTest::addColumn<QString>("expected");
        const QByteArray good = R"({"access_token":"at-1","token_type":"Bearer","id_token":"id-1"})";
        const FakeResponse goodReply = FakeResponse::json(200, good);
        // An empty expected text means that nothing is thrown: a denial counts as the user's
        // choice and gives no session.
        QTest::newRow("user denied access") << Redirect::AccessDenied << goodReply << QString();
        QTest::newRow("authorization error") << Redirect::ServerError << goodReply << couldNotComplete;
        QTest::newRow("state does not match") << Redirect::WrongState << goodReply << couldNotComplete;
        QTest::newRow("no code") << Redirect::NoCode << goodReply << couldNotComplete;
        QTest::newRow("token request refused")
            << Redirect::Code << FakeResponse::json(400, R"({"error":"invalid_grant"})") << couldNotComplete;
        // Same body as the row above but with status 200, so the `error` member must be noticed
        // without help from the status.
        QTest::newRow("token reply an error")
            << Redirect::Code << FakeResponse::json(200, R"({"error":"invalid_grant"})") << couldNotComplete;
        QTest::newRow("token reply unreadable")
            << Redirect::Code << FakeResponse::json(200, "[1]") << couldNotComplete;
        QTest::newRow("no identity token")
            << Redirect::Code << FakeResponse::json(200, R"({"access_token":"at-1","token_type":"Bearer"})")
            << noIdentityToken;
        // An empty token is treated like a missing one and gets the same message.
        QTest::newRow("empty identity token")
            << Redirect::Code << FakeResponse::json(200, R"({"access_token":"at-1","id_token":""})")
            << noIdentityToken;
        // A usable reply past the authentication client's cap of 65,536 bytes is refused, not read whole.
        QTest::newRow("token reply over the cap")
            << Redirect::Code
            << FakeResponse::json(200, R"({"id_token":"id-1","padding":")" + QByteArray(70000, 'x') + R"("})")
            << couldNotComplete;
        // A connection that closes before the reply does not make the one-time code go out again.
        FakeResponse dropped = goodReply;
        dropped.dropWithoutAnswer = true;
        QTest::newRow("token connection dropped") << Redirect::Code << dropped << couldNotComplete;
        FakeResponse cutShort = goodReply;
        // The connection ends after `{"access_t`, so a reply has begun but its JSON is incomplete.
        cutShort.closeAfterBodyBytes = 10;
        QTest::newRow("token reply cut short") << Redirect::Code << cutShort << couldNotComplete;
    }

    // Runs the full provider login for each row, then checks the message, the missing session and
    // the requests that both fakes saw.
    void failures() {
        QFETCH(Redirect, redirectKind);
        QFETCH(FakeResponse, tokenReply);
        QFETCH(QString, expected);
        FakeBrowserPath browser;
        browser.setFollowRedirects(true);
        // Has to be set before the login starts, as the authorization route reads it during the
        // login.
        redirect = redirectKind;
        routeProvider(tokenReply);
        GoogleSignIn google(settings());
        QString failure;
        std::optional<OpsSession> session;
        // `failure` stays empty when nothing is thrown, which is what the denied row expects.
        try {
            session = runTask(OpsAuth(settings(), googleSignInCredential(&google)).providerLogin());
        } catch (const std::exception& e) {
            failure = errorText(e);
        }
        QCOMPARE(failure, expected);
        QVERIFY(!session);
        QVERIFY(service->requests().isEmpty());
        QTRY_VERIFY(!waitingDialog());
        // The code is sent once when there is one, and never again.
        QTest::qWait(200);
        // The wait above gives a late repeat time to arrive before the count. A dropped connection
        // still counts as 1, and rows that end at the redirect count 0.
        QCOMPARE(provider->requests("POST", tokenPath).size(), redirectKind == Redirect::Code ? 1 : 0);
    }

    // An empty token URL means that the working one from `settings()` stays, so each row breaks a
    // single setting.
    void setUpThatFailsKeepsFailing_data() {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("tokenUrl");
        QTest::newRow("no client id") << ""
                                      << "";
        QTest::newRow("token endpoint in the clear") << "client-1"
                                                     << "http://oauth.example/token";
    }

    void setUpThatFailsKeepsFailing() {
        QFETCH(QString, clientId);
        QFETCH(QString, tokenUrl);
        FakeBrowserPath browser;
        Settings broken = settings();
        broken.googleClientId = clientId;
        if (!tokenUrl.isEmpty())
            broken.googleTokenUrl = QUrl(tokenUrl);
        GoogleSignIn google(broken);
        // The second round uses the same object, so a failed start must neither leave it busy nor
        // change the message.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                runTask(googleCredential(google));
                QFAIL("Google sign-in started");
            } catch (const OpsAuthException& e) {
                QCOMPARE(e.message(), couldNotComplete);
            }
        }
        // The setup is checked before the browser is opened, so the user is not sent to a sign-in
        // that cannot finish.
        QVERIFY(browser.launches().isEmpty());
    }

    void noBrowser() {
        // The settings are complete here, so the failure comes from having no browser to launch.
        // No routes are needed, because no request may reach the provider.
        FakeBrowserPath browser({}, FakeBrowserPath::Search::Only);
        GoogleSignIn google(settings());
        try {
            runTask(googleCredential(google));
            QFAIL("Google sign-in started");
        } catch (const OpsAuthException& e) {
            QCOMPARE(e.message(), couldNotComplete);
        }
        QVERIFY(provider->requests().isEmpty());
    }
};

// Creates a `QApplication`, which the waiting dialog needs. The moc include below is required
// because the `Q_OBJECT` class is defined in this source file.
QTEST_MAIN(GoogleSignInTest)
#include "google-sign-in-test.moc"
