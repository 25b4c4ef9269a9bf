#include "website-editor/shared-pages/controls/focus-rules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

const char scopeProperty[] = "opsFocusScope";
// The focus policy a scroll area had before the controls of its content took its place in the Tab chain.
const char scrollPolicyProperty[] = "opsScrollFocusPolicy";

bool isMarkedScope(const QWidget* widget) {
    return widget->property(scopeProperty).toBool();
}

// `widget`'s rectangle in the coordinates of `scope`.
QRect placeIn(const QWidget* widget, const QWidget* scope) {
    if (scope->isAncestorOf(widget))
        return QRect(widget->mapTo(scope, QPoint(0, 0)), widget->size());
    return QRect(widget->mapToGlobal(QPoint(0, 0)) - scope->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Whether the middles of `a` and `b` are level, within half the lower one's height.
bool sameRow(const QRect& a, const QRect& b) {
    return 2 * qAbs(a.center().y() - b.center().y()) <= qMin(a.height(), b.height());
}

// ---------------------------------------------------------------- layout order

void widgetsOf(QLayout* layout, QList<QWidget*>& widgets);

void addItem(QLayoutItem* item, QList<QWidget*>& widgets) {
    if (!item)
        return;
    if (QWidget* widget = item->widget())
        widgets.append(widget);
    else if (QLayout* inner = item->layout())
        widgetsOf(inner, widgets);
}

// The widgets `layout` places, in the order it shows them: a grid's and a form's row by row.
void widgetsOf(QLayout* layout, QList<QWidget*>& widgets) {
    struct Placed {
        int row;
        int column;
        QLayoutItem* item;
    };
    QList<Placed> placed;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            placed.append({row, column, grid->itemAt(i)});
        }
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        for (int i = 0; i < form->count(); ++i) {
            int row = 0;
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(i, &row, &role);
            placed.append({row, int(role), form->itemAt(i)});
        }
    } else {
        const auto* box = qobject_cast<QBoxLayout*>(layout);
        const bool reversed = box && (box->direction() == QBoxLayout::RightToLeft ||
                                      box->direction() == QBoxLayout::BottomToTop);
        const int count = layout->count();
        for (int i = 0; i < count; ++i)
            addItem(layout->itemAt(reversed ? count - 1 - i : i), widgets);
        return;
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    for (const Placed& entry : placed)
        addItem(entry.item, widgets);
}

// The child widgets of `container` in the order its layout places them, then
// those it does not place, in the order they were made. Those it places are
// also put in that order among its children, which is the order assistive
// technology lists them in; each keeps its place relative to the last of them,
// so an overlay raised above the content stays above it.
QList<QWidget*> childrenInLayoutOrder(QWidget* container) {
    QList<QWidget*> placed;
    if (QLayout* layout = container->layout())
        widgetsOf(layout, placed);
    QList<QWidget*> ordered;
    QSet<QWidget*> seen;
    for (QWidget* widget : std::as_const(placed)) {
        if (widget->parentWidget() == container && !widget->isWindow() && !seen.contains(widget)) {
            ordered.append(widget);
            seen.insert(widget);
        }
    }
    if (ordered.size() > 1) {
        QHash<QWidget*, qsizetype> places;
        const QObjectList& children = container->children();
        for (qsizetype i = 0; i < children.size(); ++i)
            if (children[i]->isWidgetType())
                places.insert(static_cast<QWidget*>(children[i]), i);
        bool inOrder = true;
        for (qsizetype i = 1; i < ordered.size() && inOrder; ++i)
            inOrder = places.value(ordered[i - 1]) < places.value(ordered[i]);
        if (!inOrder) {
            for (qsizetype i = ordered.size() - 2; i >= 0; --i)
                ordered[i]->stackUnder(ordered[i + 1]);
        }
    }
    for (QObject* child : container->children()) {
        if (!child->isWidgetType())
            continue;
        auto* widget = static_cast<QWidget*>(child);
        if (!widget->isWindow() && !seen.contains(widget))
            ordered.append(widget);
    }
    return ordered;
}

// Whether Tab goes into the widgets below `widget` rather than stopping at it alone.
bool holdsControls(const QWidget* widget) {
    if (!(widget->focusPolicy() & Qt::TabFocus))
        return true; // a plain container
    if (qobject_cast<const QAbstractScrollArea*>(widget))
        return false; // a text field, a table, a list: one stop
    const QWidget* proxy = widget->focusProxy();
    if (proxy && widget->isAncestorOf(proxy))
        return false; // a compound control (spin box, date field)
    return widget->layout() != nullptr;
}

// The widgets below `container` that take Tab, in layout order: only those
// shown (or not hidden of their own) when `shownOnly`, else all of them.
void collectChain(QWidget* container, QList<QWidget*>& stops, bool shownOnly = true);

// A scroll area whose content holds controls is no stop of its own (Tab
// scrolls its controls into view); one that holds none stays one, so that the
// keyboard can scroll it.
void collectScrollArea(QScrollArea* scroll, QList<QWidget*>& stops, bool shownOnly) {
    const qsizetype at = stops.size();
    if (QWidget* content = scroll->widget())
        collectChain(content, stops, shownOnly);
    const bool holds = stops.size() > at;
    if (!shownOnly) {
        if (!holds && (scroll->focusPolicy() & Qt::TabFocus))
            stops.insert(at, scroll);
        return;
    }
    const QVariant kept = scroll->property(scrollPolicyProperty);
    if (holds && scroll->focusPolicy() != Qt::NoFocus) {
        scroll->setProperty(scrollPolicyProperty, int(scroll->focusPolicy()));
        scroll->setFocusPolicy(Qt::NoFocus);
    } else if (!holds && kept.isValid()) {
        scroll->setFocusPolicy(Qt::FocusPolicy(kept.toInt()));
        scroll->setProperty(scrollPolicyProperty, QVariant());
    }
    if (!holds && (scroll->focusPolicy() & Qt::TabFocus))
        stops.insert(at, scroll);
}

// A widget that takes no focus of its own but hands it to a control inside
// it (a web view to the widget showing its page) is still a stop for Qt's Tab,
// wherever it stands in the chain: there Tab would go back into the control
// from the screen's last one. It takes the control's policy, so that it is
// put in the chain with the control, just before it, as a compound control is.
void joinFocusProxy(QWidget* widget) {
    const QWidget* proxy = widget->focusProxy();
    if (proxy && !(widget->focusPolicy() & Qt::TabFocus) && widget->isAncestorOf(proxy) &&
        (proxy->focusPolicy() & Qt::TabFocus))
        widget->setFocusPolicy(proxy->focusPolicy());
}

void collectWidget(QWidget* widget, QList<QWidget*>& stops, bool shownOnly = true) {
    if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
        collectScrollArea(scroll, stops, shownOnly);
        return;
    }
    joinFocusProxy(widget);
    if (widget->focusPolicy() & Qt::TabFocus)
        stops.append(widget);
    if (holdsControls(widget))
        collectChain(widget, stops, shownOnly);
}

