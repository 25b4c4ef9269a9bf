// The sign-in as the console runs it: the gate, the authentication client,
// the host's session channel over the real keychain (the Secret Service of
// the test command's private session bus) and the stand-in services.

#include "channel/binary-messenger.h"
#include "foundation/host-channels.h"
#include "foundation/json.h"
#include "host/keychain-secret-store.h"
#include "host/ops-session-host.h"
#include "ops-auth/ops-sign-in.h"
#include "support/find-widgets.h"
#include "support/ops-auth-fixtures.h"
#include "support/stand-in-run.h"
#include "support/stand-in-sample.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUuid>

namespace {


} // namespace

class SignInEndToEndTest : public QObject {
    Q_OBJECT

    StandInRun services;
    Settings settings;
    QString email;
    QString password;

    // One run of the console: the host's session channel and the gate.
    struct Console {
        KeychainSecretStore keychain;
        BinaryMessenger messenger;
        OpsSignIn gate;
        explicit Console(const Settings& settings)
            : gate([](QWidget* parent) { return new QLabel(QStringLiteral("workspace"), parent); }, {},
                   OpsAuth(settings)) {
            OpsSessionHost::registerChannel(&messenger, keychain, settings);
            setHostMessenger(&messenger);
            gate.resize(1040, 700);
            gate.show();
        }
        ~Console() { setHostMessenger(nullptr); }
    };

    // The session item in the keychain: its status (0 or not found) and data.
    std::pair<qint32, QByteArray> keychainItem() {
        KeychainSecretStore keychain;
        std::optional<std::pair<qint32, QByteArray>> result;
        keychain.read({settings.keychainService, QStringLiteral("ops-session-v1")},
                      [&result](qint32 status, QByteArray data) { result.emplace(status, data); });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000))
            return {-1, {}};
        return *result;
    }

  private slots:
    void initTestCase() {
        QVERIFY2(services.start(), services.output().constData());
        QVERIFY2(services.authUrl().port() > 0, services.output().constData());
        settings = settingsWithAuth(services.authUrl());
        // This run's own item, so no other session is touched.
        settings.keychainService =
            QStringLiteral("org.tarnwick.ops.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

        const Json& account = standInSampleAccount("active");
        email = textOf(account["email"]);
        password = textOf(account["password"]);
        QVERIFY(!email.isEmpty());
    }

    void cleanupTestCase() { services.stop(); }

    void signInRestartAndSignOut() {
        QCOMPARE(keychainItem().first, KeychainSecretStore().notFoundStatus());
        {
            Console console(settings);
            QLineEdit* emailField = fieldLabelled(&console.gate, QStringLiteral("Ops email"));
            QTRY_VERIFY_WITH_TIMEOUT(emailField->isEnabled(), 20000);
            QTest::keyClicks(emailField, email);
            QTest::keyClicks(fieldLabelled(&console.gate, QStringLiteral("Password")), password);
            QTest::mouseClick(buttonNamed(&console.gate, QStringLiteral("Sign in to Ops")), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(accountBarText(&console.gate),
                                      QStringLiteral("Tarnwick Ops · ") + email, 20000);
        }
        const auto [status, token] = keychainItem();
        QCOMPARE(status, 0);
        QVERIFY(!token.isEmpty());

        // A restart signs in again from the keychain, without any input.
        {
            Console console(settings);
            QTRY_COMPARE_WITH_TIMEOUT(accountBarText(&console.gate),
                                      QStringLiteral("Tarnwick Ops · ") + email, 20000);
            QTRY_VERIFY(!console.gate.isBusy());
            QTest::mouseClick(buttonNamed(&console.gate, QStringLiteral("Sign out")), Qt::LeftButton);
            auto* dialog = console.gate.findChild<QMessageBox*>();
            QVERIFY(dialog);
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Sign out")), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(
                fieldLabelled(&console.gate, QStringLiteral("Ops email"))->isVisibleTo(&console.gate), 20000);
            QTRY_VERIFY(!console.gate.isBusy());
            QVERIFY(!console.gate.child());
        }
        QCOMPARE(keychainItem().first, KeychainSecretStore().notFoundStatus());

        // And the next start shows the form.
        Console console(settings);
        QTRY_VERIFY_WITH_TIMEOUT(buttonNamed(&console.gate, QStringLiteral("Sign in to Ops")), 20000);
        QVERIFY(accountBarText(&console.gate).isEmpty());
    }
};

QTEST_MAIN(SignInEndToEndTest)
#include "sign-in-end-to-end-test.moc"
