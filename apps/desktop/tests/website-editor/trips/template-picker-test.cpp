// The template picker read through the accessibility bus, as a screen reader
// would: each row says its template's name and, as its description, the line
// under the name.
#include "support/find-widgets.h"
#include "website-editor/trips/template-picker.h"

#include <QAccessible>
#include <QListWidget>
#include <QTest>
#include <qcoro/qcorotask.h>

namespace {

// Has nothing to wait for, so it finishes without suspending. The subjects differ from the names,
// which shows whether a row's two texts are mixed up.
QCoro::Task<Json> twoTemplates() {
    co_return parseJson(R"([{"name": "Welcome", "subject": "Welcome aboard"},
                            {"name": "Balance due", "subject": "Your balance is due"}])");
}

} // namespace

class TemplatePickerTest : public QObject {
    Q_OBJECT
  private slots:
    void rowsSayTheirDetailLine() {
        QWidget parent;
        parent.resize(640, 480);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        TemplatePicker picker{QStringLiteral("picker-dialog"), QStringLiteral("Use email template"),
                              QStringLiteral("Picker"), QStringLiteral("Email templates"),
                              QStringLiteral("None yet."), QStringLiteral("Cancel"), 460, 320,
                              [](const Json& entry) { return textOf(member(entry, "subject")); }};
        // The task is kept and not awaited here, so the test can work the dialog while the choice
        // is still open.
        QCoro::Task<std::optional<Json>> choosing = chooseTemplate(&parent, picker, &twoTemplates);
        QDialog* dialog = nullptr;
        // The assignment inside the condition repeats with each poll and leaves the found dialog
        // in the variable.
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("picker-dialog"))));
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("PickerList"));
        QVERIFY(list);
        QTRY_COMPARE(list->count(), 2);

        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
        QVERIFY(view);
        QStringList names;
        QStringList descriptions;
        for (int i = 0; i < view->childCount(); ++i) {
            QAccessibleInterface* row = view->child(i);
            // Children that are not list items are passed over, as they would put extra entries
            // into both lists.
            if (!row || row->role() != QAccessible::ListItem)
                continue;
            names << row->text(QAccessible::Name);
            descriptions << row->text(QAccessible::Description);
        }
        QCOMPARE(names, (QStringList{"Welcome", "Balance due"}));
        QCOMPARE(descriptions, (QStringList{"Welcome aboard", "Your balance is due"}));

        // The keyboard chooses: the second row with the arrows and Return.
        QApplication::setActiveWindow(dialog);
        // One Down from the first row reaches the second, "Balance due".
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        // Runs the event loop until the choice is made. The task is moved because it cannot be
        // copied.
        const std::optional<Json> chosen = QCoro::waitFor(std::move(choosing));
        // An empty optional would mean that nothing was chosen, and it is dereferenced below.
        QVERIFY(chosen);
        QCOMPARE(textOf(member(*chosen, "name")), QStringLiteral("Balance due"));
    }
};

QTEST_MAIN(TemplatePickerTest)
#include "template-picker-test.moc"
