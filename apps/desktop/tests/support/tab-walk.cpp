/*
 * Walks a screen with real Tab presses and compares where the focus goes with the order the layout
 * suggests. walkTab() first collects the expected stops from the widget tree, then records each
 * arrival, and last turns the differences into sentences. Focus widgets are mapped through
 * stopOf() before they are compared, so that several widgets can count as one control. The window
 * class at the end gives a screen surroundings to be walked in, with a button outside it that the
 * focus can leave for.
 */
#include "support/tab-walk.h"

#include "website-editor/shared-pages/controls/focus-rules.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

namespace {

// The item view `widget` is part of (itself included); null when none.
QWidget* tableOf(QWidget* widget, const QWidget* screen) {
    QWidget* table = nullptr;
    // The climb goes on after a match, so for a view nested in another the outer one is returned.
    for (QWidget* at = widget; at && at != screen; at = at->parentWidget())
        if (qobject_cast<QAbstractItemView*>(at))
            table = at;
    return table;
}

// What Tab reached: the table for a widget of its rows; for a widget that
// another passes its focus to (the page of a web view), the outermost such.
QWidget* stopOf(QWidget* widget, const QWidget* screen) {
    if (QWidget* table = tableOf(widget, screen))
        return table;
    QWidget* stop = widget;
    for (QWidget* at = widget->parentWidget(); at && at != screen && !at->isWindow(); at = at->parentWidget()) {
        QWidget* proxy = at->focusProxy();
        // Follows a chain of proxies to its end: if A passes its focus to B and B to the widget,
        // both A and B match, and the outermost, A, becomes the stop.
        while (proxy && proxy->focusProxy())
            proxy = proxy->focusProxy();
        if (proxy == widget)
            stop = at;
    }
    return stop;
}

// `widget`'s place in `screen` as its layouts lay it out: the content of a scroll area as if unrolled.
QRect layoutPlace(const QWidget* widget, const QWidget* screen) {
    QPoint at;
    for (const QWidget* w = widget; w && w != screen; w = w->parentWidget()) {
        const QWidget* viewport = w->parentWidget();
        const auto* scroll = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
        // Scrolling moves the content widget inside its viewport, so its own position is left out.
        // With the content scrolled by 600, a control at 900 in it still counts as at 900, not
        // 300. standsBefore() passes the direct parent as `screen`, so there the loop takes a
        // single step.
        if (!(scroll && scroll->widget() == w))
            at += w->pos();
    }
    return QRect(at, widget->size());
}

// Whether `a` stands before `b` on screen: at the level where their ways part
// (side-by-side panels, rows of a column), the part holding `a` reads before
// the part holding `b`; in one column a part above comes first, in a row the
// part on the left.
bool standsBefore(const QWidget* a, const QWidget* b, const QWidget* screen) {
    if (a == b)
        return false;
    QList<const QWidget*> pathA;
    for (const QWidget* at = a; at && at != screen; at = at->parentWidget())
        pathA.prepend(at);
    QList<const QWidget*> pathB;
    for (const QWidget* at = b; at && at != screen; at = at->parentWidget())
        pathB.prepend(at);
    qsizetype level = 0;
    // Skips the ancestors both share. For a field in a left panel and a button in a right one, the
    // paths part at the panels, so the panels are compared and the heights of the field and button
    // play no part.
    while (level < pathA.size() && level < pathB.size() && pathA[level] == pathB[level])
        ++level;
    if (level == pathA.size() || level == pathB.size())
        return level == pathA.size(); // a control holding the other comes first
    const QWidget* partA = pathA[level];
    const QWidget* partB = pathB[level];
    // Both parts are children of the same parent here, so their rectangles use the same
    // coordinates.
    return readsBefore(layoutPlace(partA, partA->parentWidget()), layoutPlace(partB, partB->parentWidget()));
}

// The controls of `screen` that Tab can reach now, as it shows them (a table counts as one).
QList<QWidget*> screenStops(QWidget* screen) {
    QList<QWidget*> stops;
    for (QWidget* widget : screen->findChildren<QWidget*>()) {
        if (!isTabStop(widget) || widget->window() != screen->window() || tableOf(widget, screen) != nullptr)
            continue;
        QWidget* stop = stopOf(widget, screen);
        qsizetype at = stops.size();
        // Inserts from the back, moving the stop ahead of those it stands before, because
        // findChildren() follows the widget tree and not the places on screen.
        while (at > 0 && standsBefore(stop, stops[at - 1], screen))
            --at;
        stops.insert(at, stop);
    }
    return stops;
}

// How much of `widget` that its scroll areas could show they hide, in
// pixels, in the one that hides most (0 when as much of it as fits is in
// view in each scroll area around it in its window).
int hiddenByScrolling(const QWidget* widget) {
    int hidden = 0;
    for (const QWidget* area = widget->parentWidget(); area && area != widget->window(); area = area->parentWidget()) {
        const auto* scroll = qobject_cast<const QScrollArea*>(area);
        // Skips an area whose content does not hold the widget, such as one that has it as a
        // scroll bar.
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(widget))
            continue;
        const QWidget* viewport = scroll->viewport();
        const QRect place(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        const QRect seen = place & viewport->rect();
        // Compares what could fit with what is seen. A control 50 high with 30 in view gives 20
        // hidden; one 500 high that fills a viewport of 300 gives 300 - 300 = 0, since no
        // scrolling could show more.
        hidden = qMax(hidden, qMin(place.height(), viewport->height()) - qMax(0, seen.height()));
        hidden = qMax(hidden, qMin(place.width(), viewport->width()) - qMax(0, seen.width()));
    }
    return hidden;
}

QString accessibleName(const QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

QString describeWidget(const QWidget* widget) {
    if (!widget)
        return QStringLiteral("nothing");
    const QString name = accessibleName(widget);
    if (!name.isEmpty())
        return QLatin1Char('"') + name + QLatin1Char('"');
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
}

void settleScreen() {
    // Handling an event can post further events or deletions, so one round may not be enough; a
    // chain longer than three rounds stays unfinished. Deferred deletions are sent explicitly
    // because processEvents() alone may leave them waiting.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QWidget* pressFromKeyboard(QWidget* control) {
    // A widget receives the focus only while its window is the active one.
    QApplication::setActiveWindow(control->window());
    control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control, Qt::Key_Space);
    // The press may have deleted `control`, so it is not used from here on.
    settleScreen();
    return QApplication::focusWidget();
}

QWidget* firstStop(QWidget* screen) {
    return screenStops(screen).value(0);
}

TabWalk walkTab(QWidget* screen, QWidget* start, const std::function<void()>& settled) {
    TabWalk walk;
    QApplication::setActiveWindow(screen->window());
    settleScreen();
    followLayoutOrder(screen); // as the first Tab would
    // Taken once, before the first press: a control that appears during the walk can be visited
    // but is not required to be reached.
    const QList<QWidget*> stops = screenStops(screen);
    if (!start)
        start = stops.value(0);
    if (!start) {
        walk.problems << QStringLiteral("The screen has no control to walk through.");
        return walk;
    }
    QStringList outOfView;
    // Where the focus arrives, the control is in view.
    const auto seeInView = [&outOfView, screen](QWidget* reached) {
        QWidget* stop = stopOf(reached, screen);
        if (const int hidden = hiddenByScrolling(stop); hidden > 0)
            outOfView << QStringLiteral("Tab reached %1 out of view (%2 px of it scrolled away).")
                             .arg(describeWidget(stop))
                             .arg(hidden);
    };
    start->setFocus(Qt::TabFocusReason);
    walk.visited << start;
    seeInView(start);
    // A web page takes a press for each of its own controls.
    int pages = 0;
    for (QWidget* stop : stops)
        pages += stop->inherits("QWebEngineView") ? 1 : 0;
    // Two rounds and some spare presses, so a walk that never ends is still cut off. Six stops,
    // one of them a web view, allow 12 + 4 + 40 = 56 presses.
    const int limit = int(stops.size()) * 2 + 4 + 40 * pages;
    for (int press = 0; press < limit; ++press) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : screen->window(), Qt::Key_Tab);
        // Runs before the focus is read, since a web page may move it only some time after the
        // press.
        if (settled)
            settled();
        QWidget* now = QApplication::focusWidget();
        bool again = false; // round the screen once
        // Looks for an earlier entry with the same stop. The last entry is left out, because
        // moving on inside one table or web page is no return: after A, B, C, a move within C goes
        // on, while B ends the walk.
        for (const QPointer<QWidget>& seen : std::as_const(walk.visited))
            again = again || (seen && now && stopOf(seen, screen) == stopOf(now, screen) && seen != walk.visited.last());
        // Coming back to the start, or to another widget of the start's stop, is the normal end
        // and no problem.
        if (again && now != start && stopOf(now, screen) != stopOf(start, screen))
            walk.problems << QStringLiteral("Tab went from %1 back to %2, reached before, instead of going on.")
                                 .arg(describeWidget(walk.visited.last()), describeWidget(now));
        if (now == start || again)
            break;
        if (!now || !screen->isAncestorOf(now)) {
            // When no widget has the focus, this stays null and controls not reached are reported
            // below as never reached.
            walk.leftFor = now;
            break;
        }
        // Keeps one entry for consecutive presses within the same stop, replaced by the newest
        // widget, so `visited` can be shorter than the number of presses.
        if (stopOf(now, screen) != stopOf(walk.visited.last(), screen))
            walk.visited << now;
        else
            walk.visited.last() = now;
        seeInView(now);
        // Only a walk that has not broken off by its last permitted press gets here; the last
        // three stops show where it circles.
        if (press == limit - 1) {
            QStringList last;
            for (qsizetype i = qMax<qsizetype>(0, walk.visited.size() - 3); i < walk.visited.size(); ++i)
                last << describeWidget(walk.visited[i]);
            walk.problems << QStringLiteral("Tab neither came back nor left after %1 presses (the last reached: %2; "
                                            "the focus then on %3).")
                                 .arg(limit)
                                 .arg(last.join(QStringLiteral(", ")), describeWidget(QApplication::focusWidget()));
        }
    }

    QList<QWidget*> reached;
    // Widgets deleted during the walk have become null and are passed over.
    for (const QPointer<QWidget>& widget : std::as_const(walk.visited))
        if (widget)
            reached << stopOf(widget, screen);
    QStringList missing;
    for (QWidget* stop : stops)
        if (!reached.contains(stop))
            missing << describeWidget(stop);
    // Leaving the screen is a problem only while stops are still missing; after the last one it is
    // the expected way out.
    if (walk.leftFor && !missing.isEmpty())
        walk.problems << QStringLiteral("Tab left the screen for %1 after %2, before reaching %3.")
                             .arg(describeWidget(walk.leftFor), describeWidget(reached.last()), missing.join(", "));
    else if (!missing.isEmpty())
        walk.problems << QStringLiteral("Tab never reached %1.").arg(missing.join(", "));
    // Compares neighbours only, so one misplaced control does not flood the list: for the order 1,
    // 3, 2, 4 just "2 after 3" is reported.
    for (qsizetype i = 1; i < reached.size(); ++i) {
        if (standsBefore(reached[i], reached[i - 1], screen))
            walk.problems << QStringLiteral("Tab reached %1 after %2, which stands after it on screen.")
                                 .arg(describeWidget(reached[i]), describeWidget(reached[i - 1]));
    }
    // Several presses inside one stop can give the same sentence more than once.
    outOfView.removeDuplicates();
    walk.problems << outOfView;
    for (QWidget* widget : std::as_const(reached))
        if (accessibleName(widget).trimmed().isEmpty())
            walk.problems << QStringLiteral("Tab reached %1, which has no accessible name.").arg(describeWidget(widget));
    return walk;
}

