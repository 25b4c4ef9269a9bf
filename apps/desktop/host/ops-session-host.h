#pragma once

#include "foundation/settings.h"

class BinaryMessenger;
class SecretStore;

// Serves the channel "tarnwick-ops/session": the app library's Ops session
// token, kept as one item of the secret store (service: the build's keychain
// service identifier, account "ops-session-v1").
//
//   "read"    -> the stored token, or null when there is none
//   "write"   the token, a non-empty text -> null
//   "delete"  -> null, also when there was nothing to delete
//
// The store answers asynchronously, so calls wait in a queue and are served
// one after another in the order they arrive; each is answered exactly once.
class OpsSessionHost {
  public:
    // `store` must outlive the messenger's handler for the channel.
    static void registerChannel(BinaryMessenger* messenger, SecretStore& store,
                                const Settings& settings = Settings::build());
};
