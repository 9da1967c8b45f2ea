#pragma once

#include <cstdio>

// The number of times the X window was drawn into over the next `seconds` (each drawing written
// to `log` when given), or -1 when the display cannot tell.
int countRepaints(unsigned long window, double seconds, std::FILE* log);
