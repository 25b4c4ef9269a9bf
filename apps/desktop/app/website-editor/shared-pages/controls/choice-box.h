#pragma once

#include <QComboBox>

// The console's drop-down; every drop-down of a screen is one. A wheel turned
// over it while it does not have the focus changes nothing and scrolls the page
// under it instead (a drop-down takes the focus from a click or the keyboard,
// never from the wheel). A choice longer than the box ends in an ellipsis; its
// list shows each entry whole.
class ChoiceBox : public QComboBox {
    Q_OBJECT
  public:
    explicit ChoiceBox(QWidget* parent = nullptr);

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
