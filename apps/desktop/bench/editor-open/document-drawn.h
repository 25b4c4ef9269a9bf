#pragma once

// The end point both sides of a later editor are timed to: the document drawn
// on the screen. The page reports the document shown once its scripts have
// put it in place; the engine draws it in a frame after that, which reaches
// the screen when the widget that shows the page (a QQuickWidget inside the
// QWebEngineView) is painted into the dialog's window and the window flushed.
// So the end is the end of the first paint of that widget that comes after
// the report and after the paint that showed the dialog (which draws the
// widget's last frame, from before the report).
//
// Only Qt Widgets is needed: the widget is found by its class name, so that
// the console's side keeps the web engine out of its process until its first
// editor loads it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

class DocumentDrawn : public QObject {
  public:
    // Watches `dialog` from now on; the clock is the caller's.
    DocumentDrawn(QWidget* dialog, const QElapsedTimer& clock) : m_dialog(dialog), m_clock(clock) {
        m_dialog->installEventFilter(this);
    }

    // The page reported the document shown.
    void documentShown() { m_shown = true; }

    // The ms from the clock's start to the document drawn, or a negative
    // number while it is not yet.
    double took() const { return m_took; }

    // Watches the widget that draws the page, once it exists.
    void watchPage() {
        if (m_page)
            return;
        for (QWidget* child : m_dialog->findChildren<QWidget*>()) {
            if (child->inherits("QQuickWidget")) {
                m_page = child;
                m_page->installEventFilter(this);
                return;
            }
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return QObject::eventFilter(watched, event);
        if (watched == m_dialog && !m_showing && !m_exposed) {
            // The paint that shows the dialog: its widgets are painted in
            // the same pass, which ends before the next turn of the loop.
            m_showing = true;
            QTimer::singleShot(0, this, [this] { m_exposed = true; });
        } else if (watched == m_page && m_exposed && m_shown && !m_drawing) {
            // The window is flushed right after its widgets are painted.
            m_drawing = true;
            QTimer::singleShot(0, this, [this] { m_took = double(m_clock.nsecsElapsed()) / 1e6; });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QWidget* m_dialog;
    QWidget* m_page = nullptr;
    const QElapsedTimer& m_clock;
    bool m_shown = false;
    bool m_showing = false;
    bool m_exposed = false;
    bool m_drawing = false;
    double m_took = -1;
};

// What a closed window left to do, done before the next one opens; both
// sides settle alike, so that whole processes compare too.
inline void settle() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
