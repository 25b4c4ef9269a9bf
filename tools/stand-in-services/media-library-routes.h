#pragma once

class AuthState;
class MediaLibraryState;
class RouteTable;

// The shared media library ("tarnwick-media-v1"): GET /website/media (the
// library), GET /website/media/assets/<name> (the bytes), PUT of the same path
// (an upload: the raw bytes with the name's type, "x-tarnwick-media-name" and
// optionally "x-tarnwick-media-folder"; the bytes must hash to the name), PATCH
// of the same path (files the asset: {"folder_id"}) and POST
// /website/media/folders ({"name"}; 409 when a folder has that name).
void addMediaLibraryRoutes(RouteTable& routes, AuthState& auth, MediaLibraryState& media);