QStringList unnamedControls(QWidget* screen) {
    static const QList<QAccessible::Role> controls = {
        QAccessible::PushButton,   QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::SpinBox,  QAccessible::Slider,      QAccessible::ButtonMenu,
        QAccessible::ButtonDropDown, QAccessible::Table,  QAccessible::List,        QAccessible::Tree,
        QAccessible::PageTab,      QAccessible::Link};
    QStringList unnamed;
    for (QWidget* widget : screen->findChildren<QWidget*>()) {
        // Widgets inside an item view are skipped, while the outermost view itself is still
        // checked.
        if (!widget->isVisible() || (tableOf(widget, screen) && tableOf(widget, screen) != widget))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        // A name made only of spaces counts as none.
        if (face && controls.contains(face->role()) && face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                           widget->objectName() + QStringLiteral(" in ") +
                           describeWidget(widget->parentWidget());
    }
    return unnamed;
}

AccountBarWindow::AccountBarWindow(QSize size) {
    installFocusGuard();
    resize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    // The stretch of 1 gives the label the spare width and keeps the button at the end of the bar.
    row->addWidget(new QLabel(QStringLiteral("Tarnwick Ops · ops@example.org"), bar), 1);
    m_signOut = new QPushButton(QStringLiteral("Sign out"), bar);
    row->addWidget(m_signOut);
    layout->addWidget(bar);
}

QWidget* AccountBarWindow::place(QWidget* screen) {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership, so `screen` is destroyed with this window.
    scroll->setWidget(screen);
    markFocusScope(screen);
    // The cast holds because the constructor installs a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addWidget(scroll, 1);
    show();
    QApplication::setActiveWindow(this);
    // Null tells the test that the window did not show in time; `screen` belongs to the window
    // even then.
    if (!QTest::qWaitForWindowExposed(this))
        return nullptr;
    settleScreen();
    return screen;
}
