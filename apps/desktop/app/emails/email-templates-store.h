#pragma once

#include "foundation/http-exchange.h"
#include "foundation/json.h"
#include "foundation/settings.h"

#include <QString>
#include <qcoro/qcorotask.h>

// The e-mail template catalogue of the API service (contract
// "tarnwick-email-templates-v1", mode "live") as the service sends it, checked
// by validateEmailCatalog: `selection_version`, the `templates` (nine keys
// each: id, kind, name, subject, body, format, version, days_before_due,
// payment_confirmation) and the `variables` (key, label, kind). The screens
// read it as it is, key order and all.
using EmailCatalog = Json;
// One template of the catalogue, or a draft of one.
using EmailTemplate = Json;
// A preview reply checked by validateHtmlPreview: the rendered `subject` and `html`.
using HtmlPreview = Json;

// `value` when it is a whole catalogue of the contract; otherwise a StateError
// with the first broken rule's sentence: "Invalid email template list.",
// "Invalid saved email template.", "Invalid payment confirmation selection."
// or "Invalid template variable list.".
const Json& validateEmailCatalog(const Json& value);
// `value` when it is a preview reply of the contract; otherwise StateError
// "Invalid HTML preview.".
const Json& validateHtmlPreview(const Json& value);

// The client of the e-mail template catalogue: reads the whole catalogue,
// saves one template against its version and the catalogue's selection
// version, and has a draft rendered as the recipient would see it. It holds
// only its token; every call is one exchange of its own, never retried, so
// calls may overlap. Failures: OpsAuthException "An active Ops session is
// required." on 401 and 403; FormatError for a reply that is not UTF-8 JSON
// (on any other status); StateError with the service's or the contract's
// sentence; PlatformError for a lost connection or a time-out.
class EmailTemplatesStore {
  public:
    explicit EmailTemplatesStore(QString token, Settings settings = Settings::build());

    const QString& token() const { return m_token; }

    // GET /email-templates.
    QCoro::Task<EmailCatalog> load() const;
    // PUT /email-templates with `expected_version` (0 for a template the
    // catalogue does not hold yet), `selection_version` and `template`, sent as
    // given; yields the catalogue after the save.
    QCoro::Task<EmailCatalog> save(qint64 expectedVersion, qint64 selectionVersion,
                                   EmailTemplate draft) const;
    // POST /email-templates/preview with the draft's `subject`, `body` and
    // `format` as given (an absent one as null).
    QCoro::Task<HtmlPreview> preview(Json draft) const;

  private:
    using Check = const Json& (*)(const Json&);
    // One exchange at "/email-templates" + `path`: the decoded reply of a
    // status 200, once `check` has passed it.
    static QCoro::Task<Json> request(QString token, Settings settings, QByteArray method, QString path,
                                     std::optional<Json> body, Check check);

    QString m_token;
    Settings m_settings;
};
