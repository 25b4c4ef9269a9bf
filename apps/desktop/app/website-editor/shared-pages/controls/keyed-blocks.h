#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QSpacerItem;
class QVBoxLayout;

// The one way an editor rebuilds the widgets of a part that changes shape (a
// list's rows, a record's controls): blocks made anew when their key changes
// and refreshed in place otherwise, so the field being typed in keeps its focus
// and caret. A replaced block is hidden at once and deleted later, never inside
// a signal of its own, so a control may change the very thing its block is
// keyed on. A block's controls take their place in the Tab chain (and among
// the widgets assistive technology lists) where the block shows, not last as
// they were made.

// A place in an editor whose controls are made anew when its key changes (a
// record's id and position, a list's length) and refreshed in place otherwise.
//
// The block keeps its place in the layout: it always goes just before an
// empty item (its anchor) added to the layout when the KeyedBlock is made, so
// it shows there whatever is added to or removed from the layout around it
// later. The anchor takes no room and no spacing.
class KeyedBlock {
  public:
    // Fills `block` and returns what shows its current values.
    using Maker = std::function<std::function<void()>(QWidget* block)>;

    // The block's anchor goes at the end of `layout`.
    explicit KeyedBlock(QVBoxLayout* layout);
    KeyedBlock(const KeyedBlock&) = delete;
    KeyedBlock& operator=(const KeyedBlock&) = delete;

    // Makes the block with `make` when `key` differs from the last one, then shows its values.
    void show(const QString& key, const Maker& make);
    // Removes the block.
    void clear();

  private:
    QVBoxLayout* m_layout;
    QSpacerItem* m_anchor;
    std::optional<QString> m_key;
    QPointer<QWidget> m_widget;
    std::function<void()> m_refresh;
};

// The blocks of a list of records, one per record key (its id), in list order.
// A key's block is made when the key appears and kept while the key stays:
// when the list is reordered it moves with its record, so the field being
// typed in keeps its focus and caret; the block of a key that has gone is
// removed (later, never inside a signal of its own). A key that repeats gets a
// block of its own each time.
class KeyedBlocks {
  public:
    // Fills the block of the new key of the record at `index` and returns what
    // shows the values of the record at a position of the list (its position
    // may change later).
    using Maker = std::function<std::function<void(int index)>(QWidget* block, int index)>;

    // The blocks are the only items of `layout`.
    explicit KeyedBlocks(QVBoxLayout* layout) : m_layout(layout) {}
    KeyedBlocks(const KeyedBlocks&) = delete;
    KeyedBlocks& operator=(const KeyedBlocks&) = delete;

    // Shows one block per key of `keys`, in their order, making new ones with
    // `make`; then shows each block's values at its position.
    void show(const QStringList& keys, const Maker& make);
    int count() const { return int(m_blocks.size()); }
    // The block at `index` of the list.
    QWidget* block(int index) const { return m_blocks.at(index).widget; }

  private:
    struct Block {
        QString key;
        QPointer<QWidget> widget;
        std::function<void(int index)> show;
    };

    QVBoxLayout* m_layout;
    QList<Block> m_blocks;
};

// Hides `widget` and deletes it later (it may be inside one of its own signals).
void retire(QWidget* widget);
