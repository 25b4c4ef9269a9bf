#pragma once

#include <functional>

class BinaryMessenger;
class QWidget;

// The app library's entry: builds the console's root widget. `messenger`
// carries the host's method channels.
QWidget* createTarnwickOps(BinaryMessenger* messenger, QWidget* parent = nullptr);

// Makes the workspace shown below the account bar while signed in; called
// afresh for every session.
using WorkspaceFactory = std::function<QWidget*(QWidget* parent)>;
WorkspaceFactory workspaceFactory();
