#include "host/data/backends/postgres/conninfo_secrets.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "host/data/database_name.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data {
namespace {

constexpr std::string_view kMask = "***";
// Shorter runs of a secret are too common in ordinary words to be hidden
// wherever they occur.
constexpr std::size_t kFragment = 4;

enum class Keyword { kPlain, kSecret, kUnknown };

// libpq's own keywords, each with whether libpq hides its value ('*' among
// its display characters). An empty text parses to all of them, unset.
const std::map<std::string, bool, std::less<>>& LibpqKeywords() {
  static const std::map<std::string, bool, std::less<>> keywords = [] {
    std::map<std::string, bool, std::less<>> found;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse("", &error);
    PQfreemem(error);
    for (const PQconninfoOption* o = options; o && o->keyword; ++o)
      found.emplace(o->keyword, o->dispchar && std::strchr(o->dispchar, '*'));
    PQconninfoFree(options);
    return found;
  }();
  return keywords;
}

// Keywords are told apart as libpq does, by case.
Keyword Classify(std::string_view word, bool inUri) {
  // A URI's query takes "ssl=true" for sslmode=require.
  if (inUri && word == "ssl") return Keyword::kPlain;
  const auto found = LibpqKeywords().find(word);
  if (found == LibpqKeywords().end()) return Keyword::kUnknown;
  return found->second ? Keyword::kSecret : Keyword::kPlain;
}

// A word alone that names a secret keyword in any case ("password hunter2",
// the '=' forgotten): what follows is taken for its value.
bool NamesSecret(std::string_view word) {
  return std::any_of(LibpqKeywords().begin(), LibpqKeywords().end(),
                     [&](const auto& keyword) { return keyword.second && SameText(keyword.first, word); });
}

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The length of the URI scheme at `at` of `text`, or 0 when none starts
// there.
std::size_t SchemeLength(std::string_view text, std::size_t at) {
  return at <= text.size() ? PostgresUriScheme(text.substr(at)) : 0;
}


// "%XX" read as the byte it stands for; anything else as written.
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '%' && k + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[k + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[k + 2]))) {
      decoded += static_cast<char>(std::stoi(std::string(text.substr(k + 1, 2)), nullptr, 16));
      k += 2;
    } else {
      decoded += text[k];
    }
  }
  return decoded;
}

// One "key=value" of a text, or one word of it without '='.
struct Item {
  std::size_t begin = 0;  // its first character
  std::string key;        // as libpq reads it
  bool assigns = false;   // key '=' value
  std::size_t value = 0;  // the value's first character
  std::size_t end = 0;    // past the item
  std::string read;       // the value, or a word alone, as libpq reads it
};

// Finds the secrets of a text: where they stand and what they are.
class Finder {
 public:
  explicit Finder(std::string_view text) : text_(text) {}

  void FindAll() {
    if (SchemeLength(text_, 0) != 0) {
      // libpq reads the whole text as the URI.
      Uri(0, text_.size());
    } else {
      std::size_t at = 0;
      Walk([&](bool swallowing) { return NextKeyword(at, swallowing); }, false);
    }
  }

  std::vector<std::pair<std::size_t, std::size_t>> spans;
  std::vector<std::string> secrets;

 private:
  void Hide(std::size_t begin, std::size_t end) {
    spans.emplace_back(begin, end);
    secrets.emplace_back(text_.substr(begin, end - begin));
  }

  // Walks the items `next` reads. A secret or unknown keyword's value is
  // hidden, and so is every item after it up to the next of libpq's
  // keywords given a value: a text libpq cannot read may have cut the
  // secret there.
  void Walk(const std::function<std::optional<Item>(bool swallowing)>& next, bool inUri) {
    bool swallowing = false;
    // The open span to hide, [begin, end), if `open`. A flag rather than a
    // std::optional: GCC 12 at -O3 takes the optional's value, read only
    // once it is set, for maybe uninitialized (GCC bug 80635).
    bool open = false;
    std::size_t begin = 0;
    std::size_t end = 0;
    const auto close = [&] {
      if (open) Hide(begin, end);
      open = false;
      swallowing = false;
    };
    while (const std::optional<Item> item = next(swallowing)) {
      const Keyword kind = Classify(item->key, inUri);
      if (swallowing && !(item->assigns && kind != Keyword::kUnknown)) {
        if (!open) begin = item->begin;
        open = true;
        end = item->end;
        secrets.push_back(item->read);
        continue;
      }
      close();
      if (item->assigns && kind != Keyword::kPlain) {
        begin = item->value;
        open = true;
        end = item->end;
        secrets.push_back(item->read);
        swallowing = true;
      } else if (!item->assigns && NamesSecret(item->key)) {
        swallowing = true;
      }
    }
    close();
  }

  std::size_t SkipBlanks(std::size_t at) const {
    while (at < text_.size() && IsBlank(text_[at])) ++at;
    return at;
  }

