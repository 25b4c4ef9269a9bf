// The Photos tab of the trip editor, used as a user would: the gallery cards,
// their order and removal, and "Add photo" through the shared photo chooser.
#include "foundation/errors.h"
#include "foundation/plain-text.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/large-photo.h"
#include "support/trip-fixtures.h"
#include "support/workspace-fixtures.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/photo-choice.h"
#include "website-editor/shared-pages/publishing/website-media.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-draft.h"
#include "website-editor/trips/trip-photos-tab.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <algorithm>

namespace {

// Gives each letter its own well-formed reference: 'a' becomes /media/uploads/, 64 times the
// letter a, then .jpg. Tests can then name photos by one letter.
QString photo(char name) {
    return QStringLiteral("/media/uploads/") + QString(64, QLatin1Char(name)) + QStringLiteral(".jpg");
}

// The members are destroyed in reverse order, so the tab goes first, while the state and trip it
// was built on still exist. Keep the tab declared last.
struct Fixture {
    std::unique_ptr<EditorState> state;
    TripDraftPtr trip;
    std::unique_ptr<TripPhotosTab> tab;

    // A trip whose gallery holds `gallery`; the first one is also its overview
    // photo and listing artwork unless `bare`.
    explicit Fixture(const QList<char>& gallery, bool bare = false) {
        state = stateWithTrips(
            Json::array({tripRecord("trip-reef", "Reef Rescue", "Spring", {},
                                    gallery.isEmpty() || bare ? QString() : photo(gallery[0]))}));
        trip = tripWithId(*state, "trip-reef");
        Json list = Json::array();
        for (char name : gallery)
            list.push_back({{"src", jsonText(photo(name))}, {"alt", "Reef Rescue"}});
        // The gallery and artwork are written before the tab is built, so its first cards already
        // come from them. For {'a', 'b'} the overview photo and artwork are both photo('a'); with
        // bare they stay empty although the gallery is filled.
        trip->websiteRecord["gallery"] = list;
        trip->websiteRecord["listing"]["artwork"] =
            bare || gallery.isEmpty() ? Json() : Json{{"src", jsonText(photo(gallery[0]))}, {"alt", "Reef"}};
        tab = std::make_unique<TripPhotosTab>(*state, trip);
        tab->resize(900, 1200);
        tab->show();
    }
    // Returns the cards as a reader meets them, row by row and left to right. findChildren follows
    // the object tree, which need not match the layout, and may include hidden cards, so these are
    // dropped and the rest sorted by position.
    QList<QWidget*> cards() const {
        QList<QWidget*> shown;
        for (QWidget* card : tab->findChildren<QWidget*>("PhotoCard")) {
            if (card->isVisibleTo(tab.get()))
                shown << card;
        }
        // Pairs compare y first and x only on a tie, so a card at x 206 in the first row comes
        // before one at x 0 in the second. Mapping to the window gives the cards a common origin.
        std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) {
            return std::pair(a->mapTo(a->window(), QPoint()).y(), a->mapTo(a->window(), QPoint()).x()) <
                   std::pair(b->mapTo(b->window(), QPoint()).y(), b->mapTo(b->window(), QPoint()).x());
        });
        return shown;
    }
    QString notice() const { return NoticeArea::of(tab->window())->current(); }
};

// Stands in for the user's choice. An empty answer means that nothing was chosen, fails makes the
// choice throw, and calls counts how often the chooser was asked.
struct FakePhotoChooser {
    std::optional<QString> answer;
    bool fails = false;
    int calls = 0;

    // Placed on `screen`, the chooser of the photo buttons inside it.
    void install(QWidget* screen) {
        // The lambda holds a pointer to this object and reads answer and fails when called, so the
        // object has to stay in place for as long as a click can reach the chooser.
        new PhotoChooser(
            [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
                // Counted before the throw, so a failed choice still counts as one call.
                ++calls;
                // Thrown inside the coroutine, so it reaches whoever awaits the task. The notice
                // then shows this text behind "Bad state: ", as the "a failure" row expects.
                if (fails)
                    throw StateError("Choose a photo smaller than 30 MB.");
                co_return answer;
            },
            screen);
    }
};

} // namespace

