#pragma once
// RangeType: a pair of signed 32-bit integers, the begin and the end of a range,
// passed by value. RANGE keeps one at the start of its buffer, begin first.

#include <netconnect/export.h>

#include <cstdint>

struct NETCONNECT_API RangeType {
  std::int32_t nBegin;
  std::int32_t nEnd;
};
