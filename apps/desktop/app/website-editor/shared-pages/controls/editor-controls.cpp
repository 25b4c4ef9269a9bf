/*
 * Supplies the widgets the website editors are built from: labels, buttons, tables, drop-downs,
 * draft fields and dialogs. Looks are mostly left to the style sheet, which finds widgets by the
 * object names and dynamic properties set here, so renaming one changes its look. Photo picking
 * goes through one process-wide selector that must be installed before a field can use it. A
 * dialog is framed first, then given its content and its buttons in the order they should appear,
 * and last handed to dialogResult, which opens it and waits.
 */
#include "website-editor/shared-pages/controls/editor-controls.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/accessible-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/labels.h"
#include "website-editor/shared-pages/controls/notice.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QRegularExpression>
#include <QStyle>
#include <QStylePainter>
#include <QTableView>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <qcoro/qcorosignal.h>

namespace {

// Where a dialog's result waits for the task that opened it.
class DialogOutcome : public QObject {
    Q_OBJECT
  public:
    bool done() const { return m_done; }
    int result() const { return m_result; }
    void finish(int result) {
        // The first outcome wins. A dialog that deletes itself on closing emits finished and later
        // destroyed, and the second must not replace the real result with 0.
        if (m_done)
            return;
        m_done = true;
        m_result = result;
        // Emitted after both fields are set, because the waiting task may resume inside this call
        // and read them.
        emit finished();
    }

  signals:
    void finished();

