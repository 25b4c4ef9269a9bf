#pragma once

#include <QScrollArea>
#include <functional>

// The tasks cell of a Participants table's live row: the booking's task lines,
// scrolling when they are taller than the row. A click opens the task detail
// when the booking has tasks (`opened` is called with the cell).
class ParticipantsTasksCell : public QScrollArea {
    Q_OBJECT
  public:
    explicit ParticipantsTasksCell(std::function<void(ParticipantsTasksCell*)> opened, QWidget* parent = nullptr);

    // Whether a click opens anything (the booking has tasks).
    void setOpens(bool opens);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void(ParticipantsTasksCell*)> m_opened;
    bool m_opens = false;
    bool m_pressed = false;
};
