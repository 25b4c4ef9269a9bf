/*
 * Measures how the table's live widgets look, so that cells can be laid out and painted without
 * creating widgets for them. Hidden prototypes under the table pick up its style sheet; the first
 * getter called makes read() take their fonts, colours, button and frame width, and later calls
 * reuse them. The geometry methods go through those getters, so they need no set-up call. The
 * height methods add up the same paddings and spacings that the rectangle methods place, so the
 * two must be changed together.
 */
#include "website-editor/trips/participants-cell-look.h"

#include "website-editor/shared-pages/controls/basic-controls.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

namespace {

// Part of every text measurement here; the delegate draws with the same flags.
constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;

ParticipantsCellLook::Type typeOf(QWidget* host, const QString& objectName) {
    QLabel* label = plainLabel(QStringLiteral("x"), objectName, host);
    label->hide();
    // A hidden widget is normally styled only when it is first shown, so this forces the style
    // sheet onto it before its font and colour are read.
    label->ensurePolished();
    return {label->font(), label->palette().color(label->foregroundRole())};
}

} // namespace

// The host is a child of the table so that the table's style sheet reaches the prototypes.
ParticipantsCellLook::ParticipantsCellLook(QWidget* table) : m_host(new QWidget(table)) {
    m_host->setObjectName(QStringLiteral("ParticipantsCellPrototypes"));
    m_host->hide();
}

ParticipantsCellLook::~ParticipantsCellLook() {
    // The table may have destroyed its child already; the pointer is then null and delete does
    // nothing. Otherwise the prototypes go with their host.
    delete m_host.data();
}

// Read when first needed: by then the table is under the window and its style sheet.
void ParticipantsCellLook::read() const {
    // With the host gone no prototype can be made, so the values stay as they are.
    if (m_read || !m_host)
        return;
    m_read = true;
    m_name = typeOf(m_host, QStringLiteral("ParticipantName"));
    m_email = typeOf(m_host, QStringLiteral("ParticipantEmail"));
    m_text = typeOf(m_host, QStringLiteral("ParticipantText"));
    m_noTasks = typeOf(m_host, QStringLiteral("ParticipantNoTasks"));
    m_button = actionButton(QStringLiteral("Payment details"), QStringLiteral("text"), m_host);
    // Set before the button is polished, so that style rules depending on this property count in
    // its size.
    m_button->setProperty("compact", true);
    m_button->hide();
    m_button->ensurePolished();
    m_buttonHeight = m_button->sizeHint().height();
    // Made only for its frame width, which the style sheet can change; hence it is polished before
    // being read.
    auto* list = new QScrollArea(m_host);
    list->setObjectName(QStringLiteral("ParticipantPayments"));
    list->setFrameShape(QFrame::NoFrame);
    list->hide();
    list->ensurePolished();
    m_frame = list->frameWidth();
}

const ParticipantsCellLook::Type& ParticipantsCellLook::name() const {
    read();
    return m_name;
}
const ParticipantsCellLook::Type& ParticipantsCellLook::email() const {
    read();
    return m_email;
}
const ParticipantsCellLook::Type& ParticipantsCellLook::text() const {
    read();
    return m_text;
}
const ParticipantsCellLook::Type& ParticipantsCellLook::noTasks() const {
    read();
    return m_noTasks;
}
QPushButton* ParticipantsCellLook::buttonPrototype() const {
    read();
    return m_button;
}
int ParticipantsCellLook::listFrame() const {
    read();
    return m_frame;
}

// The size the button's style gives it; the table has two texts, each measured once.
QSize ParticipantsCellLook::buttonSize(const QString& text) const {
    // Must run first, because the prototype button used below does not exist until then.
    read();
    if (text == m_sizedText)
        return m_sized;
    if (text == m_sizedText2)
        return m_sized2;
    m_button->setText(text);
    const QSize size = m_button->sizeHint();
    // The newest text takes the first slot and pushes the former one into the second. After
    // "Collect due balance" and then "Payment details" both are held, and neither is measured
    // again; a third text would drop the older one.
    m_sizedText2 = std::exchange(m_sizedText, text);
    m_sized2 = std::exchange(m_sized, size);
    return size;
}

int ParticipantsCellLook::lineHeight(const Type& type, const QString& text) const {
    // The rectangle is so large that nothing wraps; only line breaks in the text add lines.
    return QFontMetrics(type.font).boundingRect(QRect(0, 0, 100000, 100000), textFlags, text).height();
}

int ParticipantsCellLook::wrappedHeight(const Type& type, const QString& text, int width) const {
    return QFontMetrics(type.font).boundingRect(QRect(0, 0, width, 100000), textFlags | Qt::TextWordWrap, text).height();
}

