#pragma once

#include "channel/method-channel.h"

#include <QString>
#include <QVariant>

// How one method call over a channel ended, for comparing in tests.
struct ChannelOutcome {
    bool failed = false;
    QVariant result;
    QString code;
    QString message;
    QVariant details;
};

// Invokes `method` and runs the event loop until the call has ended.
ChannelOutcome callChannel(const MethodChannel& channel, const QString& method,
                           const QVariant& arguments = {});