void collectChain(QWidget* container, QList<QWidget*>& stops, bool shownOnly) {
    for (QWidget* child : childrenInLayoutOrder(container)) {
        if (!shownOnly || child->isVisibleTo(container))
            collectWidget(child, stops, shownOnly);
    }
}

// The last widget taking Tab before `scope` in the layouts around it; null when there is none.
QWidget* stopBefore(QWidget* scope) {
    for (QWidget* child = scope; child && !child->isWindow(); child = child->parentWidget()) {
        QWidget* parent = child->parentWidget();
        if (!parent)
            break;
        const QList<QWidget*> siblings = childrenInLayoutOrder(parent);
        for (qsizetype i = siblings.indexOf(child) - 1; i >= 0; --i) {
            if (!siblings[i]->isVisibleTo(parent))
                continue;
            QList<QWidget*> inside;
            collectWidget(siblings[i], inside);
            if (!inside.isEmpty())
                return inside.last();
        }
        if (parent->focusPolicy() & Qt::TabFocus)
            return parent;
    }
    return nullptr;
}

// Whether the rules leave `window` alone: pop-ups and tool tips, and Qt's own file dialog.
bool foreignWindow(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || window->inherits("QFileDialog");
}

// Whether as much of `widget` as `scroll` can show is in its view.
bool shownIn(const QWidget* widget, const QScrollArea* scroll) {
    const QWidget* viewport = scroll->viewport();
    const QRect place(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    const QRect seen = place & viewport->rect();
    return seen.height() >= qMin(place.height(), viewport->height()) &&
           seen.width() >= qMin(place.width(), viewport->width());
}

// The first pixel of the part `place` (from `start`, `size` long) that a view
// `length` long showing from `shown` on must show, to show as much of it as
// fits, with a little room around it where there is some.
int scrolledTo(int shown, int length, int start, int size) {
    if (size >= length)
        return start;
    const int room = qMin(12, (length - size) / 2);
    if (start - room < shown)
        return start - room;
    if (start + size + room > shown + length)
        return start + size + room - length;
    return shown;
}

// Scrolls `widget` into view in every scroll area around it in its window,
// the innermost first: as much of it as fits (a field's own caret does not
// count), and an area that shows that much already is left alone (a screen
// holding the focus itself does not jump).
void showInScrollAreas(QWidget* widget) {
    for (QWidget* area = widget->parentWidget(); area; area = area->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(area);
        if (scroll && scroll->widget() && scroll->widget()->isAncestorOf(widget) && !shownIn(widget, scroll)) {
            const QRect place(widget->mapTo(scroll->widget(), QPoint(0, 0)), widget->size());
            const QPoint shown = -scroll->widget()->pos();
            const QSize length = scroll->viewport()->size();
            scroll->horizontalScrollBar()->setValue(
                scrolledTo(shown.x(), length.width(), place.left(), place.width()));
            scroll->verticalScrollBar()->setValue(scrolledTo(shown.y(), length.height(), place.top(), place.height()));
        }
        if (area->isWindow())
            break;
    }
}

// Whether the focus arriving for `reason` brings its control into view: not
// for a click (the control is under the pointer, and moving it would lose the
// click), nor for a window or pop-up giving the focus back where it was.
bool bringsIntoView(Qt::FocusReason reason) {
    return reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason &&
           reason != Qt::PopupFocusReason;
}

// The widgets whose screens are put in layout order once the present change is done.
QList<QPointer<QWidget>>& layoutOrderQueue() {
    static QList<QPointer<QWidget>> queue;
    return queue;
}

// The controls below `scope` that Tab can reach now, in reading order of their places (a table counts
// as one; the widgets of its rows are not listed).
QList<QWidget*> tabStopsInReadingOrder(QWidget* scope) {
    struct Stop {
        QWidget* widget;
        QRect place;
    };
    QList<Stop> stops;
    for (QWidget* widget : scope->findChildren<QWidget*>()) {
        if (!isTabStop(widget) || widget->window() != scope->window())
            continue;
        bool inTable = false;
        for (QWidget* at = widget->parentWidget(); at && at != scope && !inTable; at = at->parentWidget())
            inTable = qobject_cast<QAbstractItemView*>(at) != nullptr;
        if (!inTable)
            stops.append({widget, placeIn(widget, scope)});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.place.center().y() < b.place.center().y(); });
    // Rows: each stop level with the row's first joins it; a row reads left to right.
    QList<QWidget*> ordered;
    for (qsizetype start = 0; start < stops.size();) {
        qsizetype end = start + 1;
        while (end < stops.size() && sameRow(stops[start].place, stops[end].place))
            ++end;
        std::stable_sort(stops.begin() + start, stops.begin() + end,
                         [](const Stop& a, const Stop& b) { return a.place.left() < b.place.left(); });
        for (qsizetype i = start; i < end; ++i)
            ordered.append(stops[i].widget);
        start = end;
    }
    return ordered;
}

