#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/publishing/website-media.h"

#include <QAbstractListModel>
#include <QSet>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorState;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class TripDraft;

// The visible trips of the editor state as list rows: title, activity, date
// label and thumbnail. A new list of trips changes only the rows of trips that
// left or entered it (row removals and insertions) and redraws only the rows
// whose trip shows something else, so a keystroke in the search touches only
// the rows it filters in or out. A thumbnail is decoded at its size once, on first show,
// and kept until its file changes (requestPreview), so searching through
// hundreds of trips never decodes a photo again; a large photo's row shows its
// thumbnail once it was decoded off the window's thread.
class TripListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { TitleRole = Qt::UserRole + 1, ActivityRole, DatesRole };
    static constexpr int thumbnailWidth = 54;
    static constexpr int thumbnailHeight = 48;

    explicit TripListModel(WebsiteMediaFolders folders, QObject* parent = nullptr);

    // Shows these trips: removes and inserts the rows of trips that left or
    // entered the list, redraws the rows that show something else, and resets
    // the rows only when trips that stay changed their order.
    void setTrips(const QList<std::shared_ptr<TripDraft>>& trips);
    std::shared_ptr<TripDraft> trip(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    struct Row {
        std::shared_ptr<TripDraft> trip;
        // What the row shows.
        QString title;
        QString activity;
        QString dates;
        QString imageFile; // empty: no image
        // What its dates and image file were made from.
        QString startDate;
        QString endDate;
        QString dateLabel;
        Json imageSource;
    };
    // The row of `trip`; what it shares with `before` (the trip's row as it
    // was) is not worked out again.
    Row rowOf(const std::shared_ptr<TripDraft>& trip, const Row* before = nullptr) const;
    // The row shows `trip` as it is now.
    static bool showsAsItIs(const Row& row, const TripDraft& trip);
    QPixmap thumbnail(const QString& file) const;
    // The thumbnail of `file` was decoded: its rows are drawn again.
    void thumbnailArrived(const QString& file);

    WebsiteMediaFolders m_folders;
    QList<Row> m_rows;
    mutable QSet<QString> m_decoding; // files whose thumbnail is being decoded
};

// The Trips section's list of trips: search, the status, activity and year
// filters, one row per visible trip that opens it, and "Add trip". It shows
// the editor state and calls its operations; it keeps nothing of its own.
class TripsPage : public QWidget {
    Q_OBJECT
  public:
    explicit TripsPage(EditorState& state, WebsiteMediaFolders folders = defaultWebsiteMediaFolders(),
                       QWidget* parent = nullptr);

    QListView* tripList() const { return m_list; }
    TripListModel* tripModel() const { return m_model; }

  public slots:
    // Shows the editor state again: menus, rows and count. The search field keeps its text.
    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* buildHeader();
    QWidget* buildFilters();
    QWidget* buildFootnote();
    // The window's notices show over the footnote's line: the footnote steps aside while one is shown.
    void noticeChanged(const QString& notice);
    QWidget* buildList();
    void openRow(const QModelIndex& index);
    static QCoro::Task<> addTrip(QPointer<TripsPage> self);

    EditorState& m_state;
    QLineEdit* m_search = nullptr;
    QComboBox* m_status = nullptr;
    QComboBox* m_activity = nullptr;
    QComboBox* m_year = nullptr;
    QListView* m_list = nullptr;
    TripListModel* m_model = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_footnote = nullptr;
    bool m_addingTrip = false;
};

// The modal "Add a trip" dialog above `parent`'s window: the trimmed trip name
// when "Create draft" (or Enter) confirms a name that is not blank, nothing
// when it is cancelled or closed.
QCoro::Task<std::optional<QString>> askTripName(QWidget* parent);
