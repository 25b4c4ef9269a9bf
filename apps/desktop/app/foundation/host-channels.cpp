/*
 * Holds one messenger pointer for the whole process, weakly, so that a messenger destroyed
 * elsewhere reads back as null.
 */
#include "foundation/host-channels.h"

#include "channel/binary-messenger.h"

#include <QPointer>

namespace {
QPointer<BinaryMessenger>& messengerSlot() {
    static QPointer<BinaryMessenger> messenger;
    return messenger;
}
} // namespace

void setHostMessenger(BinaryMessenger* messenger) { messengerSlot() = messenger; }

BinaryMessenger* hostMessenger() { return messengerSlot().data(); }
