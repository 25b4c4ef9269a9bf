#pragma once

// What the web engine needs before it starts, done once, before the plugin
// makes its first web profile (which starts the engine): the OpenGL context
// shared with the engine's, the plugin's URL schemes, and the engine's
// accessibility following Qt's.
void prepareWebEngine();
