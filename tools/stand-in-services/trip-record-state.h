#pragma once

#include "json-values.h"

#include <QList>
#include <QString>

// One kind of record that each trip of the sandbox catalogue keeps beside its
// configuration, under "/sandbox/trips/<trip id>/<name>".
struct TripRecordKind {
    // The path segment: "intake", "preparation", "payment-schedule", "emails".
    QString name;
    // The contract of its replies and save bodies.
    const char* contract;
    // The key of its data in a reply or a save body ("forms", "notes", "schedule", "emails").
    const char* dataKey;
    // The data of a trip that has never saved one (at version 0).
    Json empty;
    // Whether `data` may be saved.
    bool (*isValid)(const Json& data);
    // Its replies carry the trip's "start_date" from the catalogue, before the data.
    bool withStartDate = false;
};

// The records of the sandbox trips, each at its own version (0 until first
// saved), and the shared library of intake templates, seeded from the sample
// file. Nothing is written back to the sample.
class TripRecordState {
  public:
    static constexpr const char* fileName = "sandbox-trip-records.json";

    // The kinds of record, by path segment. A new kind of record is a new entry here.
    static const QList<TripRecordKind>& kinds();
    // The kind named `name`; null when there is none.
    static const TripRecordKind* kind(const QString& name);
    // Whether `value` is a valid intake template.
    static bool isIntakeTemplate(const Json& value);

    // Reads sandbox-trip-records.json from `sampleDir`: {"trips": {trip id: {kind
    // name: {"version", data key}}}, "intake_templates": [template]}. Throws
    // std::runtime_error with a sentence when the file is missing or malformed.
    static TripRecordState load(const QString& sampleDir);
    // The state in the form of sandbox-trip-records.json, so that load() reads it back.
    Json fileForm() const;

    // The trip's record of `kind`: {"version", data key}.
    Json record(const TripRecordKind& kind, const QString& tripId) const;
    // Stores valid `data` as the trip's next version of `kind` (or, without
    // `nextVersion`, under its present one) and returns the new record.
    Json save(const TripRecordKind& kind, const QString& tripId, const Json& data, bool nextVersion = true);

    // The intake templates, in the order they were first saved.
    const Json& intakeTemplates() const { return m_intakeTemplates; }
    // Replaces the template of the same id or adds a new one at the end; false
    // (nothing changed) when that would hold more than 1000 templates.
    bool saveIntakeTemplate(const Json& intakeTemplate);

  private:
    Json m_trips = Json::object();
    Json m_intakeTemplates = Json::array();
};
