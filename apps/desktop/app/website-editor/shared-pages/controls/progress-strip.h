#pragma once

#include "foundation/progress.h"

#include <QFrame>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// A slim strip along the bottom of the workspace, below the notices, showing
// the current step of a long run: its text and a bar, determinate where the
// step is counted. It redraws at most ten times a second (the latest step
// wins) and is hidden until a step arrives and again after finish(). A run
// that failed may leave its failure there (showFailure), to be read again
// after its notice has gone: it stays, with "Dismiss", until dismissed or
// until the next run's first step.
class ProgressStrip : public QFrame {
    Q_OBJECT
  public:
    static constexpr int fixedHeight = 22;
    static constexpr int redrawIntervalMs = 100;

    explicit ProgressStrip(QWidget* parent = nullptr);

    void report(const ProgressStep& step);
    // The run has ended: hides the strip and drops a step not drawn yet; a failure shown stays.
    void finish();
    // Shows `text`, the failure a run ended with, in place of its steps.
    void showFailure(const QString& text);
    // The failure shown, or an empty text.
    QString failure() const;

    // The step on screen.
    QString text() const;

  private:
    void drawPending();

    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_failure = nullptr;
    QPushButton* m_dismiss = nullptr;
    QTimer* m_timer = nullptr;
    std::optional<ProgressStep> m_pending;
};
