/*
 * Shows a text in a label, shortened if need be, and opens the full text in a dialog on request.
 * The label's dynamic property kWholeText carries the state between the two: while it is valid the
 * label counts as cut, and WholeTextOpener reacts to clicks and keys. The opener stays installed
 * once added and does nothing while the property is unset.
 */
#include "website-editor/shared-pages/controls/bounded-label.h"

#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/announcements.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/plain-copy.h"
#include "website-editor/shared-pages/controls/whole-text-view.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

namespace {

const char* const kWholeText = "wholeText";
const char* const kOwnFocusPolicy = "boundedTextOwnFocusPolicy";

// Opens the whole text of a cut label on a click, Return or Space.
class WholeTextOpener : public QObject {
  public:
    // The label is the parent, so the filter is deleted with it and m_label cannot outlive its
    // target.
    explicit WholeTextOpener(QLabel* label) : QObject(label), m_label(label) {
        setObjectName(QStringLiteral("WholeTextOpener"));
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_label || !m_label->property(kWholeText).isValid())
            return false;
        bool open = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Releasing the button after selecting text with the mouse, or outside the label, does
            // not count as a click.
            open = mouse->button() == Qt::LeftButton && m_label->rect().contains(mouse->position().toPoint()) &&
                   !m_label->hasSelectedText();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            open = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        }
        if (!open)
            return false;
        showWholeText(m_label, m_label->property(kWholeText).toString());
        return true;
    }

  private:
    QLabel* m_label;
};

} // namespace

void showBoundedText(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const QString shown = boundedText(text);
    const QString wrapped = wrappableText(shown);
    // A new text on a screen already shown is a message (an error, a receipt): it is said as it appears.
    if (wrapped != label->text() && !text.isEmpty() && label->window()->isVisible())
        announceMessage(label);
    // Set only after the comparison above, which needs the old text. The announcement runs later
    // and so finds the new one.
    label->setText(wrapped);
    keepShownTextPlain(label, shown);

    // Recorded on the first call only; a later call on a cut label would otherwise save the
    // StrongFocus set below as the label's own policy.
    if (!label->property(kOwnFocusPolicy).isValid())
        label->setProperty(kOwnFocusPolicy, int(label->focusPolicy()));
    if (shown.size() == text.size()) {
        if (label->property(kWholeText).isValid()) {
            // An invalid QVariant removes a dynamic property, which also switches the opener off.
            label->setProperty(kWholeText, QVariant());
            label->setToolTip(QString());
            label->unsetCursor();
            label->setFocusPolicy(Qt::FocusPolicy(label->property(kOwnFocusPolicy).toInt()));
        }
        return;
    }
    label->setProperty(kWholeText, text);
    label->setToolTip(QStringLiteral("Click to read the whole text."));
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::StrongFocus);
    // One opener is enough for the label's lifetime, so repeated cut texts do not pile up filters.
    if (!label->findChild<QObject*>(QStringLiteral("WholeTextOpener"), Qt::FindDirectChildrenOnly))
        label->installEventFilter(new WholeTextOpener(label));
}

void showWholeText(QWidget* parent, const QString& text) {
    QDialog* dialog = dialogFrame(parent, QStringLiteral("WholeTextDialog"), QStringLiteral("Whole text"), 640);
    auto* field = new WholeTextView(dialog);
    field->setObjectName(QStringLiteral("WholeText"));
    field->setAccessibleName(QStringLiteral("Whole text"));
    field->setMinimumHeight(320);
    dialog->layout()->addWidget(field);
    field->showText(text);
    const QList<QPushButton*> buttons = addDialogButtons(dialog, {{QStringLiteral("Close"), true, 0}});
    QObject::connect(buttons.first(), &QPushButton::clicked, dialog, &QDialog::reject);
    // open() returns at once, so the focus is set with the dialog already showing.
    dialog->open();
    field->setFocus();
}
