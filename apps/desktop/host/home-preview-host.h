#pragma once

class BinaryMessenger;

// Serves the channel "tarnwick-ops/home-preview". Opening a preview is not
// served yet: every call gets the channel's not-implemented answer.
class HomePreviewHost {
  public:
    static void registerChannel(BinaryMessenger* messenger);
};
