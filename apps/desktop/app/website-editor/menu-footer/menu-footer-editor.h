#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/controls/keyed-blocks.h"
#include "website-editor/shared-pages/editing/page-editor-layout.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The editor of the site frame that every website page shares: the top menu
// with the header logo, and the footer with its logo, follow heading,
// copyright, social links and groups of footer links. It keeps no content of
// its own: it works on the lists inside EditorState::frame() in place, each
// change one EditorState::editNavigation, and shows the frame again when the
// editor state notifies. Only which link panels are open is its own, kept by
// link id (links that share an id share it).
class MenuFooterEditor : public QWidget {
    Q_OBJECT
  public:
    MenuFooterEditor(EditorState& state, Settings settings = Settings::build(),
                     EditorState::MicrosecondClock now = currentMicroseconds, QWidget* parent = nullptr);

    // Shows the frame's current values; the field being typed in keeps its text and caret.
    void refresh();

    // A top-level menu link labelled so is locked: it is only moved or removed.
    static bool lockedLabel(const QString& label);
    // Microseconds since the epoch, from the system clock.
    static qint64 currentMicroseconds();

  private:
    using Maker = KeyedBlock::Maker;

    Json& frame() const;
    // The time stamp of a new record's id.
    QString stamp() const;
    Json newLink() const;

    Maker screen();
    // A panel with `title` added to `layout`; returns the column inside it.
    QVBoxLayout* panel(QVBoxLayout* layout, QWidget* parent, const QString& title);
    // "<label> URL" on the image's "src" and "<label> description" on its "alt".
    void photo(QVBoxLayout* layout, QWidget* parent, ContentBindings& bindings, const QString& label,
               const ContentPath& image);
    // An outlined button with a plus that appends `record()` to the list at
    // `path`; disabled (through `bindings`) while the frame has no such list.
    QPushButton* addButton(const QString& text, ContentPath path, ContentBindings& bindings, QWidget* parent,
                           std::function<Json()> record);
    // Controls bound to the frame; each edit is one editNavigation.
    std::shared_ptr<ContentBindings> frameBindings();
    // Runs `edit` on the list at `path` through editNavigation, when the frame has that list.
    void editList(const ContentPath& path, const std::function<void(Json& list)>& edit);

    // The blocks of the list at `path`, one per record, made anew when the
    // list's ids or the shape of a record change; `kind` chooses the block.
    enum class ListKind { Menu, Links, Socials, Groups };
    std::function<void()> list(QVBoxLayout* layout, ContentPath path, ListKind kind);
    // What makes a record's block differ in its controls.
    QString recordKey(const Json& record, ListKind kind) const;
    // The block of the record at `index` of the list at `path`, and what shows its values.
    std::function<void()> linkPanel(QVBoxLayout* layout, QWidget* parent, ContentPath path, int index, int count,
                                    bool menu);
    // The box of a social link or a footer group (always open): its title row
    // above `column`, where its controls go.
    QFrame* footerEntry(QWidget* parent, const ContentPath& path, int index, int count, QVBoxLayout*& column,
                        QLabel*& title);
    std::function<void()> socialBlock(QVBoxLayout* layout, QWidget* parent, ContentPath path, int index, int count);
    std::function<void()> groupBlock(QVBoxLayout* layout, QWidget* parent, ContentPath path, int index, int count);
    // The title row of a record: its title and the ordering buttons of its list.
    QHBoxLayout* titleRow(QVBoxLayout* layout, QWidget* parent, QWidget* title, ContentPath path, int index,
                          int count);
    // The destination controls of the link at `link`.
    std::function<void()> targetEditor(QVBoxLayout* layout, ContentPath link);

    EditorState& m_state;
    Settings m_settings;
    EditorState::MicrosecondClock m_now;
    std::unique_ptr<KeyedBlock> m_screen;
    QHash<QString, bool> m_open;
    // The website documents a link may point to, read once per refresh.
    DocumentTitles m_documents;
};
