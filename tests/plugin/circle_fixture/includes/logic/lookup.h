#pragma once
// The other half of the circle, reached through the including file's folder.
#include "../service/fanout.h"
