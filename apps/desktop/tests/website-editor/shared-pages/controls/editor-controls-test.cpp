// The shared editor controls and notices, used as a user would: typing,
// clicking, and watching what the screen shows.
#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/choice-box.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/controls/photo-choice.h"
#include "website-editor/shared-pages/controls/status-pill.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QAccessible>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

// Makes the photo chooser answer `answer` (or throw `failure`) and counts its calls.
struct FakePhotoChooser {
    // Left empty, it stands for a user who cancelled the choice.
    std::optional<QString> answer;
    // Goes before `answer` when both are set. Only its text is used: it is thrown again as a
    // StateError, which puts "Bad state: " in front.
    std::shared_ptr<std::exception> failure;
    int calls = 0;

    // Placed on `screen`, the chooser of the fields inside it.
    void install(QWidget* screen) {
        // The callback keeps `this`, so the fake must outlive the screen. The tests declare it
        // before their window, which is therefore destroyed first.
        new PhotoChooser([this](QWidget*) -> QCoro::Task<std::optional<QString>> {
            // Counted before the failure check, so failed calls count too. The function is a
            // coroutine, so the exception is kept in the task and reaches whoever awaits it.
            ++calls;
            if (failure)
                throw StateError(failure->what());
            co_return answer;
        }, screen);
    }
};

} // namespace

// The tests share no fixture: each builds its own widgets on the stack. The console's style sheet
// is read here but never applied, so widgets are drawn in the application's default style.
class EditorControlsTest : public QObject {
    Q_OBJECT

