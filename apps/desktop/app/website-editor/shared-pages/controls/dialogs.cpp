#include "website-editor/shared-pages/controls/dialogs.h"

#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/labels.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace {

// Where a dialog's result waits for the task that opened it.
class DialogOutcome : public QObject {
    Q_OBJECT
  public:
    bool done() const { return m_done; }
    int result() const { return m_result; }
    void finish(int result) {
        if (m_done)
            return;
        m_done = true;
        m_result = result;
        emit finished();
    }

  signals:
    void finished();

  private:
    bool m_done = false;
    int m_result = 0;
};

} // namespace

namespace {

// The margins of a dialogFrame round its content.
constexpr int dialogMarginX = 24;

// `dialog` in the look of the console's dialogs: modal, deleting itself when
// closed, `width` wide, the title at the top of its vertical layout.
template <typename Dialog> Dialog* framedDialog(QWidget* parent, const QString& objectName, const QString& title,
                                                int width) {
    auto* dialog = new Dialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setFixedWidth(width);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(dialogMarginX, 22, dialogMarginX, 18);
    layout->setSpacing(12);
    auto* titleLabel = plainLabel(title, QStringLiteral("DialogTitle"), dialog);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    return dialog;
}

// The scroll area of a dialog's content: as tall as the content at its width,
// up to what the screen leaves for it. It is no Tab stop of its own: Tab goes
// to the content's controls, and the area scrolls to show each.
class DialogContentScroll : public QScrollArea {
  public:
    DialogContentScroll(int contentWidth, QDialog* dialog) : QScrollArea(dialog), m_contentWidth(contentWidth) {
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override {
        const QWidget* content = widget();
        int height = 0;
        if (content)
            height = content->hasHeightForWidth() ? content->heightForWidth(m_contentWidth)
                                                  : content->sizeHint().height();
        return QSize(m_contentWidth, qMin(height, roomLeft()));
    }
    QSize minimumSizeHint() const override { return QSize(m_contentWidth, qMin(120, sizeHint().height())); }

  protected:
    // A content whose layout changed changes what the area asks for.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

  private:
    // What the screen leaves for the content, after the dialog's title,
    // buttons, margins and window frame. A dialog opened over another dialog
    // may be taller than the one below it.
    int roomLeft() const {
        const QScreen* shownOn = screen();
        const int room = shownOn ? shownOn->availableGeometry().height() : 0;
        return qMax(160, room - 220);
    }

    int m_contentWidth;
};

} // namespace

QDialog* dialogFrame(QWidget* parent, const QString& objectName, const QString& title, int width) {
    return framedDialog<QDialog>(parent, objectName, title, width);
}

HoldableDialog* holdableDialogFrame(QWidget* parent, const QString& objectName, const QString& title, int width) {
    return framedDialog<HoldableDialog>(parent, objectName, title, width);
}

void HoldableDialog::reject() {
    if (!m_held)
        QDialog::reject();
}

void HoldableDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !m_escapeCloses) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void HoldableDialog::closeEvent(QCloseEvent* event) {
    if (m_held) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

int dialogWidthFor(int contentWidth) {
    return contentWidth + 2 * dialogMarginX;
}

QScrollArea* addScrollingContent(QDialog* dialog, QWidget* content, int contentWidth) {
    auto* scroll = new DialogContentScroll(contentWidth, dialog);
    scroll->setObjectName(QStringLiteral("DialogContentScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->setObjectName(content->objectName().isEmpty() ? QStringLiteral("DialogContent") : content->objectName());
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    dialog->layout()->addWidget(scroll);
    return scroll;
}

QList<QPushButton*> addDialogButtons(QDialog* dialog, const QList<DialogButton>& buttons) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    QList<QPushButton*> pushes;
    for (const DialogButton& button : buttons) {
        auto* push = actionButton(button.text,
                                  button.filled ? QStringLiteral("filled") : QStringLiteral("text"), dialog);
        row->addWidget(push);
        pushes << push;
    }
    auto* layout = static_cast<QVBoxLayout*>(dialog->layout());
    layout->addSpacing(6);
    layout->addLayout(row);
    return pushes;
}

QDialog* messageDialog(QWidget* parent, const QString& title, const QString& text, bool selectable,
                       const QList<DialogButton>& buttons, int width) {
    QDialog* dialog = dialogFrame(parent, QStringLiteral("MessageDialog"), title, width);
    QLabel* textLabel = selectable ? selectableTextLabel(text, QStringLiteral("DialogText"), dialog)
                                   : wrappedLabel(text, QStringLiteral("DialogText"), dialog);
    dialog->layout()->addWidget(textLabel);
    const QList<QPushButton*> pushes = addDialogButtons(dialog, buttons);
    for (int i = 0; i < pushes.size(); ++i) {
        const int result = buttons[i].result;
        QObject::connect(pushes[i], &QPushButton::clicked, dialog,
                         [dialog, result] { dialog->done(result); });
    }
    return dialog;
}

QCoro::Task<int> dialogResult(QDialog* dialog) {
    DialogOutcome outcome;
    QObject::connect(dialog, &QDialog::finished, &outcome,
                     [&outcome](int result) { outcome.finish(result); });
    QObject::connect(dialog, &QObject::destroyed, &outcome, [&outcome] { outcome.finish(0); });
    dialog->open();
    if (!outcome.done())
        co_await qCoro(&outcome, &DialogOutcome::finished);
    co_return outcome.result();
}

#include "dialogs.moc"
