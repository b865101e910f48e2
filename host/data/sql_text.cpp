/*
 * Walks SQL text from left to right without parsing it. The skip functions share one convention:
 * the same position back means nothing to skip starts there, a later one is where the scan
 * resumes. CommandCount and RewriteParameters rely on it to step over quoted texts and comments
 * before they look at a character themselves.
 */
#include "host/data/sql_text.h"

#include <cctype>

#include "host/sysutils/sysutils.h"

namespace nrw::data {
namespace {

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Expects `pos` on the opening quote. For 'it''s' from 0, the pair at 3 and 4 is stepped over as
// one, and the quote at 6 ends the text, giving 7.
std::size_t SkipQuoted(std::string_view sql, std::size_t pos, char quote) {
  std::size_t i = pos + 1;
  while (i < sql.size()) {
    if (sql[i] == quote) {
      // A doubled quote is the quote character itself, inside the text.
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

}  // namespace

std::size_t SkipQuotedOrComment(std::string_view sql, std::size_t pos) {
  if (pos >= sql.size()) return pos;
  const char c = sql[pos];
  if (c == '\'' || c == '"') return SkipQuoted(sql, pos, c);
  if (c == '-' && pos + 1 < sql.size() && sql[pos + 1] == '-') {
    const std::size_t eol = sql.find('\n', pos);
    return eol == std::string_view::npos ? sql.size() : eol + 1;
  }
  if (c == '/' && pos + 1 < sql.size() && sql[pos + 1] == '*') {
    const std::size_t end = sql.find("*/", pos + 2);
    return end == std::string_view::npos ? sql.size() : end + 2;
  }
  return pos;
}

std::size_t SkipDollarQuoted(std::string_view sql, std::size_t pos) {
  if (pos >= sql.size() || sql[pos] != '$') return pos;
  std::size_t end = pos + 1;
  while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) {
    // Only the first character of a tag is barred from being a digit: $1 is refused here, while
    // $a1$ is a tag.
    if (end == pos + 1 && std::isdigit(static_cast<unsigned char>(sql[end]))) return pos;
    ++end;
  }
  if (end >= sql.size() || sql[end] != '$') return pos;
  // The tag keeps both dollar signs, so only the same tag closes the text: in $t$a$$b$t$ the inner
  // $$ is content.
  const std::string_view tag = sql.substr(pos, end - pos + 1);
  const std::size_t close = sql.find(tag, end + 1);
  return close == std::string_view::npos ? sql.size() : close + tag.size();
}

// `inCommand` tells whether anything but blanks and comments came since the last semicolon, so
// empty commands add nothing: "SELECT 1; ;" counts 1.
int CommandCount(std::string_view sql) {
  int count = 0;
  bool inCommand = false;
  std::size_t i = 0;
  while (i < sql.size()) {
    std::size_t skipped = SkipQuotedOrComment(sql, i);
    if (skipped == i) skipped = SkipDollarQuoted(sql, i);
    if (skipped != i) {
      // A comment is no command; a quoted text is part of one.
      if (sql[i] != '-' && sql[i] != '/') inCommand = true;
      i = skipped;
      continue;
    }
    const char c = sql[i];
    if (c == ';') {
      if (inCommand) ++count;
      inCommand = false;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      inCommand = true;
    }
    ++i;
  }
  // The last command may lack its semicolon: "SELECT 1; SELECT 2" gives 1 + 1.
  return count + (inCommand ? 1 : 0);
}

ParameterScan RewriteParameters(std::string_view sql,
                                const std::function<std::string(int)>& placeholder) {
  ParameterScan scan;
  scan.text.reserve(sql.size());
  std::size_t i = 0;
  while (i < sql.size()) {
    const std::size_t skipped = SkipQuotedOrComment(sql, i);
    if (skipped != i) {
      scan.text.append(sql.substr(i, skipped - i));
      i = skipped;
      continue;
    }
    // Both colons are consumed together; advancing by one would leave ":int" of x::int to be read
    // as a parameter.
    if (sql[i] == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      scan.text.append("::");
      i += 2;
      continue;
    }
    if (sql[i] == ':' && i + 1 < sql.size() && IsNameStart(sql[i + 1])) {
      std::size_t end = i + 1;
      while (end < sql.size() && IsNameChar(sql[end])) ++end;
      const std::string_view name = sql.substr(i + 1, end - i - 1);
      int index = -1;
      // With "$1" style markers, "a = :Id OR b = :ID" becomes "a = $1 OR b = $1" and `names` holds
      // just "Id". Indices passed to `placeholder` start at 0.
      for (std::size_t k = 0; k < scan.names.size(); ++k) {
        if (SameText(scan.names[k], name)) {
          index = static_cast<int>(k);
          break;
        }
      }
      if (index < 0) {
        index = static_cast<int>(scan.names.size());
        scan.names.emplace_back(name);
      }
      scan.text.append(placeholder(index));
      i = end;
      continue;
    }
    // A colon with no name after it, as in ":1", also lands here and is copied unchanged.
    scan.text.push_back(sql[i]);
    ++i;
  }
  return scan;
}

}  // namespace nrw::data
