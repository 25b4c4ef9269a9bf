// The trips list, driven as a user would: menus, the search field, the rows and
// the "Add a trip" dialog, on a small website with a fixed clock.
#include "support/bus-reading.h"
#include "support/find-widgets.h"
#include "support/large-photo.h"
#include "support/trip-fixtures.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-dates.h"
#include "website-editor/trips/trips-page.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// photoName is the file initTestCase() writes into the media folder. missingName is never written,
// so a trip that refers to it has an image reference with no file behind it.
const QString photoName = QString(64, QLatin1Char('a')) + QStringLiteral(".jpg");
const QString missingName = QString(64, QLatin1Char('b')) + QStringLiteral(".jpg");

// Four trips on 2026-06-01: one past, two upcoming, one dated only by a label.
Json fixtureTrips() {
    // The array is already in list order: start dates in 2025, 2026 and 2027, then the trip
    // without one. Tests that address rows by number depend on it: row 0 has a photo, row 1 a
    // missing file, row 2 no image.
    return Json::array({
        tripRecord("trip-alpine", "Alpine Medicine", "March 1st – March 8th, 2025",
                   {"Hiking & Mountaineering CME"}, "/media/uploads/" + photoName),
        tripRecord("trip-reef", "Reef Rescue", "Nov. 2nd – Nov. 9th, 2026", {"Tropical & Dive CME"},
                   "/media/uploads/" + missingName),
        tripRecord("trip-gravel", "Gravel Road Medicine", "Sep. 12th – Sep. 18th, 2027",
                   {"Biking & Off-roading CME"}),
        tripRecord("trip-desert", "Desert Field Medicine", "Spring 2025", {"Wellness & Leadership"}),
    });
}

// Finds the menu by its accessible name, not its object name, so a menu that loses its name for
// screen readers is not found either. Gives nullptr when no combo box has the label.
QComboBox* menu(QWidget* page, const QString& label) {
    for (QComboBox* box : page->findChildren<QComboBox*>()) {
        if (box->accessibleName() == label)
            return box;
    }
    return nullptr;
}

// Chooses an entry by typing its text, as a user does with the keyboard.
void choose(QWidget* page, const QString& label, const QString& entry) {
    QComboBox* box = menu(page, label);
    // A failed check here returns from choose() only. The failure is recorded, but the calling
    // test goes on with its next statement.
    QVERIFY(box);
    box->setFocus();
    QTest::keyClicks(box, entry);
    // Typing selects by prefix, so the keys may stop at another entry or at none. Comparing the
    // whole text proves the intended entry was reached.
    QCOMPARE(box->currentText(), entry);
}

// Reads the model the list view itself uses, in row order, so the titles are what the view is
// given and not what the editor state holds.
QStringList shownTitles(const TripsPage& page) {
    QStringList titles;
    const QAbstractItemModel* model = page.tripList()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles << model->index(row, 0).data(TripListModel::TitleRole).toString();
    return titles;
}

// Thirty trips of many shapes: shared start dates and titles that differ only
// in case, one title shared by two trips, undated trips, five years, every
// activity and some photos.
Json manyTrips() {
    // The lists have 6, 7 and 5 entries, so stepping through all three with the same i pairs
    // titles, dates and activities differently from trip to trip.
    const QStringList titles{"Alpine Medicine", "alpine medicine", "Bighorn", "Coral Reef", "Dune Camp",
                             "Aspen Ridge"};
    const QStringList labels{"March 1st – March 8th, 2025", "March 1st – March 3rd, 2026",
                             "Nov. 2nd – Nov. 9th, 2024",   "Spring 2027",
                             "July 1st – July 5th, 2027",   "May 30th – June 2nd, 2026",
                             "Sep. 12th – Sep. 18th, 2028"};
    const QStringList activities{"Hiking & Mountaineering CME", "Ski & Winter CME", "Tropical & Dive",
                                 "Biking & Off-roading CME", "Wellness & Leadership"};
    Json trips = Json::array();
    for (int i = 0; i < 30; ++i) {
        // Every fourth trip, i = 0, 4, up to 28, has the photo; the others have an empty
        // reference.
        const QString photo = i % 4 == 0 ? "/media/uploads/" + photoName : QString();
        // Ids count down while i counts up: i = 0 is trip-29 and i = 29 is trip-00, so rows left
        // in array order do not look sorted by id. The title gets i % 3 as a suffix unless i is a
        // multiple of 5: i = 0 gives "Alpine Medicine", i = 7 gives "alpine medicine 1".
        trips.push_back(tripRecord(QStringLiteral("trip-%1").arg(29 - i, 2, 10, QLatin1Char('0')),
                                   titles[i % titles.size()] + (i % 5 == 0 ? QString() : " " + QString::number(i % 3)),
                                   labels[i % labels.size()], {activities[i % activities.size()]}, photo));
    }
    return trips;
}

