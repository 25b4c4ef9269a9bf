#pragma once

#include "website-editor/shared-pages/controls/keyed-blocks.h"
#include "website-editor/shared-pages/publishing/website-media.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class DraftField;
class EditorState;
class QLabel;
class TripDraft;

// The "Photos" tab of the trip editor: the trip's gallery as cards (the first
// one is the trip's backdrop and card photo), the overview photo and the two
// crop positions of the trip page. "Add photo" goes through the shared photo
// chooser. It keeps no state of its own.
class TripPhotosTab : public QWidget {
    Q_OBJECT
  public:
    static constexpr int cardWidth = 190;
    static constexpr int cardGap = 16;

    TripPhotosTab(EditorState& state, std::shared_ptr<TripDraft> trip,
                  WebsiteMediaFolders folders = defaultWebsiteMediaFolders(), QWidget* parent = nullptr);

  public slots:
    // Shows the draft again; the cards are made anew only when the gallery changed.
    void refresh();

  private:
    void edit(const std::function<void()>& change);
    QWidget* photoCard(QWidget* parent, const QString& reference, int index);
    static QCoro::Task<> addPhoto(QPointer<TripPhotosTab> self);

    EditorState& m_state;
    std::shared_ptr<TripDraft> m_trip;
    WebsiteMediaFolders m_folders;
    DraftField* m_overview = nullptr;
    DraftField* m_hero = nullptr;
    DraftField* m_overviewPosition = nullptr;
    QWidget* m_placeholder = nullptr;
    QWidget* m_gallery = nullptr;
    // The cards, made anew when the gallery's photos change.
    std::unique_ptr<KeyedBlock> m_cards;
};
