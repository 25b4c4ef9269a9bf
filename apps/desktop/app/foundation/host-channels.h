#pragma once

class BinaryMessenger;

// The messenger of the host's method channels, handed to the app library at its entry.
void setHostMessenger(BinaryMessenger* messenger);
BinaryMessenger* hostMessenger();
