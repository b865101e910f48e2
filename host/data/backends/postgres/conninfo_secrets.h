// The secrets of a libpq connection text: the text as it may be shown, each
// secret masked whole, and what a message must be scrubbed of before it is
// printed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nrw::data {

// A secret is the value of a keyword libpq marks as one (password,
// sslpassword), of a keyword libpq does not know (a misspelt "passwd"), and
// the password of a URI's user part. A text libpq takes is masked exactly
// where libpq reads those values, whatever the quoting; what follows a
// secret and does not begin one of libpq's keywords ("password=open sesame",
// "password='it''s x'") is taken as more of it, so that a text libpq cannot
// read is masked beyond its secrets rather than short of them. A URI's user
// part ends at its last '@' ("postgresql://ana:p@ss@host" hides "p@ss",
// where libpq reads the password "p" and the host "ss@host").
class ConninfoSecrets {
 public:
  explicit ConninfoSecrets(std::string_view conninfo);

  // The text with each secret replaced by "***", and so is a secret's text
  // standing elsewhere in it ("user=ana password=ana").
  const std::string& Shown() const { return shown_; }

  // One more secret, known by other means (the password a connection took
  // from the environment, a password file or a service file). libpq read it
  // whole and never quotes a piece of it, so Scrub hides it only where it
  // stands as a word of its own: a password "serv" leaves "server" as it is.
  void Add(std::string secret);

  // Whether `piece` may be secret text of the connection text: it is,
  // somewhere in the text, drawn from a secret in whole or in part, or it is
  // part of one of the text's secrets.
  bool Touches(std::string_view piece) const;

  // `message` (libpq's or the server's) as it may be printed: the whole
  // text replaced by `shownAs`; every double-quoted piece that Touches a
  // secret, every run of four characters or more of a secret of the text,
  // and a shorter one standing alone, replaced by "***"; and a secret added
  // (Add) replaced by "***" where it stands alone (no letter, digit or '_'
  // beside it), never inside another word.
  std::string Scrub(std::string_view message, std::string_view shownAs) const;

 private:
  std::string text_;
  std::string shown_;
  std::vector<std::pair<std::size_t, std::size_t>> spans_;  // masked, [begin, end) in text_
  std::vector<std::string> secrets_;                       // the text's, as written and as read
  std::vector<std::string> elsewhere_;                     // added
};

}  // namespace nrw::data
