/*
 * Keeps focus, Tab order, scrolling and dialog size in step with a changing screen. The focus of a
 * control being disabled is parked on a holder, and a small child object of that holder remembers
 * the control until it is enabled again. Scrolling and refitting wait for the event loop and then
 * push pending layouts through, since positions and sizes read earlier could be stale.
 */
#include "website-editor/shared-pages/controls/focus-and-view.h"

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

namespace {

// The control a holder keeps the focus for.
class FocusReturn : public QObject {
  public:
    // The class has no Q_OBJECT, so findChild cannot tell it from other QObject children by type;
    // the name does. As a child it is deleted with its holder.
    explicit FocusReturn(QWidget* holder) : QObject(holder) { setObjectName(QStringLiteral("FocusReturn")); }
    QPointer<QWidget> control;
};

FocusReturn* focusReturnOf(QWidget* holder, bool make) {
    auto* found = holder->findChild<FocusReturn*>(QStringLiteral("FocusReturn"), Qt::FindDirectChildrenOnly);
    if (!found && make)
        found = new FocusReturn(holder);
    return found;
}

// Asks the window, not the application, so the answer also holds while another window is active.
bool holdsFocus(const QWidget* widget) {
    return widget->window()->focusWidget() == widget;
}

// Goes depth first, a parent before its children. Hidden widgets are listed too, so they have
// their place in the order once shown.
void tabStopsBelow(QWidget* parent, QList<QWidget*>& stops) {
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        if (widget->focusPolicy() & Qt::TabFocus)
            stops << widget;
        tabStopsBelow(widget, stops);
    }
}

// Lets every layout waiting to be redone do so now.
void settleLayouts() {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

void setEnabledKeepingFocus(QWidget* control, bool enabled, QWidget* holder) {
    if (!enabled) {
        // Read before disabling, because Qt moves the focus off a disabled control.
        const bool focused = holdsFocus(control);
        control->setEnabled(false);
        if (focused && holder) {
            holder->setFocus(Qt::OtherFocusReason);
            focusReturnOf(holder, true)->control = control;
        }
        return;
    }
    control->setEnabled(true);
    if (!holder)
        return;
    FocusReturn* back = focusReturnOf(holder, false);
    if (back && back->control == control) {
        back->control.clear();
        // If the user has moved on from the holder meanwhile, the focus stays where they put it.
        if (holdsFocus(holder) && control->isVisibleTo(control->window()))
            control->setFocus(Qt::OtherFocusReason);
    }
}

void tabInReadingOrder(QWidget* root) {
    QList<QWidget*> stops;
    tabStopsBelow(root, stops);
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void bringIntoView(QWidget* widget) {
    // With the widget as context, the call is dropped if the widget is deleted first.
    QTimer::singleShot(0, widget, [widget] {
        settleLayouts();
        for (QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(above)) {
                if (scroll->widget() && scroll->widget()->isAncestorOf(widget))
                    scroll->ensureWidgetVisible(widget, 0, 12);
            }
        }
    });
}

void refitDialog(QDialog* dialog) {
    QTimer::singleShot(0, dialog, [dialog] {
        for (QWidget* part : dialog->findChildren<QWidget*>(QStringLiteral("DialogContentScroll")))
            part->updateGeometry();
        settleLayouts();
        const QScreen* screen = dialog->screen();
        if (!dialog->isVisible() || !screen || !dialog->layout())
            return;
        // As tall as the layout asks (which the content's scroll area keeps
        // within what the screen leaves), not adjustSize's two thirds of the screen.
        const QRect room = screen->availableGeometry();
        QLayout* layout = dialog->layout();
        const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(dialog->width())
                                                       : layout->totalSizeHint().height();
        const int frameHeight = dialog->frameGeometry().height() - dialog->height();
        // With 1000 pixels of room and a 30 pixel frame, a wanted height of 1200 becomes 970.
        dialog->resize(dialog->width(), qBound(layout->totalMinimumSize().height(), wanted,
                                               qMax(room.height() - frameHeight, 100)));
        // Grown at its foot, the dialog rises as far as it must to stay on its screen.
        const QRect frame = dialog->frameGeometry();
        // A frame ending 50 pixels below the room moves up by 50, but its top stops at the room's
        // top.
        if (frame.bottom() > room.bottom())
            dialog->move(dialog->x(), qMax(room.top(), dialog->y() - (frame.bottom() - room.bottom())));
    });
}