// ---------------------------------------------------------------- successors

// The successor each part named, by the part.
using Successors = QHash<const QWidget*, std::function<QWidget*()>>;

Successors& successors() {
    static Successors all;
    return all;
}

// A part's successor, asked only while the part exists.
struct Successor {
    QPointer<QWidget> part;
    std::function<QWidget*()> pick;
};

// The successor of the innermost part holding `widget`, up to its scope.
Successor successorOf(QWidget* widget, const QWidget* scope) {
    const Successors& all = successors();
    if (all.isEmpty())
        return {};
    for (QWidget* at = widget; at; at = at->parentWidget()) {
        if (const auto found = all.constFind(at); found != all.constEnd())
            return {at, *found};
        if (at == scope || at->isWindow())
            break;
    }
    return {};
}

// The control `successor` names, when Tab can reach it in `scope` now.
QWidget* successorIn(const Successor& successor, const QWidget* scope) {
    QWidget* target = successor.part && successor.pick ? successor.pick() : nullptr;
    if (!target || !isTabStop(target) || target->window() != scope->window() ||
        !(target == scope || scope->isAncestorOf(target)))
        return nullptr;
    return target;
}

// ---------------------------------------------------------------- the account bar

// The controls that take the focus only from the user (takeFocusOnlyFromUser).
QList<QPointer<QWidget>>& userFocusOnly() {
    static QList<QPointer<QWidget>> all;
    return all;
}

