/*
 * Builds a tab that mirrors one TripDraft and writes edits back through EditorState::editTrip. The
 * constructor lays out fixed containers, and refresh fills them at first and again on each
 * EditorState::changed signal. A refresh derives the section labels from the draft, then showChips
 * and showSection reuse the widgets that still fit. The selected index ties the parts together: it
 * picks the chip, the label field and the body that editBody replaces.
 */
#include "website-editor/trips/trip-content-editor.h"

#include "foundation/errors.h"
#include "foundation/json.h"
#include "website-editor/shared-pages/controls/accessible-controls.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/flow-layout.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/web/rich-text-editor.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-draft.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TripContentEditor::TripContentEditor(EditorState& state, std::shared_ptr<TripDraft> trip, QWidget* parent)
    : QWidget(parent), m_state(state), m_trip(std::move(trip)) {
    setObjectName(QStringLiteral("TripContentEditor"));
    auto* layout = new QVBoxLayout(this);
    marginFree(layout, 4);
    layout->addWidget(plainLabel(QStringLiteral("Page content"), QStringLiteral("TabHeading"), this));
    layout->addWidget(plainLabel(QStringLiteral("Edit the content used by the shared Trip Page template."),
                                 QStringLiteral("TabText"), this));
    layout->addSpacing(14);

    m_refusal = plainLabel(QString(), QStringLiteral("ContentRefusal"), this);
    m_refusal->setWordWrap(true);
    m_refusal->hide();
    layout->addWidget(m_refusal);

    m_chipHost = new QWidget(this);
    m_chipBlock = std::make_unique<KeyedBlock>(marginFree(new QVBoxLayout(m_chipHost), 0));
    layout->addWidget(m_chipHost);
    layout->addSpacing(16);

    m_section = new QWidget(this);
    m_sectionLayout = new QVBoxLayout(m_section);
    marginFree(m_sectionLayout, 4);
    auto* help =
        plainLabel(QStringLiteral("The section label supplies the title automatically. Enter the body "
                                  "below; add a divider wherever you need a break."),
                   QStringLiteral("TabText"), m_section);
    help->setWordWrap(true);
    m_sectionLayout->addWidget(help);
    m_sectionLayout->addSpacing(8);
    m_editorBox = new QFrame(m_section);
    m_editorBox->setObjectName(QStringLiteral("ContentEditorBox"));
    // The box keeps this height even while it holds no editor, so swapping editors doesn't move
    // the layout.
    m_editorBox->setFixedHeight(editorHeight);
    m_editorLayout = new QVBoxLayout(m_editorBox);
    m_editorLayout->setContentsMargins(1, 1, 1, 1);
    m_sectionLayout->addWidget(m_editorBox);
    layout->addWidget(m_section);
    layout->addStretch(1);

    // Connected after the containers exist, since refresh uses them without null checks.
    connect(&m_state, &EditorState::changed, this, &TripContentEditor::refresh);
    refresh();
}

void TripContentEditor::selectSection(int index) {
    // The range comes from the chips last built, so before the first successful refresh every
    // index is refused.
    if (index == m_selectedSection || index < 0 || index >= m_chips.size())
        return;
    m_selectedSection = index;
    refresh();
}

void TripContentEditor::editBody(const Json& document) {
    try {
        TripDraft& trip = *m_trip;
        // The index is copied here, so the edit goes to the section shown when the body was
        // reported, even if the selection moves meanwhile.
        const int index = m_selectedSection;
        m_state.editTrip(trip, [&trip, index, &document] { trip.editWholeSection(index, document); });
    } catch (const std::exception& error) {
        showNotice(this, errorText(error));
    }
}

void TripContentEditor::refresh() {
    Json sections;
    try {
        sections = member(m_trip->toWebsiteContent(), "sections");
    } catch (const std::exception& error) {
        // Only the visibility changes here. The selection, the label field and the body editor
        // stay as they are, so the same section comes back once the content is accepted again.
        showBoundedText(m_refusal, errorText(error));
        m_refusal->show();
        m_chipHost->hide();
        m_section->hide();
        return;
    }
    m_refusal->hide();
    m_chipHost->show();
    QStringList labels;
    // Sections that are not an array count as none: the labels stay empty and the section area is
    // hidden without a refusal text.
    if (sections.is_array()) {
        for (const Json& section : sections)
            labels << textOf(member(section, "label"));
    }
    showChips(labels);
    if (labels.isEmpty()) {
        m_section->hide();
        return;
    }
    if (m_selectedSection >= labels.size())
        m_selectedSection = 0;
    showSection(labels[m_selectedSection]);
}

void TripContentEditor::showChips(const QStringList& labels) {
    // The joined labels are the block's key. The separator character keeps the lists "AB" and "A",
    // "B" apart, which plain joining would not.
    m_chipBlock->show(labels.join(QChar(0x1f)), [this, labels](QWidget* block) -> std::function<void()> {
        auto* chips = new FlowLayout(6, block);
        // The old pointers belong to the previous set of chips and must go before the new ones are
        // collected.
        m_chips.clear();
        for (int i = 0; i < labels.size(); ++i) {
            auto* chip = new TabButton(labels[i], block);
            chip->setProperty("variant", QStringLiteral("chip"));
            chip->setObjectName(QStringLiteral("SectionChip"));
            connect(chip, &QPushButton::clicked, this, [this, i] { selectSection(i); });
            chips->addWidget(chip);
            m_chips << chip;
        }
        return {};
    });
    // This stands outside the builder because choosing another section leaves the key unchanged,
    // yet the mark still has to move.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChosen(i == m_selectedSection);
}

void TripContentEditor::showSection(const QString& label) {
    const int index = m_selectedSection;
    // The object name records which section the field was made for. Its callback holds that index
    // by value, so moving from section 0 to 1 needs a new field, while a refresh of the same
    // section only sets the value.
    const QString labelIdentity = QStringLiteral("section-label-") + QString::number(index);
    if (!m_label || m_label->objectName() != labelIdentity) {
        delete m_label;
        m_label = new DraftField(
            QStringLiteral("Section label"), label,
            [this, index](const QString& text) {
                TripDraft& trip = *m_trip;
                m_state.editTrip(trip, [&trip, index, &text] { trip.editSectionLabel(index, text); });
            },
            1, {}, {}, m_section);
        m_label->setObjectName(labelIdentity);
        // Position 0 puts the field above the help text, which was added to the layout first.
        m_sectionLayout->insertWidget(0, m_label);
    } else {
        m_label->setValue(label);
    }

    const QString identity = m_trip->id + QLatin1Char(':') + QString::number(index);
    if (identity != m_editorIdentity) {
        // Remembered before the document is read, so a section that fails to load shows its notice
        // once and not again at each refresh.
        m_editorIdentity = identity;
        delete m_editor;
        // Cleared before the attempt, because a throw below would otherwise leave a pointer to the
        // deleted editor.
        m_editor = nullptr;
        try {
            const Json document = m_trip->sectionDocument(index);
            m_editor = new RichContentInput(
                document, [this](const Json& edited) { editBody(edited); }, m_editorBox);
            m_editor->setObjectName(identity);
            m_editorLayout->addWidget(m_editor);
        } catch (const std::exception& error) {
            showNotice(this, errorText(error));
        }
    }
    m_section->show();
}
