#pragma once

#include <QTableView>
#include <functional>

// The e-mail templates list's table (over an `EmailTemplatesModel`): the
// columns share the width 3 : 4 : 2 beside a fixed action column (on a narrow
// window, "Used for" keeps the room its words need); a click on a row, or
// Return or Enter on the current row, opens it.
class EmailTemplatesTable : public QTableView {
  public:
    static constexpr int actionColumnWidth = 96;

    EmailTemplatesTable(std::function<void(const QModelIndex&)> open, QWidget* parent = nullptr);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::function<void(const QModelIndex&)> m_open;
};
