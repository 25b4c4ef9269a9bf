#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// The forms the website's supporting pages carry, as the Forms page's
// "Templates" tab lists and edits them. A form is no record of its own: it is
// a part of a page's content (the content itself, or its "application" map on
// a scholarship page), so every edit of it is an edit of that page draft.

// One use of a form on a page: the page's own form, or the Sold Out / Waitlist
// form of the sold-out trips, which is the contact page's form shown a second time.
struct FormUse {
    PageDraftPtr page;
    QString pageTemplate; // "contact", "email-list", "instructor" or "scholarship"
    bool waitlist = false;

    // "Sold Out / Waitlist", "Trip Notifications / Email List", or the page's title as loaded.
    QString title() const;
    // The page's content (not a copy).
    Json& content() const;
    // Where the form map lies in the content: ["application"] on a scholarship page, else [].
    Json formPath() const;
    // The path of `key` of the form map inside the content.
    Json pathOf(const QString& key) const;
    // The page's "Page URL" field as it stands in the editor.
    QString pageUrl() const;
    // "Sold-out trips · shares Contact Us fields" for the waitlist use, else the "Page URL".
    QString usedOn() const;
    // The number of entries of the form's "fields", or nothing when it has no such list.
    std::optional<qsizetype> fieldCount() const;
    // The page content's "id" (empty when it has none that is a text).
    QString pageId() const;
    // Whether the use passes the list's search: its title, a space and its
    // "Page URL", lower-cased, contain `search` lower-cased.
    bool passes(const QString& search) const;
};

// The form uses of every supporting page with content, in every section: one
// per page of a form template and a second, the waitlist use, for a contact
// page; sorted by title, comparing character codes (equal titles keep the
// order of their pages).
QList<FormUse> formUses(const EditorState& state);
// The use of the page whose content id is `pageId`, with the waitlist flag
// `waitlist`, among `uses`; nothing when there is none.
std::optional<FormUse> findFormUse(const QList<FormUse>& uses, const QString& pageId, bool waitlist);

// A rich text or a flag of a form: its key in the form map and its label.
struct FormEntry {
    QString key;
    QString label;
};

// The form's rich texts, in button order: "submit_label" (not in the waitlist
// use), "form_heading" (e-mail list), "consent" (contact and instructor), the
// consent texts of the template's consent kinds, "legal_links".
QList<FormEntry> formRichEntries(const FormUse& use);
// The form's consent flags, in order: "consent_required" (contact and
// instructor), then the flag of each consent kind of the template.
QList<FormEntry> formConsentFlags(const FormUse& use);
// Whether a rich text of the use may be stored as a plain text (a scholarship
// application's button label saved as one line); it is then edited as a
// document of one paragraph holding that text.
bool acceptsPlainText(const FormUse& use, const QString& key);

// Today's date in UTC.
QDate utcToday();
// The first trip draft, in list order, that shows the waitlist on `today` (a
// UTC date): sold out, with a valid end date and a whole number of expiration
// days, launched or without a catalogue row or publication, and whose end date
// plus the expiration days is after today. Null when none does.
TripDraftPtr waitlistTrip(const EditorState& state, QDate today);
// The path of the use's live form: "/trips/<slug>/#waitlist" of the waitlist
// trip for the waitlist use (nothing when no trip shows the waitlist), else the
// page's "Page URL".
std::optional<QString> liveFormPath(const FormUse& use, const EditorState& state, QDate today);

// The list of form uses that pass a search: "Form", "Used on", "Fields" and a
// last column whose cells name the row's "Edit →" button.
class FormUsesModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { FormColumn, UsedOnColumn, FieldsColumn, EditColumn, ColumnCount };
    static const QString editText;

    using QAbstractTableModel::QAbstractTableModel;

    // Shows the uses of `all` that pass `search`; the rows are replaced only when their texts changed.
    void show(const QList<FormUse>& all, const QString& search);
    const QList<FormUse>& uses() const { return m_uses; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    QList<FormUse> m_uses;
    QList<QStringList> m_texts;
};
