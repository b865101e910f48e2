/*
 * Guesses the statements of the card after the one that prints, driven by BeforeRun, which has to
 * be called ahead of each run. A changed cursor position marks a new card: Learn turns the last
 * card's `runs_` and `row_` into `plan_`, both are then reset, and SendFor binds the plan to the
 * following row. Learn has to come before that reset. The first card is not learned from, so the
 * first guesses go out when the third begins, for the fourth.
 */
#include "host/data/next_card_ahead.h"

#include <algorithm>
#include <unordered_map>

namespace nrw::data {
namespace {

thread_local NextCardAhead* current = nullptr;

bool Same(const Variant& a, const Variant& b) { return a.kind() == b.kind() && a == b; }

}  // namespace

NextCardAhead::NextCardAhead(const TCustomClientDataSet& cards, std::vector<std::string> firstFields)
    : cards_(cards), outer_(current) {
  // Names the dataset lacks are skipped. With fields A, B, C and `firstFields` {C} the order is 2,
  // 0, 1.
  for (const std::string& name : firstFields)
    if (const TField* field = cards.FindField(name)) fieldOrder_.push_back(field->Index());
  for (int f = 0; f < cards.FieldCount(); ++f)
    if (std::find(fieldOrder_.begin(), fieldOrder_.end(), f) == fieldOrder_.end()) fieldOrder_.push_back(f);
  current = this;
}

// Puts back the enclosing object, so nested ones must end in reverse order, on the thread that
// made them.
NextCardAhead::~NextCardAhead() { current = outer_; }

NextCardAhead* NextCardAhead::Current() { return current; }

bool NextCardAhead::RowAhead(std::size_t ahead, std::vector<Variant>& row) const {
  row.resize(static_cast<std::size_t>(cards_.FieldCount()));
  for (int f = 0; f < cards_.FieldCount(); ++f)
    if (!cards_.ValueAhead(f, ahead, row[static_cast<std::size_t>(f)])) return false;
  return true;
}

void NextCardAhead::BeforeRun(Connection& connection, const std::string& name, const std::string& sql,
                              const std::vector<Variant>& values) {
  if (connection_ == nullptr) {
    if (!connection.SendsAhead()) return;
    connection_ = &connection;
  }
  if (&connection != connection_ || cards_.Eof()) return;
  const std::size_t card = cards_.Position();
  if (card != card_) {
    // The first card's runs come after the run's own set-up, and are not
    // all a card's: the plan begins with the second.
    if (card == card_ + 1 && cardsSeen_ >= 2) {
      Learn();
    } else if (card != card_ + 1) {
      // The plan rests on neighbouring cards; after a jump it is learned afresh from this card.
      plan_.clear();
    }
    ++cardsSeen_;
    card_ = card;
    runs_.clear();
    // An empty `row_` keeps this card's runs from being recorded and makes Learn leave the plan as
    // it is.
    if (!RowAhead(0, row_)) row_.clear();
    SendFor(1);
  }
  if (!row_.empty()) runs_.push_back({name, sql, values});
}

void NextCardAhead::Learn() {
  if (row_.empty()) return;
  std::unordered_map<std::string, Planned*> before;
  std::unordered_map<std::string, int> seen;
  // A text run twice is keyed by its number as well, 0 then 1. The pointers lead into `plan_`,
  // which must not be replaced until the loop below is done.
  for (Planned& old : plan_) before.emplace(old.sql + '\n' + std::to_string(seen[old.sql]++), &old);
  seen.clear();
  std::vector<Planned> plan;
  plan.reserve(runs_.size());
  for (const Run& run : runs_) {
    // The n-th run of a text on this card follows the n-th of the card
    // before.
    const auto it = before.find(run.sql + '\n' + std::to_string(seen[run.sql]++));
    Planned* old = it == before.end() || it->second->sources.size() != run.values.size() ? nullptr : it->second;
    Planned planned{run.name, run.sql, {}, {}};
    if (old != nullptr)
      for (int i = 0; i < 2; ++i) planned.statements[i] = std::move(old->statements[i]);
    for (std::size_t v = 0; v < run.values.size(); ++v) {
      const Variant& value = run.values[v];
      Source source;
      if (old == nullptr) {
        for (const int f : fieldOrder_)
          if (Same(row_[static_cast<std::size_t>(f)], value)) source.fields.push_back(f);
      } else {
        const Source& was = old->sources[v];
        // Only fields that matched on earlier cards are tried again: 7 found in A and C, then 9
        // found only in C, leaves C.
        for (const int f : was.fields)
          if (Same(row_[static_cast<std::size_t>(f)], value)) source.fields.push_back(f);
        source.same = was.same && Same(was.value, value);
      }
      source.value = value;
      planned.sources.push_back(std::move(source));
    }
    plan.push_back(std::move(planned));
  }
  plan_ = std::move(plan);
}

void NextCardAhead::SendFor(std::size_t ahead) {
  std::vector<Variant> row;
  if (plan_.empty() || !RowAhead(ahead, row)) return;
  std::vector<Statement*> guesses;
  try {
    for (Planned& planned : plan_) {
      std::vector<Variant> values;
      for (const Source& source : planned.sources) {
        // A value of another kind would be bound, and typed, otherwise
        // than the one seen: not guessed.
        if (!source.fields.empty()) {
          const Variant& value = row[static_cast<std::size_t>(source.fields.front())];
          if (value.kind() != source.value.kind()) break;
          values.push_back(value);
        } else if (source.same) {
          values.push_back(source.value);
        } else {
          break;
        }
      }
      // Short when a source broke off above: a statement with one unknown value is not guessed at
      // all.
      if (values.size() != planned.sources.size()) continue;
      // Neighbouring cards use different slots: at position 4 the guess for 5 takes slot 1, at
      // position 5 the guess for 6 takes slot 0.
      std::unique_ptr<Statement>& statement = planned.statements[(card_ + ahead) % 2];
      if (!statement) statement = connection_->Prepare(planned.sql, planned.name);
      for (std::size_t v = 0; v < values.size(); ++v) statement->Bind(static_cast<int>(v), values[v]);
      guesses.push_back(statement.get());
    }
    connection_->SendGuesses(guesses);
  } catch (const std::exception&) {
    // A guess is never needed: the statement the plug-in runs raises for
    // itself.
  }
}

}  // namespace nrw::data
