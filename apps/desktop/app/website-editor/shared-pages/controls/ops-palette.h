#pragma once

#include <QPalette>

// The console's light palette, under its style sheet: the colours every
// widget draws with where no rule of the sheet names it.
QPalette opsPalette();
