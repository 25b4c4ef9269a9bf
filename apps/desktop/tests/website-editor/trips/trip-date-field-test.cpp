// The trip date fields and their picker: the days offered and opened on, and
// what picking, cancelling or closing leaves in the draft.
#include "support/find-widgets.h"
#include "support/trip-fixtures.h"
#include "support/workspace-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-draft.h"
#include "website-editor/trips/trip-date-field.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

namespace {

// A fixed day in place of the clock, so the rows that open on today expect the same dates whenever
// the test runs.
const QDate today(2026, 6, 1);

// One trip and one shown date field. Members are destroyed in reverse order, so the field goes
// before the trip and the state it was built on.
struct Fixture {
    std::unique_ptr<EditorState> state;
    TripDraftPtr trip;
    std::unique_ptr<TripDateField> field;

    // Takes the dates as raw text, so a test can store a day that does not exist. The dirty flag
    // is cleared after the dates are set; if it is true later, the field under test has set it.
    Fixture(const QString& start, const QString& end, bool startField, QDate now = today) {
        state = stateWithTrips(Json::array({tripRecord("trip-reef", "Reef Rescue", "Spring", {})}));
        trip = tripWithId(*state, "trip-reef");
        trip->startDate = start;
        trip->endDate = end;
        trip->dirty = false;
        field = std::make_unique<TripDateField>(*state, trip, startField ? "Start date" : "End date",
                                                startField, [now] { return now; });
        field->show();
    }
    // Clicks the line as a user would and returns the visible picker. Callers check the result for
    // null before they use it.
    QDialog* open() {
        QTest::mouseClick(field->line(), Qt::LeftButton);
        return shownDialog("TripDatePicker");
    }
};

} // namespace

class TripDateFieldTest : public QObject {
    Q_OBJECT
  private slots:
    void pickerBounds_data() {
        QTest::addColumn<bool>("startField");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QDate>("now");
        QTest::addColumn<QDate>("earliest");
        QTest::addColumn<QDate>("latest");
        QTest::addColumn<QDate>("initial");

        const QDate first(2000, 1, 1);
        const QDate last(2099, 12, 31);
        // For a start date the trip's end is the latest day on offer, while the earliest stays at
        // the general limit of 2000-01-01.
        QTest::newRow("start, both valid")
            << true << "2025-06-10"
            << "2025-06-20" << today << first << QDate(2025, 6, 20) << QDate(2025, 6, 10);
        QTest::newRow("start, own missing: the end")
            << true << ""
            << "2025-06-20" << today << first << QDate(2025, 6, 20) << QDate(2025, 6, 20);
        // 30 February does not exist, so the start counts as missing and the picker opens on the
        // end, 2025-01-10.
        QTest::newRow("start, own invalid: the end")
            << true << "2025-02-30"
            << "2025-01-10" << today << first << QDate(2025, 1, 10) << QDate(2025, 1, 10);
        // 1 July lies after the latest day, 20 June, so the picker opens on 20 June.
        QTest::newRow("start, own after the end: clamped")
            << true << "2025-07-01"
            << "2025-06-20" << today << first << QDate(2025, 6, 20) << QDate(2025, 6, 20);
        QTest::newRow("start, nothing: today") << true << ""
                                               << "" << today << first << last << today;
        // An invalid end neither limits the days nor serves as the opening day: the range stays
        // 2000 to 2099 and today is used.
        QTest::newRow("start, end invalid") << true << ""
                                            << "2025-02-30" << today << first << last << today;
        QTest::newRow("end, nothing: today") << false << ""
                                             << "" << today << first << last << today;
        QTest::newRow("end, start invalid") << false << "2025-02-30"
                                            << "" << today << first << last << today;
        // The mirror of the start field: here the trip's start is the earliest day, and also the
        // opening day when the end is missing.
        QTest::newRow("end, own missing: the start")
            << false << "2026-09-01"
            << "" << today << QDate(2026, 9, 1) << last << QDate(2026, 9, 1);
        QTest::newRow("end, both valid")
            << false << "2026-09-01"
            << "2026-09-08" << today << QDate(2026, 9, 1) << last << QDate(2026, 9, 8);
        QTest::newRow("end, own invalid: the start")
            << false << "2027-01-01"
            << "abc" << today << QDate(2027, 1, 1) << last << QDate(2027, 1, 1);
        // Today is held within the limits too: 1999-05-01 becomes 2000-01-01 here, and in the next
        // row 2101-05-01 becomes 2099-12-31.
        QTest::newRow("end, today before the earliest") << false << ""
                                                        << "" << QDate(1999, 5, 1) << first << last << first;
        QTest::newRow("start, today after the latest") << true << ""
                                                       << "" << QDate(2101, 5, 1) << first << last << last;
    }
    // Checks each row twice, first on the computed days alone and then on the calendar the field
    // really opens, so a mistake in passing the days on shows up as well.
    void pickerBounds() {
        QFETCH(bool, startField);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QDate, now);
        QFETCH(QDate, earliest);
        QFETCH(QDate, latest);
        QFETCH(QDate, initial);