  // The end of a value as libpq reads it: a quoted one at its closing
  // quote, a bare one at a blank; a backslash escapes the next character.
  // `read` gets the value libpq makes of it.
  std::size_t ValueEnd(std::size_t at, std::string& read) const {
    const bool quoted = at < text_.size() && text_[at] == '\'';
    std::size_t k = quoted ? at + 1 : at;
    while (k < text_.size()) {
      const char c = text_[k];
      if (c == '\\') {
        if (k + 1 < text_.size()) read += text_[k + 1];
        k += 2;
      } else if (quoted && c == '\'') {
        return k + 1;
      } else if (!quoted && IsBlank(c)) {
        return k;
      } else {
        read += c;
        ++k;
      }
    }
    return text_.size();
  }

  // The next item of a keyword=value text from `at`, libpq's way. What is
  // swallowed into a secret is read value by value, its quotes kept
  // together, until one of libpq's keywords is given a value. A URI inside
  // the text (a message quoting one) has its own secrets.
  std::optional<Item> NextKeyword(std::size_t& at, bool swallowing) {
    while (true) {
      at = SkipBlanks(at);
      if (at >= text_.size()) return std::nullopt;
      const std::size_t quote = text_[at] == '"' ? 1 : 0;
      const std::size_t scheme = SchemeLength(text_, at + quote);
      if (scheme == 0) break;
      std::size_t end = at + quote + scheme;
      while (end < text_.size() && !IsBlank(text_[end]) && text_[end] != '"') ++end;
      Uri(at + quote, end);
      at = end;
    }
    Item item;
    item.begin = at;
    std::size_t k = at;
    while (k < text_.size() && !IsBlank(text_[k]) && text_[k] != '=') ++k;
    item.key = text_.substr(at, k - at);
    const std::size_t equals = SkipBlanks(k);
    item.assigns = equals < text_.size() && text_[equals] == '=';
    if (swallowing && !(item.assigns && Classify(item.key, false) != Keyword::kUnknown)) {
      item.assigns = false;
      item.end = ValueEnd(at, item.read);
    } else if (item.assigns) {
      item.value = SkipBlanks(equals + 1);
      item.end = ValueEnd(item.value, item.read);
      // "port= password=x": libpq reads "password=x" as the port, where the
      // user forgot a value; the next keyword is taken as one.
      if (item.value > equals + 1 && Classify(item.key, false) == Keyword::kPlain && text_[item.value] != '\'' &&
          text_.substr(item.value, item.end - item.value).find('=') != std::string::npos) {
        item.value = item.end = equals + 1;
        item.read.clear();
      }
    } else {
      item.end = k;
      item.read = item.key;
    }
    at = item.end;
    return item;
  }

  // A URI in [begin, end): the password of its user part, up to the last
  // '@' (a password may hold an unencoded one), and the secrets of its
  // query, each "key=value" up to '&'.
  void Uri(std::size_t begin, std::size_t end) {
    const std::size_t start = begin + SchemeLength(text_, begin);
    const std::string_view uri = text_.substr(start, end - start);
    const std::size_t atSign = uri.rfind('@');
    std::size_t rest = 0;
    if (atSign != std::string_view::npos) {
      const std::size_t colon = uri.substr(0, atSign).find(':');
      if (colon != std::string_view::npos) {
        Hide(start + colon + 1, start + atSign);
        secrets.push_back(PercentDecoded(uri.substr(colon + 1, atSign - colon - 1)));
      }
      rest = atSign + 1;
    }
    const std::size_t query = uri.find('?', rest);
    if (query == std::string_view::npos) return;
    std::size_t at = start + query + 1;
    Walk([&](bool) { return NextQueryItem(at, end); }, true);
  }

  std::optional<Item> NextQueryItem(std::size_t& at, std::size_t end) const {
    if (at >= end) return std::nullopt;
    const std::string_view rest = text_.substr(at, end - at);
    const std::size_t stop = std::min(rest.find('&'), rest.size());
    const std::size_t equals = rest.substr(0, stop).find('=');
    Item item;
    item.begin = at;
    item.assigns = equals != std::string_view::npos;
    item.key = PercentDecoded(rest.substr(0, item.assigns ? equals : stop));
    item.value = item.assigns ? at + equals + 1 : at + stop;
    item.end = at + stop;
    item.read = PercentDecoded(text_.substr(item.value, item.end - item.value));
    at = item.end + 1;
    return item;
  }

  std::string_view text_;
};

// Whether a secret's text sits at `at` of `text` standing alone, as a word
// of its own: it neither begins nor ends inside a word (a letter of any
// script, a digit or '_' on both sides of its edge).
bool StandsAlone(std::string_view text, std::size_t at, std::size_t size) {
  const auto word = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) != 0 || c == '_' || byte >= 0x80;
  };
  const std::size_t end = at + size;
  return (at == 0 || !word(text[at - 1]) || !word(text[at])) &&
         (end >= text.size() || !word(text[end]) || !word(text[end - 1]));
}

