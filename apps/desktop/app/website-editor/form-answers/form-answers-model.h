#pragma once

#include "foundation/json.h"

#include <QAbstractTableModel>
#include <QList>
#include <QObject>
#include <QPointer>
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

// The entries of the "Form" drop-down after "All forms": the distinct form
// titles of the submissions that pass the test filter, in ascending order of
// their characters' codes.
QStringList formChoices(const QList<Json>& submissions, const FormAnswersFilter& filter);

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

// The grey message of a panel with no row to show, once nothing is loading:
// "No responses yet." when submissions are loaded; with none, "No form answers
// yet." ("No waitlist submissions yet.") or, after a failed load, "Answers could
// not be loaded." ("Waitlist could not be loaded.").
QString emptyAnswersMessage(bool anyLoaded, bool failed, bool waitlist);

// ---------------------------------------------------------------- the rows as Qt's views read them

// The visible rows as a table: the headings, each cell's text (for the view
// and assistive technology) and, in the last column, the attachments.
class FormAnswersTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // The names of the attachment buttons of a row's last cell (a QStringList).
    static constexpr int AttachmentsRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void setSheet(FormAnswersSheet sheet);
    const FormAnswersSheet& sheet() const { return m_sheet; }
    int attachmentsColumn() const { return int(m_sheet.headings.size()) - 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    FormAnswersSheet m_sheet;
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
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& nextBefore() const { return m_nextBefore; }
    const std::optional<QString>& savingFileId() const { return m_savingFileId; }
    const FormAnswersFilter& filter() const { return m_filter; }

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
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_nextBefore;
    std::optional<QString> m_savingFileId;
    FormAnswersFilter m_filter;
};
