/*
 * Builds a fixed-size pill from a status given once, in the constructor; the getters read it back
 * from the label and the dynamic property, which hold the only copies.
 */
#include "website-editor/shared-pages/controls/status-pill.h"

#include "website-editor/shared-pages/controls/basic-controls.h"

#include <QHBoxLayout>
#include <QLabel>

StatusPill::StatusPill(const QString& status, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("StatusPill"));
    // The match is case-sensitive, so "published" gives false. It is set before the first polish,
    // so rules keyed on it need no repolish.
    setProperty("published", status == QStringLiteral("Published"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 10, 3);
    layout->setSpacing(6);
    auto* dot = new QLabel(this);
    dot->setObjectName(QStringLiteral("StatusPillDot"));
    dot->setFixedSize(6, 6);
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    m_text = plainLabel(status, QStringLiteral("StatusPillText"), this);
    layout->addWidget(m_text);
    setAccessibleName(status);
}

QString StatusPill::status() const {
    return m_text->text();
}
bool StatusPill::isPublished() const {
    return property("published").toBool();
}
