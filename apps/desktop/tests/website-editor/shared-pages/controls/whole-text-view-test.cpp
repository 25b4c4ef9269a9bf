// The whole of a long text, read and copied: laid out a bounded paragraph at
// a time, made ready off the window's thread, copied as written. This program
// runs on Qt's offscreen platform, whose clipboard belongs to the program
// alone (on a shared X display another program may own it at any moment).
#include "support/find-widgets.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/whole-text-view.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

QString words(qsizetype size) {
    QString text;
    text.reserve(size);
    const QString word = QStringLiteral("wilderness medicine ");
    while (text.size() < size)
        text.append(word);
    text.truncate(size);
    return text;
}

QString repeated(const QString& unit, qsizetype times) {
    return unit.repeated(times);
}

// What Copy puts on the clipboard with the whole view selected.
QString copiedWhole(WholeTextView& view) {
    QApplication::clipboard()->setText(QStringLiteral("before the copy"));
    view.selectAll();
    view.copy();
    return QApplication::clipboard()->text();
}

} // namespace

class WholeTextViewTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() {
        rejectShownDialogs();
        deleteOpenDialogs();
    }

    // However its lines run, the text is laid out in paragraphs of bounded
    // length, each wrapped at a word boundary or else anywhere, none cut
    // inside a character; Copy of the whole gives the text as written.
    void paragraphsAreBoundedAndCopiedAsWritten_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("a megabyte without a blank") << QString(1024 * 1024, QLatin1Char('x'));
        QTest::newRow("a megabyte of words") << words(1024 * 1024);
        QTest::newRow("short lines, CR LF and lone CR")
            << repeated(QStringLiteral("one\r\ntwo\rthree\nfour\u2029"), 20000) + QStringLiteral("end");
        QTest::newRow("line separators within one paragraph") << repeated(QStringLiteral("x\u2028"), 30000);
        QTest::newRow("characters of two units") << repeated(QStringLiteral("a\U0001F600"), 50000);
        QTest::newRow("letters with their marks") << repeated(QStringLiteral("e\u0301\u0323"), 40000);
        QTest::newRow("a short text") << QStringLiteral("Bad state: Down.");
        QTest::newRow("empty") << QString();
        QTest::newRow("ending in a line break") << words(5000) + QStringLiteral("\n");
    }
    void paragraphsAreBoundedAndCopiedAsWritten() {
        QFETCH(QString, text);
        WholeTextView view;
        view.resize(640, 400);
        view.show();
        view.showText(text);
        QTRY_VERIFY_WITH_TIMEOUT(view.isReady(), 60000);
        QCOMPARE(view.wholeText(), text);
        QCOMPARE(view.document()->defaultTextOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        QCOMPARE(view.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(view.isReadOnly());
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            const QString shown = block.text();
            QVERIFY2(shown.size() <= wholeTextParagraphChars, qPrintable(QString::number(shown.size())));
            if (!shown.isEmpty()) {
                QVERIFY(!shown.front().isLowSurrogate());
                QVERIFY(!shown.back().isHighSurrogate());
                QVERIFY(shown.front().category() != QChar::Mark_NonSpacing);
            }
        }
        QCOMPARE(view.textBetween(0, view.document()->characterCount() - 1), text);
        if (!text.isEmpty())
            QCOMPARE(copiedWhole(view), text);
    }

    // A part selected across pieces of one line is copied without the piece's break.
    void partOfALongLineIsCopiedAsWritten() {
        const QString text = QStringLiteral("head\r\n") + words(9000) + QStringLiteral("\ntail");
        WholeTextView view;
        view.showText(text);
        QVERIFY(view.isReady());
        QVERIFY(view.document()->blockCount() > 3);
        QTextCursor cursor(view.document());
        cursor.setPosition(2);
        cursor.setPosition(view.document()->characterCount() - 3, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        view.copy();
        QCOMPARE(QApplication::clipboard()->text(), text.mid(2, text.size() - 4));
    }

    // A text past what is made ready at once is made ready on a worker: the
    // view is empty meanwhile and says so; a text given meanwhile wins.
    void longTextIsMadeReadyOffTheWindowsThread() {
        WholeTextView view;
        QSignalSpy shown(&view, &WholeTextView::shown);
        const QString first = QString(wholeTextAtOnceChars + 1, QLatin1Char('a'));
        const QString second = words(3 * wholeTextAtOnceChars);
        view.showText(first);
        // Unless the worker was done before the call returned, the view waits, empty, and says so.
        const bool firstReady = view.isReady();
        if (!firstReady) {
            QVERIFY(view.document()->isEmpty());
            QVERIFY(!view.placeholderText().isEmpty());
        }
        view.showText(second);
        QTRY_VERIFY_WITH_TIMEOUT(view.isReady(), 60000);
        QCOMPARE(view.wholeText(), second);
        QCOMPARE(view.document()->blockCount(), int((second.size() + wholeTextParagraphChars - 1) / wholeTextParagraphChars));
        QVERIFY(view.placeholderText().isEmpty());
        QTest::qWait(50);
        // The first text, given up, is never shown once the second was given.
        QCOMPARE(shown.count(), firstReady ? 2 : 1);
        QCOMPARE(copiedWhole(view), second);
    }

    // A cut label's dialog is open as soon as it is asked for, whatever the
    // text's length, and shows the whole text once it is ready.
    void wholeTextDialogOpensAtOnce() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        const QString text = QString(4 * 1024 * 1024, QLatin1Char('y'));
        showWholeText(&window, text);
        QDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("WholeTextDialog") && widget->isVisible())
                dialog = qobject_cast<QDialog*>(widget);
        }
        QVERIFY(dialog);
        auto* view = dialog->findChild<WholeTextView*>(QStringLiteral("WholeText"));
        QVERIFY(view);
        QCOMPARE(view->accessibleName(), QStringLiteral("Whole text"));
        QTRY_VERIFY_WITH_TIMEOUT(view->isReady(), 60000);
        QCOMPARE(view->wholeText(), text);
        QCOMPARE(copiedWhole(*view), text);
    }
};

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WholeTextViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "whole-text-view-test.moc"
