#include "website-editor/shared-pages/controls/keep-in-view.h"

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

namespace {

// Lets every layout waiting to be redone do so now.
void settleLayouts() {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

void bringIntoView(QWidget* widget) {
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
        dialog->resize(dialog->width(), qBound(layout->totalMinimumSize().height(), wanted,
                                               qMax(room.height() - frameHeight, 100)));
        // Grown at its foot, the dialog rises as far as it must to stay on its screen.
        const QRect frame = dialog->frameGeometry();
        if (frame.bottom() > room.bottom())
            dialog->move(dialog->x(), qMax(room.top(), dialog->y() - (frame.bottom() - room.bottom())));
    });
}
