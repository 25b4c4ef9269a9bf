#pragma once

#include "foundation/json.h"

// An e-mail template catalogue as the service sends it: a receipt that
// confirms payments, a trip e-mail and a reminder, and a variable of each kind.
inline Json sampleEmailCatalogue() {
    return parseJson(R"({"contract_version": "tarnwick-email-templates-v1", "mode": "live",
        "selection_version": 4,
        "templates": [
          {"id": "receipt-main", "kind": "receipt", "name": "Receipt", "subject": "Your receipt",
           "body": "<p>Thanks {{first_name}}</p>", "format": "html", "version": 2, "days_before_due": null,
           "payment_confirmation": true},
          {"id": "welcome", "kind": "trip", "name": "Welcome", "subject": "Welcome aboard",
           "body": "Hello", "format": "text", "version": 1, "days_before_due": null,
           "payment_confirmation": false},
          {"id": "balance-due", "kind": "reminder", "name": "Balance due", "subject": "Balance due soon",
           "body": "Pay {{first_name}}", "format": "text", "version": 7, "days_before_due": 30,
           "payment_confirmation": false}],
        "variables": [
          {"key": "first_name", "label": "First name", "kind": "value"},
          {"key": "payments", "label": "Payments", "kind": "section"},
          {"key": "payment_amount", "label": "Payment amount", "kind": "item"}]})");
}