  private slots:
    // A field offers photos when its value starts with /media/, or when its label has a word such
    // as photo, logo or image before "URL", in whatever case.
    void photoChoiceIsOfferedForPhotoFields_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("offered");
        QTest::newRow("link holding a media reference") << "Link URL"
                                                        << "/media/uploads/ab12.jpg" << true;
        QTest::newRow("link holding a web address") << "Link URL"
                                                    << "https://example.org/" << false;
        QTest::newRow("logo label, empty value") << "Signup logo URL"
                                                 << "" << true;
        QTest::newRow("photo label") << "Overview photo URL"
                                     << "" << true;
        QTest::newRow("upper-case label") << "BACKGROUND IMAGE URL"
                                          << "" << true;
        QTest::newRow("page path") << "Page URL"
                                   << "/about/" << false;
        // The value contains /media/ but does not start with it, so it counts as an ordinary page
        // path.
        QTest::newRow("media in the middle") << "Link URL"
                                             << "/trips/media/" << false;
        // The same two words in the other order do not count, so the label rule depends on their
        // order.
        QTest::newRow("url before the photo word") << "URL of photo"
                                                   << "" << false;
    }

    void photoChoiceIsOfferedForPhotoFields() {
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(bool, offered);
        // The rule is checked by itself first and then through the button of a real field, so a
        // failure tells which of the two broke.
        QCOMPARE(DraftField::offersPhotoChoice(label, value), offered);
        QWidget window;
        // After the callback come the number of lines, the placeholder, the help text and the
        // parent.
        auto* field = new DraftField(
            label, value, [](const QString&) {}, 1, {}, {}, &window);
        window.show();
        // isVisible() is true only inside a shown window, so the window has to be shown before
        // this.
        QCOMPARE(field->choosePhotoButton()->isVisible(), offered);
        // It shows "Choose photo"; a screen reader hears which field it fills.
        QCOMPARE(field->choosePhotoButton()->text(), QStringLiteral("Choose photo"));
        // The button exists in every field, only hidden where no photo is offered, so its texts
        // are checked for all rows.
        QCOMPARE(field->choosePhotoButton()->accessibleName(), QStringLiteral("Choose photo for ") + label);
    }

    // The caller stores every text and hands it back; the caret stays where the user is.
    void echoOfTypingKeepsTheCaret_data() {
        // One line gives a QLineEdit and more give a QPlainTextEdit. They keep their carets
        // differently, so both are tested.
        QTest::addColumn<int>("lines");
        QTest::newRow("single line") << 1;
        QTest::newRow("several lines") << 4;
    }

    void echoOfTypingKeepsTheCaret() {
        QFETCH(int, lines);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QString stored = QStringLiteral("Alpine trip");
        // Declared before the field is made because the callback below calls back into it. The
        // callback first runs on typing, when the pointer is set.
        DraftField* field = nullptr;
        QStringList reported;
        field = new DraftField(
            QStringLiteral("Title"), stored,
            [&](const QString& text) {
                reported.append(text);
                stored = text;
                // This runs while the field is still reporting the keystroke, so setValue with the
                // text already shown must leave the editor and its caret alone.
                field->setValue(stored); // the redraw with the stored value
            },
            lines);
        layout->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* editor = field->editor();
        editor->setFocus();

        auto moveCaret = [&](int position) {
            if (auto* line = qobject_cast<QLineEdit*>(editor)) {
                line->setCursorPosition(position);
            } else {
                auto* box = qobject_cast<QPlainTextEdit*>(editor);
                // textCursor() returns a copy, so moving it has no effect until it is set back on
                // the editor.
                QTextCursor cursor = box->textCursor();
                cursor.setPosition(position);
                box->setTextCursor(cursor);
            }
        };
        auto caret = [&] {
            if (auto* line = qobject_cast<QLineEdit*>(editor))
                return line->cursorPosition();
            return qobject_cast<QPlainTextEdit*>(editor)->textCursor().position();
        };

        moveCaret(6); // after "Alpine"
        QTest::keyClicks(editor, QStringLiteral(" winter"));
        // Had the echo sent the caret to the end after the first space, "winter" would have landed
        // behind "trip".
        QCOMPARE(stored, QStringLiteral("Alpine winter trip"));
        QCOMPARE(field->text(), stored);
        // The caret started at 6 and seven characters were typed before it, so it stands at 13,
        // just after "winter".
        QCOMPARE(caret(), 13);
        QCOMPARE(reported.last(), stored);
        QCOMPARE(reported.size(), 7); // one report per keystroke, each the whole text

        // A value replaced elsewhere replaces the text on the next redraw.
        field->setValue(QStringLiteral("Desert medicine"));
        // Unlike the echo, this text differs from the one shown, so it does replace it.
        QCOMPARE(field->text(), QStringLiteral("Desert medicine"));
        QCOMPARE(reported.size(), 7); // a redraw is not an edit
    }

    // A caller that cannot take a typed text says why; the field keeps what was typed.
    void failedEditShowsANotice_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("single line") << 1;
        QTest::newRow("several lines") << 4;
    }

    void failedEditShowsANotice() {
        QFETCH(int, lines);
        QWidget window;
        auto* field = new DraftField(
            QStringLiteral("Title"), {},
            [](const QString&) { throw StateError(QStringLiteral("This trip was removed.")); }, lines, {}, {},
            &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyClicks(field->editor(), QStringLiteral("A"));
        // The field catches the exception itself, so it never passes through Qt's event handling.
        // "Bad state: " comes from StateError.
        QCOMPARE(NoticeArea::of(&window)->current(), QStringLiteral("Bad state: This trip was removed."));
        QCOMPARE(field->text(), QStringLiteral("A"));
    }

    void returnAddsALineOnlyInMultiLineFields() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Each holds the whole text last reported by its field, not just the last key.
        QString one, many;
        auto* single = new DraftField(
            QStringLiteral("Title"), {}, [&](const QString& t) { one = t; }, 1);
        auto* multi = new DraftField(
            QStringLiteral("Story"), {}, [&](const QString& t) { many = t; }, 3);
        layout->addWidget(single);
        layout->addWidget(multi);
        window.show();
        QTest::keyClicks(single->editor(), QStringLiteral("a"));
        QTest::keyClick(single->editor(), Qt::Key_Return);
        QTest::keyClicks(single->editor(), QStringLiteral("b"));
        // Return neither adds to the text nor moves the caret away, so the next letter follows
        // directly.
        QCOMPARE(one, QStringLiteral("ab"));
        QTest::keyClicks(multi->editor(), QStringLiteral("a"));
        QTest::keyClick(multi->editor(), Qt::Key_Return);
        QTest::keyClicks(multi->editor(), QStringLiteral("b"));
        QCOMPARE(many, QStringLiteral("a\nb"));
    }

    void chosenPhotoGoesToTheFieldAndTheCaller() {
        FakePhotoChooser chooser;
        chooser.answer = QStringLiteral("/media/uploads/0f3c.jpg");
        QWidget window;
        chooser.install(&window);
        QStringList reported;
        auto* field = new DraftField(
            QStringLiteral("Hero image URL"), {}, [&](const QString& t) { reported.append(t); }, 1, {}, {},
            &window);
        window.show();
        QTest::mouseClick(field->choosePhotoButton(), Qt::LeftButton);
        // The answer comes from a coroutine and may arrive after the click has returned, so the
        // test waits for it. Comparing the whole list also shows that the choice is reported only
        // once.
        QTRY_COMPARE(reported, QStringList{QStringLiteral("/media/uploads/0f3c.jpg")});
        QCOMPARE(field->text(), QStringLiteral("/media/uploads/0f3c.jpg"));
        QCOMPARE(chooser.calls, 1);
    }

    void cancelledPhotoChoiceChangesNothing() {
        // No answer is set, so the chooser returns nothing, as when the user cancels.
        FakePhotoChooser chooser;
        QWidget window;
        chooser.install(&window);
        QStringList reported;
        auto* field = new DraftField(
            QStringLiteral("Link URL"), QStringLiteral("/media/uploads/1.png"),
            [&](const QString& t) { reported.append(t); }, 1, {}, {}, &window);
        window.show();
        QTest::mouseClick(field->choosePhotoButton(), Qt::LeftButton);
        // There is no change to wait for here, so pending events are run once to give a late
        // report or notice the chance to appear before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(chooser.calls, 1);
        QVERIFY(reported.isEmpty());
        QCOMPARE(field->text(), QStringLiteral("/media/uploads/1.png"));
        QVERIFY(NoticeArea::of(&window)->current().isEmpty());
    }

    void failedPhotoChoiceShowsANotice() {
        FakePhotoChooser chooser;
        // The pointer is to the base class, but it still destroys the runtime_error correctly,
        // because a shared_ptr remembers the type it was made with.
        chooser.failure = std::make_shared<std::runtime_error>("Choose a photo smaller than 30 MB.");
        QWidget window;
        chooser.install(&window);
        QStringList reported;
        auto* field = new DraftField(
            QStringLiteral("Logo URL"), QStringLiteral("old"), [&](const QString& t) { reported.append(t); },
            1, {}, {}, &window);
        window.show();
        QTest::mouseClick(field->choosePhotoButton(), Qt::LeftButton);
        // Two prefixes meet here: "Could not import photo: " from the field and "Bad state: " from
        // the StateError that the fake throws.
        QTRY_COMPARE(NoticeArea::of(&window)->current(),
                     QStringLiteral("Could not import photo: Bad state: Choose a photo smaller than 30 MB."));
        QVERIFY(reported.isEmpty());
        QCOMPARE(field->text(), QStringLiteral("old"));
    }

    void withoutAChooserThePhotoChoiceSaysSo() {
        QWidget window;
        // No PhotoChooser is placed on this window. The button is still offered, and the notice
        // explains why it cannot work.
        auto* field = new DraftField(
            QStringLiteral("Logo URL"), {}, [](const QString&) {}, 1, {}, {}, &window);
        window.show();
        QTest::mouseClick(field->choosePhotoButton(), Qt::LeftButton);
        QTRY_COMPARE(
            NoticeArea::of(&window)->current(),
            QStringLiteral("Could not import photo: Photo selection is not available in this build yet."));
    }

    void fieldIsLabelledForAssistiveTechnology() {
        QWidget window;
        auto* field = new DraftField(
            QStringLiteral("Browser title"), {}, [](const QString&) {}, 1, QStringLiteral("Shown in the tab"),
            QStringLiteral("Keep it short."), &window);
        // The window is never shown: the name, the placeholder and the help text are there as soon
        // as the field is made.
        QCOMPARE(field->editor()->accessibleName(), QStringLiteral("Browser title"));
        QCOMPARE(qobject_cast<QLineEdit*>(field->editor())->placeholderText(),
                 QStringLiteral("Shown in the tab"));
        const auto labels = field->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == QStringLiteral("Keep it short."); }));
    }

    // Only the exact word "Published" counts; the same word in lower case does not.
    void statusPillHasThePublishedLookOnlyForPublished_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("published");
        QTest::newRow("Published") << "Published" << true;
        QTest::newRow("lower case") << "published" << false;
        QTest::newRow("Saved draft") << "Saved draft" << false;
        QTest::newRow("Imported") << "Imported" << false;
    }

    void statusPillHasThePublishedLookOnlyForPublished() {
        QFETCH(QString, status);
        QFETCH(bool, published);
        StatusPill pill(status);
        QCOMPARE(pill.isPublished(), published);
        QCOMPARE(pill.status(), status);
    }

    // A choice longer than its box ends in an ellipsis: the box draws exactly
    // what a box whose entry is the cut text draws.
    void aLongChoiceEndsInAnEllipsis() {
        const QString name = QStringLiteral("Wilderness medicine instructors of the northern ranges");
        ChoiceBox full;
        full.addItem(name);
        full.setFixedWidth(160);
        full.show();
        QVERIFY(QTest::qWaitForWindowExposed(&full));
        QStyleOptionComboBox option;
        // Copies the box's size, state and font into the option, from which the style works out
        // where the text goes.
        option.initFrom(&full);
        // The part of the box left for the text, without the arrow.
        const QRect field =
            full.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &full);
        const QString cut = full.fontMetrics().elidedText(name, Qt::ElideRight, field.width() - 2);
        // If the whole name fitted, the cut text would equal it and the two pictures would match
        // without proving anything.
        QVERIFY(cut.endsWith(QChar(0x2026)));
        ChoiceBox shown;
        shown.addItem(cut);
        // Both boxes need the same width, or the pictures could not be equal.
        shown.setFixedWidth(160);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QCOMPARE(full.grab().toImage(), shown.grab().toImage());
        QCOMPARE(full.currentText(), name); // what assistive technology reads stays whole
    }

    // The words stay as written for assistive technology; the font draws them in capitals.
    void eyebrowShowsCapitals() {
        Eyebrow eyebrow(QStringLiteral("Pages"));
        QCOMPARE(eyebrow.text(), QStringLiteral("Pages"));
        QCOMPARE(eyebrow.textFormat(), Qt::PlainText);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&eyebrow);
        QVERIFY(read);
        QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Pages"));

        // The reference label is written in real capitals, so it shows what the eyebrow should
        // look like without help from its font.
        QLabel capitals(QStringLiteral("PAGES"));
        capitals.setObjectName(eyebrow.objectName()); // the same look of the style sheet
        QFont plain = eyebrow.font();
        // Takes the capitals setting out of the copied font, so that the two labels differ only in
        // how they come by their capitals.
        plain.setCapitalization(QFont::MixedCase);
        capitals.setFont(plain);
        // Neither label is in a layout, so both are given one size by hand; pictures of different
        // sizes would never be equal.
        eyebrow.resize(eyebrow.sizeHint());
        capitals.resize(eyebrow.size());
        // The eyebrow must also measure itself in capitals. Measured as "Pages" it could come out
        // too narrow and be cut off.
        QCOMPARE(eyebrow.sizeHint(), capitals.sizeHint());
        QCOMPARE(eyebrow.grab().toImage(), capitals.grab().toImage());
    }

    // An icon drawn again, at whole pixels or not, comes out as drawn the first time, in its own
    // colour and mode, whatever icon of the same shape and size was drawn before it.
    void iconsKeepTheirColourAndMode() {
        // Paints an icon on a fresh white sheet of fixed size and format, so that two results can
        // be compared pixel by pixel. The shift moves the painter sideways and may be a fraction.
        const auto drawn = [](const QIcon& icon, QIcon::Mode mode, qreal shift = 0) {
            QImage image(QSize(32, 32), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.translate(shift, 0);
            icon.paint(&painter, QRect(4, 4, 22, 22), Qt::AlignCenter, mode);
            return image;
        };
        const QIcon red = opsIcon(OpsIcon::Calendar, Qt::red);
        const QIcon blue = opsIcon(OpsIcon::Calendar, Qt::blue);
        const QImage redFirst = drawn(red, QIcon::Normal);
        // An empty icon paints nothing, so this compares with the blank sheet. Without it, the
        // equal pictures below could all be blank.
        QVERIFY(redFirst != drawn(QIcon(), QIcon::Normal)); // it has ink
        QCOMPARE(drawn(red, QIcon::Normal), redFirst);
        // Same shape and size in another colour: it must not get the picture just drawn for the
        // red one.
        QVERIFY(drawn(blue, QIcon::Normal) != redFirst);
        QVERIFY(drawn(red, QIcon::Disabled) != redFirst);
        // A disabled icon does not show its own colour, so red and blue look the same in that
        // mode.
        QCOMPARE(drawn(red, QIcon::Disabled), drawn(blue, QIcon::Disabled));
        QVERIFY(drawn(opsIcon(OpsIcon::Clipboard, Qt::red), QIcon::Normal) != redFirst);
        // Drawn at a whole pixel's shift, the same picture, moved; at half a pixel, drawn anew there.
        QCOMPARE(drawn(red, QIcon::Normal, 1).copy(5, 4, 24, 24), redFirst.copy(4, 4, 24, 24));
        // Half a pixel changes how the edges blend with the white, so the earlier picture cannot
        // simply be reused.
        QVERIFY(drawn(red, QIcon::Normal, 0.5) != redFirst);
    }

    void noticesOfOneWindowQueue() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto* label = new QLabel(&window); // notices come through any widget of the window
        // Sent through the label, yet it lands in the same queue as the next one, which is sent
        // through the window.
        showNotice(label, QStringLiteral("First"));
        showNotice(&window, QStringLiteral("Second"));
        NoticeArea* area = NoticeArea::of(&window);
        QCOMPARE(area->current(), QStringLiteral("First"));
        QCOMPARE(area->waiting(), QStringList{QStringLiteral("Second")});
        // One label serves all the notices of a window, so this pointer is still good for the
        // checks after each dismissal.
        auto* shown = window.findChild<QLabel*>(QStringLiteral("Notice"));
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->width(), NoticeArea::width);
        QVERIFY(shown->geometry().bottom() < window.height());
        // Centred: the space left beside the notice in the 800 pixel window is split evenly.
        QCOMPARE(shown->x(), (800 - NoticeArea::width) / 2);

        area->dismiss(); // what the 3-second timer does
        QCOMPARE(area->current(), QStringLiteral("Second"));
        QVERIFY(area->waiting().isEmpty());
        // With nothing waiting, dismissing the last notice also hides the label.
        area->dismiss();
        QVERIFY(area->current().isEmpty());
        QVERIFY(!shown->isVisible());
    }

    void noticeTextIsPlain() {
        QWidget window;
        window.show();
        // Notices may carry text from elsewhere, such as error messages, so markup in them has to
        // appear as typed.
        showNotice(&window, QStringLiteral("<b>not bold</b>"));
        auto* shown = window.findChild<QLabel*>(QStringLiteral("Notice"));
        QCOMPARE(shown->textFormat(), Qt::PlainText);
        QCOMPARE(shown->text(), QStringLiteral("<b>not bold</b>"));
    }

    void eachWindowHasItsOwnNotices() {
        QWidget first, second;
        first.show();
        second.show();
        showNotice(&first, QStringLiteral("One"));
        showNotice(&second, QStringLiteral("Two"));
        // Both are current at once, so neither waited behind the other window's notice.
        QCOMPARE(NoticeArea::of(&first)->current(), QStringLiteral("One"));
        QCOMPARE(NoticeArea::of(&second)->current(), QStringLiteral("Two"));
    }

    // Looks for one known selector, so an empty or missing sheet fails here.
    void styleSheetIsBuiltIn() { QVERIFY(opsStyleSheet().contains(QStringLiteral("QFrame#Panel"))); }

    // While its owner holds it, nothing but its own buttons closes the dialog.
    void aHeldDialogStaysOpen() {
        QWidget window;
        window.show();
        HoldableDialog* dialog = holdableDialogFrame(&window, QStringLiteral("Held"), QStringLiteral("Working"));
        QCOMPARE(dialog->parentWidget(), &window);
        QVERIFY(dialog->isModal());
        const QList<QPushButton*> buttons = addDialogButtons(dialog, {{QStringLiteral("Done"), true, 7}});
        // The button calls done() directly with its own result, which is not stopped by the hold
        // as Escape, close() and reject() are.
        QObject::connect(buttons.first(), &QPushButton::clicked, dialog, [dialog] { dialog->done(7); });
        // Becomes null when the dialog is deleted, which lets the test see the deletion without
        // touching a dead pointer.
        QPointer<HoldableDialog> alive(dialog);
        // open() returns at once, where exec() would block the test until the dialog closed.
        dialog->open();
        dialog->setHeldOpen(true);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->close()); // as the title bar's close button asks
        dialog->reject();
        QVERIFY(dialog->isVisible());

        dialog->setHeldOpen(false);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        // Closing also deletes the dialog, but only later from the event loop, so this waits.
        QTRY_VERIFY(!alive);

        // Its own buttons close it, held or not.
        HoldableDialog* again = holdableDialogFrame(&window, QStringLiteral("Held"), QStringLiteral("Working"));
        // The first dialog is gone by now, so a second one is needed to try the button while held.
        const QList<QPushButton*> done = addDialogButtons(again, {{QStringLiteral("Done"), true, 7}});
        QObject::connect(done.first(), &QPushButton::clicked, again, [again] { again->done(7); });
        again->setHeldOpen(true);
        // Set up before the click so as not to miss the signal. The checks below read the spy and
        // not the dialog, which may be deleted after closing.
        QSignalSpy finished(again, &QDialog::finished);
        again->open();
        QTest::mouseClick(done.first(), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 7);
    }

    // A scrolling content makes its dialog as tall as it needs, up to what the
    // screen leaves, also over a smaller window; it is no Tab stop itself.
    void scrollingContentFitsTheScreen_data() {
        // Three lines fit any usual screen, while 200 are taller than what it leaves and must
        // scroll.
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("short") << 3 << false;
        QTest::newRow("long") << 200 << true;
    }
    void scrollingContentFitsTheScreen() {
        QFETCH(int, lines);
        QFETCH(bool, scrolls);
        QWidget window;
        window.resize(1040, 700);
        window.show();
        // Room for content 400 wide makes a dialog of 448, so 48 pixels go to the space around it.
        QDialog* dialog = dialogFrame(&window, QStringLiteral("Long"), QStringLiteral("Long"), dialogWidthFor(400));
        auto* content = new QWidget();
        auto* column = new QVBoxLayout(content);
        for (int line = 0; line < lines; ++line) {
            auto* label = new QLabel(QStringLiteral("A line of text that wraps within the dialog's width %1").arg(line));
            // Wrapping makes the height depend on the width, so the dialog has to ask for the
            // height at its real content width.
            label->setWordWrap(true);
            column->addWidget(label);
        }
        QScrollArea* scroll = addScrollingContent(dialog, content, 400);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The frame includes the title bar, which must fit on the screen as well.
        QVERIFY(dialog->screen()->availableGeometry().height() >= dialog->frameGeometry().height());
        QCOMPARE(dialog->width(), 448);
        QCOMPARE(scroll->focusPolicy(), Qt::NoFocus);
        // A maximum above zero means that part of the content is out of sight and can be scrolled
        // to.
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, scrolls);
        // Short content gets exactly the height it needs at 400 wide, with nothing cut off and no
        // empty space. Long content is held to the screen, so this cannot apply to it.
        if (!scrolls)
            QCOMPARE(scroll->height(), content->heightForWidth(400));
        dialog->close();
    }
};

QTEST_MAIN(EditorControlsTest)
#include "editor-controls-test.moc"
