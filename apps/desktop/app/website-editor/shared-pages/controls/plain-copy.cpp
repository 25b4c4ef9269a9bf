/*
 * Makes a copy from a label give the text as written although the label shows added breaks.
 * keepShownTextPlain stores the written text in a property of the label and gives the label one
 * event filter; the filter answers the copy key, the context menu and the X11 selection, each
 * through selectionAsWritten, which reads that property. It has to be called again whenever the
 * shown text changes, or copies are taken from the old text.
 */
#include "website-editor/shared-pages/controls/plain-copy.h"

#include "foundation/plain-text.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVariant>

namespace {

const char* const kShownText = "plainShownText";
const char* const kOwnName = "plainShownName";

// The selection's start and length count characters as shown, breaks included, so they cannot
// index the written text directly; unwrappedText gets both along with that text.
QString selectionAsWritten(const QLabel* label) {
    if (!label->hasSelectedText())
        return {};
    return unwrappedText(label->property(kShownText).toString(), label->selectionStart(),
                         label->selectedText().size());
}

// Puts what a copy of the label gives on the clipboard (and on the X11
// selection after the label's own text control has put its characters there).
class PlainCopy : public QObject {
  public:
    explicit PlainCopy(QLabel* label) : QObject(label), m_label(label) {
        setObjectName(QStringLiteral("PlainCopy"));
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The flags are read at each event, so a label made selectable later is served too. For a
        // label that is not selectable, events pass on untouched.
        if (watched != m_label || !(m_label->textInteractionFlags() & Qt::TextSelectableByMouse ||
                                    m_label->textInteractionFlags() & Qt::TextSelectableByKeyboard))
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
                if (m_label->hasSelectedText())
                    QGuiApplication::clipboard()->setText(selectionAsWritten(m_label));
                // Keeps the key from the label, whose own copy would put the text with its breaks
                // on the clipboard. This holds without a selection too; the clipboard then stays
                // as it was.
                return true;
            }
            break;
        case QEvent::ContextMenu:
            showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
            if (QGuiApplication::clipboard()->supportsSelection()) {
                // The filter sees the release before the label does. Written now, the text would
                // be replaced by the label's own; the zero timer waits until the label has handled
                // the event.
                QTimer::singleShot(0, m_label, [label = QPointer<QLabel>(m_label)] {
                    if (label && label->hasSelectedText())
                        QGuiApplication::clipboard()->setText(selectionAsWritten(label), QClipboard::Selection);
                });
            }
            break;
        default:
            break;
        }
        return false;
    }

  private:
    void showMenu(const QPoint& at) {
        QMenu menu(m_label);
        QAction* copy = menu.addAction(QStringLiteral("&Copy"));
        copy->setShortcut(QKeySequence::Copy);
        copy->setEnabled(m_label->hasSelectedText());
        QAction* all = menu.addAction(QStringLiteral("Select All"));
        all->setEnabled(!m_label->text().isEmpty());
        const QAction* chosen = menu.exec(at);
        if (!m_label)
            return;
        if (chosen == copy)
            QGuiApplication::clipboard()->setText(selectionAsWritten(m_label));
        else if (chosen == all)
            m_label->setSelection(0, int(m_label->text().size()));
    }

    QPointer<QLabel> m_label;
};

} // namespace

void keepShownTextPlain(QLabel* label, const QString& shown) {
    label->setProperty(kShownText, shown);
    const QString ownName = label->property(kOwnName).toString();
    // Replaces the name only if it is empty or still the one set here. After "A", a call with "B"
    // renames the label to "B"; had its owner named it "Total" in between, "Total" would stay.
    if (label->accessibleName().isEmpty() || label->accessibleName() == ownName) {
        label->setAccessibleName(shown);
        label->setProperty(kOwnName, shown);
    }
    // Found by the object name its constructor sets, so repeated calls add no second filter.
    if (!label->findChild<QObject*>(QStringLiteral("PlainCopy"), Qt::FindDirectChildrenOnly))
        label->installEventFilter(new PlainCopy(label));
}
