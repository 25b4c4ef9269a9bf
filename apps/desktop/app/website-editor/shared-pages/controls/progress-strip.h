#pragma once

#include "foundation/progress.h"

#include <QFrame>
#include <optional>

class QLabel;
class QProgressBar;
class QTimer;

// A slim strip along the bottom of the workspace, below the notices, showing
// the current step of a long run: its text and a bar, determinate where the
// step is counted. It redraws at most ten times a second (the latest step
// wins) and is hidden until a step arrives and again after finish().
class ProgressStrip : public QFrame {
    Q_OBJECT
  public:
    static constexpr int fixedHeight = 22;
    static constexpr int redrawIntervalMs = 100;

    explicit ProgressStrip(QWidget* parent = nullptr);

    void report(const ProgressStep& step);
    // The run has ended: hides the strip and drops a step not drawn yet.
    void finish();

    // The step on screen.
    QString text() const;

  private:
    void drawPending();

    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QTimer* m_timer = nullptr;
    std::optional<ProgressStep> m_pending;
};
