/*
 * Splits a simple command into words in one scan, removing quotes and escapes on the way. Quoted
 * and plain pieces that touch form one word, so a"b c"d becomes "ab cd".
 */
#include "devsim/shell_words.h"

namespace devsim {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_unsupported(char c) {
  switch (c) {
    case ';':
    case '&':
    case '|':
    case '<':
    case '>':
    case '(':
    case ')':
    case '$':
    case '`':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<std::string> split_shell_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (is_blank(c)) {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is emptied before the next word.
      word.clear();
      in_word = false;
      ++i;
      continue;
    }
    // Handled before in_word is set, so a continuation between blanks does not create a word.
    if (c == '\\' && i + 1 < line.size() && line[i + 1] == '\n') {
      i += 2;  // line continuation
      continue;
    }
    // Set before any character is stored, so that a pair of empty quotes still counts as a word.
    in_word = true;
    if (c == '\'') {
      std::size_t end = line.find('\'', i + 1);
      if (end == std::string_view::npos) throw ShellSyntaxError("unterminated quoted string");
      word.append(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) throw ShellSyntaxError("unterminated quoted string");
        char d = line[i];
        if (d == '"') break;
        // sh expands these inside double quotes too; with a backslash before them they are taken
        // literally below.
        if (d == '$' || d == '`')
          throw ShellSyntaxError(std::string("unsupported syntax '") + d + "'");
        if (d == '\\' && i + 1 < line.size() &&
            (line[i + 1] == '"' || line[i + 1] == '\\' || line[i + 1] == '$' ||
             line[i + 1] == '`')) {
          ++i;
          d = line[i];
        } else if (d == '\\' && i + 1 < line.size() && line[i + 1] == '\n') {
          i += 2;
          continue;
        }
        // A backslash before any other character is kept, as sh does inside double quotes.
        word.push_back(d);
        ++i;
      }
      ++i;
    } else if (c == '\\') {
      if (i + 1 >= line.size()) throw ShellSyntaxError("a backslash ends the line");
      word.push_back(line[i + 1]);
      i += 2;
    } else if (is_unsupported(c)) {
      throw ShellSyntaxError(std::string("unsupported syntax '") + c + "'");
    } else {
      word.push_back(c);
      ++i;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace devsim
