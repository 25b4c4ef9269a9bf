#pragma once

#include "foundation/json.h"

#include <QAbstractTableModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The rules of the form answers table, without widgets: which submissions show,
// in which columns, with which texts. Submissions are the objects of
// "website-forms-v1" pages (FormAnswersStore::load) in the order they arrived.

// The text of an answer value: an array's items as text joined with ", ", any
// other value as its text (a text itself, a number or truth value as JSON
// writes it; null is empty).
QString answerText(const Json& value);

// A test submission: one of its answers has the type "email" and a text that,
// lower-cased, ends with ".invalid".
bool isTestSubmission(const Json& submission);

// What the search looks in: the form title, a space, and the answers written
// out in the order received: "[" + the answers joined with ", " + "]", each
// "{" + its entries as "key: value" joined with ", " + "}", an array value
// written like the outer array, any other value as answerText writes it.
QString submissionSearchText(const Json& submission);

// The "Submitted" cell: the ISO 8601 date-time as local "YYYY-MM-DD HH:MM" (a
// time without a zone is local time already); "—" when it is not such a text.
QString submittedText(const Json& submittedAt);

// The "Consent" cell's lines: each consent's name with "_" read as a space,
// ": ", and "Accepted" or "Not accepted".
QString consentText(const Json& consents);

// The filters of the table and its mode.
struct FormAnswersFilter {
    // Waitlist mode (the trip editor's tab): no test filter, form filter or search.
    bool waitlist = false;
    bool showTestSubmissions = false;
    // The form whose answers show; none for every form.
    std::optional<QString> formTitle{};
    QString search{};
};

// The positions in `submissions`, in order, of the rows shown: those passing
// the test filter and, outside waitlist mode, of the chosen form and whose
// search text contains the search (both lower-cased).
QList<qsizetype> visibleSubmissions(const QList<Json>& submissions, const FormAnswersFilter& filter);

// One attachment button of a row: the attachment object as the reply gave it
// and the text it shows.
struct AnswerAttachment {
    QString submissionId;
    Json file;
    QString name; // "—" when the attachment's name is not a text
};

// The table of the visible rows: its headings and every row's cell texts ("—"
// for an empty cell), the attachments last.
struct FormAnswersSheet {
    struct Row {
        qsizetype submission = 0; // its position in the submissions
        QStringList cells;        // one per heading but "Attachments"
        QList<AnswerAttachment> attachments;
    };
    // "Submitted", "Form" (not in waitlist mode), the answer columns, "Consent", "Attachments".
    QStringList headings;
    QList<Row> rows;
};

// The answer columns of the visible rows: by the answers' labels in the order
// they first appear (without the waitlist's trip answers in waitlist mode) in
// waitlist mode and under a form filter, "Name", "Email", "Phone" otherwise or
// when there are none.
QStringList answerColumns(const QList<Json>& submissions, const QList<qsizetype>& visible,
                          const FormAnswersFilter& filter);

FormAnswersSheet formAnswersSheet(const QList<Json>& submissions, const QList<qsizetype>& visible,
                                  const FormAnswersFilter& filter);

// The headings of a sheet whose answer columns are `columns`: "Submitted",
// "Form" (not in waitlist mode), the answer columns, "Consent", "Attachments".
QStringList sheetHeadings(const QStringList& columns, const FormAnswersFilter& filter);

// One row of the sheet: the submission at `position` with its cells under `columns`.
FormAnswersSheet::Row formAnswersRow(const Json& submission, qsizetype position, const QStringList& columns,
                                     const FormAnswersFilter& filter);

// What a cell shows of its text: the whole text up to 40 lines and 2,000
// characters, beyond that the part within both followed by "…" (every line
// end counts: LF, CR, CR LF, VT, FF, NEL, U+2028 and U+2029; the whole
// text is opened or copied from the cell). So the time a cell takes to be
// measured and drawn never grows with what a visitor sent.
QString answerCellPreview(const QString& text);
constexpr int answerCellPreviewLines = 40;
constexpr int answerCellPreviewCharacters = 2000;

// What the filters read of a submission, worked out once when it arrives:
// its search text lower-cased, its form title and whether it is a test submission.
struct SubmissionKeys {
    QString lowerSearchText;
    QString formTitle;
    bool test = false;
};
SubmissionKeys submissionKeys(const Json& submission);

// The entries of the "Form" drop-down after "All forms": the distinct form
// titles of the submissions (by their keys) that pass the test filter, in
// ascending order of their characters' codes.
QStringList formChoices(const QList<SubmissionKeys>& keys, const FormAnswersFilter& filter);

// The positions of the rows shown, as visibleSubmissions gives them, from the
// keys of the submissions. Given `among` (ascending positions), only those are
// looked at: the rows shown under a filter that lets through at least as much
// (the same filter with a search this one's search contains).
QList<qsizetype> visibleSubmissions(const QList<SubmissionKeys>& keys, const FormAnswersFilter& filter,
                                    const QList<qsizetype>* among = nullptr);

// Whether every row `narrower` shows is shown by `wider`: the same mode, test
// filter and form, and a search (lower-cased) that contains wider's.
bool narrowsFilter(const FormAnswersFilter& narrower, const FormAnswersFilter& wider);

// The grey message of a panel with no row to show, once nothing is loading:
// "No responses yet." when submissions are loaded; with none, "No form answers
// yet." ("No waitlist submissions yet.") or, after a failed load, "Answers could
// not be loaded." ("Waitlist could not be loaded.").
QString emptyAnswersMessage(bool anyLoaded, bool failed, bool waitlist);

// ---------------------------------------------------------------- the rows as Qt's views read them

