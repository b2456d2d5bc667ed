#pragma once
// The parameter value family in one include: PARAMETER and its typed values, and the
// number reader dsatutil_atoll.

#include "parameter/HEX.h"
#include "parameter/NUMERIC.h"
#include "parameter/PARAMETER.h"
#include "parameter/dsatutil_atoll.h"