// Their policy at rest: a click gives them the focus, no pass of it does.
constexpr Qt::FocusPolicy userOnlyPolicy = Qt::ClickFocus;

// ---------------------------------------------------------------- the first control

// The first control of `screen` that Tab can reach now, in Tab order; null when there is none.
QWidget* firstControl(QWidget* screen) {
    QList<QWidget*> chain;
    collectWidget(screen, chain);
    for (QWidget* widget : std::as_const(chain))
        if (isTabStop(widget) && widget->window() == screen->window())
            return widget;
    return nullptr;
}

// ---------------------------------------------------------------- the guard

class FocusGuard : public QObject {
  public:
    explicit FocusGuard(QApplication* application) : QObject(application) {
        connect(application, &QApplication::focusChanged, this, &FocusGuard::focusChanged);
        application->installEventFilter(this);
    }

    // See focusFirstControl, returnFocusTo and focusedControl.
    void focusFirst(QWidget* screen);
    void returnTo(QWidget* control);
    QWidget* focusedControl() const;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    // Where the focus was lost, and where it waits meanwhile.
    struct Home {
        QPointer<QWidget> scope;
        // The control that lost it, while it exists and may take it again.
        QPointer<QWidget> lost;
        // Its place in the scope.
        QRect place;
        QPointer<QWidget> parkedAt;
        // The control was deleted with the focus: nothing has it.
        bool cleared = false;
        // Where its part sends the focus, for a control deleted.
        Successor successor;
        // The screen waits for its first control (focusFirstControl).
        bool first = false;
    };

    // Delivers the user's Tab or Shift+Tab `event` to `widget` with the
    // account bar's controls of its window among the controls it may reach;
    // false when its window has none (the event then goes on as it came).
    bool deliverUserTab(QWidget* widget, QEvent* event);
    void giveBack(QWidget* control);

    void focusChanged(QWidget* old, QWidget* now);
    void moveFocus(QWidget* target);
    // Where the focus goes from `lost` (or, when it is gone, from its place) in `scope`.
    static QWidget* nearestStop(QWidget* scope, const QWidget* lost, const QRect& place);
    void scheduleSettle();
    void settle();

    std::optional<Home> m_home;
    bool m_moving = false;
    bool m_settleScheduled = false;
    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_focusScope;
    QRect m_focusPlace;
    Successor m_focusSuccessor;
    // A user's Tab is being delivered.
    bool m_userTab = false;
    // The control that opened a dialog, while its window waits to be active again.
    QPointer<QWidget> m_returnTo;
};

bool FocusGuard::eventFilter(QObject* object, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && object == QApplication::focusWidget() &&
            !m_userTab) {
            auto* widget = static_cast<QWidget*>(object);
            followLayoutOrder(widget);
            if (deliverUserTab(widget, event))
                return true;
        }
        break;
    }
    case QEvent::WindowActivate: {
        if (m_returnTo && object == m_returnTo->window())
            giveBack(m_returnTo);
        break;
    }
    case QEvent::FocusIn: {
        // Whatever gave it the focus (Tab from outside its scroll area, a
        // shortcut, a screen placing it), the control is scrolled into view,
        // now and once its layouts have taken in the change under way.
        if (!object->isWidgetType() || !bringsIntoView(static_cast<QFocusEvent*>(event)->reason()))
            break;
        auto* widget = static_cast<QWidget*>(object);
        if (isMarkedScope(widget))
            break; // a screen holding the focus while it has no control stays where it is
        showInScrollAreas(widget);
        QTimer::singleShot(0, widget, [widget] {
            if (widget->hasFocus()) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                showInScrollAreas(widget);
            }
        });
        break;
    }
    case QEvent::Show: {
        if (!object->isWidgetType())
            break;
        auto* widget = static_cast<QWidget*>(object);
        if (widget->isWindow() || isMarkedScope(widget) ||
            (widget->parentWidget() && isMarkedScope(widget->parentWidget())))
            followLayoutOrderSoon(widget);
        if (m_home && m_home->scope && m_home->scope->isAncestorOf(widget))
            scheduleSettle();
        break;
    }
    case QEvent::EnabledChange: {
        if (!m_home || !m_home->scope || !object->isWidgetType())
            break;
        auto* widget = static_cast<QWidget*>(object);
        if (!m_home->scope->isAncestorOf(widget))
            break;
        // The control that lost the focus takes it back as soon as it can.
        if (widget == m_home->lost && isTabStop(widget) && QApplication::focusWidget() == m_home->parkedAt) {
            m_home.reset();
            moveFocus(widget);
            break;
        }
        scheduleSettle();
        break;
    }
    default:
        break;
    }
    return false;
}

