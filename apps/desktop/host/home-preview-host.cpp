#include "host/home-preview-host.h"

#include "channel/method-channel.h"

void HomePreviewHost::registerChannel(BinaryMessenger* messenger) {
    MethodChannel(messenger, QStringLiteral("tarnwick-ops/home-preview"))
        .setMethodCallHandler([](const MethodCall&, MethodResult result) { result.notImplemented(); });
}
