#pragma once

#include "website-editor/trips/trip-editor-bindings.h"
#include "website-editor/trips/trip-timeline-drafts.h"
#include "website-editor/trips/trip-timeline-event-editor.h"

#include <QColor>
#include <QListView>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorState;
class TimelineTileModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The event list of a trip's timeline: one framed tile per event (its kind's
// icon, its title above its kind, date and unsaved mark, a chevron at the
// right), drawn by the view from the tiles' texts, so that a list of hundreds
// draws as fast as a plain list and a change redraws only the tiles it
// touched. A tile is opened by a click, or by Return, Enter or Space on the
// current one; the list is one Tab stop and the arrows move in it. Each
// tile's name for assistive technology is its title, ", " and its subtitle.
// Its colours come from the style sheet (the qproperty- entries of
// QListView#TimelineTiles).
class TimelineTileList : public QListView {
    Q_OBJECT
    Q_PROPERTY(QColor tileBackground MEMBER m_background)
    Q_PROPERTY(QColor tileBorder MEMBER m_border)
    Q_PROPERTY(QColor tileHoverBackground MEMBER m_hoverBackground)
    Q_PROPERTY(QColor tileHoverBorder MEMBER m_hoverBorder)
    Q_PROPERTY(QColor tileFocusBorder MEMBER m_focusBorder)
    Q_PROPERTY(QColor tileDisabledBackground MEMBER m_disabledBackground)
    Q_PROPERTY(QColor titleColor MEMBER m_title)
    Q_PROPERTY(QColor subtitleColor MEMBER m_subtitle)
    Q_PROPERTY(QColor chevronColor MEMBER m_chevron)
  public:
    explicit TimelineTileList(QWidget* parent = nullptr);

    // Tiles ignore presses and draw as disabled while a save runs.
    void setSaving(bool saving);
    bool saving() const { return m_saving; }
    // The height that shows every tile, and the list made that high.
    int contentHeight() const;
    void fitHeight();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // The tile of `row` was opened (not while a save runs).
    void tileOpened(int row);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A tile whose texts changed is repainted alone: every tile has the same
    // height, so nothing is laid out again (QListView would lay out and
    // repaint the whole list).
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

  private:
    friend class TimelineTileDelegate;
    bool m_saving = false;
    QColor m_background = Qt::white;
    QColor m_border = Qt::lightGray;
    QColor m_hoverBackground = Qt::white;
    QColor m_hoverBorder = Qt::gray;
    QColor m_focusBorder = Qt::blue;
    QColor m_disabledBackground = Qt::white;
    QColor m_title = Qt::black;
    QColor m_subtitle = Qt::darkGray;
    QColor m_chevron = Qt::darkGray;
};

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
    // The event list (hidden while an event is open).
    TimelineTileList* tileList() const { return m_tileList; }
    // The dialog "Add timeline event", then the new event, as "Add event" does.
    void add();

    // The option of the add dialog for each kind, and whether it can be chosen
    // now (loaded; "Payment Due Date" only while the trip has no schedule).
    static QList<QPair<QString, bool>> addOptions(const TripTimelineDrafts& drafts);

  private:
    static QCoro::Task<> adding(QPointer<TripTimeline> self);
    void refresh();
    // The red lines; the first line that is new, or null.
    QWidget* refreshErrors();
    void refreshTiles();
    void showEditor(const QString& kind, const QString& id);
    // Where the focus goes in the list: the list at the event last open, or "Add event" when none is listed.
    QWidget* listFocus();
    // Scrolls the scroll area round the timeline to `line` once it is laid out.
    static void revealLater(QWidget* line);

    TripTimelineDrafts* m_drafts = nullptr;
    TimelineTemplateCallbacks m_templates;
    TimelineClocks m_clocks;
    QWidget* m_loadingBox = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_back = nullptr;
    // "Saving…" beside "Add event" while a save of the trip's timeline runs, from any opening.
    QLabel* m_saving = nullptr;
    QWidget* m_errors = nullptr;
    QStringList m_errorTexts;
    QLabel* m_status = nullptr;
    QWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    TimelineTileList* m_tileList = nullptr;
    TimelineTileModel* m_tileModel = nullptr;
    QPointer<TripTimelineEventEditor> m_editor;
    // The kind and id of the event opened last, where the list takes the focus back.
    std::optional<QPair<QString, QString>> m_lastOpened;
    bool m_choosing = false;
};

// The tab's loads and saves by kind, in the order "payment", "form", "note",
// "email", made from a trip editor's bound callbacks: the payment schedule, the
// intake forms, the preparation notes and the e-mails.
TimelineLoaders timelineLoaders(const TripEditorBindings& bindings);
TimelineSavers timelineSavers(const TripEditorBindings& bindings);
