/*
 * Sends a finished page to the host over a method channel and waits for its reply.
 */
#include "website-editor/shared-pages/web/preview-launcher-native.h"

#include "channel/method-channel.h"
#include "foundation/host-channels.h"

QCoro::Task<> PreviewTarget::show(QString page) const {
    const MethodChannel channel(hostMessenger(), QStringLiteral("tarnwick-ops/home-preview"));
    co_await channel.invokeMethod(QStringLiteral("open"), page);
}
