#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractItemModel;
class QTableView;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

// The shared controls of the editor screens. Their look comes from the
// application style sheet (opsStyleSheet), keyed by object name and by the
// dynamic properties set here.

// The application style sheet of the console.
QString opsStyleSheet();

// Its start, up to the rules of the console's screens: what the sign-in gate
// draws with. The first window applies it alone, as it parses in a fraction of
// the time; the whole sheet draws the gate alike.
QString signInStyleSheet();

// `text` as a button or tab shows it: "&" doubled, so that it is not taken for
// a shortcut mark. The accessible name keeps the text itself.
QString buttonText(const QString& text);

// Sets a style property and lets the style sheet see the change (the widget is
// polished again only when the value differs).
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);

// `layout` without margins, its items `spacing` apart (the style's spacing
// when negative); returns `layout`, so that it reads as one expression.
template <typename Layout>
Layout* marginFree(Layout* layout, int spacing = -1) {
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    return layout;
}

// A label named `objectName` that shows `text` as plain text, never as HTML.
QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent);

// A push button of the style sheet's `variant` ("filled", "outlined", "text"):
// it shows buttonText(text), its accessible name is `text`, and Return in a
// field never presses it of its own accord.
QPushButton* actionButton(const QString& text, const QString& variant, QWidget* parent);

// The panel shown where a screen or a tab of the console is not part of this
// build yet: the title and "This screen is not available in this build yet.".
QWidget* unavailableScreen(const QString& title, QWidget* parent = nullptr);

// A thin horizontal line between groups of a panel.
QFrame* dividerLine(QWidget* parent);

// A table of records of `model`, as the console's lists of records look: no
// frame, grid or row numbers, one selection at a time, sections of fixed size;
// the column captions left-aligned, neither clickable nor highlighted, and
// drawn in capitals by the header's font (their words kept for assistive
// technology). The table's name is `objectName`, and `accessibleName` for
// assistive technology.
QTableView* recordTable(QAbstractItemModel* model, const QString& objectName, const QString& accessibleName,
                        QWidget* parent);
// The same look given to `table`, a view of the caller's own class (one that
// shares out its columns' widths or opens a row on a key, say); returns it.
QTableView* recordTable(QTableView* table, QAbstractItemModel* model, const QString& objectName,
                        const QString& accessibleName);

// `child` inside a white box with a thin light border and rounded corners,
// `padding` on all four sides (24, or 0 when the content brings its own spacing).
// A screen may give it an object name of its own; it keeps the look.
class Panel : public QFrame {
    Q_OBJECT
  public:
    explicit Panel(QWidget* child, int padding = 24, QWidget* parent = nullptr);
};

// A tinted information box: an information icon beside the text in small type.
class Note : public QFrame {
    Q_OBJECT
  public:
    explicit Note(const QString& text, QWidget* parent = nullptr);
};

// A one-line label that shows its text as plain text, cut with an ellipsis
// when it is too long for its width.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    ElidedLabel(const QString& text, const QString& objectName, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A small caption above a group of fields or a table column: small, bold,
// grey and widely spaced, drawn in capitals by its font while its text (what
// assistive technology reads) keeps the words as written.
class Eyebrow : public QLabel {
    Q_OBJECT
  public:
    explicit Eyebrow(const QString& text, QWidget* parent = nullptr);
};

// A page's title (large, bold) with a grey subtitle under it and an optional
// action at the top right, followed by a gap before the page content.
class PageHeading : public QWidget {
    Q_OBJECT
  public:
    PageHeading(const QString& title, const QString& subtitle, QWidget* action = nullptr,
                QWidget* parent = nullptr);
};

// A small rounded label with a dot and the status text; only the exact status
// "Published" has the published (green) look.
class StatusPill : public QFrame {
    Q_OBJECT
  public:
    explicit StatusPill(const QString& status, QWidget* parent = nullptr);
    QString status() const;
    bool isPublished() const;

  private:
    QLabel* m_text = nullptr;
};

// A full-width placeholder of `height` where a photo is expected but cannot be
// shown: a light tinted box with a landscape icon and the label under it.
class ImageBlock : public QFrame {
    Q_OBJECT
  public:
    ImageBlock(const QString& label, int height, QWidget* parent = nullptr);
};

// The console's drop-down; every drop-down of a screen is one. A wheel turned
// over it while it does not have the focus changes nothing and scrolls the page
// under it instead (a drop-down takes the focus from a click or the keyboard,
// never from the wheel). A choice longer than the box ends in an ellipsis; its
// list shows each entry whole.
class ChoiceBox : public QComboBox {
    Q_OBJECT
  public:
    explicit ChoiceBox(QWidget* parent = nullptr);

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// Chooses a photo for a draft field: yields a media reference such as
// "/media/uploads/<sha-256>.jpg", or nothing when the user cancelled.
using WebsitePhotoSelector = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;
// Installs the photo chooser of every DraftField (the media library's picker).
// Without one, choosing a photo fails with "Photo selection is not available in this build yet.".
void setWebsitePhotoSelector(WebsitePhotoSelector selector);
// Lets the user choose a photo with the installed chooser: "Choose photo" of a
// DraftField and every other photo button go through here. Fails with
// "Photo selection is not available in this build yet." while none is installed.
QCoro::Task<std::optional<QString>> selectWebsitePhoto(QWidget* context);

// A labelled text field bound to a draft value. Each edit reports the whole new
// text through `onChanged`; the caller stores it and hands the stored value back
// through setValue, which replaces the text only when it differs, so the echo
// of the user's own typing never moves the caret. When `onChanged` fails on a
// typed text, its error is shown as a notice. Photo fields offer "Choose photo".
class DraftField : public QWidget {
    Q_OBJECT
  public:
    using ChangeHandler = std::function<void(const QString& text)>;

    DraftField(const QString& label, const QString& value, ChangeHandler onChanged, int lines = 1,
               const QString& hint = {}, const QString& help = {}, QWidget* parent = nullptr);

    // The value as stored by the caller; replaces the text (and resets the caret) only when it differs.
    void setValue(const QString& value);
    QString text() const;
    // The text field (a QLineEdit for one line, else a QPlainTextEdit).
    QWidget* editor() const;
    // The "Choose photo" button, shown only for photo fields.
    QPushButton* choosePhotoButton() const { return m_choosePhoto; }

    // A photo field: the value starts with "/media/", or the label names a photo,
    // image, artwork, background or logo URL.
    static bool offersPhotoChoice(const QString& label, const QString& value);

  private:
    // Typing: reports the text; a failure of the caller is shown, nothing escapes.
    void edited(const QString& text);
    void report(const QString& text);
    void updatePhotoButton();
    static QCoro::Task<> choosePhoto(QPointer<DraftField> self);

    QString m_label;
    ChangeHandler m_onChanged;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QPushButton* m_choosePhoto = nullptr;
    bool m_settingText = false;
};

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
