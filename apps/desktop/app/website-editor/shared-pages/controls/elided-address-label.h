#pragma once

#include <QLabel>

// An address (an e-mail) that fits its room: cut in the middle with "…" when
// it is longer, the whole address then its tooltip (plain text). It is
// selectable with the mouse.
class ElidedAddressLabel : public QLabel {
    Q_OBJECT
  public:
    ElidedAddressLabel(const QString& address, const QString& objectName, QWidget* parent = nullptr);

    void setAddress(const QString& address);
    const QString& address() const { return m_address; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void fit();

    QString m_address;
};
