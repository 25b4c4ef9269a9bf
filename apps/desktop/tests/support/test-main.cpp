#include "support/test-main.h"
