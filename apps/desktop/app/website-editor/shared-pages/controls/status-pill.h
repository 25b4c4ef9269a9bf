#pragma once

#include <QFrame>
#include <QString>

class QLabel;

// A small rounded label with a dot and the status text; only the exact status
// "Published" has the published (green) look.
class StatusPill : public QFrame {
    Q_OBJECT
  public:
    explicit StatusPill(const QString& status, QWidget* parent = nullptr);
    QString status() const;
    bool isPublished() const;

  private:
    QLabel* m_text = nullptr;
};
