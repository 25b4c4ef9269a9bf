// Texts of services, documents and visitors in tooltips and labels: shown as
// written, never as markup, and bounded, with the whole text one press away.
#include "emails/emails-page.h"
#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "support/email-fixtures.h"
#include "support/find-widgets.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/labels.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/plain-tool-tip.h"
#include "website-editor/shared-pages/controls/whole-text-view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace {

// Invisible character that gives long unbroken text places to wrap. The tests look for it to prove
// that breaks were put in, and strip it before comparing with the text as written.
const QChar kZeroWidthSpace(0x200B);

// What a tooltip shows, read as Qt reads it.
QString shownToolTipWords(const QString& tip) {
    QTextDocument document;
    // Qt makes this same guess to choose between markup and plain text for a tooltip, so a tip
    // that is taken for plain text here would show its tags and entities literally.
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    // The document decodes entities, turns each <br> into "\n" and leaves U+FFFC where a picture
    // stood. Only the wrapping breaks are removed, so any other difference from the source text
    // still fails a comparison.
    return document.toPlainText().remove(kZeroWidthSpace);
}

// Expects a size of at least 5, because "Start" overwrites the first five characters and leaves
// the length as asked. unbroken(8) gives "Startxxx", so a cut text can be seen to come from the
// beginning.
QString unbroken(qsizetype size) {
    QString text(size, QLatin1Char('x'));
    text.replace(0, 5, QStringLiteral("Start"));
    return text;
}

// The dialog is opened by the label itself, so the tests have no pointer to it and search the
// top-level windows. Hidden ones are skipped: a dialog counts as gone once it is closed, even if
// it has not been deleted yet. Returns null when none is open.
QDialog* wholeTextDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("WholeTextDialog") && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    }
    return nullptr;
}

std::unique_ptr<EmailsPage> emailsPage(std::function<QCoro::Task<Json>()> load) {
    auto page = std::make_unique<EmailsPage>(
        std::move(load), [](qint64, qint64, Json draft) -> QCoro::Task<Json> { co_return draft; },
        [](Json) -> QCoro::Task<Json> { co_return Json::object(); },
        [](QWidget* parent) { return plainLabel(QString(), QStringLiteral("SenderPanel"), parent); });
    page->resize(1040, 700);
    page->show();
    return page;
}

} // namespace

// Qt Test runs every private slot as a test, once for each row of the slot of the same name ending
// in _data. The two row builders are ordinary private functions, so they are not run as tests and
// can be shared by several _data slots.
class PlainTextTest : public QObject {
    Q_OBJECT
  private:
    static void hostileTexts() {
        QTest::addColumn<QString>("text");
        // If this were drawn as a picture, its 3000 by 3000 size would break the size limit
        // checked in emailListToolTips, and its placeholder character would show up in
        // toolTipsShowTheirWords.
        QTest::newRow("a local picture") << "<img src=\"/some/local/file.png\" width=3000 height=3000>";
        QTest::newRow("bold") << "<b>Welcome</b> aboard";
        QTest::newRow("a link") << "<a href=\"https://example.org/\">Pay now</a>";
        // Catches text that is not escaped: read as markup, it would come out as "Fish & chips <3"
        // instead of with its entities as written.
        QTest::newRow("entities") << "Fish &amp; chips &lt;3";
        QTest::newRow("a table") << "<table><tr><td>1</td></tr></table>";
        QTest::newRow("qt tag") << "<qt>Rich</qt>";
        QTest::newRow("two lines") << "First line\nsecond <i>line</i>";
        QTest::newRow("plain") << "Balance due in 30 days";
    }

    static void lineEnds() {
        QTest::addColumn<QString>("end");
        QTest::newRow("LF") << QStringLiteral("\n");
        QTest::newRow("CR") << QStringLiteral("\r");
        // The one end made of two characters. It must count as a single line end, or a text with
        // it would be cut after about half the lines.
        QTest::newRow("CR LF") << QStringLiteral("\r\n");
        QTest::newRow("VT") << QStringLiteral("\u000B");
        QTest::newRow("FF") << QStringLiteral("\u000C");
        QTest::newRow("NEL") << QStringLiteral("\u0085");
        QTest::newRow("U+2028") << QStringLiteral("\u2028");
        QTest::newRow("U+2029") << QStringLiteral("\u2029");
    }

