// The Spots & payments tab, used as a user would: prices typed, products added
// and removed, the deposit switched, and the catalogue row it leaves behind.
#include "foundation/errors.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/trip-fixtures.h"
#include "support/workspace-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/workspace-saving.h"
#include "website-editor/trips/trip-booking-editor.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QTest>

namespace {

// A catalogue row with one spot type that has a deposit and one add-on that has none. Amounts are
// whole cents: 489500 is shown as 4895.00. The filled spots, threshold, expiry and publication
// differ from those of a newly made row, so an edit that rebuilt the row instead of changing it
// would be noticed.
const char* const pricedRow = R"({
    "trip_id": "trip-reef", "title": "Reef Rescue", "start_date": "2026-11-02", "end_date": "2026-11-09",
    "total_spots": 10, "filled_spots": 4, "limited_spots_threshold": 3, "expiration_days": 7,
    "publication": "launched", "currency": "usd",
    "spot_types": [{"id": "medical", "title": "Medical participant", "total_price": 489500,
                    "deposit_price": 100000, "category": "medical"}],
    "add_ons": [{"id": "single-room", "title": "Single room", "total_price": 65000, "deposit_price": null}]
})";

// The editor is declared last and so destroyed first, while the state it was given still exists.
struct Fixture {
    std::unique_ptr<EditorState> state;
    TripDraftPtr trip;
    std::unique_ptr<TripBookingEditor> editor;

    // Without a row the catalogue knows nothing of the trip until the first edit. The default
    // random source gives a predictable product id.
    explicit Fixture(bool withRow, RandomBytes random = countingRandom(), QString totalSeats = "10") {
        state = stateWithTrips(Json::array(
            {tripRecord("trip-reef", "Reef Rescue", "Nov. 2nd – Nov. 9th, 2026", {"Tropical & Dive CME"})}));
        trip = tripWithId(*state, "trip-reef");
        // A new row takes its total spots from this text: "10" is stored as 10, and "ten" as null.
        trip->totalSeats = totalSeats;
        // Put in place before the editor is built, so its products are there from the start.
        if (withRow)
            state->tripCatalog()["trip-reef"] = parseJson(pricedRow);
        editor = std::make_unique<TripBookingEditor>(*state, trip, true, std::move(random));
        editor->resize(700, 900);
        editor->show();
    }
    // A copy of the row as it is now, or null when the catalogue has none. It does not follow
    // later edits, so call it again after each one.
    Json row() const { return state->tripCatalog().value("trip-reef", Json()); }
    // Gives the boxes in the order a user sees them, from top to bottom, since findChildren
    // promises no such order. With the priced row, index 0 is the spot type and index 1 the
    // add-on.
    QList<ProductBox*> boxes() const {
        QList<ProductBox*> shown;
        for (ProductBox* box : editor->findChildren<ProductBox*>()) {
            // Leaves out a box that is hidden but still a child of the editor.
            if (box->isVisibleTo(editor.get()))
                shown << box;
        }
        // A box's own position is relative to its parent, so it is translated to the editor's
        // coordinates before boxes are compared.
        const auto top = [this](ProductBox* box) { return box->mapTo(editor.get(), QPoint()).y(); };
        std::sort(shown.begin(), shown.end(),
                  [&top](ProductBox* a, ProductBox* b) { return top(a) < top(b); });
        return shown;
    }
};

// The remove button of `box`: its only button named "Remove product …".
QPushButton* removeButton(ProductBox* box) {
    // Matched by the start of the name, because the rest is the product's title or its kind and
    // place, which changes while the user types.
    for (QPushButton* button : box->findChildren<QPushButton*>())
        if (button->accessibleName().startsWith(QStringLiteral("Remove product")))
            return button;
    return nullptr;
}