class TripPhotosTabTest : public QObject {
    Q_OBJECT
  private slots:
    // The cards in gallery order; their buttons, alike on screen (one icon
    // and tooltip each), say on the accessibility bus which photo they act on.
    void cardsInOrderAndTheFirstComesFirst() {
        Fixture fixture({'a', 'b', 'c', 'd'});
        QList<QWidget*> cards = fixture.cards();
        QCOMPARE(cards.size(), 4);
        QVERIFY(shownTextStartingWith(cards[0], "First gallery photo").size());
        // The first photo already leads the gallery, so its card has no button for that.
        QVERIFY(!buttonNamed(cards[0], "Show photo 1 first in gallery"));
        for (int i = 0; i < cards.size(); ++i) {
            QPushButton* remove = buttonNamed(cards[i], QStringLiteral("Remove photo %1").arg(i + 1));
            QVERIFY2(remove, qPrintable(QString::number(i)));
            QCOMPARE(remove->toolTip(), plainToolTip(QStringLiteral("Remove photo")));
            // The button shows only an icon, which leaves the tooltip and accessible name to carry
            // its words.
            QCOMPARE(remove->text(), QString());
            if (i > 0)
                QCOMPARE(buttonNamed(cards[i], QStringLiteral("Show photo %1 first in gallery").arg(i + 1))->toolTip(),
                         plainToolTip(QStringLiteral("Show first in gallery")));
        }
        QCOMPARE(shownTextStartingWith(cards[1], "Photo"), QStringLiteral("Photo 2"));
        QCOMPARE(cards[0]->width(), 190);
        // The cards stand side by side, so the second starts 190 + 16 = 206 pixels after the
        // first.
        QCOMPARE(cards[1]->x() - cards[0]->x() - cards[0]->width(), 16);
        // The block for an empty gallery stays hidden while there are cards; removing the only
        // photo brings it up.
        QVERIFY(!fixture.tab->findChild<QWidget*>("ImageBlock")->isVisibleTo(fixture.tab.get()));

        // Moves c to the front and leaves the others in their order: a, b, c, d becomes c, a, b,
        // d.
        QTest::mouseClick(buttonNamed(cards[2], "Show photo 3 first in gallery"), Qt::LeftButton);
        QCOMPARE(fixture.trip->photos(), QStringList({photo('c'), photo('a'), photo('b'), photo('d')}));
        QVERIFY(fixture.trip->dirty);
        // The cards are made again after the move, so the count is polled and the list fetched
        // afresh. The pointers taken before the click must not be used any more.
        QTRY_COMPARE(fixture.cards().size(), 4);
        cards = fixture.cards();
        // The tooltip tells which photo a card shows, while the button names follow its new
        // position.
        QCOMPARE(cards[0]->findChild<QLabel*>("PhotoCardPicture")->toolTip(), plainToolTip(photo('c')));
        QVERIFY(!buttonNamed(cards[0], "Show photo 1 first in gallery"));
        QVERIFY(buttonNamed(cards[1], "Show photo 2 first in gallery"));
        QVERIFY(buttonNamed(cards[0], "Remove photo 1"));
    }

    // Assistive technology reads each card's tooltip as its words: the
    // picture's description is its media reference as written (no markup, no
    // break that only helps the tooltip wrap), a button's its tooltip's words.
    void descriptionsArePlainText() {
        Fixture fixture({'a', 'b'});
        QWidget* card = fixture.cards()[1];
        auto* picture = card->findChild<QLabel*>("PhotoCardPicture");
        // U+200B is the zero-width space, an invisible place to wrap. Checking that the tooltip
        // has it gives the next comparison its point: the description has to come without it.
        QVERIFY(picture->toolTip().contains(QChar(0x200B)));
        QAccessibleInterface* pictureAccess = QAccessible::queryAccessibleInterface(picture);
        QVERIFY(pictureAccess);
        QCOMPARE(pictureAccess->text(QAccessible::Description), photo('b'));
        QPushButton* remove = buttonNamed(card, "Remove photo 2");
        QVERIFY(remove);
        // Confirms that the tooltip really is markup, so the plain description below cannot be a
        // mere copy of it.
        QVERIFY(remove->toolTip().startsWith(QStringLiteral("<p")));
        QCOMPARE(QAccessible::queryAccessibleInterface(remove)->text(QAccessible::Description),
                 QStringLiteral("Remove photo"));
    }