// What of a text is to be masked, character by character.
struct Masking {
  // The text of each of `secrets` found in it: the whole secret wherever it
  // stands, one shorter than kFragment only standing alone, and with
  // `fragments` also every run of kFragment characters or more of a secret.
  void Secrets(const std::vector<std::string>& secrets, bool fragments);
  // Each of `secrets` found standing alone, whole.
  void Tokens(const std::vector<std::string>& secrets);
  // The text with each masked stretch replaced by "***".
  std::string Masked() const;

  const std::string& text;
  std::vector<bool> hidden = std::vector<bool>(text.size(), false);
};

void Masking::Tokens(const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1))
      if (StandsAlone(text, at, secret.size())) std::fill_n(hidden.begin() + at, secret.size(), true);
  }
}

void Masking::Secrets(const std::vector<std::string>& secrets, bool fragments) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1))
      if (secret.size() >= kFragment || StandsAlone(text, at, secret.size()))
        std::fill_n(hidden.begin() + at, secret.size(), true);
    if (!fragments || secret.size() <= kFragment) continue;
    for (std::size_t i = 0; i < text.size(); ++i)
      for (std::size_t j = 0; j < secret.size(); ++j) {
        std::size_t run = 0;
        while (i + run < text.size() && j + run < secret.size() && text[i + run] == secret[j + run]) ++run;
        if (run >= kFragment) std::fill_n(hidden.begin() + i, run, true);
      }
  }
}

std::string Masking::Masked() const {
  std::string masked;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!hidden[i])
      masked += text[i];
    else if (i == 0 || !hidden[i - 1])
      masked += kMask;
  }
  return masked;
}

}  // namespace

ConninfoSecrets::ConninfoSecrets(std::string_view conninfo) : text_(conninfo) {
  Finder finder(text_);
  finder.FindAll();
  spans_ = std::move(finder.spans);
  secrets_ = std::move(finder.secrets);

  // What libpq reads as secret must lie inside what was found; should it
  // not, none of the text is shown.
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(text_.c_str(), &error);
  PQfreemem(error);
  for (const PQconninfoOption* o = options; o && o->keyword; ++o) {
    if (!o->val || !*o->val || Classify(o->keyword, false) != Keyword::kSecret) continue;
    const std::string_view value = o->val;
    if (std::none_of(secrets_.begin(), secrets_.end(),
                     [&](const std::string& s) { return s.find(value) != std::string::npos; }))
      spans_.assign(1, {0, text_.size()});
    secrets_.emplace_back(o->val);
  }
  PQconninfoFree(options);

  std::sort(spans_.begin(), spans_.end());
  std::size_t from = 0;
  for (const auto& [begin, end] : spans_) {
    if (end < from) continue;
    if (begin >= from) {
      shown_ += text_.substr(from, begin - from);
      shown_ += kMask;
    }
    from = end;
  }
  shown_ += text_.substr(std::min(from, text_.size()));
  // A secret may stand elsewhere too ("user=ana password=ana").
  Masking masking{shown_};
  masking.Secrets(secrets_, false);
  shown_ = masking.Masked();
}

void ConninfoSecrets::Add(std::string secret) {
  if (!secret.empty()) elsewhere_.push_back(std::move(secret));
}

bool ConninfoSecrets::Touches(std::string_view piece) const {
  if (piece.empty()) return false;
  for (std::size_t at = text_.find(piece); at != std::string::npos; at = text_.find(piece, at + 1))
    for (const auto& [begin, end] : spans_)
      if (at < std::max(end, begin + 1) && at + piece.size() > begin) return true;
  return std::any_of(secrets_.begin(), secrets_.end(),
                     [&](const std::string& s) { return s.find(piece) != std::string::npos; });
}

std::string ConninfoSecrets::Scrub(std::string_view message, std::string_view shownAs) const {
  // Each piece between two occurrences of the whole text is scrubbed on its
  // own; the text itself becomes `shownAs`, which is left as given.
  const auto scrubPiece = [this](std::string text) {
    for (std::size_t open = text.find('"'); open != std::string::npos;) {
      const std::size_t close = text.find('"', open + 1);
      if (close == std::string::npos) break;
      std::size_t next = close + 1;
      if (Touches(std::string_view(text).substr(open + 1, close - open - 1))) {
        text.replace(open + 1, close - open - 1, kMask);
        next = open + 1 + kMask.size() + 1;
      }
      open = text.find('"', next);
    }
    Masking masking{text};
    masking.Secrets(secrets_, true);
    masking.Tokens(elsewhere_);
    return masking.Masked();
  };

  std::string scrubbed;
  std::size_t from = 0;
  if (!text_.empty()) {
    for (std::size_t at = message.find(text_); at != std::string::npos; at = message.find(text_, from)) {
      scrubbed += scrubPiece(std::string(message.substr(from, at - from)));
      scrubbed += shownAs;
      from = at + text_.size();
    }
  }
  return scrubbed + scrubPiece(std::string(message.substr(from)));
}

}  // namespace nrw::data
