#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QTimer;
class QWidget;

// Shows `text` as a floating notice, 480 wide, at the bottom of the window that
// holds `context`, for 3 seconds. Each window has one notice area: a notice
// asked for while another is visible waits until that one has gone. Returns at
// once; does nothing without a context.
void showNotice(QWidget* context, const QString& text);

// The notice area of one window: a queue of texts shown one after the other.
class NoticeArea : public QObject {
    Q_OBJECT
  public:
    static constexpr int width = 480;
    static constexpr int durationMs = 3000;

    // The area of `window`, made on first use and owned by the window.
    static NoticeArea* of(QWidget* window);

    // Shows `text` for `duration` milliseconds once the notices before it have gone.
    void show(const QString& text, int duration = durationMs);
    // The notice on screen, or an empty text.
    QString current() const;
    // The notices still waiting, in order.
    const QStringList& waiting() const { return m_waiting; }
    // Hides the notice on screen now and shows the next one, as its time-out does.
    void dismiss();

  signals:
    // The notice on screen changed: its text, or an empty text once none is shown.
    void currentChanged(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit NoticeArea(QWidget* window);
    void showNext();
    void place();

    QPointer<QWidget> m_window;
    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
    QStringList m_waiting;
    QList<int> m_waitingDurations;
};