    // A phone's 48-megapixel photo added as a user adds it shows on its card
    // once decoded; when the gallery changes, the cards are made again from
    // the decoded picture, at once.
    void aPhoneSizedPhotoAddedShowsOnItsCard() {
        // The file has to be in the working media before the click, since the chooser only hands
        // over its reference.
        const QString reference = largePhotoInto(websiteWorkingMedia());
        Fixture fixture({'a'});
        FakePhotoChooser chooser;
        chooser.answer = reference;
        chooser.install(fixture.tab.get());
        QTest::mouseClick(buttonNamed(fixture.tab.get(), QStringLiteral("Add photo")), Qt::LeftButton);
        QTRY_COMPARE(fixture.cards().size(), 2);
        auto* picture = fixture.cards()[1]->findChild<QLabel*>("PhotoCardPicture");
        QCOMPARE(picture->toolTip(), plainToolTip(reference));
        // Decoding a picture this large can outlast the usual five seconds of QTRY_VERIFY, hence
        // the longer limit.
        QTRY_VERIFY_WITH_TIMEOUT(!picture->pixmap().isNull(), 20000);
        // Measured in device-independent pixels, so the check holds on any screen: at a ratio of
        // 2, a pixmap of 380 by 250 still counts as 190 by 125.
        QCOMPARE(picture->pixmap().deviceIndependentSize().toSize(), QSize(190, 125));

        QTest::mouseClick(buttonNamed(fixture.cards()[1], "Show photo 2 first in gallery"), Qt::LeftButton);
        // Looks the label up on each poll, because the move replaces the cards and an older
        // pointer could dangle. It gives null while no card is shown.
        const auto firstPicture = [&fixture]() -> QLabel* {
            const QList<QWidget*> cards = fixture.cards();
            return cards.isEmpty() ? nullptr : cards[0]->findChild<QLabel*>("PhotoCardPicture");
        };
        QTRY_VERIFY(firstPicture() && firstPicture()->toolTip() == plainToolTip(reference));
        // Deliberately not polled: a card that had to decode the photo again would still be
        // without a picture here.
        QVERIFY(!firstPicture()->pixmap().isNull());
    }

    // Removal touches the gallery only. The overview photo and listing artwork hold their own
    // copies of the reference and keep it, even when no photo is left.
    void removingTheOnlyPhotoKeepsOverviewAndArtwork() {
        Fixture fixture({'a'});
        QTest::mouseClick(buttonNamed(fixture.cards()[0], "Remove photo 1"), Qt::LeftButton);
        QVERIFY(fixture.trip->photos().isEmpty());
        // The record changes within the click, while the cards may follow later, so only the cards
        // are polled.
        QTRY_VERIFY(fixture.cards().isEmpty());
        QVERIFY(fixture.tab->findChild<QWidget*>("ImageBlock")->isVisibleTo(fixture.tab.get()));
        QCOMPARE(shownTextStartingWith(fixture.tab.get(), "Add the first"),
                 QStringLiteral("Add the first trip photo"));
        QCOMPARE(textOf(fixture.trip->websiteRecord["overview_image"]["src"]), photo('a'));
        QCOMPARE(textOf(fixture.trip->websiteRecord["listing"]["artwork"]["src"]), photo('a'));
        QCOMPARE(fieldLabelled(fixture.tab.get(), "Overview photo URL")->text(), photo('a'));
    }

