/*
 * Turns submissions received as JSON into the rows, columns and texts of the answers table.
 * FormAnswersState reads a page, has a worker derive a key record per submission, stores both
 * lists in step and emits rowsChanged. From those keys visibleSubmissions picks positions, and
 * formAnswersSheet or formAnswersRow turn the submissions at these positions into cell texts.
 * FormAnswersTableModel holds the texts with previews, heights and accepted flags in lists that
 * share one row index, and FormAnswersRows hides the rows whose flag is false. State and table
 * model do not know each other: the owner listens to the signals, passes the rows on and
 * refilters.
 */
#include "website-editor/form-answers/form-answers-model.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/off-thread.h"
#include "foundation/plain-text.h"

#include <QDateTime>
#include <QSet>
#include <QSize>
#include <algorithm>

namespace {

const QString emptyCell = QStringLiteral("—");

// A value as the search and the cells write it: a text as it is, an array as
// "[" + its items + "]", an object as "{" + "key: value" entries + "}" (items
// and entries joined with ", "), a number or truth value as JSON writes it,
// null as nothing.
QString written(const Json& value) {
    // Texts are taken out first because encodeJson, which the last line uses for what is left,
    // would put them in quotes.
    if (value.is_string())
        return textOf(value);
    if (value.is_null())
        return {};
    if (value.is_array()) {
        // Nested values recurse and a null item leaves an empty place: {"a": [1, null]} becomes
        // "{a: [1, ]}".
        QStringList items;
        for (const Json& item : value)
            items.append(written(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.is_object()) {
        QStringList entries;
        for (const auto& [key, entry] : value.items())
            entries.append(toQString(key) + QStringLiteral(": ") + written(entry));
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return QString::fromUtf8(encodeJson(value));
}

QString shown(const QString& text) {
    return text.isEmpty() ? emptyCell : text;
}

// Test submissions show only in waitlist mode or when asked for.
bool passesTestFilter(const SubmissionKeys& submission, const FormAnswersFilter& filter) {
    return filter.waitlist || filter.showTestSubmissions || !submission.test;
}

// The answers of the waitlist that name its trip: never a column of their own.
bool isWaitlistTripAnswer(const Json& answer) {
    const Json& id = member(answer, "id");
    return textEquals(id, "waitlist_trip_id") || textEquals(id, "waitlist_trip_name") ||
           textEquals(id, "waitlist_trip_dates");
}

// Columns by label: in waitlist mode and under a form filter.
bool columnsByLabel(const FormAnswersFilter& filter) {
    return filter.waitlist || filter.formTitle.has_value();
}

// Lower-cased so that the comparisons in inFixedColumn ignore case: "Full Name" is compared as
// "full name".
QString normalisedLabel(const Json& answer) {
    return trimText(textOf(member(answer, "label"))).toLower();
}

// Whether `answer` belongs to the fixed column `column` ("Name", "Email" or "Phone").
bool inFixedColumn(const Json& answer, const QString& column) {
    // The type decides here, not the label, so an email answer lands in this column whatever its
    // question was called.
    if (column == QLatin1String("Email"))
        return textEquals(member(answer, "type"), "email");
    const Json& label = member(answer, "label");
    if (!label.is_string())
        return false;
    const QString name = normalisedLabel(answer);
    // Part of the label is enough: "Mobile phone number" belongs to the column.
    if (column == QLatin1String("Phone"))
        return name.contains(QLatin1String("phone"));
    // Names must match as a whole, so "Company name" stays out, while "First name" and "Last name"
    // both belong and become two lines of one cell.
    static const QSet<QString> names{QStringLiteral("name"), QStringLiteral("full name"),
                                     QStringLiteral("first name"), QStringLiteral("last name")};
    return names.contains(name);
}

// Gathers the answers of one submission that belong to a column, one below the other in the order
// received. By label, the comparison is exact, upper and lower case included, because
// answerColumns takes its columns unchanged from the same labels.
QString answerCell(const Json& submission, const QString& column, bool byLabel) {
    QStringList texts;
    for (const Json& answer : member(submission, "answers")) {
        const bool belongs = byLabel ? member(answer, "label").is_string() &&
                                           textOf(member(answer, "label")) == column
                                     : inFixedColumn(answer, column);
        if (belongs)
            texts.append(answerText(member(answer, "value")));
    }
    return texts.join(QLatin1Char('\n'));
}

} // namespace

// Only the outermost array loses its brackets; inner ones go through written and keep them: ["a",
// ["b", "c"]] becomes "a, [b, c]".
QString answerText(const Json& value) {
    if (!value.is_array())
        return written(value);
    QStringList items;
    for (const Json& item : value)
        items.append(written(item));
    return items.join(QStringLiteral(", "));
}

// One matching answer is enough and ends the search. The type must be "email": the same ending in
// a plain text answer does not make a test submission.
bool isTestSubmission(const Json& submission) {
    for (const Json& answer : member(submission, "answers")) {
        if (textEquals(member(answer, "type"), "email") &&
            answerText(member(answer, "value")).toLower().endsWith(QLatin1String(".invalid")))
            return true;
    }
    return false;
}

// The answers are written with their keys, so a search also finds entry names such as "label", not
// just what a visitor typed.
QString submissionSearchText(const Json& submission) {
    return textOf(member(submission, "form_title")) + QLatin1Char(' ') + written(member(submission, "answers"));
}

QString submittedText(const Json& submittedAt) {
    if (!submittedAt.is_string())
        return emptyCell;
    const std::optional<IsoInstant> instant = parseIsoInstant(textOf(submittedAt));
    if (!instant)
        return emptyCell;
    // The instant is shown in the computer's time zone: 2024-05-01T22:30:00Z reads "2024-05-02
    // 00:30" where local time is two hours ahead of UTC.
    return QDateTime::fromMSecsSinceEpoch(instant->msecsSinceEpoch).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString consentText(const Json& consents) {
    QStringList lines;
    for (const Json& consent : consents) {
        const Json& name = member(consent, "name");
        const QString shownName = name.is_string() ? textOf(name).replace(QLatin1Char('_'), QLatin1Char(' ')) : emptyCell;
        // Only the JSON value true counts as consent; the text "true" gives "Not accepted".
        const bool accepted = member(consent, "accepted") == Json(true);
        lines.append(shownName + QStringLiteral(": ") +
                     (accepted ? QStringLiteral("Accepted") : QStringLiteral("Not accepted")));
    }
    return lines.join(QLatin1Char('\n'));
}

// Looks at the test filter alone and leaves out the chosen form and the search, so choosing one
// form does not take the others off the list. The set finds duplicates, the list is what gets
// sorted; by code units "Zoo" comes before "apple".
QStringList formChoices(const QList<SubmissionKeys>& keys, const FormAnswersFilter& filter) {
    QSet<QString> seen;
    QStringList titles;
    for (const SubmissionKeys& submission : keys) {
        if (!passesTestFilter(submission, filter))
            continue;
        if (!seen.contains(submission.formTitle)) {
            seen.insert(submission.formTitle);
            titles.append(submission.formTitle);
        }
    }
    // QString compares UTF-16 code units, as the characters' codes are ordered.
    std::sort(titles.begin(), titles.end());
    return titles;
}

// Works out the keys of all submissions on each call. Where the keys are already at hand, as in
// FormAnswersState, the overload that takes them saves this work.
QList<qsizetype> visibleSubmissions(const QList<Json>& submissions, const FormAnswersFilter& filter) {
    QList<SubmissionKeys> keys;
    keys.reserve(submissions.size());
    for (const Json& submission : submissions)
        keys.append(submissionKeys(submission));
    return visibleSubmissions(keys, filter);
}

// The search text is lower-cased once here, so a later search has to lower-case only what was
// typed. Both sides must stay lower-cased for the comparison in visibleSubmissions to hold.
SubmissionKeys submissionKeys(const Json& submission) {
    return {submissionSearchText(submission).toLower(), textOf(member(submission, "form_title")),
            isTestSubmission(submission)};
}

// A text that contains "anna" also contains "ann", so going from "ann" to "anna" can only remove
// rows. The answer is cautious: going from all forms to one form also only removes rows, yet
// returns false, which costs a full pass but loses no row.
bool narrowsFilter(const FormAnswersFilter& narrower, const FormAnswersFilter& wider) {
    return narrower.waitlist == wider.waitlist && narrower.showTestSubmissions == wider.showTestSubmissions &&
           narrower.formTitle == wider.formTitle && narrower.search.toLower().contains(wider.search.toLower());
}

QList<qsizetype> visibleSubmissions(const QList<SubmissionKeys>& keys, const FormAnswersFilter& filter,
                                    const QList<qsizetype>* among) {
    const QString search = filter.search.toLower();
    QList<qsizetype> visible;
    // With `among` the loop counts through that list, but the results are still positions in
    // `keys`: for among = {2, 5, 9} only keys 2, 5 and 9 are tested, and {2, 9} may come back. The
    // positions must lie within `keys`, and their order is kept.
    const qsizetype count = among ? among->size() : keys.size();
    visible.reserve(count);
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype i = among ? among->at(n) : n;
        const SubmissionKeys& submission = keys[i];
        if (!passesTestFilter(submission, filter))
            continue;
        // In waitlist mode a form title or search left in the filter has no effect.
        if (!filter.waitlist) {
            if (filter.formTitle && submission.formTitle != *filter.formTitle)
                continue;
            if (!search.isEmpty() && !submission.lowerSearchText.contains(search))
                continue;
        }
        visible.append(i);
    }
    return visible;
}

QStringList answerColumns(const QList<Json>& submissions, const QList<qsizetype>& visible,
                          const FormAnswersFilter& filter) {
    static const QStringList fixed{QStringLiteral("Name"), QStringLiteral("Email"), QStringLiteral("Phone")};
    if (!columnsByLabel(filter))
        return fixed;
    QSet<QString> seen;
    QStringList labels;
    // Only visible rows contribute labels, so the columns can change with the filters, and cells
    // built under earlier columns no longer fit the new headings.
    for (qsizetype position : visible) {
        for (const Json& answer : member(submissions[position], "answers")) {
            const Json& label = member(answer, "label");
            if (!label.is_string() || (filter.waitlist && isWaitlistTripAnswer(answer)))
                continue;
            const QString text = textOf(label);
            if (!seen.contains(text)) {
                seen.insert(text);
                labels.append(text);
            }
        }
    }
    // A waitlist without usable labels still gets the three fixed columns; under a form filter an
    // empty list stays empty.
    if (labels.isEmpty() && filter.waitlist)
        return fixed;
    return labels;
}

// The order here must match the order in which formAnswersRow appends its cells. "Attachments" has
// to stay last, because attachmentsColumn takes the last heading for it.
QStringList sheetHeadings(const QStringList& columns, const FormAnswersFilter& filter) {
    QStringList headings{QStringLiteral("Submitted")};
    if (!filter.waitlist)
        headings.append(QStringLiteral("Form"));
    headings += columns;
    headings << QStringLiteral("Consent") << QStringLiteral("Attachments");
    return headings;
}

// Builds one cell for each heading except "Attachments", whose content goes into row.attachments.
// With the fixed columns outside waitlist mode that makes seven headings and six cells. `columns`
// must be the list the headings were made from, otherwise texts end up under the wrong heading.
FormAnswersSheet::Row formAnswersRow(const Json& submission, qsizetype position, const QStringList& columns,
                                     const FormAnswersFilter& filter) {
    const bool byLabel = columnsByLabel(filter);
    FormAnswersSheet::Row row;
    row.submission = position;
    row.cells.append(submittedText(member(submission, "submitted_at")));
    if (!filter.waitlist)
        row.cells.append(shown(textOf(member(submission, "form_title"))));
    for (const QString& column : columns)
        row.cells.append(shown(answerCell(submission, column, byLabel)));
    row.cells.append(shown(consentText(member(submission, "consents"))));
    // Copied into each attachment, so that a save can be started from the attachment alone,
    // without looking up its submission.
    const QString submissionId = textOf(member(submission, "id"));
    for (const Json& file : member(submission, "files")) {
        const Json& name = member(file, "name");
        row.attachments.append({submissionId, file, shown(name.is_string() ? textOf(name) : QString())});
    }
    return row;
}

FormAnswersSheet formAnswersSheet(const QList<Json>& submissions, const QList<qsizetype>& visible,
                                  const FormAnswersFilter& filter) {
    // Settled once from all visible rows before any row is built, so that all rows share the same
    // columns.
    const QStringList columns = answerColumns(submissions, visible, filter);
    FormAnswersSheet sheet;
    sheet.headings = sheetHeadings(columns, filter);
    sheet.rows.reserve(visible.size());
    for (qsizetype position : visible)
        sheet.rows.append(formAnswersRow(submissions[position], position, columns, filter));
    return sheet;
}

QString answerCellPreview(const QString& text) {
    return boundedText(text, answerCellPreviewCharacters, answerCellPreviewLines);
}

QString emptyAnswersMessage(bool anyLoaded, bool failed, bool waitlist) {
    // Tested before `failed`: when submissions are loaded but the filters hide them all, this
    // message shows even if the latest read failed.
    if (anyLoaded)
        return QStringLiteral("No responses yet.");
    if (failed)
        return waitlist ? QStringLiteral("Waitlist could not be loaded.") : QStringLiteral("Answers could not be loaded.");
    return waitlist ? QStringLiteral("No waitlist submissions yet.") : QStringLiteral("No form answers yet.");
}

// ---------------------------------------------------------------- FormAnswersTableModel

QStringList FormAnswersTableModel::previewsOf(const FormAnswersSheet::Row& row) {
    // One preview per cell under the same column number. The attachments column has no cell and so
    // no preview either; asking for one would read past the end of the list.
    QStringList previews;
    previews.reserve(row.cells.size());
    for (const QString& cell : row.cells)
        previews.append(answerCellPreview(cell));
    return previews;
}

void FormAnswersTableModel::setShownHeadings(QStringList shown) {
    if (shown == m_shownHeadings)
        return;
    m_shownHeadings = std::move(shown);
    // Without columns the last section would be -1, which is no valid range to announce.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void FormAnswersTableModel::setSheet(FormAnswersSheet sheet, QList<int> heights, QList<bool> accepted) {
    beginResetModel();
    // The shortened headings belonged to the old sheet; until new ones are set, headerData falls
    // back to the whole headings.
    m_shownHeadings.clear();
    m_sheet = std::move(sheet);
    m_previews.clear();
    m_previews.reserve(m_sheet.rows.size());
    for (const FormAnswersSheet::Row& row : std::as_const(m_sheet.rows))
        m_previews.append(previewsOf(row));
    m_heights = std::move(heights);
    // Missing heights become 0 and missing flags true, and surplus entries are cut off, so each
    // list ends up with one entry per row.
    m_heights.resize(m_sheet.rows.size(), 0);
    m_accepted = std::move(accepted);
    m_accepted.resize(m_sheet.rows.size(), true);
    endResetModel();
}

void FormAnswersTableModel::appendRows(QList<FormAnswersSheet::Row> rows, QList<int> heights, QList<bool> accepted) {
    if (rows.isEmpty())
        return;
    const int first = rowCount();
    // The range must be announced before the rows change and includes its last row: 3 rows added
    // to 10 are rows 10 to 12.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    heights.resize(rows.size(), 0);
    accepted.resize(rows.size(), true);
    for (FormAnswersSheet::Row& row : rows) {
        // The preview has to be made before the row is moved into the sheet, since the move takes
        // its cells away.
        m_previews.append(previewsOf(row));
        m_sheet.rows.append(std::move(row));
    }
    // Heights and flags must be in place before endInsertRows, because the proxy then asks
    // `accepted` about the new rows, and a row without a flag counts as hidden.
    m_heights += heights;
    m_accepted += accepted;
    endInsertRows();
}

// Emits nothing: the proxy goes on showing the previous choice until FormAnswersRows::refilter is
// called.
void FormAnswersTableModel::setAccepted(QList<bool> accepted) {
    accepted.resize(m_sheet.rows.size(), true);
    m_accepted = std::move(accepted);
}

int FormAnswersTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a cell has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_sheet.rows.size());
}

int FormAnswersTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_sheet.headings.size());
}

