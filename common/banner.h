// The banner every menu program shows over the whole screen: the maker line as
// its title, the program's title line, the church's three lines and today's date,
// and under the menu the line saying that an unfinished change was undone at start.
#pragma once

#include <initializer_list>
#include <string_view>

void ShowBanner(std::string_view titleLine);

// The menu in the active "Main Menu" window: its lines at column 2 from row 1, the
// dashes at column 1 of `dashRow`, "<- Enter selection." at column 4 of
// `promptRow`. Reads the characters of typed lines until one is a choice, '0' to
// the last line's number, drawing the menu anew before each.
char AskMenuChoice(std::initializer_list<std::string_view> lines, int dashRow, int promptRow);
