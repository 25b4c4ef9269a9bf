// The search fields' magnifier as a user and a screen reader meet it.
#include "support/find-widgets.h"
#include "support/tab-walk.h"
#include "website-editor/shared-pages/controls/search-field.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

class SearchFieldTest : public QObject {
    Q_OBJECT
  private slots:
    void theMagnifierIsNamedAndTakesNoStop() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("Before"), &window);
        layout->addWidget(before);
        auto* field = new QLineEdit(&window);
        makeSearchField(field, QStringLiteral("Search trips"));
        layout->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(field->placeholderText(), QStringLiteral("Search trips"));
        QCOMPARE(field->accessibleName(), QStringLiteral("Search trips"));
        QVERIFY2(unnamedControls(&window).isEmpty(), qPrintable(unnamedControls(&window).join('\n')));
        const QList<QToolButton*> icons = field->findChildren<QToolButton*>();
        QCOMPARE(icons.size(), 1);
        QToolButton* magnifier = icons.first();
        QCOMPARE(magnifier->focusPolicy(), Qt::NoFocus);

        // Tab goes from the button to the field and no further inside it.
        giveKeyboard(before);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field);

        // A click on the magnifier reaches the field.
        giveKeyboard(before);
        QTest::mouseClick(magnifier, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), field);

        // Pressed by assistive technology, it puts the keyboard in the field.
        giveKeyboard(before);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(magnifier);
        QVERIFY(face && face->actionInterface());
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Search"));
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(QApplication::focusWidget(), field);
    }
};

QTEST_MAIN(SearchFieldTest)
#include "search-field-test.moc"
