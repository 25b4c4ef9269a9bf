#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/controls/keyed-blocks.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class DraftField;
class EditorState;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TabButton;
class TripDraft;

// The "Page content" tab of the trip editor: one chip per section of the trip
// page, and the chosen section's label and body (the inline rich-text editor).
// The sections are read from the trip's website content as it would be saved;
// while that is refused, the tab shows the refusal instead. The body's editor
// is made anew only for another section or trip, never for the echo of its own
// edit, so typing is never interrupted.
class TripContentEditor : public QWidget {
    Q_OBJECT
  public:
    static constexpr int editorHeight = 680;

    TripContentEditor(EditorState& state, std::shared_ptr<TripDraft> trip, QWidget* parent = nullptr);

    int selectedSection() const { return m_selectedSection; }
    // Shows section `index`, as a click on its chip does.
    void selectSection(int index);
    // What a document reported by the body's editor does: it replaces the
    // shown section's body in one editTrip.
    void editBody(const Json& document);

  public slots:
    void refresh();

  private:
    void showChips(const QStringList& labels);
    void showSection(const QString& label);

    EditorState& m_state;
    std::shared_ptr<TripDraft> m_trip;
    int m_selectedSection = 0;
    QLabel* m_refusal = nullptr;
    QWidget* m_chipHost = nullptr;
    // The section chips, made anew when the sections' labels change.
    std::unique_ptr<KeyedBlock> m_chipBlock;
    QList<TabButton*> m_chips;
    QWidget* m_section = nullptr;
    QVBoxLayout* m_sectionLayout = nullptr;
    DraftField* m_label = nullptr;
    QWidget* m_editorBox = nullptr;
    QVBoxLayout* m_editorLayout = nullptr;
    QWidget* m_editor = nullptr;
    QString m_editorIdentity;
};
