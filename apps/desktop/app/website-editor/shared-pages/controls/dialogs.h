#pragma once

#include <QDialog>
#include <QList>
#include <QPushButton>
#include <QString>
#include <qcoro/qcorotask.h>

class QScrollArea;

// The console's dialogs: a frame in the message dialog's look, its buttons,
// a dialog its owner can hold open, scrolling content, the message dialog and
// the wait for a dialog's result.

// One button of a message dialog: its text, whether it is the filled (main)
// one, and the result code the dialog finishes with when it is pressed.
struct DialogButton {
    QString text;
    bool filled = false;
    int result = 0;
};

// An empty modal dialog above `parent`'s window in the look of the message
// dialog: the title at the top of its vertical layout. It deletes itself when closed.
QDialog* dialogFrame(QWidget* parent, const QString& objectName, const QString& title, int width = 480);
// Adds the buttons in a row at the bottom right of a dialogFrame and returns them
// in order; what they do is the caller's.
QList<QPushButton*> addDialogButtons(QDialog* dialog, const QList<DialogButton>& buttons);

// A dialog that its owner can hold open while something it cannot take back
// runs (a payment command, the reload after it): while held, Escape, the title
// bar's close button, close() and reject() leave it open; done() and accept(),
// what its own buttons call, still close it, so the owner disables those that
// must wait. Made by holdableDialogFrame, in the look of dialogFrame.
class HoldableDialog : public QDialog {
    Q_OBJECT
  public:
    using QDialog::QDialog;

    void setHeldOpen(bool held) { m_held = held; }
    bool isHeldOpen() const { return m_held; }
    // Whether Escape closes it when it is not held (it does unless told otherwise).
    void setEscapeCloses(bool closes) { m_escapeCloses = closes; }

    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool m_held = false;
    bool m_escapeCloses = true;
};

// A dialogFrame that its owner can hold open (HoldableDialog).
HoldableDialog* holdableDialogFrame(QWidget* parent, const QString& objectName, const QString& title,
                                    int width = 480);

// Adds `content` to a dialogFrame, `contentWidth` wide, inside a scroll area
// without a frame: the dialog is as tall as the content needs, up to what its
// screen's available height leaves, and the content scrolls beyond that. The dialog's width should leave the frame's margins round the content
// (dialogContentWidth). After the content changes its height, adjustSize()
// fits the dialog again.
QScrollArea* addScrollingContent(QDialog* dialog, QWidget* content, int contentWidth);
// The width of a dialogFrame whose content is `contentWidth` wide.
int dialogWidthFor(int contentWidth);

// A modal message dialog above `parent`'s window: the title, the text (plain;
// when `selectable`, a failure's text the user may copy: selectable and
// bounded, see showBoundedText) and the buttons in a row at the bottom right.
// Closing it any other way finishes it with 0. It deletes itself when closed.
QDialog* messageDialog(QWidget* parent, const QString& title, const QString& text, bool selectable,
                       const QList<DialogButton>& buttons, int width = 480);

// Opens `dialog` and completes with its result code when it has finished, or
// with 0 when it is destroyed first (for example with the screen that opened it).
QCoro::Task<int> dialogResult(QDialog* dialog);
