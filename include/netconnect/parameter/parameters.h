#pragma once
// The parameter value family in one include: PARAMETER and its typed values, and the
// number reader dsatutil_atoll.

#include <netconnect/parameter/BINARY.h>
#include <netconnect/parameter/HEX.h>
#include <netconnect/parameter/NUMERIC.h>
#include <netconnect/parameter/PARAMETER.h>
#include <netconnect/parameter/RANGE.h>
#include <netconnect/parameter/REAL.h>
#include <netconnect/parameter/RangeType.h>
#include <netconnect/parameter/STRING.h>
#include <netconnect/parameter/dsatutil_atoll.h>
