#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/home/home-image-preview.h"
#include "website-editor/shared-pages/controls/keyed-blocks.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class DraftField;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The home page editor: the home draft's postcard photographs and welcome,
// featured trips, category tiles and questions, in the order visitors see
// them, with "Preview page" and "Save draft". It owns no content: it shows the
// editor state's home draft and changes it only through EditorState::editHome.
// Every change notification redraws it in place; the questions are kept by
// their ids, so text being typed stays with its question.
class HomeEditor : public QWidget {
    Q_OBJECT
  public:
    HomeEditor(std::function<void()> onSave, std::function<bool()> busy, EditorState& state,
               Settings settings = Settings::build(), HomeImageSources images = HomeImageSources::installed(),
               QWidget* parent = nullptr);

    // The draft shown; null while it loads or when it could not be loaded.
    const HomeDraftPtr& draft() const { return m_draft; }

    // Shows the editor state as it is now: the values of the draft in place,
    // the questions added or removed, the busy "Save draft". A saved-website
    // load that brought a new home draft makes the screen take that one up.
    void redraw();

  private:
    static QCoro::Task<> takeDraft(QPointer<HomeEditor> self);
    void showPending();
    void showFailure(const QString& text);
    void showDraft();
    void setBody(QWidget* body);

    // Building blocks of the screen (`column` belongs to the body being built).
    void edit(const std::function<void(HomeDraft& draft)>& change);
    QVBoxLayout* group(QVBoxLayout* column, const QString& heading);
    DraftField* field(QWidget* parent, const QString& label, std::function<QString(const HomeDraft&)> value,
                      std::function<void(HomeDraft&, const QString&)> change, int lines = 1);
    QPushButton* richField(QWidget* parent, const QString& label,
                           std::function<void(HomeDraft&, Json document)> change,
                           std::function<std::optional<Json>(const HomeDraft&)> document);
    QWidget* image(QWidget* parent, const QString& label, std::function<QString(const HomeDraft&)> value,
                   std::function<void(HomeDraft&, const QString&)> change);
    QPushButton* previewButton(QWidget* parent);
    void preview();
    static QCoro::Task<> editRich(QPointer<HomeEditor> self, QString label,
                                  std::function<void(HomeDraft&, Json document)> change, Json document);

    void addFeaturedSlots(QWidget* parent, QVBoxLayout* layout);
    void refreshFeaturedSlot(QComboBox* slot, qsizetype index) const;
    void addLinks(QWidget* parent, QVBoxLayout* layout);
    void refreshFaqs();
    // Fills `block` with the question `id`: its number, "Remove FAQ", the
    // question and the answer; returns what numbers it at a position of the list.
    std::function<void(int index)> faqBlock(QWidget* block, const QString& id);

    std::function<void()> m_onSave;
    std::function<bool()> m_busy;
    EditorState& m_state;
    Settings m_settings;
    HomeImageSources m_images;

    HomeDraftPtr m_draft;
    bool m_taking = false;
    QVBoxLayout* m_outer = nullptr;
    QPointer<QWidget> m_body;
    // What redraw() refreshes in place, for the draft shown.
    QList<std::function<void()>> m_refreshers;
    // The questions' blocks, one per question id, for the body shown.
    std::unique_ptr<KeyedBlocks> m_faqs;
    QPushButton* m_save = nullptr;
};
