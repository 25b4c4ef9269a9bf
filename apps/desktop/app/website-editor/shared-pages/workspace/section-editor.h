#pragma once

#include "foundation/settings.h"
#include "website-editor/shared-pages/editing/page-editor-layout.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <utility>

class HomeEditor;
class MenuFooterEditor;
class QFrame;
class QPushButton;
class QVBoxLayout;

// The general editor of a page whose kind has no editor of its own (a reviews
// or text page of the list sections): its title and status, a field per page
// field, the reviews note with "Preview reviews page", and "Save draft". Like
// every page editor it is made from the editor state, the page and the
// settings; "Save draft" runs `save` (the workspace's Save & publish) unless
// `busy` says a load or save is running.
class GeneralPageEditor : public PageEditorView {
    Q_OBJECT
  public:
    GeneralPageEditor(EditorState& state, PageDraftPtr page, Settings settings, std::function<void()> save,
                      std::function<bool()> busy, QWidget* parent = nullptr);
    void refresh() override;

  private:
    std::function<void()> m_save;
    std::function<bool()> m_busy;
    PageEditing m_editing;
    ContentBindings m_bindings;
    std::unique_ptr<KeyedBlock> m_pill;
    QPushButton* m_saveButton = nullptr;
};

// The editor of a text page of the Menu & footer section: its page fields, the
// heading and body in the rich-text editor, and "Preview text page".
class TextPageEditor : public PageEditorView {
    Q_OBJECT
  public:
    TextPageEditor(EditorState& state, PageDraftPtr page, Settings settings = Settings::build(),
                   QWidget* parent = nullptr);
    void refresh() override;

  private:
    PageEditing m_editing;
    ContentBindings m_bindings;
};

// Edits the rich-text document under `key` ("heading" or "body") of a page in
// the rich-text editor. An applied document, while `view` is still shown, is
// stored and the page's "Browser title" written again with its current text,
// which marks the page changed. A cancel changes nothing.
QCoro::Task<> editPageRich(QPointer<QWidget> view, EditorState* state, PageDraftPtr page, QString key);

// The body of the Pages tool for one website section: the home page editor,
// the menu and footer editor with the text pages, or the section's page list
// beside the chosen page's editor. It redraws when the editor state notifies;
// the workspace also calls redraw() when its busy flag changes.
class SectionEditor : public QWidget {
    Q_OBJECT
  public:
    static constexpr int pageListWidth = 220;

    SectionEditor(int section, std::function<void()> onSave, std::function<bool()> busy, EditorState& state,
                  Settings settings = Settings::build(), QWidget* parent = nullptr);

    int section() const { return m_section; }
    // The index of the chosen page in the section's list.
    int selectedPage() const { return m_selectedPage; }
    // The editor of the chosen page (list sections), or null.
    PageEditorView* pageEditor() const { return m_editor; }
    // The home page editor (section 0), or null.
    HomeEditor* homeEditor() const { return m_homeEditor; }

    // Redraws from the editor state: values in place, lists only when their pages changed.
    void redraw();
    // Chooses the page at `index` of the section's list.
    void selectPage(int index);
    // The "Add a page" dialog; a created page is added and chosen.
    QCoro::Task<> addPage();

    // The page kinds "Add page" offers in `section`, the first chosen at first.
    static QStringList templates(int section);
    // The heading of a website section.
    static QString heading(int section);

  private:
    static QCoro::Task<> runAddPage(QPointer<SectionEditor> self);
    QList<PageDraftPtr> sectionPages() const;
    PageEditorView* makePageEditor(const PageDraftPtr& page);

    void buildListSection(QVBoxLayout* column);
    void buildMenuFooterSection(QVBoxLayout* column);
    void redrawPageList();
    void redrawChosenPage();
    void redrawTextPages();
    // What the page list or the text pages are made from: each page's identity
    // and, when `titled`, its title and kind.
    static QString pagesKey(const QList<PageDraftPtr>& pages, bool titled = true);

    int m_section;
    std::function<void()> m_onSave;
    std::function<bool()> m_busy;
    EditorState& m_state;
    Settings m_settings;
    int m_selectedPage = 0;

    // Home Page: the home page editor.
    HomeEditor* m_homeEditor = nullptr;

    // List sections: the page list (rebuilt when its pages change) and the chosen page's editor.
    QFrame* m_pageList = nullptr;
    std::unique_ptr<KeyedBlock> m_pageRows;
    QList<QPushButton*> m_rowButtons;
    QVBoxLayout* m_editorSlot = nullptr;
    QPointer<PageEditorView> m_editor;
    PageDraftPtr m_editorPage;

    // Menu & footer: the menu and footer editor, then one text page editor per page, in list order.
    MenuFooterEditor* m_menuFooter = nullptr;
    std::unique_ptr<KeyedBlock> m_textPages;
};
