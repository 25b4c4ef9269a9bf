#pragma once

#include "website-editor/shared-pages/website/editor-state.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class DraftField;
class QComboBox;
class QLabel;
class QToolButton;
class TripDateField;
class TripDraft;

// The activities a trip is offered under, as category ids, in menu order.
const QStringList& tripActivityCategories();

// Runs, inside one editTrip, `apply` (which stores `text` in the draft) and then,
// when the editor state's trip catalogue holds a row for the trip, sets that
// row's `key` to `text` read as a whole number, or to null when it is none.
void editAvailability(EditorState& state, TripDraft& trip, const char* key, const QString& text,
                      const std::function<void()>& apply);

// The "Details" tab of the trip editor: title, page address, activity, dates,
// seats, the Spots Left badge and the removal delay. Every text goes into the
// draft as typed; nothing is checked until Save & publish. It keeps no state
// of its own but whether "Advanced" is open.
class TripDetailsTab : public QWidget {
    Q_OBJECT
  public:
    TripDetailsTab(EditorState& state, std::shared_ptr<TripDraft> trip, QUrl publicSiteOrigin,
                   EditorState::Clock today = &QDate::currentDate, QWidget* parent = nullptr);

  public slots:
    // Shows the draft again; a field keeps its caret while its text is the stored one.
    void refresh();

  private:
    void edit(const std::function<void()>& change);
    void chooseActivity(int index);
    DraftField* availabilityField(const QString& label, const char* key, QString TripDraft::*text,
                                  const QString& hint, const QString& help);
    QStringList activityOptions() const;

    EditorState& m_state;
    std::shared_ptr<TripDraft> m_trip;
    QString m_host;
    DraftField* m_title = nullptr;
    DraftField* m_slug = nullptr;
    QLabel* m_address = nullptr;
    QComboBox* m_activity = nullptr;
    TripDateField* m_start = nullptr;
    TripDateField* m_end = nullptr;
    DraftField* m_total = nullptr;
    DraftField* m_filled = nullptr;
    QLabel* m_remaining = nullptr;
    DraftField* m_threshold = nullptr;
    DraftField* m_expiration = nullptr;
};