  private:
    bool m_done = false;
    int m_result = 0;
};

WebsitePhotoSelector& photoSelector() {
    // Created empty on first use and shared by the whole process; setWebsitePhotoSelector fills it
    // and selectWebsitePhoto reads it.
    static WebsitePhotoSelector selector;
    return selector;
}

QLabel* iconLabel(OpsIcon icon, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The pixmap is made for the parent's pixel ratio, so the icon stays sharp on scaled screens
    // while the label keeps its logical size. `parent` must not be null.
    label->setPixmap(opsIcon(icon, color).pixmap(QSize(size, size), parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

QString opsStyleSheet() {
    QFile file(QStringLiteral(":/tarnwick/ops-style.qss"));
    // Without the resource the sheet is empty and the widgets keep the plain Qt look; no error is
    // reported.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString signInStyleSheet() {
    const QString sheet = opsStyleSheet();
    // The cut depends on this exact comment text in the style sheet. If it is reworded, indexOf
    // gives -1 and the whole sheet is returned.
    const qsizetype screens = sheet.indexOf(QStringLiteral("/* The console's screens."));
    return screens < 0 ? sheet : sheet.left(screens);
}

QString buttonText(const QString& text) {
    QString shown = text;
    // Qt reads a single "&" in a button's text as the mark of a shortcut key. "Food & drink"
    // becomes "Food && drink", which is drawn with one "&".
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Without this Qt guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* actionButton(const QString& text, const QString& variant, QWidget* parent) {
    auto* button = new QPushButton(buttonText(text), parent);
    button->setProperty("variant", variant);
    // Takes the original text, not the one with doubled ampersands, so a screen reader gets the
    // words as written.
    button->setAccessibleName(text);
    // In a dialog a QPushButton is otherwise an auto-default button, which Enter could press while
    // the focus is in another control.
    button->setAutoDefault(false);
    return button;
}

void setStyleProperty(QWidget* widget, const char* name, const QVariant& value) {
    // An unchanged value skips the repolish, which makes the style work out the widget's look
    // again.
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // A style sheet does not look again at its property selectors when a dynamic property changes.
    // Unpolishing and polishing makes it match its rules against the new value.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QWidget* unavailableScreen(const QString& title, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 28, 32, 28);
    auto* panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("Unavailable"));
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(24, 24, 24, 24);
    inner->setSpacing(6);
    inner->addWidget(plainLabel(title, QStringLiteral("UnavailableTitle"), panel));
    auto* text = plainLabel(QStringLiteral("This screen is not available in this build yet."),
                            QStringLiteral("UnavailableText"), panel);
    text->setWordWrap(true);
    inner->addWidget(text);
    layout->addWidget(panel);
    // Pushes the panel to the top of the page instead of letting it fill the height.
    layout->addStretch(1);
    page->setAccessibleName(title);
    return page;
}

QFrame* dividerLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("Divider"));
    line->setFixedHeight(1);
    return line;
}

namespace {

// A table's column header whose captions its font draws in capitals, widely
// spaced, whatever font the style sheet gives it (a style sheet's polish
// replaces the widget's font).
class CaptionHeader : public QHeaderView {
  public:
    // The style sheet may replace this font later; changeEvent then applies the capitals again.
    explicit CaptionHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { capitalize(); }

  protected:
    void changeEvent(QEvent* event) override {
        QHeaderView::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            capitalize();
    }

  private:
    void capitalize() {
        // Ends the recursion: setFont sends a FontChange event, which leads back here through
        // changeEvent, and by then the font is already in capitals.
        if (font().capitalization() == QFont::AllUppercase)
            return;
        QFont caption = font();
        caption.setCapitalization(QFont::AllUppercase);
        caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        setFont(caption);
    }
};

} // namespace

QTableView* recordTable(QAbstractItemModel* model, const QString& objectName, const QString& accessibleName,
                        QWidget* parent) {
    // The other overload does the setup, so a caller with its own QTableView subclass gets the
    // same table.
    return recordTable(new QTableView(parent), model, objectName, accessibleName);
}

QTableView* recordTable(QTableView* table, QAbstractItemModel* model, const QString& objectName,
                        const QString& accessibleName) {
    // Must come before the settings on horizontalHeader() below: the table drops its former header
    // when it gets a new one, and anything set on that would be lost.
    table->setHorizontalHeader(new CaptionHeader(table));
    table->setObjectName(objectName);
    table->setAccessibleName(accessibleName);
    table->setModel(model);
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // A table is one Tab stop: the arrows move through its rows, Tab goes on past it.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* columns = table->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    // The user cannot drag the columns and they do not follow their contents; widths have to be
    // set in code.
    columns->setSectionResizeMode(QHeaderView::Fixed);
    return table;
}

Panel::Panel(QWidget* child, int padding, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel"));
    setProperty("panel", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    // The layout makes the panel the child's parent, so the panel owns it from here on. Null
    // leaves an empty panel.
    if (child)
        layout->addWidget(child);
}

Note::Note(const QString& text, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Note"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    layout->addWidget(iconLabel(OpsIcon::Info, 18, QColor(0x1f, 0x5f, 0x8b), this), 0, Qt::AlignTop);
    auto* label = plainLabel(text, QStringLiteral("NoteText"), this);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
}

ElidedLabel::ElidedLabel(const QString& text, const QString& objectName, QWidget* parent) : QLabel(text, parent) {
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    // Ignoring the text's width lets the layout make the label narrower than its text; otherwise a
    // long text would widen the whole row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
}

// Shortens the text at each paint for the current width, so a resize needs no bookkeeping and
// text() still returns the full string. It replaces QLabel's drawing altogether: alignment is
// fixed here, and a pixmap or word wrap would have no effect.
void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

Eyebrow::Eyebrow(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("Eyebrow"));
    setTextFormat(Qt::PlainText);
    // The words stay as written (a screen reader reads "Trip", not "TRIP"); the font draws them in capitals.
    QFont small = font();
    small.setPixelSize(10);
    small.setBold(true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    small.setCapitalization(QFont::AllUppercase);
    setFont(small);
}

PageHeading::PageHeading(const QString& title, const QString& subtitle, QWidget* action, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("PageHeading"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 24);
    layout->setSpacing(16);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* titleLabel = plainLabel(title, QStringLiteral("PageHeadingTitle"), this);
    titleLabel->setWordWrap(true);
    titleLabel->setAccessibleName(title);
    auto* subtitleLabel = plainLabel(subtitle, QStringLiteral("PageHeadingSubtitle"), this);
    subtitleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);
    // The heading becomes the parent of the given widget and so its owner. Null leaves the full
    // width to the texts.
    if (action) {
        action->setParent(this);
        layout->addWidget(action, 0, Qt::AlignTop);
    }
}

StatusPill::StatusPill(const QString& status, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("StatusPill"));
    // The property is there for the style sheet and for isPublished. The comparison is exact:
    // "Published" gives true, while "published" or "Draft" gives false. It is set once and does
    // not follow a later change of the text.
    setProperty("published", status == QStringLiteral("Published"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 10, 3);
    layout->setSpacing(6);
    auto* dot = new QLabel(this);
    dot->setObjectName(QStringLiteral("StatusPillDot"));
    dot->setFixedSize(6, 6);
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    m_text = plainLabel(status, QStringLiteral("StatusPillText"), this);
    layout->addWidget(m_text);
    setAccessibleName(status);
}

QString StatusPill::status() const {
    return m_text->text();
}
bool StatusPill::isPublished() const {
    return property("published").toBool();
}

ImageBlock::ImageBlock(const QString& label, int height, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ImageBlock"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    // Together with the stretch at the end this keeps icon and label in the vertical middle of the
    // fixed height.
    layout->addStretch(1);
    layout->addWidget(iconLabel(OpsIcon::Landscape, 28, QColor(0x8a, 0x94, 0x9c), this), 0, Qt::AlignHCenter);
    auto* text = plainLabel(label, QStringLiteral("ImageBlockLabel"), this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch(1);
    setAccessibleName(label);
}

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent) {
    installAccessibleControls(); // named by its label on the accessibility bus, not by its entry
    setFocusPolicy(Qt::StrongFocus); // not Qt::WheelFocus: the wheel never picks a drop-down
    // The width comes from the minimum of 12 characters set below, not from the longest entry, so
    // a long entry cannot widen the form. paintEvent shortens what does not fit.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    view()->setTextElideMode(Qt::ElideRight);
}

void ChoiceBox::wheelEvent(QWheelEvent* event) {
    // With the focus the wheel changes the choice as in a normal drop-down. Without it the event
    // goes to the page, so scrolling past a box cannot alter its value.
    if (hasFocus()) {
        QComboBox::wheelEvent(event);
        return;
    }
    // Handed to the widgets under the box, nearest first, until one takes it
    // (the page's scroll area); Qt would hand on only a wheel of the window system.
    event->accept();
    QPointF position = event->position();
    // Each round moves one parent up and sends that widget a fresh event. The window itself is
    // still tried, and then the loop ends.
    for (QWidget* widget = this; !widget->isWindow() && widget->parentWidget();) {
        // Keeps the point in the receiver's own coordinates: a box at (20, 300) in its parent
        // turns (5, 8) into (25, 308).
        position = widget->mapToParent(position);
        widget = widget->parentWidget();
        QWheelEvent passed(position, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                           event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                           event->source());
        // A new event starts out accepted. Clearing that first means isAccepted() is true below
        // only when a receiver took it.
        passed.ignore();
        QApplication::sendEvent(widget, &passed);
        if (passed.isAccepted())
            return;
    }
}

// Draws the box in the style's usual two steps, frame first and then label, so that the label text
// can be changed in between. Only the drawing option is altered; currentText() of the box stays
// complete.
void ChoiceBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no entry chosen, the placeholder takes the text's place in the palette's placeholder
    // colour.
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // An icon takes its width and a gap of 4 from the text. In a field 120 wide with a 16 wide
    // icon, 120 - 20 - 2 = 98 pixels are left for the words.
    const int iconRoom = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - iconRoom - 2);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void setWebsitePhotoSelector(WebsitePhotoSelector selector) {
    // Replaces the selector for later requests; one already running goes on with its own copy. An
    // empty function turns photo selection off again.
    photoSelector() = std::move(selector);
}

QCoro::Task<std::optional<QString>> selectWebsitePhoto(QWidget* context) {
    // The copy lives in this coroutine until it ends, so the selector's captures stay valid
    // through the wait even if another one is installed meanwhile.
    const WebsitePhotoSelector selector = photoSelector();
    // Thrown inside the coroutine, so the caller meets it at its co_await, as
    // DraftField::choosePhoto does in its try block.
    if (!selector)
        throw PlatformError(QStringLiteral("Photo selection is not available in this build yet."));
    co_return co_await selector(context);
}

bool DraftField::offersPhotoChoice(const QString& label, const QString& value) {
    static const QRegularExpression photoLabel(QStringLiteral("(photo|image|artwork|background|logo).*url"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Either test is enough: a "/media/" value makes a photo field under any label, and a label
    // such as "Logo URL" does so even while the value is empty.
    return value.startsWith(QStringLiteral("/media/")) || photoLabel.match(label).hasMatch();
}

DraftField::DraftField(const QString& label, const QString& value, ChangeHandler onChanged, int lines,
                       const QString& hint, const QString& help, QWidget* parent)
    : QWidget(parent), m_label(label), m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("DraftField"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(6);

    auto* caption = plainLabel(label, QStringLiteral("DraftFieldLabel"), this);
    layout->addWidget(caption);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    // Zero or negative line counts also give the single-line input.
    if (lines <= 1) {
        m_line = new QLineEdit(value, this);
        m_line->setPlaceholderText(hint);
        m_line->setAccessibleName(label);
        // Setting the text leaves the caret at its end, which would scroll a long value to its
        // tail.
        m_line->setCursorPosition(0);
        caption->setBuddy(m_line);
        // Programmatic changes do not emit textEdited, so this input needs no m_settingText check.
        connect(m_line, &QLineEdit::textEdited, this, &DraftField::edited);
        row->addWidget(m_line, 1);
    } else {
        m_lines = new QPlainTextEdit(this);
        m_lines->setPlainText(value);
        m_lines->setPlaceholderText(hint);
        m_lines->setAccessibleName(label);
        // Tab moves on to the next control instead of typing a tab character into the text.
        m_lines->setTabChangesFocus(true);
        const QFontMetrics metrics(m_lines->font());
        const int frame = 2 * (m_lines->frameWidth() + 6);
        // Line heights plus frame and document margins, from the font the input has at this
        // moment; a later font change does not adjust the height.
        m_lines->setFixedHeight(lines * metrics.lineSpacing() + frame +
                                int(m_lines->document()->documentMargin() * 2));
        caption->setBuddy(m_lines);
        connect(m_lines, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_settingText)
                edited(m_lines->toPlainText());
        });
        row->addWidget(m_lines, 1);
    }

    m_choosePhoto = actionButton(QStringLiteral("Choose photo"), QStringLiteral("text"), this);
    m_choosePhoto->setObjectName(QStringLiteral("ChoosePhoto"));
    m_choosePhoto->setAccessibleName(QStringLiteral("Choose photo for ") + label); // which of the screen's photos
    m_choosePhoto->setIcon(opsIcon(OpsIcon::AddPhoto, QColor(0x1f, 0x5f, 0x8b)));
    // The returned task is not awaited: the click handler returns at once and the selection runs
    // on by itself. choosePhoto therefore has to handle its own failures.
    connect(m_choosePhoto, &QPushButton::clicked, this, [this] { choosePhoto(this); });
    row->addWidget(m_choosePhoto, 0, lines <= 1 ? Qt::AlignVCenter : Qt::AlignTop);
    layout->addLayout(row);

    if (!help.isEmpty()) {
        auto* helpLabel = plainLabel(help, QStringLiteral("DraftFieldHelp"), this);
        helpLabel->setWordWrap(true);
        layout->addWidget(helpLabel);
    }
    updatePhotoButton();
}

QString DraftField::text() const {
    return m_line ? m_line->text() : m_lines->toPlainText();
}

QWidget* DraftField::editor() const {
    if (m_line)
        return m_line;
    return m_lines;
}

void DraftField::setValue(const QString& value) {
    if (value == text())
        return; // the echo of the user's own typing: caret and selection stay
    // setPlainText emits textChanged before it returns, and the flag keeps that from being
    // reported as typing.
    m_settingText = true;
    if (m_line)
        m_line->setText(value);
    else
        m_lines->setPlainText(value);
    m_settingText = false;
    // A stored value can start or stop being a "/media/" path, so the button is checked here too,
    // not just after typing.
    updatePhotoButton();
}

void DraftField::edited(const QString& text) {
    // Called from a signal, where an exception must not travel back into Qt's event handling. The
    // typed text stays in the input after a failure.
    try {
        report(text);
    } catch (const std::exception& error) {
        showNotice(this, errorText(error));
    }
}

void DraftField::report(const QString& text) {
    updatePhotoButton();
    // The handler is optional; without one the field still edits and updates its photo button.
    if (m_onChanged)
        m_onChanged(text);
}

void DraftField::updatePhotoButton() {
    m_choosePhoto->setVisible(offersPhotoChoice(m_label, text()));
}

QCoro::Task<> DraftField::choosePhoto(QPointer<DraftField> self) {
    try {
        const std::optional<QString> reference = co_await selectWebsitePhoto(self.data());
        // Two cases leave everything as it was: the field was destroyed during the selection, or
        // the selection completed without a reference.
        if (!self || !reference)
            co_return;
        // Fills the input first, so that when the handler passes the stored value back, setValue
        // finds the same text and does nothing.
        self->setValue(*reference);
        self->report(*reference);
    } catch (const std::exception& error) {
        // The failure may arrive after the field is gone, and then there is no widget to show the
        // notice on.
        if (self)
            showNotice(self, QStringLiteral("Could not import photo: ") + errorText(error));
    }
}

namespace {

// The margins of a dialogFrame round its content.
constexpr int dialogMarginX = 24;

// `dialog` in the look of the console's dialogs: modal, deleting itself when
// closed, `width` wide, the title at the top of its vertical layout.
template <typename Dialog> Dialog* framedDialog(QWidget* parent, const QString& objectName, const QString& title,
                                                int width) {
    // Parented to the top-level window, so the dialog is modal above the whole window and not tied
    // to the life of the small widget that asked for it. A null parent gives a dialog without an
    // owner.
    auto* dialog = new Dialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setFixedWidth(width);
    // addDialogButtons casts the dialog's layout back to a QVBoxLayout, so this type is part of
    // the contract of every framed dialog.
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
        // Wrapped text gets taller as it gets narrower, so such content is measured at the real
        // content width; its plain size hint could be for another width.
        if (content)
            height = content->hasHeightForWidth() ? content->heightForWidth(m_contentWidth)
                                                  : content->sizeHint().height();
        // On a screen with 1080 pixels available, 860 are left: content 300 high gets 300, and
        // content 900 high gets 860 and scrolls.
        return QSize(m_contentWidth, qMin(height, roomLeft()));
    }
    // Short content is never squeezed: 80 pixels stay 80. Taller content may shrink to 120 and
    // scroll.
    QSize minimumSizeHint() const override { return QSize(m_contentWidth, qMin(120, sizeHint().height())); }

