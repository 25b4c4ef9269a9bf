/*
 * Defers an accessibility alert to a later pass of the event loop, then repeats it to a single
 * listener held in a function-local static.
 */
#include "website-editor/shared-pages/controls/announcements.h"

#include <QAccessible>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

std::function<void(QWidget*)>& listener() {
    static std::function<void(QWidget*)> heard;
    return heard;
}

} // namespace

void announceMessage(QWidget* line) {
    if (!line)
        return;
    // Once the screen has shown (or hidden) what this change brings.
    QTimer::singleShot(0, line, [line = QPointer<QWidget>(line)] {
        // isVisible() is also false when a parent is hidden, so a line on a screen left in the
        // meantime is not announced.
        if (!line || !line->isVisible())
            return;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(line);
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            return;
        QAccessibleEvent alert(line.data(), QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        if (listener())
            listener()(line);
    });
}

void listenToAnnouncements(std::function<void(QWidget* line)> heard) {
    listener() = std::move(heard);
}