        Fixture fixture(start, end, startField, now);
        const TripDatePickerDays days = tripDatePickerDays(*fixture.trip, startField, now);
        QCOMPARE(days.earliest, earliest);
        QCOMPARE(days.latest, latest);
        QCOMPARE(days.initial, initial);

        // The picker the field opens offers exactly those days, under the field's label.
        QDialog* picker = fixture.open();
        QVERIFY(picker);
        QCalendarWidget* calendar = tripDatePickerCalendar(picker);
        QCOMPARE(calendar->minimumDate(), earliest);
        QCOMPARE(calendar->maximumDate(), latest);
        QCOMPARE(calendar->selectedDate(), initial);
        QCOMPARE(picker->windowTitle(),
                 startField ? QStringLiteral("Start date") : QStringLiteral("End date"));
        // Closed here so that the next row's open() cannot find this picker instead of its own.
        picker->reject();
    }

    // Text that is no valid date is still shown as stored, neither blanked nor corrected. The line
    // is read-only, so a new date has to come from the picker.
    void theFieldShowsTheStoredText() {
        Fixture fixture("2025-02-30", "", true);
        QCOMPARE(fixture.field->line()->text(), QStringLiteral("2025-02-30"));
        QVERIFY(fixture.field->line()->isReadOnly());
        Fixture empty("", "", false);
        QCOMPARE(empty.field->line()->placeholderText(), QStringLiteral("Select date"));
    }

    void pickingADayStoresIt() {
        Fixture fixture("2025-06-10", "2025-06-20", false);
        QDialog* picker = fixture.open();
        QVERIFY(picker);
        // Selecting a day is only half of it; OK stores it. 24 June is past the old end of 20
        // June, which the end field allows because its latest day does not depend on the stored
        // end.
        tripDatePickerCalendar(picker)->setSelectedDate(QDate(2025, 6, 24));
        QTest::mouseClick(buttonNamed(picker, "OK"), Qt::LeftButton);
        QTRY_COMPARE(fixture.trip->endDate, QStringLiteral("2025-06-24"));
        QVERIFY(fixture.trip->dirty);
        QCOMPARE(fixture.trip->startDate, QStringLiteral("2025-06-10"));
        QCOMPARE(fixture.field->line()->text(), QStringLiteral("2025-06-24"));
    }

    void cancellingOrClosingStoresNothing_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("Cancel") << true;
        QTest::newRow("closed") << false;
    }
    void cancellingOrClosingStoresNothing() {
        QFETCH(bool, cancel);
        Fixture fixture("2025-06-10", "", true);
        QDialog* picker = fixture.open();
        QVERIFY(picker);
        // A day within the limits and different from the stored 10 June, so a selection that was
        // stored by mistake would show in the draft.
        tripDatePickerCalendar(picker)->setSelectedDate(QDate(2025, 6, 1));
        if (cancel)
            QTest::mouseClick(buttonNamed(picker, "Cancel"), Qt::LeftButton);
        else
            picker->close();
        QTRY_VERIFY(!shownDialog("TripDatePicker"));
        // Runs the event loop a little longer, so that a result delivered after the picker has
        // gone would still be caught by the checks below.
        QTest::qWait(20);
        QCOMPARE(fixture.trip->startDate, QStringLiteral("2025-06-10"));
        QVERIFY(!fixture.trip->dirty);
    }
};

QTEST_MAIN(TripDateFieldTest)
#include "trip-date-field-test.moc"
