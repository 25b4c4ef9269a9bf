#pragma once

#include "json-values.h"

#include <QString>
#include <optional>

// The e-mail template catalogue ("tarnwick-email-templates-v1", mode "live"):
// the templates and variables of the sample file, the version of the choice of
// payment-confirmation template, and the sample values a preview fills in.
// Nothing is written back to the sample.
class EmailTemplatesState {
  public:
    static constexpr const char* fileName = "email-templates.json";

    // Reads email-templates.json from `sampleDir`: {"selection_version", "templates",
    // "variables", "sample_values": {value or item key: text}, "sample_items":
    // {section key: [{item key: text}]}}. Throws std::runtime_error with a
    // sentence when the file is missing or malformed.
    static EmailTemplatesState load(const QString& sampleDir);
    // The state in the form of email-templates.json, so that load() reads it back.
    Json fileForm() const;

    // The catalogue as the service sends it, envelope and all.
    Json catalogue() const;

    // The outcome of a save: the catalogue saved, or the status and the reply's
    // `error` text of a refusal (400 for a request that is not a valid template
    // save, 409 for a stale version).
    struct Refusal {
        int status;
        QString error;
    };
    // Checks a save request (envelope, expected_version, selection_version,
    // template) and stores the template as its next version. Making it the
    // payment confirmation takes the mark from the template that had it; any
    // change of that choice raises the selection version.
    std::optional<Refusal> save(const Json& request);

    // The subject and HTML of a preview request's draft, rendered with the
    // sample values: a section repeats for each of its sample items; a "text"
    // message is escaped and made into paragraphs. A refusal is a 400.
    std::optional<Refusal> preview(const Json& request, Json& rendered) const;

  private:
    // The first variable name that the text uses and the catalogue does not
    // list, or a section left open or closed out of turn, as the error text.
    std::optional<QString> templateError(const QString& text) const;
    QString render(const QString& text, bool escape) const;

    qint64 m_selectionVersion = 0;
    Json m_templates = Json::array();
    Json m_variables = Json::array();
    Json m_sampleValues = Json::object();
    Json m_sampleItems = Json::object();
};
