/*
 * Dresses an existing line edit with a hint, an accessible name and a leading action, then adjusts
 * the tool button Qt made for that action.
 */
#include "website-editor/shared-pages/controls/search-field.h"

#include "website-editor/shared-pages/controls/editor-icons.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

void makeSearchField(QLineEdit* field, const QString& name, const QColor& iconColor) {
    field->setPlaceholderText(name);
    field->setAccessibleName(name);
    QAction* magnifier = field->addAction(opsIcon(OpsIcon::Magnifier, iconColor), QLineEdit::LeadingPosition);
    magnifier->setText(QStringLiteral("Search"));
    QObject::connect(magnifier, &QAction::triggered, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    // The line edit shows the action as a tool button of its own.
    for (QToolButton* button : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        // Other buttons, such as a clear button, can be direct children too, so the default action
        // picks out the right one.
        if (button->defaultAction() != magnifier)
            continue;
        button->setAccessibleName(magnifier->text());
        button->setFocusPolicy(Qt::NoFocus);
        // Clicks fall through to the line edit, leaving the triggered handler above to serve
        // assistive technology.
        button->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}
