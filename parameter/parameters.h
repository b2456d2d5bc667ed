#pragma once
// The parameter value family in one include: PARAMETER and its typed values, and the
// number reader dsatutil_atoll.

#include "parameter/BINARY.h"
#include "parameter/HEX.h"
#include "parameter/NUMERIC.h"
#include "parameter/PARAMETER.h"
#include "parameter/RANGE.h"
#include "parameter/REAL.h"
#include "parameter/RangeType.h"
#include "parameter/STRING.h"
#include "parameter/dsatutil_atoll.h"
