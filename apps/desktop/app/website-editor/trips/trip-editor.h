#pragma once

#include "website-editor/shared-pages/publishing/website-media.h"
#include "website-editor/trips/trip-editor-bindings.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;
class TabButton;
class QVBoxLayout;

// Shows through `show` the picture of a media reference for the trip summary
// and the gallery cards: its local file (websiteMediaFile) scaled to cover 190
// by 125 and cropped, or a null pixmap when the file cannot be read as an
// image; at once, or once a large photo is decoded while `receiver` lives
// (requestPreview).
void requestGalleryPhoto(const QString& reference, const WebsiteMediaFolders& folders, qreal ratio,
                         QObject* receiver, std::function<void(const QPixmap&)> show);

// The screen of one open trip: the header (back to the list, title, preview,
// Save & publish), seven tabs of which only the shown one has a view, the
// summary column on wide windows and "Remove trip". It edits the trip through
// the editor state and holds nothing of its own but the shown tab.
class TripEditor : public QWidget {
    Q_OBJECT
  public:
    static constexpr int summaryWidth = 230;
    // The body gets a summary column only when the width it has without a scroll bar is
    // more than this, so that the choice never depends on how long the shown tab is.
    static constexpr int summaryThreshold = 1000;
    static constexpr int pageMargin = 32;

    // Tabs, in order.
    enum Tab { Details, PageContent, Photos, SpotsAndPayments, Participants, Waitlist, Timeline };
    static const QStringList& tabLabels();

    explicit TripEditor(TripEditorBindings bindings,
                        WebsiteMediaFolders folders = defaultWebsiteMediaFolders(),
                        QWidget* parent = nullptr);

    const TripEditorBindings& bindings() const { return m_bindings; }
    int selectedTab() const { return m_selectedTab; }
    // Shows tab `index` (0 to 6); its view is made anew when it changes.
    void selectTab(int index);
    // The view of the shown tab.
    QWidget* tabView() const { return m_tabView; }
    bool showsSummary() const;

  public slots:
    // Shows the trip and the workspace's flags again; the tab's view is made
    // anew only when what it is changes (another tab, the website loaded, the
    // trip saved to the catalogue).
    void refresh();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildHeader();
    QWidget* buildTabs();
    QWidget* buildSummary();
    QWidget* makeTabView(int index);
    QWidget* timelinePointer();
    QWidget* timelineView();
    QWidget* waitlistView(const QString& identity);
    QString tabIdentity(int index) const;
    void refreshSummary();
    void placeSummary();
    static QCoro::Task<> removeTrip(QPointer<TripEditor> self);

    TripEditorBindings m_bindings;
    WebsiteMediaFolders m_folders;
    int m_selectedTab = Details;
    QString m_tabIdentity;
    bool m_removing = false;

    QLabel* m_title = nullptr;
    QLabel* m_unpublished = nullptr;
    QPushButton* m_saveButton = nullptr;
    QList<TabButton*> m_tabs;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_tabHost = nullptr;
    QPointer<QWidget> m_tabView;
    QWidget* m_summary = nullptr;
    QLabel* m_photo = nullptr;
    QWidget* m_noPhoto = nullptr;
    std::optional<QString> m_photoReference; // the reference shown, once one is
    QLabel* m_summaryTitle = nullptr;
    QLabel* m_summaryDates = nullptr;
    QLabel* m_listings = nullptr;
};
