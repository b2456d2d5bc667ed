#pragma once
// Half of a circle the include check must find: this header and logic/lookup.h include each other.
#include "logic/lookup.h"