// Works key by key, so the editor sees each text on the way. Typing "12.345" passes through
// "12.34", a valid 1234 cents, so the last key has to take back a stored price and not just add
// none.
void retype(QLineEdit* field, const QString& text) {
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

class TripBookingEditorTest : public QObject {
    Q_OBJECT
  private slots:
    void readsAmounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("total");   // what the total price stores
        // The two differ for a text that is no amount: the total becomes null, but the deposit
        // becomes 0, because a null deposit means that the deposit is switched off.
        QTest::addColumn<QByteArray>("deposit"); // what the deposit price stores

        QTest::newRow("whole dollars") << "12" << QByteArray("1200") << QByteArray("1200");
        // This has to count as an amount, since it is what stands in the field halfway through
        // typing 12.50.
        QTest::newRow("a point and nothing more") << "12." << QByteArray("1200") << QByteArray("1200");
        QTest::newRow("one decimal") << "12.5" << QByteArray("1250") << QByteArray("1250");
        QTest::newRow("two decimals") << "12.50" << QByteArray("1250") << QByteArray("1250");
        // In binary floating point 0.29 times 100 comes out just below 29, and cutting it off
        // would store 28.
        QTest::newRow("cents read exactly") << "0.29" << QByteArray("29") << QByteArray("29");
        QTest::newRow("a third decimal") << "12.345" << QByteArray("null") << QByteArray("0");
        // Refused as a whole: neither 1 nor 1200 is taken from it.
        QTest::newRow("a thousands comma") << "1,200" << QByteArray("null") << QByteArray("0");
        QTest::newRow("a leading blank") << " 12" << QByteArray("null") << QByteArray("0");
        QTest::newRow("a sign") << "-1" << QByteArray("null") << QByteArray("0");
        QTest::newRow("empty") << "" << QByteArray("null") << QByteArray("0");
        QTest::newRow("too many cents for 64 bits")
            << QString(25, QLatin1Char('9')) << QByteArray("null") << QByteArray("0");
        // The cents here are the largest signed 64-bit value, 9223372036854775807. The next row is
        // one cent above it and has to be refused, not wrapped round to a negative price.
        QTest::newRow("largest count of cents") << "92233720368547758.07" << QByteArray("9223372036854775807")
                                                << QByteArray("9223372036854775807");
        QTest::newRow("one cent more") << "92233720368547758.08" << QByteArray("null") << QByteArray("0");
    }
    void readsAmounts() {
        QFETCH(QString, text);
        QFETCH(QByteArray, total);
        QFETCH(QByteArray, deposit);
        Fixture fixture(true);
        ProductBox* box = fixture.boxes().first();
        QLineEdit* totalField = fieldLabelled(box, "Total price (USD)");
        QLineEdit* depositField = fieldLabelled(box, "Deposit price (USD)");
        retype(totalField, text);
        retype(depositField, text);
        // The first box on screen belongs to the first entry of the spot types.
        const Json product = fixture.row()["spot_types"][0];
        QCOMPARE_JSON(product["total_price"], parseJson(total));
        QCOMPARE_JSON(product["deposit_price"], parseJson(deposit));
        // What was typed stays as typed, and the deposit stays on.
        QCOMPARE(totalField->text(), text);
        // The deposit field keeps a text it cannot read, although 0 is what was stored.
        QCOMPARE(depositField->text(), text);
        QVERIFY(depositField->isVisibleTo(box));
    }

    void showsAmountsWithTwoDecimals() {
        Fixture fixture(true);
        const QList<ProductBox*> boxes = fixture.boxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(fieldLabelled(boxes[0], "Spot type title")->text(), QStringLiteral("Medical participant"));
        QCOMPARE(fieldLabelled(boxes[0], "Total price (USD)")->text(), QStringLiteral("4895.00"));
        QCOMPARE(fieldLabelled(boxes[0], "Deposit price (USD)")->text(), QStringLiteral("1000.00"));
        QCOMPARE(fieldLabelled(boxes[1], "Product title")->text(), QStringLiteral("Single room"));
        QCOMPARE(fieldLabelled(boxes[1], "Total price (USD)")->text(), QStringLiteral("650.00"));
        // The field exists for a product without a deposit too, and is merely hidden, so it can be
        // looked up by its label.
        QVERIFY(!fieldLabelled(boxes[1], "Deposit price (USD)")->isVisibleTo(boxes[1]));
        // The cents are padded to two digits, so 29 becomes "0.29" and not "0.29" cut short or
        // ".29". A negative amount keeps its sign in front, and null or a number that is not whole
        // gives an empty text.
        QCOMPARE(amountText(Json(29)), QStringLiteral("0.29"));
        QCOMPARE(amountText(Json(-1250)), QStringLiteral("-12.50"));
        QCOMPARE(amountText(Json()), QString());
        QCOMPARE(amountText(Json(12.5)), QString());
    }

    void actionsChangeTheRow_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("spotTypes"); // the row's lists afterwards
        QTest::addColumn<QByteArray>("addOns");

        const QByteArray medical = R"({"id": "medical", "title": "Medical participant", "total_price": 489500,
                                       "deposit_price": 100000, "category": "medical"})";
        const QByteArray room = R"({"id": "single-room", "title": "Single room", "total_price": 65000,
                                    "deposit_price": null})";
        // Just the inside of an object, without braces, so that the spot types can add their
        // category before closing it. The id is the predictable one from the counting random
        // source.
        const QByteArray added = R"("id": "product-0123456789abcdef", "title": "", "total_price": null,
                                    "deposit_price": null)";
        QTest::newRow("Medical spot") << "Medical spot"
                                      << "[" + medical + ", {" + added + R"(, "category": "medical"}])"
                                      << "[" + room + "]";
        QTest::newRow("Non-medical spot")
            << "Non-medical spot"
            << "[" + medical + ", {" + added + R"(, "category": "non_medical"}])"
            << "[" + room + "]";
        // An add-on carries no category, unlike the two kinds of spot.
        QTest::newRow("Add product") << "Add product"
                                     << "[" + medical + "]"
                                     << "[" + room + ", {" + added + "}]";
        // The number in an action is the box's place on screen: 0 is the spot type and 1 the
        // add-on.
        QTest::newRow("remove a spot type") << "remove 0" << QByteArray("[]") << "[" + room + "]";
        QTest::newRow("remove an add-on") << "remove 1"
                                          << "[" + medical + "]" << QByteArray("[]");
        // Replacing works in place, so a temporary copy is changed and the shared text stays as it
        // is for the other rows.
        QTest::newRow("title as typed, blanks kept")
            << "title 0"
            << "[" + QByteArray(medical).replace("Medical participant", "Medical participant ") + "]"
            << "[" + room + "]";
        QTest::newRow("deposit switched off") << "switch 0"
                                              << "[" + QByteArray(medical).replace("100000", "null") + "]"
                                              << "[" + room + "]";
        // Switching on stores 0 and not null, as null would switch the deposit off again.
        QTest::newRow("deposit switched on") << "switch 1"
                                             << "[" + medical + "]"
                                             << "[" + QByteArray(room).replace("null", "0") + "]";
    }
    void actionsChangeTheRow() {
        QFETCH(QString, action);
        QFETCH(QByteArray, spotTypes);
        QFETCH(QByteArray, addOns);
        Fixture fixture(true);
        const QList<ProductBox*> boxes = fixture.boxes();
        // Takes what follows the first blank: "remove 1" gives 1. For a button such as "Add
        // product" the rest is no number and gives 0, which that branch does not use.
        const int index = action.section(' ', 1).toInt();
        if (action.startsWith("remove "))
            QTest::mouseClick(removeButton(boxes[index]), Qt::LeftButton);
        else if (action.startsWith("title "))
            QTest::keyClick(fieldLabelled(boxes[index], "Spot type title"), Qt::Key_Space);
        else if (action.startsWith("switch "))
            QTest::mouseClick(boxes[index]->findChild<QCheckBox*>(), Qt::LeftButton, {}, QPoint(10, 10));
        else
            QTest::mouseClick(buttonNamed(fixture.editor.get(), action), Qt::LeftButton);
        // Starts from the whole row and swaps the two lists, so a change to some other key of the
        // row fails the comparison too.
        Json expected = parseJson(pricedRow);
        expected["spot_types"] = parseJson(spotTypes);
        expected["add_ons"] = parseJson(addOns);
        QCOMPARE_JSON(fixture.row(), expected);
        QVERIFY(fixture.trip->dirty);
    }

    void viewingStoresNothingAndTheFirstEditStoresANewRow() {
        Fixture fixture(false);
        QVERIFY(fixture.boxes().isEmpty());
        // Building and showing the editor must not write: no row and no pending change, or merely
        // looking at a trip would leave something to save.
        QVERIFY(!fixture.state->tripCatalog().contains("trip-reef"));
        QCOMPARE(fixture.state->pendingCount(), 0);

        QTest::mouseClick(buttonNamed(fixture.editor.get(), "Add product"), Qt::LeftButton);
        // The dates are read from the trip's text "Nov. 2nd – Nov. 9th, 2026", where the year
        // stands once and holds for both days. The row begins as a draft.
        QCOMPARE_JSON(fixture.row(), parseJson(R"({
            "trip_id": "trip-reef", "title": "Reef Rescue", "start_date": "2026-11-02", "end_date": "2026-11-09",
            "total_spots": 10, "filled_spots": 10, "limited_spots_threshold": 2, "expiration_days": 14,
            "publication": "draft", "currency": "usd", "spot_types": [],
            "add_ons": [{"id": "product-0123456789abcdef", "title": "", "total_price": null, "deposit_price": null}]
        })"));
        // The new row and its first product count as one pending change together.
        QCOMPARE(fixture.state->pendingCount(), 1);
        QCOMPARE(fixture.boxes().size(), 1);
    }

    void depositOffThenOnShowsZero() {
        Fixture fixture(true);
        ProductBox* box = fixture.boxes().first();
        auto* deposit = box->findChild<QCheckBox*>();
        // Clicked near the left edge, where the box and its label are. The middle of a wide
        // checkbox can lie outside the area that reacts to a click.
        QTest::mouseClick(deposit, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!deposit->isChecked());
        QVERIFY(!fieldLabelled(box, "Deposit price (USD)")->isVisibleTo(box));
        QTest::mouseClick(deposit, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(deposit->isChecked());
        // The earlier deposit of 1000.00 is not brought back: switching it off has dropped the
        // amount.
        QCOMPARE(fieldLabelled(box, "Deposit price (USD)")->text(), QStringLiteral("0.00"));
        QCOMPARE_JSON(fixture.row()["spot_types"][0]["deposit_price"], Json(0));
    }

    // Each box's remove button says which product it removes: the product's
    // title, or while it has none its kind and place in its list.
    void newProductsKeepTheirOwnIdsAndTexts() {
        // Uses the secure random source so that the two ids differ. Their values cannot be
        // foretold, so the test checks their form and that they are unequal.
        Fixture fixture(false, secureRandomBytes);
        QTest::mouseClick(buttonNamed(fixture.editor.get(), "Medical spot"), Qt::LeftButton);
        QTest::mouseClick(buttonNamed(fixture.editor.get(), "Medical spot"), Qt::LeftButton);
        // A copy from before the edits below. The last check compares the remaining product's id
        // with it.
        const Json spots = fixture.row()["spot_types"];
        QCOMPARE(spots.size(), std::size_t(2));
        // Anchored so that the whole id has to match: the prefix and then exactly 16 lowercase
        // hexadecimal digits, which is 8 bytes.
        static const QRegularExpression idPattern(
            QRegularExpression::anchoredPattern("product-[0-9a-f]{16}"));
        for (const Json& spot : spots)
            QVERIFY(idPattern.match(textOf(spot["id"])).hasMatch());
        QVERIFY(spots[0]["id"] != spots[1]["id"]);

        QList<ProductBox*> boxes = fixture.boxes();
        QCOMPARE(removeButton(boxes[0])->accessibleName(), QStringLiteral("Remove product Medical spot 1"));
        QCOMPARE(removeButton(boxes[1])->accessibleName(), QStringLiteral("Remove product Medical spot 2"));
        QCOMPARE(removeButton(boxes[1])->toolTip(), QStringLiteral("Remove product"));
        // The button's name has to follow the title while it is typed, without the box being built
        // anew.
        QTest::keyClicks(fieldLabelled(boxes[1], "Spot type title"), "Second");
        QCOMPARE(removeButton(boxes[1])->accessibleName(), QStringLiteral("Remove product Second"));
        // Left unfinished on purpose: a field filled again from the stored 1200 cents would read
        // "12.00", so finding "12." later shows that the user's own text survived the removal of
        // the other box.
        retype(fieldLabelled(boxes[1], "Total price (USD)"), "12.");
        QTest::mouseClick(removeButton(boxes[0]), Qt::LeftButton);
        // Fetched again, because the old list still holds a pointer to the removed box.
        boxes = fixture.boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(removeButton(boxes[0])->accessibleName(), QStringLiteral("Remove product Second"));
        QCOMPARE(fieldLabelled(boxes[0], "Spot type title")->text(), QStringLiteral("Second"));
        QCOMPARE(fieldLabelled(boxes[0], "Total price (USD)")->text(), QStringLiteral("12."));
        QCOMPARE(textOf(fixture.row()["spot_types"][0]["id"]), textOf(spots[1]["id"]));
    }

    void aSeatTextThatIsNotWholeIsRefusedBySaving() {
        Fixture fixture(false, countingRandom(), "ten");
        QTest::mouseClick(buttonNamed(fixture.editor.get(), "Medical spot"), Qt::LeftButton);
        // The edit itself is accepted and stores null for the seats. The refusal comes later, when
        // the trips are copied into the catalogue.
        QCOMPARE_JSON(fixture.row()["total_spots"], Json());
        QTest::keyClicks(fieldLabelled(fixture.boxes().first(), "Spot type title"), "Doctor");
        try {
            copyTripsIntoCatalog(*fixture.state);
            // Reached when nothing was thrown. QFAIL records the failure and leaves the test.
            QFAIL("the row was accepted");
        } catch (const std::exception& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("Enter whole numbers for total, filled and limited spots."));
        }
        // The refusal must not cost the user any input: the title and the wrong seat text are both
        // still there to be corrected.
        QCOMPARE(fieldLabelled(fixture.boxes().first(), "Spot type title")->text(), QStringLiteral("Doctor"));
        QCOMPARE(fixture.trip->totalSeats, QStringLiteral("ten"));
    }

    void theTabWaitsForTheSavedWebsite() {
        // The last argument of the editor is false here and true in the fixture. With false, a
        // notice stands in place of the products.
        auto state = stateWithTrips(Json::array({tripRecord("trip-reef", "Reef Rescue", "Spring 2025", {})}));
        TripBookingEditor editor(*state, tripWithId(*state, "trip-reef"), false);
        editor.show();
        QCOMPARE(shownTextStartingWith(&editor, "Load the saved"),
                 QStringLiteral("Load the saved website to connect the sandbox trip catalog."));
        // No product can be added in this state, so no catalogue row can come about from it.
        QVERIFY(!buttonNamed(&editor, "Add product"));
    }

    void aShortRandomSourceMakesNoProduct() {
        // A source that gives 3 bytes, whatever was asked for, has to raise an error and not yield
        // a shorter id.
        QVERIFY_THROWS_EXCEPTION(StateError, newProductId([](int) { return QByteArray(3, 'x'); }));
        // Bytes of 0xff are negative where char is signed, so this also checks that each one is
        // written as exactly two digits, "ff".
        QCOMPARE(newProductId([](int count) { return QByteArray(count, char(0xff)); }),
                 QStringLiteral("product-ffffffffffffffff"));
    }
};

QTEST_MAIN(TripBookingEditorTest)
#include "trip-booking-editor-test.moc"
