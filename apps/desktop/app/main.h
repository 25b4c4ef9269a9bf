#pragma once

class BinaryMessenger;
class QWidget;

// The app library's entry: builds the console's root widget. `messenger`
// carries the host's method channels.
QWidget* createTarnwickOps(BinaryMessenger* messenger, QWidget* parent = nullptr);