void FocusGuard::focusChanged(QWidget* old, QWidget* now) {
    const QWidget* recorded = m_focus.data();
    const QPointer<QWidget> recordedScope = m_focusScope;
    const QRect recordedPlace = m_focusPlace;
    Successor recordedSuccessor = std::move(m_focusSuccessor);
    m_focus = now;
    m_focusScope = now ? focusScopeOf(now) : nullptr;
    m_focusPlace = now && m_focusScope ? placeIn(now, m_focusScope) : QRect();
    m_focusSuccessor = now ? successorOf(now, m_focusScope) : Successor();
    if (m_moving)
        return;

    // Cleared in a window that stays active: the control was deleted (or its
    // focus cleared); one disabled or hidden with no other control to take it
    // is still there, and may take it back.
    const bool cleared = old && !now && old == recorded && recordedScope && QApplication::activeWindow() &&
                         recordedScope->window() == QApplication::activeWindow() && old->isEnabled() &&
                         old->isVisible();
    const bool lost = old && (cleared || !old->isVisible() || !old->isEnabled());
    if (!lost) {
        if (!m_home || now == m_home->parkedAt)
            return;
        // Passed on by Qt from where it waits to a widget that takes no Tab
        // (the page a stack shows now), it still waits; else the user moved it.
        if (now && old == m_home->parkedAt && !(now->focusPolicy() & Qt::TabFocus) && m_home->scope &&
            m_home->scope->isAncestorOf(now))
            m_home->parkedAt = now;
        else
            m_home.reset();
        return;
    }
    QWidget* scope = old == recorded && recordedScope ? recordedScope.data() : focusScopeOf(old);
    // The whole screen went (another page or tool shown, a dialog closed), or
    // another window took the focus: the focus goes where Qt sends it.
    if (!scope || !scope->isVisible() || !scope->isEnabled() || foreignWindow(scope->window()) ||
        (now && now->window() != scope->window()))
        return;
    // A deleted control's part is known from when it took the focus.
    Successor successor = old == recorded ? std::move(recordedSuccessor) : successorOf(old, scope);
    if (cleared) {
        // Its block may be going with it: the focus is placed once it has gone.
        m_home = Home{scope, nullptr, recordedPlace, nullptr, true, std::move(successor)};
        scheduleSettle();
        return;
    }
    const QRect place = placeIn(old, scope);
    if (!old->isVisible()) {
        if (QWidget* next = successorIn(successor, scope)) {
            m_home.reset();
            moveFocus(next);
            return;
        }
    }
    QWidget* target = nearestStop(scope, old, place);
    if (!target)
        target = scope;
    if (m_home && m_home->parkedAt == old)
        m_home->parkedAt = target; // still waiting for the first control that lost it
    else
        m_home = Home{scope, old, place, target};
    moveFocus(target);
    scheduleSettle();
}

void FocusGuard::moveFocus(QWidget* target) {
    m_moving = true;
    target->setFocus(Qt::OtherFocusReason);
    m_moving = false;
}

bool FocusGuard::deliverUserTab(QWidget* widget, QEvent* event) {
    QList<QPointer<QWidget>> opened;
    QList<QPointer<QWidget>>& all = userFocusOnly();
    all.removeAll(nullptr);
    for (const QPointer<QWidget>& control : std::as_const(all)) {
        if (control->window() == widget->window()) {
            control->setFocusPolicy(Qt::StrongFocus);
            opened << control;
        }
    }
    if (opened.isEmpty())
        return false;
    // The same press, delivered once more now that Tab may reach them; it was
    // delivered whole (to the widget and, unanswered, up to its window).
    m_userTab = true;
    QCoreApplication::sendEvent(widget, event);
    m_userTab = false;
    for (const QPointer<QWidget>& control : std::as_const(opened))
        if (control)
            control->setFocusPolicy(userOnlyPolicy);
    event->accept();
    return true;
}

