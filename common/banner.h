// The banner every menu program shows over the whole screen: the maker line as
// its title, the program's title line, the church's three lines and today's date.
#pragma once

#include <string_view>

void ShowBanner(std::string_view titleLine);
