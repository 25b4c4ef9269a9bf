#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>

class BinaryMessenger;
class SecretStore;

// The size the window's content starts with, from the visible frame of its
// screen (none: a 1440 by 1000 frame is assumed): 60 by 80 less than the
// frame, at most 1280 by 860, with no lower bound of its own.
QSize initialContentSize(std::optional<QRect> visibleFrame);

// Application-wide settings of the host program: its name, and closing the
// last window quits.
void prepareHostApplication();

// The host's main window: it starts the app library, registers the host's
// channels, and titles, limits, sizes and centres itself.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence, run once before the window is shown.
    void awake();
    BinaryMessenger* messenger() const { return m_messenger; }

private:
    BinaryMessenger* m_messenger = nullptr;
    // The session channel's store; it lives as long as the window.
    std::unique_ptr<SecretStore> m_secretStore;
};
