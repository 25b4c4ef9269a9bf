#pragma once

// What the web engine needs before it starts, done once, before the plugin
// makes its first web profile (which starts the engine): the OpenGL context
// shared with the engine's and the plugin's URL schemes.
void prepareWebEngine();
