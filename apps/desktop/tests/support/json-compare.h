#pragma once

#include "foundation/json.h"

#include <QTest>

// Compares two JSON values as their JSON text, so key order counts and a
// failure shows both texts.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(encodeJson(Json(actual)), encodeJson(Json(expected)))
