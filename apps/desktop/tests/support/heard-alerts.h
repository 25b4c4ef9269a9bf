#pragma once

#include "website-editor/shared-pages/controls/announcements.h"

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <QWidget>

// What assistive technology is told as alerts while one lives: the text of
// each message line announced, as the accessibility bus reads it, in order
// (the characters that only let a long line wrap on screen left out). One
// lives at a time.
class HeardAlerts {
  public:
    HeardAlerts() {
        listenToAnnouncements([this](QWidget* line) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(line);
            m_texts << (face ? face->text(QAccessible::Name) : QString()).remove(QChar(0x200B));
        });
    }
    ~HeardAlerts() { listenToAnnouncements({}); }
    HeardAlerts(const HeardAlerts&) = delete;
    HeardAlerts& operator=(const HeardAlerts&) = delete;

    const QStringList& texts() const { return m_texts; }

  private:
    QStringList m_texts;
};