    void fieldsEditTheRecord() {
        Fixture fixture({'a'});
        QCOMPARE(fieldLabelled(fixture.tab.get(), "Backdrop crop position")->text(),
                 QStringLiteral("center 52%"));
        QCOMPARE(fieldLabelled(fixture.tab.get(), "Overview crop position")->text(),
                 QStringLiteral("center"));
        // Selecting all first makes the typed keys replace the old text; without it, "top" would
        // be added to "center 52%".
        QLineEdit* hero = fieldLabelled(fixture.tab.get(), "Backdrop crop position");
        hero->selectAll();
        QTest::keyClicks(hero, "top");
        QCOMPARE(fixture.trip->heroPosition(), QStringLiteral("top"));
        QLineEdit* overview = fieldLabelled(fixture.tab.get(), "Overview photo URL");
        overview->selectAll();
        QTest::keyClicks(overview, "/media/x.jpg");
        // Compares the whole object, so the alternative text has to be there beside the new
        // reference.
        QCOMPARE_JSON(fixture.trip->websiteRecord["overview_image"],
                      parseJson(R"({"src": "/media/x.jpg", "alt": "Reef Rescue"})"));
        // Named for the field it fills; it shows "Choose photo".
        QPushButton* choose = buttonNamed(fixture.tab.get(), "Choose photo for Overview photo URL");
        QVERIFY(choose);
        QCOMPARE(choose->text(), QStringLiteral("Choose photo"));
    }

    // An empty answer means that no photo gets added, and an empty notice that none may appear.
    void addPhoto_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("bare"); // no overview photo and no listing artwork yet
        QTest::addColumn<QString>("notice");

        const QString none;
        QTest::newRow("a reference, overview set") << true << false << photo('n') << false << none;
        QTest::newRow("a reference, overview empty") << true << false << photo('n') << true << none;
        QTest::newRow("nothing") << true << false << none << false << none;
        QTest::newRow("a failure") << true << true << none << false
                                   << "Could not import photo: Bad state: Choose a photo smaller than 30 MB.";
        QTest::newRow("no chooser")
            << false << false << none << false
            << "Could not import photo: Photo selection is not available in this build yet.";
    }
    // Covers both outcomes of "Add photo": a reference is appended and may fill the empty overview
    // and artwork, or the record stays as it was, with or without a notice.
    void addPhoto() {
        QFETCH(bool, installed);
        QFETCH(bool, fails);
        QFETCH(QString, answer);
        QFETCH(bool, bare);
        QFETCH(QString, notice);

        // Declared before the fixture so that it outlives the tab, whose chooser points back to
        // it.
        FakePhotoChooser chooser;
        chooser.fails = fails;
        // Left unset for an empty answer, because an optional holding an empty string would be a
        // choice and not the lack of one.
        if (!answer.isEmpty())
            chooser.answer = answer;
        Fixture fixture({'a', 'b'}, bare);
        if (installed)
            chooser.install(fixture.tab.get());
        // A copy taken once the tab is built, so only changes caused by the click can differ from
        // it.
        const Json before = fixture.trip->websiteRecord;
        QTest::mouseClick(buttonNamed(fixture.tab.get(), "Add photo"), Qt::LeftButton);
        if (!notice.isEmpty()) {
            QTRY_COMPARE(fixture.notice(), notice);
        } else {
            // With no notice to wait for, one pass over the queued events lets the click's work
            // finish. The fake answers without suspending, so nothing later is due.
            QCoreApplication::processEvents();
            QCOMPARE(fixture.notice(), QString());
        }
        QCOMPARE(chooser.calls, installed ? 1 : 0);
        // Nothing chosen, a failure and no chooser all end here: the record is unchanged and the
        // trip is not marked as edited.
        if (answer.isEmpty()) {
            QCOMPARE_JSON(fixture.trip->websiteRecord, before);
            QVERIFY(!fixture.trip->dirty);
            return;
        }
        QCOMPARE(fixture.trip->photos(), QStringList({photo('a'), photo('b'), answer}));
        // When bare, the added photo fills both places, not the first of the gallery: the result
        // is photo('n') although a and b come before it.
        const QString expected = bare ? answer : photo('a');
        QCOMPARE(textOf(fixture.trip->websiteRecord["overview_image"]["src"]), expected);
        QCOMPARE(textOf(fixture.trip->websiteRecord["listing"]["artwork"]["src"]), expected);
        QTRY_COMPARE(fixture.cards().size(), 3);
    }
};

// Widgets need a full QApplication, which this main creates.
QTEST_MAIN(TripPhotosTabTest)
#include "trip-photos-tab-test.moc"
