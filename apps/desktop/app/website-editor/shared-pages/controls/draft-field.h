#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The frame of a labelled field as DraftField draws it: `field` is named
// "DraftField", its label (`caption`, whose buddy the caller sets) stands at
// the top of `layout`, where the caller adds the input under it, and a gap
// follows below. A field of its own kind (a trip's date) takes the same frame.
struct DraftFieldFrame {
    QVBoxLayout* layout = nullptr;
    QLabel* caption = nullptr;
};
DraftFieldFrame draftFieldFrame(QWidget* field, const QString& label);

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