void FocusGuard::focusFirst(QWidget* screen) {
    if (m_returnTo && m_returnTo->window() == screen->window())
        m_returnTo = nullptr;
    if (QWidget* first = firstControl(screen)) {
        m_home.reset();
        moveFocus(first);
        return;
    }
    m_home = Home{screen, nullptr, QRect(), screen};
    m_home->first = true;
    moveFocus(screen);
}

QWidget* FocusGuard::focusedControl() const {
    QWidget* focus = QApplication::focusWidget();
    if (m_home && focus && focus == m_home->parkedAt && m_home->lost)
        return m_home->lost;
    return focus;
}

void FocusGuard::returnTo(QWidget* control) {
    if (QApplication::activeWindow() == control->window())
        giveBack(control);
    else
        m_returnTo = control;
}

void FocusGuard::giveBack(QWidget* control) {
    m_returnTo = nullptr;
    QWidget* scope = focusScopeOf(control);
    if (isTabStop(control)) {
        m_home.reset();
        moveFocus(control);
    } else if (control->isVisible() && scope != control) {
        // Busy with what the dialog started: it takes the focus back once enabled.
        m_home = Home{scope, control, placeIn(control, scope), scope};
        moveFocus(scope);
    }
}

QWidget* FocusGuard::nearestStop(QWidget* scope, const QWidget* lost, const QRect& place) {
    if (lost && scope->isAncestorOf(lost)) {
        // Where Tab would go from it: the next control in the screen's layout order, else the one before it.
        QList<QWidget*> chain;
        collectChain(scope, chain, false);
        const qsizetype at = chain.indexOf(const_cast<QWidget*>(lost));
        if (at >= 0) {
            const auto usable = [scope, lost](const QWidget* widget) {
                return widget != lost && isTabStop(widget) && widget->window() == scope->window();
            };
            for (qsizetype i = at + 1; i < chain.size(); ++i)
                if (usable(chain[i]))
                    return chain[i];
            for (qsizetype i = at - 1; i >= 0; --i)
                if (usable(chain[i]))
                    return chain[i];
            return nullptr;
        }
    }
    // Gone: the control nearest its place on screen.
    const QList<QWidget*> stops = tabStopsInReadingOrder(scope);
    for (QWidget* stop : stops) {
        if (stop != lost && !readsBefore(placeIn(stop, scope), place))
            return stop;
    }
    for (qsizetype i = stops.size() - 1; i >= 0; --i)
        if (stops[i] != lost)
            return stops[i];
    return nullptr;
}

void FocusGuard::scheduleSettle() {
    if (m_settleScheduled)
        return;
    m_settleScheduled = true;
    QTimer::singleShot(0, this, [this] { settle(); });
}

// Once the screen has changed as it will (a control enabled again, an editor
// closed and its list shown): the control that lost the focus takes it back;
// or, while the screen itself holds it, the nearest control that has come.
void FocusGuard::settle() {
    m_settleScheduled = false;
    if (!m_home)
        return;
    const Home home = *m_home;
    if (home.cleared) {
        m_home.reset();
        if (!home.scope || !home.scope->isVisible() || QApplication::focusWidget() ||
            QApplication::activeWindow() != home.scope->window())
            return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget* target = successorIn(home.successor, home.scope);
        if (!target)
            target = nearestStop(home.scope, nullptr, home.place);
        if (!target) {
            target = home.scope;
            m_home = Home{home.scope, nullptr, home.place, target};
        }
        moveFocus(target);
        return;
    }
    if (home.first) {
        // The screen waits for its first control, also while its window is not the active one.
        if (!home.scope || !home.parkedAt || home.parkedAt->window()->focusWidget() != home.parkedAt) {
            m_home.reset();
            return;
        }
        if (QWidget* target = firstControl(home.scope)) {
            m_home.reset();
            moveFocus(target);
        }
        return;
    }
    if (!home.scope || !home.parkedAt || QApplication::focusWidget() != home.parkedAt) {
        m_home.reset();
        return;
    }
    if (home.lost && isTabStop(home.lost) && home.scope->isAncestorOf(home.lost)) {
        m_home.reset();
        moveFocus(home.lost);
        return;
    }
    if (home.parkedAt != home.scope) {
        if (!home.lost)
            m_home.reset(); // it is gone: the focus stays where it went
        return;
    }
    // A control disabled while its operation runs comes back itself.
    if (home.lost && home.lost->isVisible() && !home.lost->isEnabled())
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QWidget* target = nearestStop(home.scope, home.lost, home.place)) {
        m_home.reset();
        moveFocus(target);
    }
}

} // namespace