  private slots:
    // Labels and tooltips stop after their count of lines, whatever ends the
    // lines; a text of few lines stays whole, its line ends as written.
    void everyLineEndCounts_data() { lineEnds(); }
    // The 299 lines must exceed both limits for the cut to show. A bounded text keeps limit - 1
    // lines with their ends, then the "x" of the last allowed line with "…" in place of its end.
    void everyLineEndCounts() {
        QFETCH(QString, end);
        const QString line = QStringLiteral("x") + end;
        const QString text = line.repeated(299);
        QCOMPARE(boundedText(text), line.repeated(boundedTextLines - 1) + QStringLiteral("x…"));
        QCOMPARE(toolTipWords(text), line.repeated(toolTipLines - 1) + QStringLiteral("x…"));
        const QString tip = plainToolTip(text);
        // A tip of toolTipLines lines has one break fewer than lines. Every kind of end becomes a
        // <br>, so the words read back have "\n" whatever the source used, while toolTipWords
        // above keeps the ends as written.
        QCOMPARE(tip.count(QStringLiteral("<br>")), toolTipLines - 1);
        QCOMPARE(shownToolTipWords(tip), QStringLiteral("x\n").repeated(toolTipLines - 1) + QStringLiteral("x…"));
        const QString few = QStringLiteral("one") + end + QStringLiteral("two");
        QCOMPARE(boundedText(few), few);
        // Index 3 is just after "one", where the end starts; the result is its length, 2 for CR LF
        // and 1 for the others.
        QCOMPARE(lineEndAt(few, 3), end.size());

        // A label of 299 lines takes the height of its bounded lines and opens the whole text.
        QWidget window;
        window.resize(480, 600);
        auto* layout = new QVBoxLayout(&window);
        QLabel* label = plainLabel(QString(), QStringLiteral("Error"), &window);
        layout->addWidget(label);
        // The stretch takes the spare height of the window. Without it the label would grow to
        // fill the window and its height would say nothing about its lines.
        layout->addStretch(1);
        showBoundedText(label, text);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(label->text(), boundedText(text));
        QCOMPARE(label->property("wholeText").toString(), text);
        QVERIFY2(label->height() <= label->fontMetrics().lineSpacing() * (boundedTextLines + 2),
                 qPrintable(QString::number(label->height())));
    }

