/*
 * Holds a report's parameters in two structures that must change together: `items_` owns them and
 * keeps their order, while `byName_` points into it for lookups by name. ParamUnCheck is the one
 * lookup the other methods build on, apart from Remove, which needs the map position itself.
 * Values are kept as text and converted only when read.
 */
#include "host/report/report_params.h"

namespace {

[[noreturn]] void FailMissing(std::string_view name) {
  throw Exception("Parâmetro '" + std::string(name) + "' não existe no relatório.");
}

void CheckName(const std::string& name) {
  if (name.empty()) throw Exception("Nome de parâmetro vazio.");
  if (name.size() > TnpqPowerParam::MaxNameLength)
    throw Exception("Nome de parâmetro com mais de " + std::to_string(TnpqPowerParam::MaxNameLength) +
                    " caracteres: '" + name + "'.");
}

}  // namespace

TnpqParamItem::TnpqParamItem(std::string name, TnpqParamKind kind, std::string value)
    : name_(std::move(name)), kind_(kind), value_(std::move(value)) {}

// Text that does not read as a date gives ZeroDate, and GetAsInteger likewise gives 0, so neither
// reports a bad value.
TDateTime TnpqParamItem::GetAsDate() const { return StrToDateDef(value_, ZeroDate); }

int64_t TnpqParamItem::GetAsInteger() const { return StrToInt64Def(value_, 0); }

TnpqParamItem& TnpqPowerParam::Add(const std::string& name, TnpqParamKind kind, const std::string& value) {
  CheckName(name);
  if (TnpqParamItem* existing = ParamUnCheck(name)) {
    // Replacing keeps the item's place and address: a caller holding the
    // item sees the new value.
    existing->Replace(kind, value);
    return *existing;
  }
  items_.push_back(std::make_unique<TnpqParamItem>(name, kind, value));
  // The map holds the item's address, which stays valid as the vector grows: only the owning
  // pointers move, not the items.
  byName_.emplace(name, items_.back().get());
  // Moves on when a parameter is added or removed, but not when an existing one is replaced or
  // given a new value.
  ++generation_;
  return *items_.back();
}

bool TnpqPowerParam::Remove(const std::string& name) {
  const auto found = byName_.find(std::string_view(name));
  if (found == byName_.end()) return false;
  // Taken before the erase, which invalidates `found`. The map entry goes first, so it never
  // points to a freed item.
  const TnpqParamItem* item = found->second;
  byName_.erase(found);
  ++generation_;
  std::erase_if(items_, [item](const std::unique_ptr<TnpqParamItem>& p) { return p.get() == item; });
  return true;
}

std::string TnpqPowerParam::GetValues(const std::string& name) const { return Param(name).GetAsString(); }

// An existing parameter keeps its kind, and the new text is not checked against it here.
void TnpqPowerParam::SetValues(const std::string& name, const std::string& value) {
  if (TnpqParamItem* item = ParamUnCheck(name)) {
    item->SetAsString(value);
    return;
  }
  Add(name, TnpqParamKind::Text, value);
}

TnpqParamItem& TnpqPowerParam::Param(const std::string& name) const {
  TnpqParamItem* item = ParamUnCheck(name);
  if (item == nullptr) FailMissing(name);
  return *item;
}

TnpqParamItem& TnpqPowerParam::Items(int index) const {
  if (index < 0 || index >= Count())
    throw Exception("Parâmetro de índice " + std::to_string(index) + " não existe: o total de parâmetros é " +
                    std::to_string(Count()) + ".");
  return *items_[static_cast<size_t>(index)];
}

TnpqParamItem* TnpqPowerParam::ParamUnCheck(const std::string& name) const {
  const auto found = byName_.find(std::string_view(name));
  return found == byName_.end() ? nullptr : found->second;
}