// The trips the list must show, worked out plainly from the editor state's
// filters on 2026-06-01, as ids in list order.
QStringList plainlyFiltered(EditorState& state) {
    // Has to be the same day as the clock of the editor state under test; otherwise past and
    // upcoming would be judged differently on the two sides of the comparison.
    const QDate today(2026, 6, 1);
    // Brings a trip's category and a menu entry to one spelling. "Biking & Off-roading CME" loses
    // " cme", then its blanks and signs, and becomes "bikingoffroading", as does "Biking &
    // Offroading". The suffix has to go first, because the test for it needs the blank that the
    // next step removes.
    const auto activityKey = [](QString text) {
        text = text.toLower();
        if (text.endsWith(" cme"))
            text.chop(4);
        text.remove(QRegularExpression("[^a-z0-9]"));
        return text;
    };
    // Draft is decided first and wins over the dates. A trip is a draft by its own status, by its
    // catalogue row or for want of a start date, so beyond this check the start date can be
    // dereferenced.
    const auto status = [&](const TripDraft& trip) {
        if (trip.status == "Draft" || trip.status == "Saved draft" ||
            member(member(state.tripCatalog(), trip.id.toUtf8().constData()), "publication") == "draft" ||
            !tripDate(trip.startDate))
            return QStringLiteral("Draft Trips");
        // A trip without an end date is judged by its start. The comparison is strict, so a trip
        // ending today is still upcoming, as is one under way: May 30th to June 2nd, 2026 has
        // begun by June 1st but not ended.
        return tripDate(trip.endDate).value_or(*tripDate(trip.startDate)) < today ? QStringLiteral("Past Trips")
                                                                                 : QStringLiteral("Upcoming Trips");
    };
    // Applies the status and activity menus only. Year and search stay out, because the years on
    // offer are worked out from this result before the year filter is applied.
    const auto inCategory = [&](const TripDraft& trip) {
        if (state.statusFilter() != "All trips" && status(trip) != state.statusFilter())
            return false;
        if (state.activityFilter() == "All activities")
            return true;
        // One matching category is enough. A trip with no categories passes only under "All
        // activities".
        for (const QString& category : trip.categoryIds()) {
            if (activityKey(category) == activityKey(state.activityFilter()))
                return true;
        }
        return false;
    };
    QList<int> years;
    for (const TripDraftPtr& trip : state.trips()) {
        if (inCategory(*trip) && tripDate(trip->startDate))
            years << tripDate(trip->startDate)->year();
    }
    // A chosen year counts only while some trip within the status and activity starts in it. With
    // the four fixture trips, 2025 followed by "Upcoming Trips" leaves 2026 and 2027, so the year
    // is dropped and both trips show. Repeated years in the list do no harm, as it is only
    // searched.
    const std::optional<int> year = state.year() && years.contains(*state.year()) ? state.year() : std::nullopt;
    QList<TripDraftPtr> shown;
    for (const TripDraftPtr& trip : state.trips()) {
        const std::optional<QDate> start = tripDate(trip->startDate);
        // With a year in force, trips without a start date drop out. The search looks at titles
        // only, ignoring case and outer blanks, and a blank search matches every title.
        if (inCategory(*trip) && (!year || (start && start->year() == *year)) &&
            trip->title.toLower().contains(state.search().trimmed().toLower()))
            shown << trip;
    }
    // Dated trips come first, by start date, then by title without regard to case, then by id. The
    // id settles trips alike in the rest, so the order does not depend on how the state happens to
    // store them.
    std::stable_sort(shown.begin(), shown.end(), [](const TripDraftPtr& a, const TripDraftPtr& b) {
        const std::optional<QDate> startA = tripDate(a->startDate);
        const std::optional<QDate> startB = tripDate(b->startDate);
        if (bool(startA) != bool(startB))
            return bool(startA);
        // Past the check above, either both trips have a start date or neither has, so testing
        // startA alone is enough before both are dereferenced.
        if (startA && *startA != *startB)
            return *startA < *startB;
        if (a->title.toLower() != b->title.toLower())
            return a->title.toLower() < b->title.toLower();
        return a->id < b->id;
    });
    QStringList ids;
    for (const TripDraftPtr& trip : shown)
        ids << trip->id;
    return ids;
}

