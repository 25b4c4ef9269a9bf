#pragma once

#include "json-values.h"

#include <QString>

// What the stand-in keeps of trip e-mails besides each trip's list (a record
// kind of TripRecordState, "emails"): the trip e-mail templates, and the trips
// whose next e-mail save is kept but not scheduled, so that the console's
// "saved, scheduling not confirmed" path can be tried. Seeded from the sample
// file; nothing is written back to the sample.
class TripEmailState {
  public:
    static constexpr const char* fileName = "trip-emails.json";

    // Whether `emails` is a valid list of trip e-mails: at most 100, each exactly
    // "id" (unique), "days_before_start" (0 to 3650), "subject" (trimmed, 1 to
    // 200, no line break) and "body" (trimmed, 1 to 10000).
    static bool isEmailList(const Json& emails);
    // Whether `value` is a valid trip e-mail template: exactly "id", "name"
    // (trimmed, 1 to 160), "subject" and "body" as an e-mail's.
    static bool isTemplate(const Json& value);

    // Reads trip-emails.json from `sampleDir`: {"scheduling_not_confirmed":
    // [trip id], "templates": [template]}. Throws std::runtime_error with a
    // sentence when the file is missing or malformed.
    static TripEmailState load(const QString& sampleDir);
    // The state in the form of trip-emails.json, so that load() reads it back.
    Json fileForm() const;

    // True once for a trip whose next e-mail save is not to be scheduled; that
    // save is the trip's last such one.
    bool takeSchedulingFailure(const QString& tripId);

    // Replaces the template of the same id or adds a new one at the end; false
    // (nothing changed) when that would hold more than 1000 templates.
    bool saveTemplate(const Json& emailTemplate);

  private:
    Json m_notScheduled = Json::array();
    Json m_templates = Json::array();
};