    // What assistive technology reads and what a copy gives are the texts as
    // written: a tooltip's words without markup as the description, a label's
    // text without the breaks that only let it wrap as its name and copy.
    void namesDescriptionsAndCopiesArePlain() {
        QWidget window;
        window.resize(480, 300);
        auto* layout = new QVBoxLayout(&window);
        // The 80 characters in a row without a space force wrapping breaks, and the tags show
        // whether markup leaks into a name, description or copy.
        const QString reference = QStringLiteral("revision ") + QString(40, QLatin1Char('d')) +
                                  QString(40, QLatin1Char('9')) + QStringLiteral(" <b>saved</b>");
        auto* button = new QPushButton(QStringLiteral("Remove"), &window);
        setPlainToolTip(button, reference);
        layout->addWidget(button);
        QLabel* line = selectableTextLabel(reference, QStringLiteral("Error"), &window);
        layout->addWidget(line);
        layout->addStretch(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(button->toolTip().contains(kZeroWidthSpace));
        QAccessibleInterface* buttonAccess = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(buttonAccess->text(QAccessible::Description), reference);
        QCOMPARE(buttonAccess->text(QAccessible::Name), QStringLiteral("Remove"));
        // Clearing the tooltip must clear the description too, or a screen reader would go on
        // reading the old text.
        setPlainToolTip(button, QString());
        QCOMPARE(buttonAccess->text(QAccessible::Description), QString());

        QVERIFY(line->text().contains(kZeroWidthSpace));
        QCOMPARE(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name), reference);
        line->setFocus();
        // Selections count positions in the displayed text, breaks included, so the length comes
        // from the label and not from the shorter reference.
        line->setSelection(0, int(line->text().size()));
        QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), reference);
        // A part across a break: the characters selected, as written.
        const qsizetype breakAt = line->text().indexOf(kZeroWidthSpace);
        // Seven displayed characters starting three before the first break are three, the break
        // and three more, so the copy has six. No break comes earlier, so breakAt - 3 is the same
        // position in the reference, which is why mid() can check the result.
        line->setSelection(int(breakAt - 3), 7);
        QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), unwrappedText(reference, breakAt - 3, 7));
        QCOMPARE(QGuiApplication::clipboard()->text().size(), 6);
        QCOMPARE(QGuiApplication::clipboard()->text(), reference.mid(breakAt - 3, 6));

        // A notice reads as its text too.
        showNotice(&window, reference);
        // The label is dereferenced at once, so it must exist when showNotice returns; only its
        // becoming visible is waited for.
        QTRY_VERIFY(window.findChild<QLabel*>(QStringLiteral("Notice"))->isVisible());
        auto* notice = window.findChild<QLabel*>(QStringLiteral("Notice"));
        QVERIFY(notice->text().contains(kZeroWidthSpace));
        QCOMPARE(QAccessible::queryAccessibleInterface(notice)->text(QAccessible::Name), reference);
        QCOMPARE(NoticeArea::of(&window)->current(), reference);
    }

    // A tooltip says the text word for word, and draws no picture.
    void toolTipsShowTheirWords_data() { hostileTexts(); }
    void toolTipsShowTheirWords() {
        QFETCH(QString, text);
        const QString tip = plainToolTip(text);
        // Has to hold for the row without markup as well: a tip that Qt took for plain text would
        // show its own tags.
        QVERIFY(Qt::mightBeRichText(tip));
        QCOMPARE(shownToolTipWords(tip), text);
        QVERIFY(!shownToolTipWords(tip).contains(QChar::ObjectReplacementCharacter));
        QCOMPARE(plainToolTip(QString()), QString());
    }

    // The e-mail list: each name and subject as its tooltip, as written, and a
    // tooltip shown with the picture's markup stays small.
    void emailListToolTips_data() { hostileTexts(); }
    void emailListToolTips() {
        QFETCH(QString, text);
        Json catalogue = sampleEmailCatalogue();
        catalogue["templates"][0]["name"] = text.toStdString();
        // The prefix makes the subject differ from the name, so a tooltip taken from the wrong
        // column fails.
        catalogue["templates"][0]["subject"] = (QStringLiteral("Re: ") + text).toStdString();
        auto page = emailsPage([catalogue]() -> QCoro::Task<Json> { co_return catalogue; });
        auto* table = page->findChild<QTableView*>(QStringLiteral("EmailTemplatesTable"));
        QVERIFY(table);
        // The rows come from the load task, so the model may still be empty just after the page is
        // shown.
        QTRY_VERIFY(table->model()->rowCount() > 0);
        bool seen = false;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, 0).data().toString() != text)
                continue;
            seen = true;
            QCOMPARE(shownToolTipWords(table->model()->index(row, 0).data(Qt::ToolTipRole).toString()), text);
            QCOMPARE(shownToolTipWords(table->model()->index(row, 1).data(Qt::ToolTipRole).toString()),
                     QStringLiteral("Re: ") + text);
            // Assistive technology reads the cell's words, not its tooltip's markup.
            QAccessibleInterface* cell =
                QAccessible::queryAccessibleInterface(table)->tableInterface()->cellAt(row, 0);
            QVERIFY(cell);
            QCOMPARE(cell->text(QAccessible::Name), text);
            QVERIFY(!cell->text(QAccessible::Description).contains(QStringLiteral("<p")));
            QToolTip::showText(table->mapToGlobal(QPoint(10, 10)),
                               table->model()->index(row, 0).data(Qt::ToolTipRole).toString(), table);
            QWidget* shown = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // Qt's tooltip window is a private class, so it can only be found by its class
                // name among the top-level windows.
                if (widget->inherits("QTipLabel") && widget->isVisible())
                    shown = widget;
            }
            QVERIFY(shown);
            QVERIFY2(shown->width() < 1000 && shown->height() < 400,
                     qPrintable(QStringLiteral("%1x%2").arg(shown->width()).arg(shown->height())));
            QToolTip::hideText();
        }
        // Without this the test would pass with nothing checked if no row carried the name.
        QVERIFY(seen);
    }

    // A megabyte without a space: the label shows its start and "…", wraps
    // inside its width, and the whole text opens from it, by a click or the keyboard.
    void boundedLabel() {
        QWidget window;
        window.resize(480, 300);
        auto* layout = new QVBoxLayout(&window);
        auto* label = plainLabel(QString(), QStringLiteral("Error"), &window);
        layout->addWidget(label);
        layout->addStretch(1);
        const QString whole = unbroken(1024 * 1024);
        showBoundedText(label, whole);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The limit counts characters of the source text; neither the wrapping breaks nor the "…"
        // are part of it.
        QCOMPARE(label->text().remove(kZeroWidthSpace), whole.left(boundedTextChars) + QStringLiteral("…"));
        // A label that could not break the text would ask for the width of the whole line, and the
        // layout would then push the window wider than 480.
        QVERIFY(label->minimumSizeHint().width() <= 480);
        QCOMPARE(window.width(), 480);
        QCOMPARE(label->property("wholeText").toString(), whole);
        QVERIFY(!label->toolTip().isEmpty());

        QTest::mouseClick(label, Qt::LeftButton);
        QTRY_VERIFY(wholeTextDialog());
        QDialog* dialog = wholeTextDialog();
        auto* field = dialog->findChild<WholeTextView*>(QStringLiteral("WholeText"));
        QVERIFY(field);
        // The dialog can be visible before its field holds the full megabyte, so the text is
        // compared only once the field reports ready.
        QTRY_VERIFY(field->isReady());
        QCOMPARE(field->wholeText(), whole);
        QVERIFY(field->isReadOnly());
        dialog->reject();
        QTRY_VERIFY(!wholeTextDialog());

        label->setFocus();
        QTest::keyClick(label, Qt::Key_Return);
        QTRY_VERIFY(wholeTextDialog());
        wholeTextDialog()->reject();
        QTRY_VERIFY(!wholeTextDialog());

        // A short text afterwards is shown whole, and a click opens nothing.
        showBoundedText(label, QStringLiteral("Bad state: Down."));
        QCOMPARE(label->text(), QStringLiteral("Bad state: Down."));
        QVERIFY(label->toolTip().isEmpty());
        // The property must be gone, not just empty.
        QVERIFY(!label->property("wholeText").isValid());
        QTest::mouseClick(label, Qt::LeftButton);
        // Gives a dialog opened late by the click time to appear; checked at once, its absence
        // would prove little.
        QTest::qWait(100);
        QVERIFY(!wholeTextDialog());
    }

    // A 400 of the template service with a megabyte `error`: the Email
    // screen shows it bounded, its window keeps its width, and the whole
    // text is one click away.
    void emailsPageShowsAHugeErrorBounded() {
        const QString whole = unbroken(1024 * 1024);
        // With no co_return or co_await this lambda is a plain function, so the error is thrown by
        // the call itself, before there is a task to await.
        auto page = emailsPage([whole]() -> QCoro::Task<Json> { throw StateError(whole); });
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QTRY_VERIFY(!page->isLoading());
        const QString shown = shownText(page.get(), QStringLiteral("EmailsError")).remove(kZeroWidthSpace);
        // The prefix counts towards the limit: "Bad state: " takes 11 characters, leaving
        // boundedTextChars - 11 for the error's own text.
        QCOMPARE(shown, (QStringLiteral("Bad state: ") + whole).left(boundedTextChars) + QStringLiteral("…"));
        QCOMPARE(page->width(), 1040);
        QLabel* label = nullptr;
        // Looks through all labels of this name, since only a visible one can be clicked.
        for (QLabel* candidate : page->findChildren<QLabel*>(QStringLiteral("EmailsError"))) {
            if (candidate->isVisible())
                label = candidate;
        }
        QVERIFY(label);
        QVERIFY(label->width() <= page->width());
        QCOMPARE(label->property("wholeText").toString(), QStringLiteral("Bad state: ") + whole);
        QTest::mouseClick(label, Qt::LeftButton);
        QTRY_VERIFY(wholeTextDialog());
        auto* field = wholeTextDialog()->findChild<WholeTextView*>(QStringLiteral("WholeText"));
        QTRY_VERIFY(field->isReady());
        QCOMPARE(field->wholeText(), QStringLiteral("Bad state: ") + whole);
        wholeTextDialog()->reject();
    }
};

QTEST_MAIN(PlainTextTest)
#include "plain-text-test.moc"