// The ids of the rows shown, each row checked to show its trip as it is now.
QStringList shownIds(const TripsPage& page) {
    // A row whose title, activity or dates lag behind its trip is entered as "stale row" plus the
    // id. That matches no id from plainlyFiltered(), so the comparison fails and its message names
    // the trip.
    QStringList ids;
    const QAbstractItemModel* model = page.tripModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const TripDraftPtr trip = page.tripModel()->trip(model->index(row, 0));
        const QModelIndex index = model->index(row, 0);
        if (index.data(TripListModel::TitleRole).toString() != trip->title ||
            index.data(TripListModel::ActivityRole).toString() != trip->activity ||
            index.data(TripListModel::DatesRole).toString() != trip->dates())
            ids << "stale row " + trip->id;
        else
            ids << trip->id;
    }
    return ids;
}

// Looks the dialog up afresh on each call, so no pointer to a closed dialog is kept. Gives nullptr
// when the dialog is not shown.
QPushButton* dialogButton(const QString& name) {
    QDialog* dialog = shownDialog(QStringLiteral("AddTripDialog"));
    return dialog ? buttonNamed(dialog, name) : nullptr;
}

} // namespace

// Each test makes its own editor state and page, so filters, edits and added trips do not leak
// from one test to the next; only the media folder is shared. The page takes the state by
// reference, which is why the state is declared first and destroyed last.
class TripsPageTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs this before the other slots and skips them if a check here fails, so they can
    // count on the photo being there.
    void initTestCase() {
        QVERIFY(m_media.isValid());
        // Twice as wide as high, unlike the 54 by 48 thumbnail. Scaled whole it would be 54 by 27,
        // or 96 by 48 if it filled the frame, so only a cropped or stretched picture has the size
        // the thumbnail test expects.
        QImage photo(200, 100, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        // Stored directly in the media folder under its bare name, while the trip records refer to
        // it with "/media/uploads/" in front.
        QVERIFY(photo.save(QDir(m_media.path()).filePath(photoName), "JPEG"));
        m_folders = {m_media.path(), m_media.path() + QStringLiteral("/public")};
    }

    void filtersAndSearchNarrowTheList_data() {
        QTest::addColumn<QStringList>("choices"); // "Menu=entry" or "search=text", in order
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("menus"); // Status, Activity and Year afterwards

        const QStringList defaults{"All trips", "All activities", "All years"};
        QTest::newRow("nothing chosen")
            << QStringList{}
            << QStringList{"Alpine Medicine", "Reef Rescue", "Gravel Road Medicine", "Desert Field Medicine"}
            << defaults;
        QTest::newRow("upcoming") << QStringList{"Status=Upcoming Trips"}
                                  << QStringList{"Reef Rescue", "Gravel Road Medicine"}
                                  << QStringList{"Upcoming Trips", "All activities", "All years"};
        QTest::newRow("past") << QStringList{"Status=Past Trips"} << QStringList{"Alpine Medicine"}
                              << QStringList{"Past Trips", "All activities", "All years"};
        QTest::newRow("drafts: dated only by a label")
            << QStringList{"Status=Draft Trips"} << QStringList{"Desert Field Medicine"}
            << QStringList{"Draft Trips", "All activities", "All years"};
        // "Desert Field Medicine" is labelled "Spring 2025" but has no start date, so it is not
        // among the trips of 2025.
        QTest::newRow("year") << QStringList{"Year=2025"} << QStringList{"Alpine Medicine"}
                              << QStringList{"All trips", "All activities", "2025"};
        QTest::newRow("a status without that year resets it")
            << QStringList{"Year=2025", "Status=Upcoming Trips"}
            << QStringList{"Reef Rescue", "Gravel Road Medicine"}
            << QStringList{"Upcoming Trips", "All activities", "All years"};
        QTest::newRow("Biking & Offroading matches Off-roading")
            << QStringList{"Activity=Biking & Offroading"} << QStringList{"Gravel Road Medicine"}
            << QStringList{"All trips", "Biking & Offroading", "All years"};
        QTest::newRow("search in capitals with blanks around")
            << QStringList{"search=  REEF "} << QStringList{"Reef Rescue"} << defaults;
        QTest::newRow("blank search")
            << QStringList{"search=   "}
            << QStringList{"Alpine Medicine", "Reef Rescue", "Gravel Road Medicine", "Desert Field Medicine"}
            << defaults;
        // The filters add up: the activity leaves only "Reef Rescue", whose title lacks
        // "medicine". This is also the case that brings up the message for an empty list.
        QTest::newRow("search and activity")
            << QStringList{"Activity=Tropical & Dive", "search=medicine"} << QStringList{}
            << QStringList{"All trips", "Tropical & Dive", "All years"};
    }
    void filtersAndSearchNarrowTheList() {
        QFETCH(QStringList, choices);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, menus);
        auto state = stateWithTrips(fixtureTrips());
        TripsPage page(*state, m_folders);
        page.resize(1100, 700);
        page.show();
        for (const QString& choice : choices) {
            // Splits at the first equals sign and keeps the value exactly as written, blanks
            // included: "search=  REEF " types two blanks, REEF and one more blank.
            const QString what = choice.section(QLatin1Char('='), 0, 0);
            const QString value = choice.section(QLatin1Char('='), 1);
            if (what == QStringLiteral("search")) {
                QLineEdit* search = page.findChild<QLineEdit*>(QStringLiteral("TripsSearch"));
                search->setFocus();
                QTest::keyClicks(search, value);
            } else {
                choose(&page, what, value);
            }
        }
        // Read without waiting, so the list must already be filtered when the last key has been
        // handled.
        QCOMPARE(shownTitles(page), titles);
        // The outer parentheses keep the macro from taking the commas inside the braces as
        // separators between its own arguments.
        QCOMPARE((QStringList{menu(&page, "Status")->currentText(), menu(&page, "Activity")->currentText(),
                              menu(&page, "Year")->currentText()}),
                 menus);
        // A screen reader hears each menu by its name, its entry as its value.
        QCOMPARE((QStringList{busName(menu(&page, "Status")), busName(menu(&page, "Activity")),
                              busName(menu(&page, "Year"))}),
                 (QStringList{"Status", "Activity", "Year"}));
        QVERIFY2(dropDownsMisread(&page).isEmpty(), qPrintable(dropDownsMisread(&page).join('\n')));
        QCOMPARE(shownTextStartingWith(&page, QString::number(titles.size()) + " trips"),
                 QString::number(titles.size()) + " trips");
        // The message must be there exactly when no titles are expected, so the two sides are
        // opposites: its text is empty if and only if the list is not.
        QCOMPARE(shownTextStartingWith(&page, "No trips match").isEmpty(), !titles.isEmpty());
    }

    // Whatever changes (typing and erasing a search, the menus, a trip's
    // catalogue row, title, dates, activity, a trip added or removed), the
    // rows are the trips a plain filter of the editor state gives, in its
    // order, each showing its trip as it is; typing in the search only
    // removes and inserts rows, never starting the list again.
    void rowsFollowEveryChangeLikeAPlainFilter_data() {
        QTest::addColumn<QStringList>("steps");
        // The field goes from "alp" to "alpine 1", which no title contains, so the list empties.
        // Six backspaces leave "al", and the blank after it changes nothing once trimmed. The 99
        // backspaces run on past the start of the field.
        QTest::newRow("typing and erasing")
            << QStringList{"type=alp", "type=ine 1", "erase=6", "type= ", "erase=99", "type=o"};
        // "Past Trips" can only hold trips starting in 2024 to 2026, so the 2027 chosen earlier
        // stops counting at that step.
        QTest::newRow("menus then search")
            << QStringList{"Status=Upcoming Trips", "type=a", "Year=2027", "Activity=Ski & Winter",
                           "Activity=All activities", "Status=Past Trips", "erase=1", "Status=All trips"};
        // trip-28 (i = 1, March 2026) is past and already hidden, while trip-04 (i = 25, July
        // 2027) is upcoming and must vanish from the list. Neither title contains "bi", so both
        // appear among the drafts only when the search is erased.
        QTest::newRow("catalogue rows turn trips into drafts")
            << QStringList{"Status=Upcoming Trips", "draft=trip-28", "draft=trip-04", "type=bi",
                           "Status=Draft Trips", "erase=2"};
        // "Zebra Alpine" still matches "a" but moves behind the other trips starting on March 1st,
        // 2025. trip-10 goes from May 2026 to January 2024, the earliest start of all, and so to
        // the top.
        QTest::newRow("trips edited while shown")
            << QStringList{"type=a", "retitle=trip-29:Zebra Alpine", "redate=trip-10:Jan. 2nd – Jan. 4th, 2024",
                           "retitle=trip-01:ALPINE MEDICINE 0", "recategorise=trip-03:Ski & Winter CME",
                           "Activity=Ski & Winter", "erase=1", "undate=trip-20"};
        QTest::newRow("trips added and removed")
            << QStringList{"type=ri", "remove=trip-05", "add=Ridge Rescue", "back", "erase=2", "remove=trip-29",
                           "add=Aardvark Ridge", "back", "type=ridge"};
    }
    void rowsFollowEveryChangeLikeAPlainFilter() {
        QFETCH(QStringList, steps);
        auto state = stateWithTrips(manyTrips());
        TripsPage page(*state, m_folders);
        page.resize(1100, 700);
        page.show();
        QLineEdit* search = page.findChild<QLineEdit*>(QStringLiteral("TripsSearch"));
        QSignalSpy resets(page.tripModel(), &QAbstractItemModel::modelReset);
        QCOMPARE(shownIds(page), plainlyFiltered(*state));
        // The change is passed to state->editTrip() as a callback rather than made on the draft
        // directly, so the state takes part in the edit. An unknown id fails here and leaves the
        // lambda without an edit.
        const auto editTrip = [&](const QString& id, const std::function<void(TripDraft&)>& change) {
            TripDraftPtr trip = tripWithId(*state, id);
            QVERIFY(trip);
            state->editTrip(*trip, [&] { change(*trip); });
        };
        for (const QString& step : steps) {
            const QString what = step.section(QLatin1Char('='), 0, 0);
            const QString value = step.section(QLatin1Char('='), 1);
            // "retitle=trip-29:Zebra Alpine" gives the id trip-29 and the argument "Zebra Alpine".
            // Without a colon the id is the whole value and the argument is empty.
            const QString id = value.section(QLatin1Char(':'), 0, 0);
            const QString argument = value.section(QLatin1Char(':'), 1);
            // Counted anew for each step, because only typing and erasing are held to cause no
            // reset; a menu or an edit may cause one.
            const qsizetype resetsBefore = resets.size();
            if (what == "type" || what == "erase") {
                search->setFocus();
                // For "type" the value is the text itself; for "erase" it is the number of
                // backspaces.
                const int keys = what == "type" ? int(value.size()) : value.toInt();
                for (int key = 0; key < keys; ++key) {
                    if (what == "type")
                        QTest::keyClick(search, value[key].toLatin1());
                    else
                        QTest::keyClick(search, Qt::Key_Backspace);
                    // Compared after each key and not just at the end, so a wrong list at an
                    // intermediate text cannot be hidden by the next key.
                    QCOMPARE(shownIds(page), plainlyFiltered(*state));
                }
                QCOMPARE(resets.size(), resetsBefore);
            } else if (what == "draft") {
                // Changes the trip's catalogue row and leaves the draft itself alone, hence the
                // unused parameter. It still runs inside editTrip(), like the other edits.
                editTrip(id, [&](TripDraft&) {
                    state->tripCatalog()[id.toStdString()] = Json{{"publication", "draft"}};
                });
            } else if (what == "retitle") {
                editTrip(id, [&](TripDraft& trip) { trip.title = argument; });
            } else if (what == "redate") {
                // The label is parsed before anything is written, so one that cannot be read fails
                // the check and leaves both dates as they were.
                editTrip(id, [&](TripDraft& trip) {
                    const std::optional<TripDatePair> dates = tripDatesFromLabel(argument);
                    QVERIFY(dates);
                    trip.startDate = tripDateValue(dates->start);
                    trip.endDate = tripDateValue(dates->end);
                });
            } else if (what == "undate") {
                editTrip(id, [&](TripDraft& trip) { trip.startDate = trip.endDate = QString(); });
            } else if (what == "recategorise") {
                // The filter goes by the categories while the row shows the activity, so both are
                // set. With only one changed, the trip would be filtered under one activity and
                // labelled with another.
                editTrip(id, [&](TripDraft& trip) {
                    trip.websiteRecord["category_ids"] = Json::array({jsonText(argument)});
                    trip.activity = tripActivity({argument});
                });
            } else if (what == "remove") {
                // The id is dereferenced unchecked, so a step may only remove a trip that is still
                // there.
                state->removeTrip(*tripWithId(*state, id));
            } else if (what == "add") {
                state->addTrip(value);
            } else if (what == "back") {
                // Leaves no trip selected, so the following steps work on the list again.
                state->openTrip(nullptr);
            } else {
                // A drop-down takes typed letters as one search until the typing pauses.
                QTest::qWait(QApplication::keyboardInputInterval() + 20);
                // Any step name not handled above is taken for a menu label, so a misspelt step
                // fails in choose(). The pause matters when one menu is used twice running, as
                // with "Activity=Ski & Winter" and then "Activity=All activities".
                choose(&page, what, value);
            }
            QCOMPARE(shownIds(page), plainlyFiltered(*state));
            QCOMPARE(shownTextStartingWith(&page, QString::number(page.tripModel()->rowCount()) + " trips"),
                     QString::number(page.tripModel()->rowCount()) + " trips");
        }
    }

    void countsOneTripInThePlural() {
        auto state = stateWithTrips(Json::array({fixtureTrips()[0]}));
        TripsPage page(*state, m_folders);
        page.show();
        // Searching for just "1 " finds the count whatever word follows it, so a singular "1 trip"
        // would show up in the failure message.
        QCOMPARE(shownTextStartingWith(&page, "1 "), QStringLiteral("1 trips"));
        auto empty = stateWithTrips(Json::array());
        TripsPage none(*empty, m_folders);
        none.show();
        QCOMPARE(shownTextStartingWith(&none, "0 "), QStringLiteral("0 trips"));
        QCOMPARE(shownTextStartingWith(&none, "No trips"),
                 QStringLiteral("No trips match your filters or search."));
    }

    void thumbnailsAreCroppedPhotosOrTheIcon() {
        auto state = stateWithTrips(fixtureTrips());
        TripsPage page(*state, m_folders);
        const QAbstractItemModel* model = page.tripList()->model();
        // Asked for once, without waiting and without showing the page: a photo this small must be
        // ready on the first request, unlike the large one in the next test.
        const QPixmap photo = model->index(0, 0).data(Qt::DecorationRole).value<QPixmap>();
        // Measured in device-independent pixels, so the size holds on a scaled screen too, where
        // the pixmap has more real pixels.
        QCOMPARE(photo.deviceIndependentSize().toSize(), QSize(54, 48));
        // A missing file and no image at all both leave the row to its landscape icon.
        QVERIFY(model->index(1, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
        QVERIFY(model->index(2, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
    }

    // A phone's 48-megapixel photo gets its thumbnail once it is decoded off
    // the window's thread; its row is told and draws it.
    void aPhoneSizedPhotoShowsAsItsThumbnail() {
        const QString reference = largePhotoInto(m_media.path());
        auto state = stateWithTrips(Json::array({tripRecord("trip-big", "Big Photo", "Spring 2027", {}, reference)}));
        TripsPage page(*state, m_folders);
        page.show();
        // Set up before the wait, so a change signalled while the photo is being decoded is
        // recorded.
        QSignalSpy drawn(page.tripModel(), &QAbstractItemModel::dataChanged);
        const QModelIndex row = page.tripModel()->index(0, 0);
        // Each try asks the row again, and the wait in between lets events run. The index is a
        // plain one, good only because nothing adds, removes or resets rows meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(!row.data(Qt::DecorationRole).value<QPixmap>().isNull(), 20000);
        // The pixmap alone would not prove this: without the signal the view has no reason to
        // repaint the row and would go on showing the icon.
        QVERIFY(!drawn.isEmpty());
        QCOMPARE(row.data(Qt::DecorationRole).value<QPixmap>().deviceIndependentSize().toSize(), QSize(54, 48));
    }

    void clickAndReturnOpenTheTrip() {
        auto state = stateWithTrips(fixtureTrips());
        TripsPage page(*state, m_folders);
        page.resize(1100, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QListView* list = page.tripList();
        // The click goes to the viewport, because visualRect() is in its coordinates and it is the
        // widget that receives the mouse. Row 1 is "Reef Rescue".
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QVERIFY(state->selectedTrip());
        QCOMPARE(state->selectedTrip()->id, QStringLiteral("trip-reef"));

        // Clears the selection left by the click, so a trip selected below can only have been
        // opened by Return.
        state->openTrip(nullptr);
        list->setFocus();
        list->setCurrentIndex(list->model()->index(2, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(state->selectedTrip());
        QCOMPARE(state->selectedTrip()->id, QStringLiteral("trip-gravel"));
    }

    // A list first laid out wide (the first one after sign-in, before the
    // window has its size) narrows with the window: no row wider than the
    // list, no horizontal scroll bar, "Edit" inside the list.
    void rowsFollowTheWidthOfTheList() {
        auto state = stateWithTrips(fixtureTrips());
        TripsPage page(*state, m_folders);
        page.resize(1600, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QListView* list = page.tripList();
        // Waits for the wide layout to be in place; otherwise the list might never have been wide
        // and the narrowing would prove nothing.
        QTRY_VERIFY(list->visualRect(list->model()->index(0, 0)).width() > 1200);
        // Narrower, wider, then narrower again, so rows have to follow in both directions. The
        // widths are compared with a retry, since the new layout may come a little after the
        // resize.
        for (const int width : {980, 1280, 900}) {
            page.resize(width, 700);
            QTRY_COMPARE(list->visualRect(list->model()->index(0, 0)).width(), list->viewport()->width());
            QVERIFY(!list->horizontalScrollBar()->isVisible());
        }
    }

    void theKeptSearchShowsWhenThePageIsMadeAgain() {
        auto state = stateWithTrips(fixtureTrips());
        {
            // The block destroys the first page before the second is made, so the search text can
            // reach the new page only through the editor state.
            TripsPage page(*state, m_folders);
            QTest::keyClicks(page.findChild<QLineEdit*>(QStringLiteral("TripsSearch")), "gravel");
        }
        TripsPage again(*state, m_folders);
        QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("TripsSearch"))->text(),
                 QStringLiteral("gravel"));
        // The text in the field is not enough: the new page must also apply the search to its rows
        // from the start.
        QCOMPARE(shownTitles(again), QStringList{"Gravel Road Medicine"});
    }

    void addTripDialog_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");  // a button, or the key "Return" or "Escape"
        QTest::addColumn<QString>("created"); // empty: no trip, the dialog closed

        QTest::newRow("trimmed name") << "  Alpine Medicine  "
                                      << "Create draft"
                                      << "Alpine Medicine";
        QTest::newRow("Enter submits") << "Gravel Days"
                                       << "Return"
                                       << "Gravel Days";
        QTest::newRow("Cancel") << "Gravel Days"
                                << "Cancel"
                                << "";
        QTest::newRow("Escape") << "Gravel Days"
                                << "Escape"
                                << "";
    }
    void addTripDialog() {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, created);
        auto state = stateWithTrips(fixtureTrips());
        TripsPage page(*state, m_folders);
        page.show();
        QTest::mouseClick(buttonNamed(&page, "Add trip"), Qt::LeftButton);
        // The click has to return while the dialog is still open. A dialog run in its own blocking
        // event loop would hold the test here until someone closed it.
        QTRY_VERIFY(shownDialog("AddTripDialog"));
        QDialog* dialog = shownDialog("AddTripDialog");
        QLineEdit* name = fieldLabelled(dialog, "Trip name");
        QVERIFY(name);
        // Shows that a user can type the name at once. The test's own keys are sent to the field
        // directly and would arrive even without the focus.
        QTRY_COMPARE(QApplication::focusWidget(), name);
        QTest::keyClicks(name, typed);
        if (answer == "Return")
            QTest::keyClick(name, Qt::Key_Return);
        else if (answer == "Escape")
            QTest::keyClick(name, Qt::Key_Escape);
        else
            QTest::mouseClick(dialogButton(answer), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog("AddTripDialog"));
        if (created.isEmpty()) {
            // Four is the number of fixture trips: nothing was added, and no trip was opened.
            QCOMPARE(state->trips().size(), 4);
            QVERIFY(!state->selectedTrip());
            return;
        }
        // Retried, because the trip may be added only after the dialog has gone. The title is then
        // compared with the trimmed name, not with the text as typed.
        QTRY_COMPARE(state->trips().size(), 5);
        QVERIFY(state->selectedTrip());
        QCOMPARE(state->selectedTrip()->title, created);
    }

    void aBlankNameKeepsTheDialogOpen() {
        auto state = stateWithTrips(fixtureTrips());
        TripsPage page(*state, m_folders);
        page.show();
        QTest::mouseClick(buttonNamed(&page, "Add trip"), Qt::LeftButton);
        QTRY_VERIFY(shownDialog("AddTripDialog"));
        QLineEdit* name = fieldLabelled(shownDialog("AddTripDialog"), "Trip name");
        QTest::keyClicks(name, "   ");
        // Both ways of submitting are tried on the same blank name, the button and then Return.
        QTest::mouseClick(dialogButton("Create draft"), Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_Return);
        // That something does not happen cannot be waited for, so this gives a wrongly accepted
        // name a moment to close the dialog or add a trip before the checks.
        QTest::qWait(50);
        QVERIFY(shownDialog("AddTripDialog"));
        QCOMPARE(state->trips().size(), 4);
        // Cancel must still work after the refused attempts. It also closes the dialog before the
        // page goes out of scope.
        QTest::mouseClick(dialogButton("Cancel"), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog("AddTripDialog"));
        QCOMPARE(state->trips().size(), 4);
    }

  private:
    // Lives as long as the test object and deletes the folder with its photos when destroyed.
    QTemporaryDir m_media;
    WebsiteMediaFolders m_folders;
};

QTEST_MAIN(TripsPageTest)
#include "trips-page-test.moc"
