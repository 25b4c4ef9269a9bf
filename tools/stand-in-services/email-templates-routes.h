#pragma once

class AuthState;
class EmailTemplatesState;
class RouteTable;
class StateFolder;

// The e-mail template catalogue ("tarnwick-email-templates-v1", mode "live"):
// GET and PUT /email-templates (409 for a stale template or selection version,
// 400 with the reason as `error` for a template the catalogue cannot take) and
// POST /email-templates/preview. Each saved catalogue is kept in `kept`.
void addEmailTemplateRoutes(RouteTable& routes, AuthState& auth, EmailTemplatesState& templates,
                            const StateFolder& kept);
