// Reading and copying a cell of the form answers table. This program runs on
// Qt's offscreen platform, whose clipboard belongs to the program alone: on
// a shared X display another program may own the clipboard at any moment,
// and an X server refuses a new owner whose time is older than the last
// change, which test events (never from the server) cannot advance.
#include "website-editor/form-answers/form-answers.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <optional>
#include <qcoro/qcorotask.h>

class FormAnswersCopyTest : public QObject {
    Q_OBJECT
  private slots:
    void cellsCanBeReadAndCopied() {
        const Json reply = {
            {"contract_version", "website-forms-v1"},
            {"submissions",
             Json::array({{{"id", "s-1"},
                           {"form_title", "Contact"},
                           {"submitted_at", "2026-03-01T12:30:00Z"},
                           {"answers", Json::array({{{"id", "message"}, {"label", "Message"}, {"type", "textarea"},
                                                     {"value", "Hello there"}}})},
                           {"files", Json::array()},
                           {"consents", Json::array()}}})},
            {"next_before", nullptr}};
        FormAnswers answers({.title = QStringLiteral("Waitlist"), .waitlist = true},
                            [reply](std::optional<QString>) -> QCoro::Task<Json> { co_return reply; },
                            [](QString, Json) -> QCoro::Task<> { co_return; });
        answers.setStyleSheet(opsStyleSheet());
        answers.resize(1100, 640);
        answers.show();
        QTRY_VERIFY(!answers.state().loading());
        QTableView* table = answers.table();
        const QModelIndex cell = answers.model().index(0, answers.sheet().headings().indexOf(QStringLiteral("Message")));
        table->setCurrentIndex(cell);
        QApplication::clipboard()->setText(QStringLiteral("before the copy"));
        // The key goes to the table itself, whichever window has the keyboard.
        QTest::keySequence(table, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Hello there"));
        // F2, as a keyboard user opens a cell, shows its whole text to select from.
        QTest::keyClick(table, Qt::Key_F2);
        auto* text = table->findChild<QPlainTextEdit*>(QStringLiteral("AnswerCellText"));
        QVERIFY(text && text->isReadOnly());
        QCOMPARE(text->toPlainText(), QStringLiteral("Hello there"));
    }
};

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FormAnswersCopyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "form-answers-copy-test.moc"