  protected:
    // A content whose layout changed changes what the area asks for.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QScrollArea filters the events of the widget it holds, so no filter has to be installed
        // here. updateGeometry makes the dialog's layout ask sizeHint again; the dialog itself is
        // refitted by adjustSize().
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
        // The floor of 160 keeps some content visible on a very low screen, and also applies when
        // no screen is known and room is 0.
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
    // QDialog sends both Escape and a close request through reject, so this one check covers them
    // while the dialog is held.
    if (!m_held)
        QDialog::reject();
}

void HoldableDialog::keyPressEvent(QKeyEvent* event) {
    // Swallows a plain Escape whether or not the dialog is held. Other keys, and Escape with a
    // modifier, go to QDialog, whose rejection still has to pass the check in reject.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !m_escapeCloses) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void HoldableDialog::closeEvent(QCloseEvent* event) {
    if (m_held) {
        // An ignored close event leaves the window open, and since the close did not happen,
        // WA_DeleteOnClose does not delete the dialog.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

int dialogWidthFor(int contentWidth) {
    // Adds the left and right margin: content 432 wide needs a dialog of 432 + 48 = 480.
    return contentWidth + 2 * dialogMarginX;
}

QScrollArea* addScrollingContent(QDialog* dialog, QWidget* content, int contentWidth) {
    auto* scroll = new DialogContentScroll(contentWidth, dialog);
    scroll->setObjectName(QStringLiteral("DialogContentScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width and grow with its own layout instead of keeping
    // the size it had when it was added.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A name given by the caller is kept, so its own style rules go on matching.
    content->setObjectName(content->objectName().isEmpty() ? QStringLiteral("DialogContent") : content->objectName());
    // The scroll area takes ownership of the content, which is deleted with the dialog.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Goes to the end of the dialog's layout, so this has to be called before addDialogButtons for
    // the buttons to stand below the content.
    dialog->layout()->addWidget(scroll);
    return scroll;
}

QList<QPushButton*> addDialogButtons(QDialog* dialog, const QList<DialogButton>& buttons) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    // The stretch in front pushes the buttons to the right edge.
    row->addStretch(1);
    QList<QPushButton*> pushes;
    for (const DialogButton& button : buttons) {
        auto* push = actionButton(button.text,
                                  button.filled ? QStringLiteral("filled") : QStringLiteral("text"), dialog);
        row->addWidget(push);
        pushes << push;
    }
    // Needs a dialog made by dialogFrame or holdableDialogFrame. The cast is unchecked, so a
    // dialog with another kind of layout, or none, must not be passed.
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
    // The label is created with the text already; this second step applies the bound to text that
    // may be copied.
    if (selectable)
        showBoundedText(textLabel, text);
    dialog->layout()->addWidget(textLabel);
    const QList<QPushButton*> pushes = addDialogButtons(dialog, buttons);
    for (int i = 0; i < pushes.size(); ++i) {
        // The lambda keeps the number itself, because the caller's button list may be gone by the
        // time a button is pressed.
        const int result = buttons[i].result;
        QObject::connect(pushes[i], &QPushButton::clicked, dialog,
                         [dialog, result] { dialog->done(result); });
    }
    return dialog;
}

QCoro::Task<int> dialogResult(QDialog* dialog) {
    // Lives in the coroutine's frame for the whole wait. As the context of both connections it
    // also ends them when the task is over, so a later destroyed signal cannot reach a dead
    // object.
    DialogOutcome outcome;
    QObject::connect(dialog, &QDialog::finished, &outcome,
                     [&outcome](int result) { outcome.finish(result); });
    QObject::connect(dialog, &QObject::destroyed, &outcome, [&outcome] { outcome.finish(0); });
    // Opened only after both connections are made, so no outcome can slip by. open() returns at
    // once and the event loop keeps running.
    dialog->open();
    // If the dialog has finished already, the signal is past and waiting for it would never end.
    if (!outcome.done())
        co_await qCoro(&outcome, &DialogOutcome::finished);
    // Reads the stored outcome and not the dialog, which may have been deleted by now.
    co_return outcome.result();
}

#include "editor-controls.moc"
