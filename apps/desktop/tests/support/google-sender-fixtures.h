#pragma once

#include "foundation/json.h"

// A sending-account status as the service sends it: set up, "testing"
// consent, the first of three accounts selected, the second needing a new
// connection, the third with a grant that runs out at a time with microseconds.
inline Json sampleSenderStatus() {
    return parseJson(R"({"contract_version": "tarnwick-google-sender-v2", "mode": "live",
        "configured": true, "grant_policy": "testing",
        "selected_sender_id": "3f6c2a1e-8b4d-4c7a-9e21-5d0b7f3a6c18",
        "connections": [
          {"id": "3f6c2a1e-8b4d-4c7a-9e21-5d0b7f3a6c18", "email": "office@tarnwick.example",
           "connected_at": "2026-03-02T09:15:00Z", "grant_policy": "production",
           "refresh_expires_at": null, "needs_reconnect": false},
          {"id": "c47b0e19-5a2f-4d6e-8b13-7f9a2d4c6e85", "email": "old-desk@tarnwick.example",
           "connected_at": "2025-11-07T08:00:00Z", "grant_policy": "testing",
           "refresh_expires_at": "2025-11-14T08:00:00Z", "needs_reconnect": true},
          {"id": "9a1d7e42-0c3b-4f85-a6d9-2e8b1c7f4a03", "email": "trips@tarnwick.example",
           "connected_at": "2026-05-18T14:40:12Z", "grant_policy": "testing",
           "refresh_expires_at": "2026-12-24T14:40:12.123456Z", "needs_reconnect": false}]})");
}

// The ids of sampleSenderStatus's accounts, in order.
inline constexpr const char* officeSender = "3f6c2a1e-8b4d-4c7a-9e21-5d0b7f3a6c18";
inline constexpr const char* oldDeskSender = "c47b0e19-5a2f-4d6e-8b13-7f9a2d4c6e85";
inline constexpr const char* tripsSender = "9a1d7e42-0c3b-4f85-a6d9-2e8b1c7f4a03";
