/*
 * Gives Qt's accessibility layer its own reading of three widget classes, and keeps the two button
 * classes in step with it. Each button's constructor runs prepare(), which registers
 * consoleControlFace; Qt then calls that factory with a class name and gets a face for a match.
 * The faces store no state of their own: they read the widget whenever they are asked. A setter
 * therefore stores its flag first and calls mark() afterwards, which restyles the widget and sends
 * the change event.
 */
#include "website-editor/shared-pages/controls/accessible-controls.h"

#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace {

// What the two buttons share: shown as written, named by `text`, never pressed by Return in a field.
void prepare(QPushButton* button, const QString& text, const char* property) {
    // Done in the constructor because Qt keeps the interface it first makes for an object; one
    // made before the factory is registered would remain Qt's own.
    installAccessibleControls();
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    // The setters return early while their flag is unchanged, so the property needs its first
    // value here. It matches the members' initial false.
    button->setProperty(property, false);
}

// Gives the style sheet the new `value` of `property` and tells assistive technology what changed.
void mark(QWidget* widget, const char* property, bool value, QAccessible::State changed) {
    setStyleProperty(widget, property, value);
    // `changed` marks which state bits flipped, not their new values; a listener gets those from
    // the face's state().
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

// A push button as Qt reads one (named by its accessible name, else its
// text; pressed and default states; a press action), in the role given.
class ButtonFace : public QAccessibleWidget {
  public:
    ButtonFace(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QString text(QAccessible::Text kind) const override {
        // Without an accessible name the visible text serves, with buttonText's doubling undone:
        // "Save && close" reads as "Save & close".
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            QString name = button()->text();
            return name.replace(QStringLiteral("&&"), QStringLiteral("&"));
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        if (const auto* push = qobject_cast<const QPushButton*>(button()))
            state.defaultButton = push->isDefault();
        return state;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // A disabled button offers no press. Where there is one it comes first, as the main
        // action.
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            // animateClick() shows the button down and emits clicked a moment later, so slots on
            // clicked run after this call has returned to the assistive technology.
            if (widget()->isEnabled())
                button()->animateClick();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  protected:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Adds selection to the button's state. `selectable` stays set on a tab that is not chosen, so
// that it reads as unselected and not as something without a selection.
class TabFace : public ButtonFace {
  public:
    explicit TabFace(TabButton* tab) : ButtonFace(tab, QAccessible::PageTab) {}

    QAccessible::State state() const override {
        QAccessible::State state = ButtonFace::state();
        state.selectable = true;
        state.selected = static_cast<const TabButton*>(widget())->isChosen();
        return state;
    }
};

// Reports a busy button as unavailable although the widget itself stays enabled. The enabled
// checks in ButtonFace would therefore still let a press through, so the action methods test
// isBusy() themselves.
class BusyFace : public ButtonFace {
  public:
    explicit BusyFace(BusyButton* button) : ButtonFace(button, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = ButtonFace::state();
        if (static_cast<const BusyButton*>(widget())->isBusy()) {
            state.busy = true;
            state.disabled = true;
        }
        return state;
    }
    QStringList actionNames() const override {
        // Skips ButtonFace while busy, since that would add the press action; what
        // QAccessibleWidget offers, such as setting the focus, remains.
        return static_cast<const BusyButton*>(widget())->isBusy() ? QAccessibleWidget::actionNames()
                                                                  : ButtonFace::actionNames();
    }
    void doAction(const QString& action) override {
        // Leaving the press out of actionNames() does not stop a client from asking for it by
        // name, so it is dropped here as well.
        if (action == pressAction() && static_cast<const BusyButton*>(widget())->isBusy())
            return;
        ButtonFace::doAction(action);
    }
};

// A drop-down named by its label, its entry as its value; its list (and, when
// it is editable, its field) as its children, as Qt lists them.
class DropDownFace : public QAccessibleWidget {
  public:
    explicit DropDownFace(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        return QAccessibleWidget::text(kind); // the name: the accessible name, else the buddy label's text
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.hasPopup = true;
        state.expanded = box()->view() && box()->view()->isVisible();
        state.editable = box()->isEditable();
        return state;
    }
    // The list comes first and the field after it: an editable box with a list has two children,
    // the list at 0 and the field at 1. child() and indexOfChild() must keep to the same order.
    int childCount() const override { return (box()->view() ? 1 : 0) + (box()->isEditable() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        if (index == 0 && box()->view())
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == (box()->view() ? 1 : 0) && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        if (box()->view() && child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return box()->view() ? 1 : 0;
        return -1;
    }
    // The point is in screen coordinates, hence mapFromGlobal. Only the field is tested, as the
    // list opens in a popup of its own; null leaves the hit with the box.
    QAccessibleInterface* childAt(int x, int y) const override {
        if (box()->isEditable() && box()->lineEdit()->rect().contains(box()->lineEdit()->mapFromGlobal(QPoint(x, y))))
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names = QStringList{showMenuAction(), pressAction()} + names;
        return names;
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (!widget()->isEnabled())
                return;
            // Both actions toggle, so a second one closes the list that the first one opened.
            if (box()->view() && box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// Qt tries an object's class name and then those of its base classes, so subclasses match too. The
// strings must equal the Q_OBJECT class names: after a rename nothing matches and Qt's own reading
// returns. Null passes the object on to other factories.
QAccessibleInterface* consoleControlFace(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("TabButton"))
        return new TabFace(static_cast<TabButton*>(object));
    if (className == QLatin1String("BusyButton"))
        return new BusyFace(static_cast<BusyButton*>(object));
    if (className == QLatin1String("ChoiceBox"))
        return new DropDownFace(static_cast<QComboBox*>(object));
    return nullptr;
}

} // namespace

void installAccessibleControls() {
    // A local static is initialised once, so the factory is registered by the first call alone,
    // however many controls are built.
    static const bool installed = [] {
        QAccessible::installFactory(&consoleControlFace);
        return true;
    }();
    Q_UNUSED(installed);
}

// ---- TabButton and BusyButton

TabButton::TabButton(const QString& text, QWidget* parent) : QPushButton(buttonText(text), parent) {
    prepare(this, text, "selected");
    setCursor(Qt::PointingHandCursor);
}

void TabButton::setChosen(bool chosen) {
    if (chosen == m_chosen)
        return;
    // Stored before mark(), because a listener may read state() while the event is being
    // delivered.
    m_chosen = chosen;
    QAccessible::State changed;
    changed.selected = true;
    mark(this, "selected", chosen, changed);
}

BusyButton::BusyButton(const QString& text, QWidget* parent) : QPushButton(buttonText(text), parent) {
    prepare(this, text, "busy");
}

void BusyButton::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    QAccessible::State changed;
    changed.busy = true;
    // BusyFace sets and clears both bits together, so the event has to name both.
    changed.disabled = true;
    mark(this, "busy", busy, changed);
}
