// Date entry: typed digits become a PackedDate with the two-digit-year rule, and
// the date is checked before the form moves on.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/kit.h"

bool IsLeapYear(int Year);

// The typed text (up to 10 characters, slashes at positions 3 and 6) as a date,
// completed with zeros; an unconvertible part counts as 0.
PackedDate ConvertDateText(std::string_view T);

enum class DateCheck { Valid, InvalidMonth, InvalidDay };
DateCheck ValidateDate(PackedDate D);

void EditDate(PackedDate& D, int X, int Y);
