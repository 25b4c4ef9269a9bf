# Settings of the build: fixed values compiled into the app, never read at run time.
# The defaults point at the local stand-in services on loopback (tools/stand-in-services).
set(TARNWICK_AUTH_BASE_URL "http://127.0.0.1:47801" CACHE STRING "Authentication service base URL")
set(TARNWICK_API_BASE_URL "http://127.0.0.1:47802" CACHE STRING "API service base URL")
set(TARNWICK_PUBLIC_SITE_ORIGIN "http://127.0.0.1:47803" CACHE STRING "Public website origin")
set(TARNWICK_UPLOAD_ENDPOINT "http://127.0.0.1:47802/hosting/assets-upload" CACHE STRING "Hosting service asset-upload endpoint")
set(TARNWICK_KEYCHAIN_SERVICE "org.tarnwick.ops.auth" CACHE STRING "Keychain service identifier of the session item")
set(TARNWICK_GOOGLE_CLIENT_ID "" CACHE STRING "Google OAuth client id (desktop app)")
set(TARNWICK_GOOGLE_CLIENT_SECRET "" CACHE STRING "Google OAuth client secret of the desktop client, where Google issues one")
set(TARNWICK_GOOGLE_AUTHORIZATION_URL "https://accounts.google.com/o/oauth2/v2/auth" CACHE STRING "Google authorization endpoint")
set(TARNWICK_GOOGLE_TOKEN_URL "https://oauth2.googleapis.com/token" CACHE STRING "Google token endpoint")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build-settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build-settings.h @ONLY)
