#pragma once

#include "website-editor/shared-pages/controls/keyed-blocks.h"
#include "website-editor/trips/trip-timeline-drafts.h"
#include "website-editor/trips/trip-timeline-event-editor.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorState;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The trip editor's "Timeline & Automation" tab for a trip of the saved
// catalogue: every event of the loaded kinds in date order, each a tile with
// its kind, date and whether its kind has unsaved edits; "Add event" asks for a
// kind and opens the new event, a tile opens its event in the event editor,
// "All events" goes back. One red line per kind that failed to load or save,
// and the saved notice. Everything it shows comes from its TripTimelineDrafts,
// made for this opening of the tab over the editor state's timelineDrafts(),
// so unsaved edits outlive it; it follows their changes, updating only what differs.
class TripTimeline : public QWidget {
    Q_OBJECT
  public:
    TripTimeline(EditorState& state, QString tripId, QString startDate, TimelineLoaders loaders,
                 TimelineSavers savers, TimelineTemplateCallbacks templates, TimelineClocks clocks = {},
                 QWidget* parent = nullptr);

    TripTimelineDrafts& drafts() { return *m_drafts; }
    // The open event's editor; null while the list shows.
    TripTimelineEventEditor* editor() const { return m_editor; }
    // The dialog "Add timeline event", then the new event, as "Add event" does.
    void add();

    // The option of the add dialog for each kind, and whether it can be chosen
    // now (loaded; "Payment Due Date" only while the trip has no schedule).
    static QList<QPair<QString, bool>> addOptions(const TripTimelineDrafts& drafts);

  private:
    static QCoro::Task<> adding(QPointer<TripTimeline> self);
    void refresh();
    void refreshErrors();
    void refreshTiles();
    void showEditor(const QString& kind, const QString& id);

    TripTimelineDrafts* m_drafts = nullptr;
    TimelineTemplateCallbacks m_templates;
    TimelineClocks m_clocks;
    QWidget* m_loadingBox = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_back = nullptr;
    QWidget* m_errors = nullptr;
    QStringList m_errorTexts;
    QLabel* m_status = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_tiles = nullptr;
    QLabel* m_empty = nullptr;
    // The tiles, made anew when an event's kind, id, title or subtitle changes.
    std::unique_ptr<KeyedBlock> m_tileBlock;
    QPointer<TripTimelineEventEditor> m_editor;
    bool m_choosing = false;
};
