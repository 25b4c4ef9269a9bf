#include "website-editor/trips/trip-timeline.h"

#include "website-editor/shared-pages/controls/busy-bar.h"
#include "website-editor/shared-pages/controls/editor-controls.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/website/trip-dates.h"
#include "website-editor/trips/trip-timeline-rules.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

const QColor tileInk(0x3d, 0x4a, 0x55);
const QColor tileAccent(0x1f, 0x5f, 0x8b);

OpsIcon kindIcon(const QString& kind) {
    if (kind == QLatin1String("payment"))
        return OpsIcon::Banknotes;
    if (kind == QLatin1String("form"))
        return OpsIcon::Clipboard;
    if (kind == QLatin1String("email"))
        return OpsIcon::Envelope;
    return OpsIcon::EditNote;
}

QLabel* iconLabel(OpsIcon icon, const QColor& color, int side, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(opsIcon(icon, color).pixmap(QSize(side, side)));
    label->setFixedSize(side, side);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A tile of the event list: a button whose size is that of what it holds.
class TimelineTile : public QPushButton {
  public:
    TimelineTile(const QString& kind, const QString& title, const QString& subtitle, QWidget* parent)
        : QPushButton(parent) {
        setObjectName(QStringLiteral("TimelineTile"));
        setAccessibleName(title + QStringLiteral(", ") + subtitle);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(14);
        row->addWidget(iconLabel(kindIcon(kind), tileAccent, 22, this));
        auto* column = marginFree(new QVBoxLayout(), 2);
        // A long title ends in an ellipsis; the tile's name carries it whole.
        for (QLabel* label : {new ElidedLabel(title, QStringLiteral("TimelineTileTitle"), this),
                              new ElidedLabel(subtitle, QStringLiteral("TimelineTileSubtitle"), this)}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(label);
        }
        row->addLayout(column, 1);
        row->addWidget(iconLabel(OpsIcon::ChevronRight, tileInk, 18, this));
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return QSize(0, layout()->minimumSize().height()); }
};

} // namespace

TripTimeline::TripTimeline(EditorState& state, QString tripId, QString startDate, TimelineLoaders loaders,
                           TimelineSavers savers, TimelineTemplateCallbacks templates, TimelineClocks clocks,
                           QWidget* parent)
    : QWidget(parent), m_templates(std::move(templates)), m_clocks(std::move(clocks)) {
    setObjectName(QStringLiteral("trip-timeline-") + tripId);
    m_drafts = new TripTimelineDrafts(state, std::move(tripId), std::move(startDate), std::move(loaders),
                                      std::move(savers), m_clocks.now, this);
    auto* outer = marginFree(new QVBoxLayout(this), 0);
    // The progress bar in a box of its own, so that its space goes with it.
    m_loadingBox = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(m_loadingBox);
    loadingLayout->setContentsMargins(0, 40, 0, 40);
    m_progress = busyBar(QStringLiteral("TimelineProgress"), QStringLiteral("Loading the timeline"), m_loadingBox);
    m_progress->setFixedWidth(220);
    loadingLayout->addWidget(m_progress, 0, Qt::AlignHCenter);
    outer->addWidget(m_loadingBox);

    m_content = new QWidget(this);
    auto* column = marginFree(new QVBoxLayout(m_content), 12);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(plainLabel(QStringLiteral("Timeline & Automation"), QStringLiteral("TimelineTitle"), m_content), 1);
    m_add = actionButton(QStringLiteral("Add event"), QStringLiteral("outlined"), m_content);
    m_add->setIcon(opsIcon(OpsIcon::Plus));
    m_add->setIconSize(QSize(16, 16));
    m_back = actionButton(QStringLiteral("All events"), QStringLiteral("text"), m_content);
    m_back->setIcon(opsIcon(OpsIcon::ArrowBack));
    m_back->setIconSize(QSize(16, 16));
    header->addWidget(m_add);
    header->addWidget(m_back);
    column->addLayout(header);
    auto* note = plainLabel(QStringLiteral("Payment dates, forms and notes appear on your clients’ timelines. "
                                           "Scheduled emails are sent privately."),
                            QStringLiteral("TimelineHint"), m_content);
    note->setWordWrap(true);
    column->addWidget(note);
    m_errors = new QWidget(m_content);
    marginFree(new QVBoxLayout(m_errors), 4);
    column->addWidget(m_errors);
    m_status = plainLabel(QString(), QStringLiteral("TimelineStatus"), m_content);
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    m_list = new QWidget(m_content);
    m_tiles = marginFree(new QVBoxLayout(m_list), 10);
    m_empty = plainLabel(QStringLiteral("No timeline events yet."), QStringLiteral("TimelineEmpty"), m_list);
    m_tiles->addWidget(m_empty);
    m_tileBlock = std::make_unique<KeyedBlock>(m_tiles);
    column->addSpacing(6);
    column->addWidget(m_list);
    outer->addWidget(m_content);
    outer->addStretch(1);

    connect(m_add, &QPushButton::clicked, this, &TripTimeline::add);
    connect(m_back, &QPushButton::clicked, this, [this] { m_drafts->closeEvent(); });
    connect(m_drafts, &TripTimelineDrafts::changed, this, &TripTimeline::refresh);
    refresh();
    m_drafts->load();
}

