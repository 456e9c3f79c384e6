// Readable key names turned into the bytes a terminal sends, for driving the
// programs and the kit from tests: Keys("'Smith' Enter F3 PgDn Esc").
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// Words separated by blanks. A word in single quotes is typed as it stands (a
// quote inside is doubled: 'O''Brien'). Otherwise a word is a key name: Enter, Esc,
// Tab, Space, Backspace, Up, Down, Left, Right, Home, End, Ins, Del, PgUp, PgDn,
// F1..F12, Ctrl-A..Ctrl-Z. Any other word is a mistake in the test and throws.
std::string Keys(std::string_view words);

}  // namespace testing_support
