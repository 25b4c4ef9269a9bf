#include "website-editor/shared-pages/controls/keyed-blocks.h"

#include "website-editor/shared-pages/controls/focus-rules.h"

#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>

// ---------------------------------------------------------------- KeyedBlock

KeyedBlock::KeyedBlock(QVBoxLayout* layout) : m_layout(layout), m_anchor(new QSpacerItem(0, 0)) {
    layout->addItem(m_anchor); // owned by the layout
}

void KeyedBlock::show(const QString& key, const Maker& make) {
    if (m_key != key || !m_widget) {
        clear();
        auto* block = new QWidget(m_layout->parentWidget());
        try {
            m_refresh = make(block);
        } catch (...) {
            delete block; // nothing half made stays behind
            throw;
        }
        m_layout->insertWidget(m_layout->indexOf(m_anchor), block);
        block->show();
        m_widget = block;
        m_key = key;
        // Made last, its controls come last in the Tab chain: they take their place in the screen's order.
        followLayoutOrderSoon(block);
    }
    if (m_refresh)
        m_refresh();
}

void KeyedBlock::clear() {
    if (m_widget)
        retire(m_widget);
    m_widget = nullptr;
    m_refresh = nullptr;
    m_key.reset();
}

// ---------------------------------------------------------------- KeyedBlocks

void KeyedBlocks::show(const QStringList& keys, const Maker& make) {
    QList<Block> previous = std::move(m_blocks);
    m_blocks.clear();
    bool reshaped = false;
    for (int index = 0; index < keys.size(); ++index) {
        const QString& key = keys[index];
        const auto kept = std::find_if(previous.begin(), previous.end(),
                                       [&key](const Block& block) { return block.widget && block.key == key; });
        if (kept != previous.end()) {
            m_blocks.append(std::move(*kept));
            kept->widget = nullptr; // a repeated key gets a block of its own
            continue;
        }
        auto* widget = new QWidget(m_layout->parentWidget());
        m_blocks.append({key, widget, make(widget, index)});
        reshaped = true;
    }
    for (const Block& gone : previous) {
        if (gone.widget) {
            // Hidden while still in its place, so that the focus it holds goes on from there.
            gone.widget->hide();
            m_layout->removeWidget(gone.widget);
            retire(gone.widget);
            reshaped = true;
        }
    }
    // Blocks out of place are taken out and put back in list order; none is
    // hidden or re-parented on the way, so focus stays where it is.
    for (int i = 0; i < m_blocks.size(); ++i) {
        QWidget* widget = m_blocks[i].widget;
        if (m_layout->indexOf(widget) != i) {
            m_layout->removeWidget(widget);
            m_layout->insertWidget(i, widget);
            reshaped = true;
        }
        widget->show();
    }
    // New blocks come last in the Tab chain, and moved ones keep their old
    // place there: the Tab chain follows the list again.
    if (reshaped && m_layout->parentWidget())
        followLayoutOrderSoon(m_layout->parentWidget());
    for (int i = 0; i < m_blocks.size(); ++i) {
        if (m_blocks[i].show)
            m_blocks[i].show(i);
    }
}

void retire(QWidget* widget) {
    widget->hide();
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->deleteLater();
}
