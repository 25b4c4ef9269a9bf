/*
 * Shows the accounts that may use the console and lets the user add, remove and restore them
 * through calls handed to the constructor. A load, an addition and a removal each go through the
 * coroutine run, which blocks a second call while one is pending and takes the reply as the
 * complete new list. The reply is stored in m_users, then showUsers copies it into the table model
 * and rebuilds the cell widgets. After that redraw brings the messages, placeholder and enabled
 * states in line with the page's state. The coroutines hold the page through a QPointer and test
 * it after a wait, because the page may be destroyed meanwhile.
 */
#include "settings/ops-users-page.h"

#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/elided-address-label.h"
#include "website-editor/shared-pages/controls/row-controls.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

namespace {

// Shown for a failed load and a failed change alike; the text of the exception itself is not
// passed on to the user.
const QString failure =
    QStringLiteral("Could not update Ops Users. Refresh to check the current access list, then try again.");

// The values are the model's column numbers, so their order must match the headings in headerData.
// ColumnCount comes last and so equals the number of real columns, 4.
enum Column { EmailColumn, AccessColumn, AddedColumn, ActionColumn, ColumnCount };

// The day an account was added, in local time: "Jan 5, 2025". The month
// names are fixed English abbreviations, whatever the locale.
QString addedDay(const QDateTime& createdAt) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Converting to local time first can move the day: 23:30 UTC on Jan 5 is "Jan 6" at UTC+2.
    // QDate counts months from 1, hence the subtraction below.
    const QDate day = createdAt.toLocalTime().date();
    return QStringLiteral("%1 %2, %3")
        .arg(QLatin1String(months[day.month() - 1]))
        .arg(day.day())
        .arg(day.year(), 4, 10, QLatin1Char('0'));
}

// A cell's content with the table's cell padding, polished, so that the
// columns sized from their contents measure it in its style-sheet font.
QWidget* cell(QWidget* content, QWidget* extra = nullptr) {
    // Made without a parent: the view takes ownership when the caller passes the box to
    // setIndexWidget. The layout in turn makes the content and the extra widget children of the
    // box, so they are destroyed with it.
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("OpsUserCell"));
    box->setAttribute(Qt::WA_StyledBackground); // shows the keyboard's current cell
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    layout->addWidget(content);
    if (extra)
        layout->addWidget(extra);
    // Takes the spare width, so the content keeps to the left when the column is wider than it
    // needs.
    layout->addStretch(1);
    for (QWidget* widget : {content, extra})
        if (widget)
            widget->ensurePolished();
    return box;
}

// Gives a cell's widget the whole cell: the style sheet's item padding is for
// texts the view draws, and the cell widgets bring their own.
class WholeCellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The view places widgets set with setIndexWidget through the column's delegate, so this
    // override applies to them although the table has no editing.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }
};

} // namespace

