// The next card's statements sent while this one prints. A report runs the
// same statements for every card, with values taken from the main query's
// row (the company, the contract, the council) or the same for every card
// (the run's parameters). Once a card has run, each value it bound is
// traced to the main-row fields that held it, or taken as the same for
// every card; when the next card begins, the statements of the card after
// it go to the database as guesses (Connection::SendGuesses) with the
// values of the row after its own. A statement the plug-in then executes
// with the same text and the same values takes the guess's result; a wrong
// guess is thrown away, so what the run prints never depends on a guess.
#pragma once

#include <cstddef>
#include <cstdint>  // SIZE_MAX
#include <memory>
#include <string>
#include <vector>

#include "host/data/backend.h"
#include "host/dataset/client_dataset.h"

namespace nrw::data {

class NextCardAhead {
 public:
  // `cards` is the main query's dataset, its cursor on the card that
  // prints; `firstFields` the fields a value is traced to first (the
  // main query's keys), before the others in their order. It must outlive
  // this, which is the thread's (Current) while it lives.
  NextCardAhead(const TCustomClientDataSet& cards, std::vector<std::string> firstFields);
  ~NextCardAhead();
  NextCardAhead(const NextCardAhead&) = delete;
  NextCardAhead& operator=(const NextCardAhead&) = delete;

  // The one of this thread, or nullptr.
  static NextCardAhead* Current();

  // The data services are about to run `sql` (named `name`) on
  // `connection` with these values, on the card the cursor is on. Sending
  // happens on the first connection seen that sends ahead; raises nothing.
  void BeforeRun(Connection& connection, const std::string& name, const std::string& sql,
                 const std::vector<Variant>& values);

 private:
  // Where a bound value comes from: main-row fields that held it on every
  // card so far, or the same value every time.
  struct Source {
    std::vector<int> fields;
    bool same = true;
    Variant value;  // the last card's
  };
  struct Run {
    std::string name;
    std::string sql;
    std::vector<Variant> values;
  };
  struct Planned {
    std::string name;
    std::string sql;
    std::vector<Source> sources;
    // Prepared for the guesses, one for the card under way and one for the
    // next: the guess for this card may not be taken yet (a statement run
    // after its first) when the next card's is sent.
    std::unique_ptr<Statement> statements[2];
  };

  // The card before has run all it runs: its runs become the plan.
  void Learn();
  // The values of the row `ahead` places after the cursor's; false past
  // the last.
  bool RowAhead(std::size_t ahead, std::vector<Variant>& row) const;
  // The plan's statements with the values of the row `ahead` places on.
  void SendFor(std::size_t ahead);

  const TCustomClientDataSet& cards_;
  std::vector<int> fieldOrder_;  // the fields a value is traced to, in order
  Connection* connection_ = nullptr;
  NextCardAhead* outer_;
  std::size_t card_ = SIZE_MAX;  // the card of `runs_`
  int cardsSeen_ = 0;
  std::vector<Variant> row_;  // of that card
  std::vector<Run> runs_;
  std::vector<Planned> plan_;
};

}  // namespace nrw::data
