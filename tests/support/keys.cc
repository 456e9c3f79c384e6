// Key names to terminal bytes.
#include "tests/support/keys.h"

#include <map>
#include <stdexcept>

namespace testing_support {
namespace {

const std::map<std::string, std::string, std::less<>>& NamedKeys() {
  // Built once, on first use; std::less<> lets find take the string_view name without making a
  // string.
  static const std::map<std::string, std::string, std::less<>> keys = [] {
    std::map<std::string, std::string, std::less<>> k = {
        {"Enter", "\r"},        {"Esc", "\x1b"},       {"Tab", "\t"},
        {"Space", " "},         {"Backspace", "\x7f"}, {"Up", "\x1b[A"},
        {"Down", "\x1b[B"},     {"Right", "\x1b[C"},   {"Left", "\x1b[D"},
        {"Home", "\x1b[H"},     {"End", "\x1b[F"},     {"Ins", "\x1b[2~"},
        {"Del", "\x1b[3~"},     {"PgUp", "\x1b[5~"},   {"PgDn", "\x1b[6~"},
        {"F1", "\x1bOP"},       {"F2", "\x1bOQ"},      {"F3", "\x1bOR"},
        {"F4", "\x1bOS"},       {"F5", "\x1b[15~"},    {"F6", "\x1b[17~"},
        {"F7", "\x1b[18~"},     {"F8", "\x1b[19~"},    {"F9", "\x1b[20~"},
        {"F10", "\x1b[21~"},    {"F11", "\x1b[23~"},   {"F12", "\x1b[24~"},
    };
    // Ctrl-A to Ctrl-Z become the bytes 1 to 26: Ctrl-C gives 3.
    for (char c = 'A'; c <= 'Z'; ++c)
      k[std::string("Ctrl-") + c] = std::string(1, static_cast<char>(c - 'A' + 1));
    return k;
  }();
  return keys;
}

// The quoted text starting at words[pos] (a quote); pos ends after its closing quote.
std::string QuotedText(std::string_view words, std::size_t& pos) {
  std::string text;
  for (++pos; pos < words.size(); ++pos) {
    if (words[pos] != '\'') {
      text += words[pos];
    } else if (pos + 1 < words.size() && words[pos + 1] == '\'') {
      text += '\'';
      ++pos;
    } else {
      ++pos;
      return text;
    }
  }
  // Reached only when the text ends before a closing quote.
  throw std::invalid_argument("unclosed quote in keys");
}

}  // namespace

std::string Keys(std::string_view words) {
  std::string bytes;
  std::size_t pos = 0;
  while (pos < words.size()) {
    if (words[pos] == ' ') {
      ++pos;
    } else if (words[pos] == '\'') {
      bytes += QuotedText(words, pos);
    } else {
      // find gives npos for the last word, which min turns into the end of the text.
      const std::size_t end = std::min(words.find(' ', pos), words.size());
      const std::string_view name = words.substr(pos, end - pos);
      const auto key = NamedKeys().find(name);
      // A name not in the table throws rather than being typed, and names are case-sensitive:
      // Keys("Enter 'ab'") gives "\rab", but Keys("enter") throws.
      if (key == NamedKeys().end()) throw std::invalid_argument("unknown key name: " + std::string(name));
      bytes += key->second;
      pos = end;
    }
  }
  return bytes;
}

}  // namespace testing_support
