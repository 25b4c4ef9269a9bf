#pragma once

class AuthState;
class MediaLibraryState;
class PublicationState;
class RouteTable;

// The API service's sandbox publish command ("/sandbox/ops/website/publish":
// the Ops session checked, "session" and "commit") and the hosting service's
// asset-upload endpoint ("/hosting/assets-upload": the session's upload token
// checked, multipart parts of Base64 contents named by their hash). With
// `needsCredential` every publish command is refused as a host without its
// deployment token would refuse it.
void addPublicationRoutes(RouteTable& routes, AuthState& auth, PublicationState& publication, bool needsCredential);

// The public website: the committed site ("/" and folders give their
// index.html), and media references ("/media/uploads/<name>") from the media
// library when the site does not hold them. Before any publication a page says
// that nothing is published yet.
void addPublicSiteRoutes(RouteTable& routes, const PublicationState& publication, const MediaLibraryState& media);