// The rows of the list, one per account in reply order. The widgets of the
// e-mail, access and action cells are set on the view by the page; the model
// gives the headings, the day added and each cell's text for assistive technology.
class OpsUsersTableModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void setUsers(const OpsUsers& users) {
        // The reset tells the view to drop what it knows of the old rows, so the number of rows
        // and their order may change freely between two lists.
        beginResetModel();
        m_users = users;
        endResetModel();
    }
    // The reference points into the model's own list and is good until the next setUsers. The
    // index must be below rowCount().
    const OpsUserRow& row(int index) const { return m_users.users.at(index); }
    // An exact comparison, upper and lower case included, between two addresses of the same reply.
    bool isCurrent(int index) const { return row(index).email == m_users.currentEmail; }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A table has no child rows, so a valid parent has none; the same holds for the columns.
        return parent.isValid() ? 0 : int(m_users.users.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        // The other columns return no display text: their cell widgets show it, and the view would
        // otherwise paint the same words beneath them.
        if (role == Qt::DisplayRole && index.column() == AddedColumn)
            return addedDay(row(index.row()).createdAt);
        if (role == Qt::AccessibleTextRole)
            return cellText(index);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const headings[] = {"EMAIL", "ACCESS", "ADDED", ""};
        // The range check also guards the array access below. Row headings and other roles fall
        // through to the base class.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
            return QString::fromLatin1(headings[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

  private:
    // Repeats in words what showUsers puts into the cell widgets, so a text changed in one place
    // must be changed in the other. For another user's active account the four cells read the
    // address, "Active", the day and "Remove access".
    QString cellText(const QModelIndex& index) const {
        const OpsUserRow& user = row(index.row());
        switch (index.column()) {
        case EmailColumn:
            return isCurrent(index.row()) ? user.email + QStringLiteral(" (You)") : user.email;
        case AccessColumn:
            return user.active ? QStringLiteral("Active") : QStringLiteral("Removed");
        case AddedColumn:
            return addedDay(user.createdAt);
        default:
            if (isCurrent(index.row()))
                return QStringLiteral("Your account");
            return user.active ? QStringLiteral("Remove access") : QStringLiteral("Restore access");
        }
    }

    OpsUsers m_users;
};

// Builds the widgets once and loads nothing; the first load waits for showEvent. The closing
// redraw touches nearly all of the controls made here, so it has to stay last.
OpsUsersPage::OpsUsersPage(Load load, Change add, Change remove, QWidget* parent)
    : QWidget(parent), m_load(std::move(load)), m_add(std::move(add)), m_remove(std::move(remove)) {
    setObjectName(QStringLiteral("ops-users-page"));
    setAccessibleName(QStringLiteral("Ops Users"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(12);

    auto* heading = new QHBoxLayout();
    heading->addWidget(plainLabel(QStringLiteral("Ops Users"), QStringLiteral("OpsUsersTitle"), this));
    heading->addStretch(1);
    m_refreshButton = actionButton(QStringLiteral("Refresh"), QStringLiteral("outlined"), this);
    m_refreshButton->setIcon(opsIcon(OpsIcon::Refresh));
    connect(m_refreshButton, &QPushButton::clicked, this, &OpsUsersPage::refreshUsers);
    heading->addWidget(m_refreshButton);
    layout->addLayout(heading);

    auto* intro = plainLabel(
        QStringLiteral("Manage who can access Tarnwick Ops. Users sign in with Google using their listed email."),
        QStringLiteral("OpsUsersIntro"), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* emailLabel = plainLabel(QStringLiteral("Email address"), QStringLiteral("OpsUserEmailLabel"), this);
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("ops-user-email"));
    m_email->setAccessibleName(emailLabel->text());
    m_email->setPlaceholderText(QStringLiteral("name@example.com"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhPreferLowercase);
    emailLabel->setBuddy(m_email);
    // Return in the field and a click on the button take the same path, with the same checks.
    connect(m_email, &QLineEdit::returnPressed, this, &OpsUsersPage::addUser);
    m_addButton = actionButton(QStringLiteral("Add user"), QStringLiteral("filled"), this);
    m_addButton->setObjectName(QStringLiteral("ops-user-add"));
    m_addButton->setIcon(opsIcon(OpsIcon::PersonAdd, Qt::white));
    connect(m_addButton, &QPushButton::clicked, this, &OpsUsersPage::addUser);
    m_emailCheckLabel = plainLabel({}, QStringLiteral("OpsUserEmailCheck"), this);
    auto* form = new QGridLayout();
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(4);
    form->addWidget(emailLabel, 0, 0);
    form->addWidget(m_email, 1, 0);
    form->addWidget(m_addButton, 1, 1);
    form->addWidget(m_emailCheckLabel, 2, 0);
    form->setColumnStretch(0, 1);
    auto* formRow = new QHBoxLayout();
    formRow->addLayout(form);
    formRow->addStretch(1);
    // Splits the row's width about 3 to 2 between the form and empty space, so at 1000 pixels the
    // form gets roughly 600. Within the form the address field takes what the button leaves.
    formRow->setStretch(0, 3);
    formRow->setStretch(1, 2);
    layout->addLayout(formRow);

    m_errorLine = plainLabel({}, QStringLiteral("OpsUsersError"), this);
    m_errorLine->setWordWrap(true);
    layout->addWidget(m_errorLine);
    m_successLine = plainLabel({}, QStringLiteral("OpsUsersSuccess"), this);
    m_successLine->setWordWrap(true);
    layout->addWidget(m_successLine);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("OpsUsersProgress"));
    // Equal minimum and maximum make Qt show a moving bar without a percentage, as the length of a
    // call is unknown.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Working"));
    layout->addWidget(m_progress);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("OpsUsersList"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    m_list = new QStackedWidget(box);
    m_placeholder = plainLabel({}, QStringLiteral("OpsUsersPlaceholder"), m_list);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    m_model = new OpsUsersTableModel(this);
    m_table = new QTableView(m_list);
    m_table->setObjectName(QStringLiteral("OpsUsersTable"));
    // The model must be set before a resize mode is given to a single column below: the header has
    // no sections until it knows the model's columns.
    m_table->setModel(m_model);
    m_table->setAccessibleName(QStringLiteral("Ops users"));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    useRowControlsFromKeyboard(m_table);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(48);
    // The address takes the room the other columns, sized from their contents
    // once the rows' widgets are in (showUsers), leave.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Must follow the call above, which sets the mode of all columns and would undo this
    // exception.
    m_table->horizontalHeader()->setSectionResizeMode(EmailColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setMinimumSectionSize(80);
    auto* wholeCells = new WholeCellDelegate(m_table);
    // The view does not own a column's delegate, so the table is its parent. The added column
    // keeps the default delegate, because its text is drawn by the view and needs the item
    // padding.
    for (int column : {EmailColumn, AccessColumn, ActionColumn})
        m_table->setItemDelegateForColumn(column, wholeCells);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_list->addWidget(m_placeholder);
    m_list->addWidget(m_table);
    boxLayout->addWidget(m_list);
    layout->addWidget(box, 1);

    redraw();
}

void OpsUsersPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show loads. Showing the page again keeps the list it has, and a failed first
    // load is not repeated until the user presses Refresh.
    if (!m_loadStarted) {
        m_loadStarted = true;
        refreshUsers();
    }
}

// ---------------------------------------------------------------- actions

void OpsUsersPage::refreshUsers() {
    // Without a success text a refresh ends silently, and run also clears the message of an
    // earlier change.
    run(this, m_load, std::nullopt);
}

void OpsUsersPage::addUser() {
    if (m_busy)
        return;
    QString email;
    try {
        // The address sent is the one opsUserEmail returns. When it throws, its message appears
        // under the field and no call is made.
        email = opsUserEmail(jsonText(m_email->text()));
    } catch (const FormatError& error) {
        m_emailCheck = error.message();
        redraw();
        return;
    }
    // No redraw is needed here: run redraws as it starts, which hides the old message.
    m_emailCheck.reset();
    runAdd(this, email);
}

void OpsUsersPage::removeAccess(const QString& email) {
    // The test of m_users comes before it is dereferenced. The user's own account is refused here
    // as well, although its row has no button.
    if (m_busy || !m_users || email == m_users->currentEmail)
        return;
    confirmRemove(this, email);
}

void OpsUsersPage::restoreAccess(const QString& email) {
    // Restoring is the add call with an address already listed. Unlike runAdd, it leaves the text
    // typed in the address field alone.
    run(
        this, [add = m_add, email] { return add(email); },
        QStringLiteral("Ops access restored for ") + email + QStringLiteral("."));
}

// Gives true only when the reply has replaced the list. The parameters are taken by value, so they
// live in the coroutine's frame while it waits; references to a caller's temporaries would dangle
// after the first suspension.
QCoro::Task<bool> OpsUsersPage::run(QPointer<OpsUsersPage> self, Call call, std::optional<QString> success) {
    // Nothing is awaited between this test and setting m_busy, so on the one GUI thread two calls
    // cannot both pass. The refused one returns false and leaves the messages on screen untouched.
    if (!self || self->m_busy)
        co_return false;
    self->m_busy = true;
    self->m_error.reset();
    self->m_success.reset();
    self->redraw();
    bool done = false;
    try {
        // Inside the try, so that an exception thrown while the call is being made is reported
        // like one thrown while waiting.
        QCoro::Task<OpsUsers> pending = call();
        OpsUsers users = co_await std::move(pending);
        if (!self)
            co_return false;
        // Must be set before showUsers, which dereferences m_users.
        self->m_users = std::move(users);
        self->m_success = std::move(success);
        self->showUsers();
        done = true;
    } catch (...) {
        // Whatever failed (an expired session too), the list shown stays as it was.
        if (self)
            self->m_error = failure;
    }
    if (!self)
        co_return false;
    // Reached after success and failure alike. The redraw must follow the change of m_busy, or the
    // controls would stay disabled; it also sets the state of the buttons showUsers has just made.
    self->m_busy = false;
    self->redraw();
    co_return done;
}

QCoro::Task<> OpsUsersPage::runAdd(QPointer<OpsUsersPage> self, QString email) {
    // The call is made before it is awaited: its arguments are then never
    // temporaries of the co_await expression.
    QCoro::Task<bool> adding =
        run(self, [add = self->m_add, email] { return add(email); },
            QStringLiteral("Access added for ") + email + QStringLiteral(". They can sign in with Google."));
    const bool added = co_await std::move(adding);
    // After a failure the address stays in the field, ready for another try.
    if (added && self)
        self->m_email->clear();
}

QCoro::Task<> OpsUsersPage::confirmRemove(QPointer<OpsUsersPage> self, QString email) {
    try {
        QDialog* dialog = messageDialog(
            self, QStringLiteral("Remove Ops access?"),
            email + QStringLiteral(" will no longer be able to use Tarnwick Ops. Their account data will be kept."),
            false, {{QStringLiteral("Cancel"), false, 0}, {QStringLiteral("Remove access"), true, 1}});
        dialog->setObjectName(QStringLiteral("RemoveOpsAccessDialog"));
        const int answer = co_await dialogResult(dialog);
        // The answer is 1 for "Remove access" and 0 for "Cancel"; whatever is not 1 leaves the
        // account as it is. The page can also have been destroyed while the dialog was open.
        if (answer != 1 || !self)
            co_return;
        // run tests m_busy again, so if another call is running by now the confirmed removal is
        // not sent.
        QCoro::Task<bool> removing =
            run(self, [remove = self->m_remove, email] { return remove(email); },
                QStringLiteral("Ops access removed for ") + email + QStringLiteral("."));
        co_await std::move(removing);
    } catch (...) {
        // run shows every failure of the call itself; nothing else is expected here.
    }
}

// ---------------------------------------------------------------- drawing

void OpsUsersPage::showUsers() {
    // Emptied first, because these buttons are about to be deleted and redraw goes through the
    // list.
    m_actionButtons.clear();
    // The cell widgets of the rows shown so far go before the rows do (later:
    // one of their buttons may be the one being clicked).
    for (int row = 0; row < m_model->rowCount(); ++row) {
        for (int column : {EmailColumn, AccessColumn, ActionColumn}) {
            const QModelIndex index = m_model->index(row, column);
            if (QWidget* widget = m_table->indexWidget(index))
                widget->hide();
            // Passing null makes the view release the old widget with deleteLater. It lives until
            // control returns to the event loop, so it was hidden above to keep it from showing
            // over the new rows.
            m_table->setIndexWidget(index, nullptr);
        }
    }
    // From here on the row count and indexes are those of the new list, so the loop above had to
    // run before this and the one below after it.
    m_model->setUsers(*m_users);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const OpsUserRow& user = m_model->row(row);
        const bool current = m_model->isCurrent(row);

        auto* email = new ElidedAddressLabel(user.email, QStringLiteral("OpsUserEmailText"));
        // Null for other accounts, which cell accepts as having no second widget.
        QLabel* you = current ? plainLabel(QStringLiteral("You"), QStringLiteral("OpsUserYou"), nullptr) : nullptr;
        m_table->setIndexWidget(m_model->index(row, EmailColumn), cell(email, you));

        auto* access = plainLabel(user.active ? QStringLiteral("Active") : QStringLiteral("Removed"),
                                  QStringLiteral("OpsUserAccess"), nullptr);
        // Set before cell polishes the label: a style-sheet rule that selects on the property is
        // matched at that point, and a later change would need a new polish.
        access->setProperty("active", user.active);
        m_table->setIndexWidget(m_model->index(row, AccessColumn), cell(access));

        QWidget* action = nullptr;
        if (current) {
            auto* own = plainLabel(QStringLiteral("Your account"), QStringLiteral("OpsUserOwnAccount"), nullptr);
            own->setToolTip(QStringLiteral("You cannot remove your own Ops access."));
            action = own;
        } else {
            auto* button = actionButton(user.active ? QStringLiteral("Remove access")
                                                    : QStringLiteral("Restore access"),
                                        QStringLiteral("text"), nullptr);
            button->setObjectName(QStringLiteral("ops-user-action-") + user.email);
            button->setFocusPolicy(Qt::NoFocus); // the table's current cell stands for it
            // The click handlers keep their own copy of the address, since `user` refers to a row
            // that the next list replaces.
            const QString address = user.email;
            if (user.active)
                connect(button, &QPushButton::clicked, this, [this, address] { removeAccess(address); });
            else
                connect(button, &QPushButton::clicked, this, [this, address] { restoreAccess(address); });
            // Remembered so that redraw can switch the row buttons off during a call without
            // rebuilding the table.
            m_actionButtons.append(button);
            action = button;
        }
        m_table->setIndexWidget(m_model->index(row, ActionColumn), cell(action));
    }
    // Runs after all rows have their widgets, whose widths count towards the result. The e-mail
    // column is left out because it stretches over what remains.
    for (int column : {AccessColumn, AddedColumn, ActionColumn})
        m_table->resizeColumnToContents(column);
}

// Derives what is shown from the page's fields, so it can be called at any time after construction
// and must be called after they change. It does not rebuild the rows; that is the work of
// showUsers.
void OpsUsersPage::redraw() {
    m_refreshButton->setEnabled(!m_busy);
    m_email->setEnabled(!m_busy);
    m_addButton->setEnabled(!m_busy);
    m_emailCheckLabel->setText(m_emailCheck.value_or(QString()));
    m_emailCheckLabel->setVisible(m_emailCheck.has_value());

    // The error, or else the success.
    showBoundedText(m_errorLine, m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
    m_successLine->setText(m_success.value_or(QString()));
    m_successLine->setVisible(!m_error.has_value() && m_success.has_value());
    m_progress->setVisible(m_busy);

    // A list never loaded and a loaded but empty one get different texts. When a refresh fails
    // after an earlier success, m_users still holds the old list and the table stays in view.
    if (!m_users || m_users->users.isEmpty()) {
        if (!m_users)
            m_placeholder->setText(m_busy ? QStringLiteral("Loading Ops users…")
                                          : QStringLiteral("Use Refresh to load Ops users."));
        else
            m_placeholder->setText(QStringLiteral("No Ops users to display."));
        m_list->setCurrentWidget(m_placeholder);
    } else {
        m_list->setCurrentWidget(m_table);
    }
    for (QPushButton* button : m_actionButtons)
        button->setEnabled(!m_busy);
}
