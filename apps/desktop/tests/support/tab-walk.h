#pragma once

// Walking a screen with Tab as a keyboard user does: the focus must stay in
// the screen, visit its controls in reading order (top to bottom, left to
// right within a row) and meet only controls that say their name on the
// accessibility bus.

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace tabWalk {

// Where a reader meets `widget` in `screen`: for every scroll area on its way
// up, the place in the area's whole content (not the part scrolled into view),
// outermost first.
inline QList<QPoint> readingPlace(QWidget* widget, QWidget* screen) {
    QList<QPoint> place;
    QWidget* inner = widget;
    QPoint at(0, 0);
    for (QWidget* above = widget->parentWidget(); above && above != screen; above = above->parentWidget()) {
        auto* scroll = qobject_cast<QAbstractScrollArea*>(above);
        if (scroll && scroll->viewport()->isAncestorOf(inner)) {
            QWidget* content = scroll->viewport()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            place.prepend(inner->mapTo(content ? content : scroll->viewport(), at));
            inner = scroll;
        }
    }
    place.prepend(inner->mapTo(screen, at));
    return place;
}

// Whether `after` reads after `before`: lower down, or in the same row (tops
// within 8 pixels) further right.
inline bool readsAfter(const QList<QPoint>& before, const QList<QPoint>& after) {
    for (qsizetype level = 0; level < qMin(before.size(), after.size()); ++level) {
        const QPoint a = before[level];
        const QPoint b = after[level];
        if (qAbs(a.y() - b.y()) > 8)
            return b.y() > a.y();
        if (a.x() != b.x())
            return b.x() > a.x();
    }
    return after.size() > before.size();
}

inline QString accessibleName(QWidget* widget) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name) : QString();
}

// Presses Tab from the control that has the focus in `screen`, which should
// be its first in reading order, until the focus comes back to it (at most
// `most` presses), and gives the controls met on the way, the first one
// included. A test failure is recorded (see QTest::currentTestFailed) when
// the focus leaves `screen`, meets a control without an accessible name, or
// goes up the screen before it has come round.
inline QList<QWidget*> walk(QWidget* screen, int most = 60) {
    QList<QWidget*> met;
    QWidget* first = screen->window()->focusWidget();
    if (!first || !(first == screen || screen->isAncestorOf(first))) {
        QTest::qFail("the focus is not in the screen", __FILE__, __LINE__);
        return met;
    }
    met << first;
    for (int press = 0; press < most; ++press) {
        QTest::keyClick(screen->window()->focusWidget(), Qt::Key_Tab);
        QWidget* now = screen->window()->focusWidget();
        if (now == first)
            return met;
        if (!now || !(now == screen || screen->isAncestorOf(now))) {
            QTest::qFail(qPrintable(QStringLiteral("Tab left the screen for ") +
                                    (now ? accessibleName(now) + QLatin1Char(' ') + now->objectName() : QString())),
                         __FILE__, __LINE__);
            return met;
        }
        if (accessibleName(now).isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("a control without a name: ") + now->metaObject()->className() +
                                    QLatin1Char(' ') + now->objectName()),
                         __FILE__, __LINE__);
            return met;
        }
        if (!readsAfter(readingPlace(met.last(), screen), readingPlace(now, screen))) {
            QTest::qFail(qPrintable(QStringLiteral("Tab went up from \"") + accessibleName(met.last()) +
                                    QStringLiteral("\" to \"") + accessibleName(now) + QLatin1Char('"')),
                         __FILE__, __LINE__);
            return met;
        }
        met << now;
    }
    QTest::qFail("the focus did not come round", __FILE__, __LINE__);
    return met;
}

// The accessible names of `controls`.
inline QStringList names(const QList<QWidget*>& controls) {
    QStringList found;
    for (QWidget* control : controls)
        found << accessibleName(control);
    return found;
}

} // namespace tabWalk