QVariant FormAnswersTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const FormAnswersSheet::Row& row = m_sheet.rows.at(index.row());
    // Handled before the previews are touched, because neither m_previews nor row.cells has an
    // entry for this column.
    if (index.column() == attachmentsColumn()) {
        QStringList names;
        for (const AnswerAttachment& attachment : row.attachments)
            names.append(attachment.name);
        if (role == AttachmentsRole)
            return names;
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::EditRole)
            return names.isEmpty() ? emptyCell : names.join(QStringLiteral(", "));
        return {};
    }
    const QString& preview = m_previews.at(index.row()).at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return preview;
    // The read-only editor gets the whole text, while the view draws and measures only the
    // preview.
    case Qt::EditRole:
        return row.cells.at(index.column());
    case CutRole:
        return preview.size() != row.cells.at(index.column()).size();
    case Qt::ToolTipRole:
        if (preview.size() != row.cells.at(index.column()).size())
            return QStringLiteral("Part of the text is shown. Double-click the cell or press F2 to read all of it.");
        return {};
    default:
        return {};
    }
}

QVariant FormAnswersTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        // Only the drawn text is shortened. When no shortened headings are set, the section falls
        // through to the whole heading.
        if (role == Qt::DisplayRole && section < m_shownHeadings.size())
            return m_shownHeadings.at(section);
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_sheet.headings.at(section);
    }
    // Hands the stored row height to the vertical header; the width of 0 asks for no room of its
    // own.
    if (orientation == Qt::Vertical && role == Qt::SizeHintRole && section >= 0 && section < rowCount())
        return QSize(0, m_heights.at(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags FormAnswersTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A text cell opens a read-only editor, so that part of its text can be selected.
    if (index.column() == attachmentsColumn())
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// ---------------------------------------------------------------- FormAnswersRows

FormAnswersRows::FormAnswersRows(FormAnswersTableModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    // m_source is set in the initialiser list, before this call, because filterAcceptsRow depends
    // on it.
    setSourceModel(source);
}

bool FormAnswersRows::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return m_source->accepted(sourceRow);
}

// ---------------------------------------------------------------- FormAnswersState

FormAnswersState::FormAnswersState(bool waitlist, Load load, Download download, QObject* parent)
    : QObject(parent), m_waitlist(waitlist), m_load(std::move(load)), m_download(std::move(download)) {
    // The mode is fixed from here on; none of the setters changes it.
    m_filter.waitlist = waitlist;
}

void FormAnswersState::setSearch(const QString& search) {
    if (search == m_filter.search)
        return;
    m_filter.search = search;
    emit rowsChanged();
    emit changed();
}

void FormAnswersState::setFormTitle(const std::optional<QString>& formTitle) {
    if (formTitle == m_filter.formTitle)
        return;
    m_filter.formTitle = formTitle;
    emit rowsChanged();
    emit changed();
}

void FormAnswersState::toggleTestSubmissions() {
    m_filter.showTestSubmissions = !m_filter.showTestSubmissions;
    // formChoices depends on the test flag, so a form that has only test submissions would drop
    // out of the choices while still being the chosen one.
    m_filter.formTitle.reset();
    emit rowsChanged();
    emit changed();
}

QCoro::Task<> FormAnswersState::read(bool earlier) {
    // The work runs in a static coroutine holding a guarded pointer, so it can notice after each
    // wait that the state was destroyed. A member coroutine would go on using a dangling `this`.
    return reading(this, earlier);
}

QCoro::Task<> FormAnswersState::saveFile(QString submissionId, Json file) {
    return saving(this, std::move(submissionId), std::move(file));
}

QCoro::Task<> FormAnswersState::reading(QPointer<FormAnswersState> self, bool earlier) {
    if (!self || self->m_loading)
        co_return;
    // Set before the first wait, so that a second read started meanwhile returns at once.
    self->m_loading = true;
    self->m_error.reset();
    emit self->changed();
    // Copied: the state may go while the page is on its way.
    const Load load = self->m_load;
    // An earlier read relies on the cursor the previous page left; without one, load is called as
    // for the newest page.
    const std::optional<QString> cursor = earlier ? self->m_nextBefore : std::nullopt;
    try {
        QCoro::Task<Json> loading = load(cursor);
        Json reply = co_await std::move(loading);
        if (!self)
            co_return;
        QList<SubmissionKeys> keys;
        if (member(reply, "submissions").is_array()) {
            // The page stays in this frame, untouched, while the worker reads it.
            const Json* submissions = &reply["submissions"];
            QCoro::Task<QList<SubmissionKeys>> keying = offThread([submissions] {
                QList<SubmissionKeys> keys;
                keys.reserve(qsizetype(submissions->size()));
                for (const Json& submission : *submissions)
                    keys.append(submissionKeys(submission));
                return keys;
            });
            keys = co_await std::move(keying);
            if (!self)
                co_return;
        }
        // The old rows go only now, when the reply and its keys are complete, so a failed load or
        // a long wait leaves the table as it was.
        if (!earlier) {
            self->m_submissions.clear();
            self->m_keys.clear();
            ++self->m_replacements;
        }
        if (member(reply, "submissions").is_array()) {
            // The keys were worked out before this move empties the reply. Both lists grow by the
            // same number in the same order, so a position means the same submission in each.
            for (Json& submission : reply["submissions"])
                self->m_submissions.append(std::move(submission));
            self->m_keys += std::move(keys);
        }
        // A chosen form that no loaded submission carries would leave the table empty, so it is
        // cleared before rowsChanged makes listeners read the filter.
        if (const std::optional<QString>& title = self->m_filter.formTitle) {
            const bool found = std::any_of(self->m_submissions.cbegin(), self->m_submissions.cend(),
                                           [&](const Json& s) { return textOf(member(s, "form_title")) == *title; });
            if (!found)
                self->m_filter.formTitle.reset();
        }
        const Json& next = member(reply, "next_before");
        // A cursor that is not a text means there is no earlier page to ask for.
        self->m_nextBefore = next.is_string() ? std::optional(textOf(next)) : std::nullopt;
        emit self->rowsChanged();
    } catch (...) {
        if (!self)
            co_return;
        // Rows and cursor keep their values when the load fails, so the same page can be asked for
        // again.
        self->m_error = errorText(std::current_exception());
    }
    // Success and failure both come through here. Listeners of rowsChanged still see loading() as
    // true; changed reports the end.
    self->m_loading = false;
    emit self->changed();
}

QCoro::Task<> FormAnswersState::saving(QPointer<FormAnswersState> self, QString submissionId, Json file) {
    if (!self || self->m_savingFileId)
        co_return;
    // The id serves as the mark of a running save as well, and must be read before `file` is moved
    // into the download.
    self->m_savingFileId = textOf(member(file, "id"));
    emit self->changed();
    // Copied for the same reason as in reading: the callback has to outlive the state while the
    // download runs.
    const Download download = self->m_download;
    try {
        QCoro::Task<> downloading = download(std::move(submissionId), std::move(file));
        co_await std::move(downloading);
    } catch (...) {
        if (self)
            emit self->saveFailed(QStringLiteral("Could not save attachment: ") + errorText(std::current_exception()));
    }
    // Checked again, because the state may have gone during the download or in a slot connected to
    // saveFailed.
    if (!self)
        co_return;
    self->m_savingFileId.reset();
    emit self->changed();
}
