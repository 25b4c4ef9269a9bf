/*
 * Runs a channel method to its end and turns a thrown ChannelError into fields of the outcome; any
 * other exception passes on to the caller.
 */
#include "support/channel-call.h"

#include "support/run-task.h"

ChannelOutcome callChannel(const MethodChannel& channel, const QString& method, const QVariant& arguments) {
    ChannelOutcome outcome;
    try {
        outcome.result = runTask(channel.invokeMethod(method, arguments));
    } catch (const ChannelError& error) {
        outcome.failed = true;
        outcome.code = error.code();
        outcome.message = error.message();
        outcome.details = error.details();
    }
    return outcome;
}
