/*
 * Serves the session channel from a token held in memory. The constructor registers the handler
 * before making its messenger the host's. Each call is recorded before the check for a chosen
 * failure, so failed calls are listed too.
 */
#include "support/session-channel-double.h"

#include "channel/binary-messenger.h"
#include "channel/method-channel.h"
#include "foundation/host-channels.h"

SessionChannelDouble::SessionChannelDouble(QObject* parent)
    : QObject(parent), m_messenger(new BinaryMessenger(this)) {
    MethodChannel(m_messenger, QStringLiteral("tarnwick-ops/session"))
        .setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
            calls.append(call.method);
            if (failing.contains(call.method)) {
                result.error(QStringLiteral("ops-keychain"),
                             QStringLiteral("macOS Keychain operation failed (-25308)."));
                return;
            }
            if (call.method == QLatin1String("read")) {
                // Without a token the reply is an invalid QVariant, still a success rather than an
                // error.
                result.success(token ? QVariant(*token) : QVariant());
            } else if (call.method == QLatin1String("write")) {
                // A rejected write leaves the earlier token in place.
                if (call.arguments.typeId() != QMetaType::QString || call.arguments.toString().isEmpty()) {
                    result.error(QStringLiteral("invalid-session"), QStringLiteral("Missing Ops session"));
                    return;
                }
                token = call.arguments.toString();
                result.success();
            } else if (call.method == QLatin1String("delete")) {
                token.reset();
                result.success();
            } else {
                result.notImplemented();
            }
        });
    setHostMessenger(m_messenger);
}

SessionChannelDouble::~SessionChannelDouble() {
    // Cleared only while it is still this messenger, so one installed since then stays in use.
    if (hostMessenger() == m_messenger)
        setHostMessenger(nullptr);
}