QList<QPair<QString, bool>> TripTimeline::addOptions(const TripTimelineDrafts& drafts) {
    QList<QPair<QString, bool>> options;
    for (const TimelineKind& kind : timelineKinds())
        options.append({kind.label, drafts.canAdd(kind.kind)});
    return options;
}

void TripTimeline::add() {
    adding(this);
}

QCoro::Task<> TripTimeline::adding(QPointer<TripTimeline> self) {
    if (self->m_choosing || self->m_drafts->saving())
        co_return;
    QDialog* dialog = dialogFrame(self, QStringLiteral("add-timeline-event-dialog"), QStringLiteral("Add timeline event"), 360);
    const QList<QPair<QString, bool>> options = addOptions(*self->m_drafts);
    for (int i = 0; i < options.size(); ++i) {
        QPushButton* option = actionButton(options[i].first, QStringLiteral("text"), dialog);
        option->setObjectName(QStringLiteral("TimelineKindOption"));
        option->setEnabled(options[i].second);
        const int result = i + 1;
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
        dialog->layout()->addWidget(option);
    }
    self->m_choosing = true;
    const int chosen = co_await dialogResult(dialog);
    if (!self)
        co_return;
    self->m_choosing = false;
    if (chosen < 1 || chosen > timelineKinds().size())
        co_return;
    self->m_drafts->add(timelineKinds()[chosen - 1].kind);
}

void TripTimeline::refresh() {
    const bool loading = m_drafts->loading();
    m_loadingBox->setVisible(loading);
    m_content->setVisible(!loading);
    if (loading)
        return;
    const bool saving = m_drafts->saving();
    const Json* active = m_drafts->active();
    m_add->setVisible(!active);
    m_back->setVisible(active != nullptr);
    m_add->setEnabled(!saving);
    m_back->setEnabled(!saving);
    refreshErrors();
    m_status->setText(m_drafts->status().value_or(QString()));
    m_status->setVisible(m_drafts->status().has_value());

    if (active) {
        showEditor(*m_drafts->selectedKind(), m_drafts->selectedId().value_or(QString()));
        m_list->hide();
        return;
    }
    if (m_editor) {
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    m_list->show();
    refreshTiles();
}

void TripTimeline::refreshErrors() {
    QStringList texts;
    for (const auto& [kind, text] : m_drafts->errors()) {
        const TimelineKind* named = timelineKind(kind);
        texts << (named ? named->label : kind) + QStringLiteral(": ") + text;
    }
    if (texts == m_errorTexts)
        return;
    m_errorTexts = texts;
    for (QLabel* line : m_errors->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        delete line;
    for (const QString& text : texts) {
        QLabel* line = plainLabel(text, QStringLiteral("TimelineError"), m_errors);
        line->setWordWrap(true);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_errors->layout()->addWidget(line);
    }
    m_errors->setVisible(!texts.isEmpty());
}

void TripTimeline::refreshTiles() {
    const QList<TimelineEvent> events = timelineEvents(*m_drafts);
    struct Tile {
        QString kind;
        QString id;
        QString title;
        QString subtitle;
    };
    QList<Tile> tiles;
    QStringList keys;
    for (const TimelineEvent& event : events) {
        const TimelineKind* kind = timelineKind(event.kind);
        QString subtitle = kind->label + QStringLiteral(" · ") + tripDateValue(event.date);
        if (m_drafts->isChanged(event.kind))
            subtitle += QStringLiteral(" · Unsaved");
        const QString title = timelineEventTitle(event.kind, *event.event);
        tiles.append({event.kind, event.id, title, subtitle});
        keys << event.kind + u'\n' + event.id + u'\n' + title + u'\n' + subtitle;
    }
    m_empty->setVisible(tiles.isEmpty());
    if (tiles.isEmpty()) {
        m_tileBlock->clear();
        return;
    }
    m_tileBlock->show(keys.join(QChar(0x1f)), [this, tiles](QWidget* block) -> std::function<void()> {
        auto* column = marginFree(new QVBoxLayout(block), 10);
        QList<QPushButton*> buttons;
        for (const Tile& tile : tiles) {
            auto* button = new TimelineTile(tile.kind, tile.title, tile.subtitle, block);
            const QString kind = tile.kind;
            const QString id = tile.id;
            connect(button, &QPushButton::clicked, this, [this, kind, id] {
                if (!m_drafts->saving())
                    m_drafts->select(kind, id);
            });
            column->addWidget(button);
            buttons << button;
        }
        return [this, buttons] {
            const bool saving = m_drafts->saving();
            for (QPushButton* button : buttons)
                button->setEnabled(!saving);
        };
    });
}

void TripTimeline::showEditor(const QString& kind, const QString& id) {
    if (m_editor && (m_editor->kind() != kind || (kind != QLatin1String("payment") && m_editor->id() != id))) {
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (!m_editor) {
        m_editor = new TripTimelineEventEditor(*m_drafts, kind, id, m_templates, m_clocks, m_content);
        m_content->layout()->addWidget(m_editor);
        m_editor->show();
        return;
    }
    m_editor->refresh();
}
