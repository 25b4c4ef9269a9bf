#pragma once

#include <QString>
#include <QWidget>

class QPushButton;
class ReviewedCommand;

// The buttons under a reviewed money command (a refund, dispute evidence):
// the filled confirmation, which sends the command, and a text button that
// goes back to the form.
class ReviewedCommandButtons : public QWidget {
    Q_OBJECT
  public:
    // What the confirmation says: before the first send, while a send runs,
    // and once a send has been attempted.
    struct Words {
        QString send;
        QString sending;
        QString retry;
    };

    // The confirmation is named `confirmName`; the other button says `backText`.
    ReviewedCommandButtons(const QString& confirmName, const QString& backText, QWidget* parent);

    // Draws the command's stage: the confirmation's words, the confirmation
    // disabled while a send runs, going back offered only before the first send.
    void showStage(const ReviewedCommand& command, const Words& words);

    QPushButton* confirmButton() const { return m_confirm; }

  signals:
    void sendRequested();
    void backRequested();

  private:
    QPushButton* m_confirm = nullptr;
    QPushButton* m_back = nullptr;
};