// The loaded submissions as a table, one row each in the order they arrived:
// the headings, each cell's text (its preview for the view and assistive
// technology, its whole text to open or copy) and, in the last column, the
// attachments. Each row carries whether the filters let it show (read by
// FormAnswersRows) and its height, estimated by the screen when it arrived and
// measured soon after (given as the vertical heading's Qt::SizeHintRole).
class FormAnswersTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // The names of the attachment buttons of a row's last cell (a QStringList).
    static constexpr int AttachmentsRole = Qt::UserRole + 1;
    // Whether the cell's preview leaves part of its text out (a bool).
    static constexpr int CutRole = Qt::UserRole + 2;

    using QAbstractTableModel::QAbstractTableModel;

    // Every row anew; without `heights` or `accepted`, heights of 0 and every row shown.
    void setSheet(FormAnswersSheet sheet, QList<int> heights = {}, QList<bool> accepted = {});
    // Rows added at the end (an older page), under the same headings.
    void appendRows(QList<FormAnswersSheet::Row> rows, QList<int> heights, QList<bool> accepted);
    // Which rows the filters let show, one flag per row; the caller refilters FormAnswersRows.
    void setAccepted(QList<bool> accepted);
    bool accepted(int row) const { return m_accepted.value(row); }
    const QList<bool>& acceptedRows() const { return m_accepted; }
    int rowHeight(int row) const { return m_heights.value(row); }
    // A row's height once measured (until then it is an estimate); the caller resizes its section.
    void setRowHeight(int row, int height) { m_heights[row] = height; }
    const FormAnswersSheet& sheet() const { return m_sheet; }
    const QStringList& headings() const { return m_sheet.headings; }
    int attachmentsColumn() const { return int(m_sheet.headings.size()) - 1; }
    // What the header shows of each heading: the heading, or its start and "…" where its
    // column cuts it (empty: every heading whole). Assistive technology reads the whole heading.
    void setShownHeadings(QStringList shown);
    // The preview of a text cell (not the attachments).
    const QString& preview(int row, int column) const { return m_previews.at(row).at(column); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    static QStringList previewsOf(const FormAnswersSheet::Row& row);

    FormAnswersSheet m_sheet;
    QStringList m_shownHeadings;
    QList<QStringList> m_previews;
    QList<int> m_heights;
    QList<bool> m_accepted;
};

// The rows the filters let show, as the view reads them: a filter proxy over
// FormAnswersTableModel that keeps its rows' `accepted` flags, so that a
// change of search or filter removes and inserts rows in place (keeping the
// others' heights and the current cell) rather than making the table anew.
class FormAnswersRows : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit FormAnswersRows(FormAnswersTableModel* source, QObject* parent = nullptr);
    FormAnswersTableModel& table() const { return *m_source; }
    // Applies the flags last set on the table.
    void refilter() { invalidateFilter(); }

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    FormAnswersTableModel* m_source;
};

// ---------------------------------------------------------------- the screen's work

// What the answers table does besides drawing: it reads pages through its
// `load` callback (the newest page replacing the rows, an older one appended),
// saves attachments through `download`, and holds the filters. One read and
// one save run at a time; a read's failure is kept as the error text with the
// rows loaded so far, a save's failure is reported through saveFailed. Results
// that arrive after the state has gone change nothing.
class FormAnswersState : public QObject {
    Q_OBJECT
  public:
    // One page of submissions before the cursor (none: the newest page).
    using Load = std::function<QCoro::Task<Json>(std::optional<QString> before)>;
    // Saves one attachment of the submission; completes also when the user cancelled.
    using Download = std::function<QCoro::Task<>(QString submissionId, Json file)>;

    FormAnswersState(bool waitlist, Load load, Download download, QObject* parent = nullptr);

    bool waitlist() const { return m_waitlist; }
    const QList<Json>& submissions() const { return m_submissions; }
    // What the filters read of each submission (submissionKeys), one per submission, worked
    // out on a worker as each page arrives: a page may hold thousands of long answers.
    const QList<SubmissionKeys>& keys() const { return m_keys; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& nextBefore() const { return m_nextBefore; }
    const std::optional<QString>& savingFileId() const { return m_savingFileId; }
    const FormAnswersFilter& filter() const { return m_filter; }
    // How many times the submissions were replaced by a newest page: the same
    // count after a change means the submissions were kept, older ones appended.
    quint64 replacements() const { return m_replacements; }

    void setSearch(const QString& search);
    void setFormTitle(const std::optional<QString>& formTitle);
    // Flips "Show test submissions" and clears the form filter.
    void toggleTestSubmissions();

    // Reads the newest page (replacing the rows once it arrives) or, when
    // `earlier`, the page before the last one read (appended). Ignored while a
    // read runs.
    QCoro::Task<> read(bool earlier = false);
    // Saves one attachment through `download`; ignored while a save runs.
    QCoro::Task<> saveFile(QString submissionId, Json file);

  signals:
    // Anything changed (the flags, the error, the rows).
    void changed();
    // The rows shown may have changed: the submissions or a filter (emitted before changed).
    void rowsChanged();
    // A save failed: "Could not save attachment: " and the error's text.
    void saveFailed(const QString& text);

  private:
    static QCoro::Task<> reading(QPointer<FormAnswersState> self, bool earlier);
    static QCoro::Task<> saving(QPointer<FormAnswersState> self, QString submissionId, Json file);

    bool m_waitlist;
    Load m_load;
    Download m_download;
    QList<Json> m_submissions;
    QList<SubmissionKeys> m_keys;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_nextBefore;
    std::optional<QString> m_savingFileId;
    FormAnswersFilter m_filter;
    quint64 m_replacements = 0;
};