void markFocusScope(QWidget* screen) {
    screen->setProperty(scopeProperty, true);
}

QWidget* focusScopeOf(QWidget* widget) {
    for (QWidget* at = widget; at; at = at->parentWidget()) {
        if (isMarkedScope(at) || at->isWindow())
            return at;
    }
    return widget;
}

void setFocusSuccessor(QWidget* part, std::function<QWidget*()> successor) {
    Successors& all = successors();
    if (!successor) {
        all.remove(part);
        return;
    }
    if (!all.contains(part))
        QObject::connect(part, &QObject::destroyed, [part] { successors().remove(part); });
    all.insert(part, std::move(successor));
}

bool isTabStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
           !widget->focusProxy();
}

bool readsBefore(const QRect& a, const QRect& b) {
    return sameRow(a, b) ? a.left() < b.left() : a.center().y() < b.center().y();
}

void followLayoutOrder(QWidget* widget) {
    QWidget* scope = focusScopeOf(widget);
    if (foreignWindow(scope->window()))
        return;
    QList<QWidget*> stops;
    collectChain(scope, stops);
    QWidget* previous = scope->isWindow() ? nullptr : stopBefore(scope);
    for (QWidget* stop : std::as_const(stops)) {
        if (previous && previous->window() == stop->window())
            QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

namespace {

QPointer<FocusGuard>& focusGuard() {
    static QPointer<FocusGuard> guard;
    return guard;
}

} // namespace

void installFocusGuard() {
    QPointer<FocusGuard>& guard = focusGuard();
    if (guard)
        return;
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        guard = new FocusGuard(application);
}

void takeFocusOnlyFromUser(QWidget* control) {
    control->setFocusPolicy(userOnlyPolicy);
    if (!userFocusOnly().contains(control))
        userFocusOnly().append(control);
}

void focusFirstControl(QWidget* screen) {
    if (FocusGuard* guard = focusGuard()) {
        guard->focusFirst(screen);
    } else if (QWidget* first = firstControl(screen)) {
        first->setFocus(Qt::OtherFocusReason);
    } else {
        screen->setFocus(Qt::OtherFocusReason);
    }
}

void turnStackTo(QStackedWidget* stack, QWidget* page) {
    QWidget* leaving = stack->currentWidget();
    if (leaving == page)
        return;
    const QWidget* focus = stack->window()->focusWidget();
    const bool follows = !focus || focus == stack || focus->isAncestorOf(stack) ||
                         (leaving && (leaving == focus || leaving->isAncestorOf(focus)));
    stack->setCurrentWidget(page);
    // A stack not shown (a dialog that has closed, a screen still being made) hands nothing on.
    if (follows && page->isVisible())
        focusFirstControl(page);
}

QWidget* focusedControl() {
    if (FocusGuard* guard = focusGuard())
        return guard->focusedControl();
    return QApplication::focusWidget();
}

void returnFocusTo(QWidget* control) {
    if (!control)
        return;
    if (FocusGuard* guard = focusGuard())
        guard->returnTo(control);
    else if (isTabStop(control))
        control->setFocus(Qt::OtherFocusReason);
}

void followLayoutOrderSoon(QWidget* widget) {
    QList<QPointer<QWidget>>& queue = layoutOrderQueue();
    const bool scheduled = !queue.isEmpty();
    queue.append(widget);
    if (scheduled || !QCoreApplication::instance())
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        QSet<QWidget*> scopes;
        const QList<QPointer<QWidget>> widgets = std::exchange(layoutOrderQueue(), {});
        for (const QPointer<QWidget>& widget : widgets) {
            if (!widget)
                continue;
            QWidget* scope = focusScopeOf(widget);
            if (!scopes.contains(scope)) {
                scopes.insert(scope);
                followLayoutOrder(scope);
            }
        }
    });
}