int ParticipantsCellLook::customerHeight() const {
    // Counts one line for the name, while nameRect grows when the name wraps.
    return 2 * paddingY + QFontMetrics(name().font).height() + nameSpacing + QFontMetrics(email().font).height();
}

int ParticipantsCellLook::collectableHeight() const {
    // Matches collectRect: amount line, spacing and button, with the padding above and below.
    return 2 * paddingY + QFontMetrics(text().font).height() + lineSpacingUnderAmount +
           buttonSize(QStringLiteral("Collect due balance")).height();
}

int ParticipantsCellLook::cardHeight() const {
    return 2 * paddingY + 2 * QFontMetrics(text().font).lineSpacing();
}

int ParticipantsCellLook::paymentEntryHeight() const {
    // Every payment counts as two lines of text, whatever its own text is; paymentEntries uses the
    // same measure.
    return lineHeight(text(), QStringLiteral("$\n0")) + buttonSpacing + buttonSize(QStringLiteral("Payment details")).height();
}

int ParticipantsCellLook::paymentsHeight(int payments) const {
    // Without this case no payments would give a height with minus one spacing. Three payments
    // give three entries and two spacings, plus padding and frame.
    if (payments == 0)
        return 0;
    return payments * paymentEntryHeight() + (payments - 1) * entrySpacing + 2 * paddingY + 2 * listFrame();
}

// The height of the tasks' lines in a tasks cell of `width`, counted until it reaches `enough`.
int ParticipantsCellLook::tasksHeight(const QList<QString>& tasks, int width, int enough) const {
    const int wrapAt = width - 2 * listFrame() - 2 * paddingX;
    int height = 2 * paddingY + 2 * listFrame();
    if (tasks.isEmpty())
        return height + QFontMetrics(noTasks().font).height();
    for (qsizetype i = 0; i < tasks.size() && height < enough; ++i)
        height += (i > 0 ? taskSpacing : 0) + wrappedHeight(text(), tasks[i], wrapAt);
    return height;
}

QRect ParticipantsCellLook::nameRect(const QSize& cell, const QString& name) const {
    const int width = cell.width() - 2 * paddingX;
    return QRect(paddingX, paddingY, width, wrappedHeight(this->name(), name, width));
}

QRect ParticipantsCellLook::emailRect(const QSize& cell, const QRect& name) const {
    // bottom() is the last row inside a rectangle: a name with top 10 and height 18 has bottom 27,
    // so the next free row is 28, and the spacing comes after it.
    return QRect(paddingX, name.bottom() + 1 + nameSpacing, cell.width() - 2 * paddingX,
                 QFontMetrics(email().font).height());
}

QRect ParticipantsCellLook::amountRect(const QSize& cell) const {
    return QRect(paddingX, paddingY, cell.width() - 2 * paddingX, QFontMetrics(text().font).height());
}

QRect ParticipantsCellLook::collectRect(const QSize& cell) const {
    const QSize size = buttonSize(QStringLiteral("Collect due balance"));
    const QRect amount = amountRect(cell);
    // Aligned to the right edge like the amount above it: the left side is the cell's width less
    // the padding and the button's own width.
    return QRect(QPoint(cell.width() - paddingX - size.width(), amount.bottom() + 1 + lineSpacingUnderAmount), size);
}

// Stacks the payments from the top and returns all of them, even those below the cell's end; the
// cell's size plays no part, and the caller decides what is visible.
QList<ParticipantsCellLook::Entry> ParticipantsCellLook::paymentEntries(const QSize&, int payments) const {
    QList<Entry> entries;
    const int frame = listFrame();
    const int textHeight = lineHeight(text(), QStringLiteral("$\n0"));
    const QSize button = buttonSize(QStringLiteral("Payment details"));
    int y = frame + paddingY;
    for (int i = 0; i < payments; ++i) {
        Entry entry;
        // Wide enough that a payment's text never wraps, which keeps every entry at the same
        // height.
        entry.text = QRect(frame + paddingX, y, 100000, textHeight);
        entry.button = QRect(QPoint(frame + paddingX, y + textHeight + buttonSpacing), button);
        entries << entry;
        // The next entry starts one entry height plus entrySpacing further down, the same step
        // paymentsHeight counts with.
        y = entry.button.bottom() + 1 + entrySpacing;
    }
    return entries;
}

int ParticipantsCellLook::taskWidth(const QSize& cell, const QList<QString>& tasks) const {
    const int full = cell.width() - 2 * listFrame() - 2 * paddingX;
    // A cell whose lines are taller than it has its scroll bar, and less room.
    if (tasksHeight(tasks, cell.width(), cell.height() + 1) > cell.height())
        return full - scrollBarWidth;
    return full;
}
