#include "host/dataset/client_dataset.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string_view>

#include "host/dataset/field_value.h"
#include "host/sysutils/sysutils.h"

using nrw::dataset::ColumnStore;
using nrw::dataset::ToFieldType;

// Rows stay where they arrived in `store`, by column; `order` lists the live
// ones in key order (or arrival order without a key list). A deleted row
// stays in the store, out of `order`, rather than shifting every row after
// it. The view is the slice [lo, hi) of `order`; the cursor `pos` is an index
// into `order`, at `hi` meaning the end.
struct TCustomClientDataSet::Impl {
  using RowId = uint32_t;

  ColumnStore store;
  std::vector<TFieldType> types;  // the fields' types, which every store must have
  std::vector<RowId> order;
  std::vector<int> keyFields;

  bool rangeActive = false;
  std::vector<Variant> rangeStart;
  std::vector<Variant> rangeEnd;
  // Values of a range or a key search as the key fields hold them, kept so
  // that a range set for every refresh reuses their room.
  std::vector<Variant> scratchStart;
  std::vector<Variant> scratchEnd;
  std::size_t lo = 0;
  std::size_t hi = 0;
  std::size_t pos = 0;

  // The row as it was when Edit began, for Cancel.
  TRow backup;

  // The current row's values as Variants, for readers that take a
  // reference: a value is decoded when first read on a row and stays valid
  // until the cursor moves or the rows change. `version` counts changes to
  // the rows; a column's value is current when its stamp matches.
  std::uint64_t version = 1;
  mutable std::vector<Variant> current;
  mutable std::vector<std::uint64_t> stamps;
  mutable RowId currentRow = 0;
  mutable std::uint64_t currentVersion = 0;
  mutable std::uint64_t epoch = 0;

  bool HasRow() const { return pos >= lo && pos < hi; }

  void Changed() { ++version; }

  const Variant& Read(RowId row, int index) const {
    if (row != currentRow || version != currentVersion) {
      currentRow = row;
      currentVersion = version;
      ++epoch;
      const std::size_t width = static_cast<std::size_t>(store.ColumnCount());
      if (current.size() != width) {
        current.assign(width, Variant());
        stamps.assign(width, 0);
      }
    }
    const auto at = static_cast<std::size_t>(index);
    if (stamps[at] != epoch) {
      store.ReadInto(index, row, current[at]);
      stamps[at] = epoch;
    }
    return current[at];
  }

  // Order of two rows on the key fields alone.
  int CompareKeys(RowId a, RowId b) const {
    for (int field : keyFields) {
      const int c = store.Compare(field, a, b);
      if (c != 0) return c;
    }
    return 0;
  }

  // Order of a row against leading key values; fields past the values given
  // are not compared.
  int CompareToValues(RowId row, const std::vector<Variant>& values) const {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int c = store.CompareTo(keyFields[i], row, values[i]);
      if (c != 0) return c;
    }
    return 0;
  }

  // Arrival breaks ties, which makes the order total: a moved row finds its
  // one place by binary search, and a full rebuild agrees with it.
  bool RowLess(RowId a, RowId b) const {
    const int c = CompareKeys(a, b);
    return c < 0 || (c == 0 && a < b);
  }

  // Puts `order` in key order. Stored queries deliver their rows already in
  // the key order, so one pass that finds them in order spares the sort.
  void SortOrder() {
    if (keyFields.empty()) return;
    bool sorted = true;
    for (std::size_t i = 1; i < order.size() && sorted; ++i) {
      sorted = CompareKeys(order[i - 1], order[i]) <= 0;
    }
    if (sorted) return;
    std::stable_sort(order.begin(), order.end(), [this](RowId a, RowId b) {
      return CompareKeys(a, b) < 0;
    });
  }

  // Back to arrival order, then into key order: after edits and deletes the
  // slots' indices still record arrival.
  void RebuildOrder() {
    std::sort(order.begin(), order.end());
    SortOrder();
  }

  void TakeRows(ColumnStore incoming, ColumnStore* spent) {
    if (spent) std::swap(*spent, store);
    store = std::move(incoming);
    Changed();
    order.resize(store.RowCount());
    std::iota(order.begin(), order.end(), RowId{0});
    SortOrder();
    DropRange();
    pos = 0;
    backup.clear();
  }

  void DropRange() {
    rangeActive = false;
    rangeStart.clear();
    rangeEnd.clear();
    lo = 0;
    hi = order.size();
  }

  std::size_t LowerBound(const std::vector<Variant>& values, std::size_t from, std::size_t to) const {
    auto it = std::lower_bound(order.begin() + static_cast<std::ptrdiff_t>(from),
                               order.begin() + static_cast<std::ptrdiff_t>(to), values,
                               [this](RowId row, const std::vector<Variant>& v) {
                                 return CompareToValues(row, v) < 0;
                               });
    return static_cast<std::size_t>(it - order.begin());
  }

  std::size_t UpperBound(const std::vector<Variant>& values, std::size_t from, std::size_t to) const {
    auto it = std::upper_bound(order.begin() + static_cast<std::ptrdiff_t>(from),
                               order.begin() + static_cast<std::ptrdiff_t>(to), values,
                               [this](const std::vector<Variant>& v, RowId row) {
                                 return CompareToValues(row, v) > 0;
                               });
    return static_cast<std::size_t>(it - order.begin());
  }

  void ApplyRange() {
    lo = LowerBound(rangeStart, 0, order.size());
    hi = std::max(lo, UpperBound(rangeEnd, 0, order.size()));
  }

  // After `order` changed length or content: the view's bounds again.
  void RefreshView() {
    if (rangeActive) {
      ApplyRange();
    } else {
      lo = 0;
      hi = order.size();
    }
  }

  std::size_t PositionOf(RowId row) const {
    if (keyFields.empty()) {
      // Arrival order: the ids themselves are sorted.
      return static_cast<std::size_t>(std::lower_bound(order.begin(), order.end(), row) - order.begin());
    }
    auto it = std::lower_bound(order.begin(), order.end(), row,
                               [this](RowId a, RowId b) { return RowLess(a, b); });
    return static_cast<std::size_t>(it - order.begin());
  }
};

TCustomClientDataSet::TCustomClientDataSet() : impl_(std::make_unique<Impl>()) {}

TCustomClientDataSet::~TCustomClientDataSet() = default;

namespace {

// "A; B ;C" -> {"A", "B", "C"}; empty pieces are left out.
std::vector<std::string> SplitKeyList(const std::string& names) {
  std::vector<std::string> out;
  std::string_view rest(names);
  while (true) {
    const std::size_t cut = rest.find(';');
    std::string name = Trim(rest.substr(0, cut));
    if (!name.empty()) out.push_back(std::move(name));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return out;
}

}  // namespace

ColumnStore TCustomClientDataSet::StoreOf(const std::vector<TFieldType>& types, const std::vector<TRow>& rows) const {
  for (const TRow& row : rows) {
    if (row.size() != types.size()) {
      Fail("Linha com " + std::to_string(row.size()) + " valores para " + std::to_string(types.size()) + " campos");
    }
  }
  ColumnStore store(types);
  for (const TRow& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) store.Append(static_cast<int>(c), row[c]);
  }
  store.Seal(rows.size());
  return store;
}

void TCustomClientDataSet::Open(std::vector<TFieldDef> defs, const std::vector<TRow>& rows) {
  std::vector<TFieldType> types;
  for (const TFieldDef& def : defs) types.push_back(def.DataType);
  OpenStore(std::move(defs), StoreOf(types, rows));
}

void TCustomClientDataSet::OpenStore(std::vector<TFieldDef> defs, ColumnStore rows) {
  // Checked before anything changes, so a refused Open leaves the old data.
  std::vector<TFieldType> types;
  for (const TFieldDef& def : defs) types.push_back(def.DataType);
  CheckStore(rows, types);
  impl_->types = std::move(types);
  ClearFields();
  impl_->keyFields.clear();
  for (const TFieldDef& def : defs) AddField(def.Name, def.DataType);
  // An edit pending on the old rows has nothing left to post to.
  state_ = TDataSetState::dsBrowse;
  impl_->TakeRows(std::move(rows), nullptr);

  // The key list outlives the columns: one given before the first rows came
  // (a query prepared but not yet run), or the one in use before a reopen,
  // applies to the new columns.
  if (!indexFieldNames_.empty()) {
    std::string names;
    names.swap(indexFieldNames_);
    SetIndexFieldNames(names);
  }
}

void TCustomClientDataSet::CheckStore(const ColumnStore& rows, const std::vector<TFieldType>& types) const {
  if (rows.ColumnCount() != static_cast<int>(types.size())) {
    Fail("Linhas com " + std::to_string(rows.ColumnCount()) + " colunas para " + std::to_string(types.size()) +
         " campos");
  }
  for (std::size_t c = 0; c < types.size(); ++c) {
    if (rows.Type(static_cast<int>(c)) != types[c]) Fail("Linhas de outro tipo para o campo " + std::to_string(c + 1));
  }
  if (rows.RowCount() > UINT32_MAX) Fail("Linhas demais: o limite é " + std::to_string(UINT32_MAX));
}

void TCustomClientDataSet::CheckActive() const {
  if (!Active()) Fail("Linhas novas para um conjunto de dados ainda sem campos (Open os define)");
}

void TCustomClientDataSet::ReplaceRows(const std::vector<TRow>& rows) {
  CheckActive();
  ReplaceStore(StoreOf(impl_->types, rows));
}

void TCustomClientDataSet::ReplaceStore(ColumnStore rows, ColumnStore* spent) {
  CheckActive();
  CheckStore(rows, impl_->types);
  if (state_ == TDataSetState::dsEdit) state_ = TDataSetState::dsBrowse;
  impl_->TakeRows(std::move(rows), spent);
}

void TCustomClientDataSet::SetIndexFieldNames(const std::string& names) {
  Impl& d = *impl_;
  if (!Active()) {
    indexFieldNames_ = names;
    return;
  }
  std::vector<int> keyFields;
  for (const std::string& name : SplitKeyList(names)) keyFields.push_back(FieldByName(name).Index());
  if (keyFields == d.keyFields) return;

  Post();
  const bool hadRow = d.HasRow();
  const Impl::RowId current = hadRow ? d.order[d.pos] : 0;
  d.keyFields = std::move(keyFields);
  indexFieldNames_ = names;
  d.RebuildOrder();
  d.DropRange();
  d.pos = hadRow ? d.PositionOf(current) : d.hi;
}

void TCustomClientDataSet::SetRange(const std::vector<Variant>& start, const std::vector<Variant>& end) {
  Impl& d = *impl_;
  if (d.keyFields.empty()) Fail("Uma faixa precisa de uma lista de campos-chave");
  if (start.size() > d.keyFields.size() || end.size() > d.keyFields.size()) {
    Fail("Mais valores de faixa que campos-chave (" + indexFieldNames_ + ")");
  }
  // Converted before anything changes, so a bad value leaves the view as it was.
  KeyValues(start, d.scratchStart);
  KeyValues(end, d.scratchEnd);
  Post();
  d.rangeActive = true;
  d.rangeStart.swap(d.scratchStart);
  d.rangeEnd.swap(d.scratchEnd);
  d.ApplyRange();
  d.pos = d.lo;
}

void TCustomClientDataSet::KeyValues(const std::vector<Variant>& values, std::vector<Variant>& out) const {
  out.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    out[i] = ToFieldType(values[i], Fields(impl_->keyFields[i]).DataType());
}

void TCustomClientDataSet::CancelRange() {
  // The cursor index is kept as it is: on a row, that row stays current; at
  // the end of the range, the row just after the range becomes current, the
  // one a further Next would have reached without the range.
  Post();
  impl_->DropRange();
}

bool TCustomClientDataSet::FindKey(const std::vector<Variant>& values) {
  Impl& d = *impl_;
  if (d.keyFields.empty()) Fail("Uma busca por chave precisa de uma lista de campos-chave");
  if (values.size() > d.keyFields.size()) {
    Fail("Mais valores de chave que campos-chave (" + indexFieldNames_ + ")");
  }
  std::vector<Variant>& key = d.scratchStart;
  KeyValues(values, key);
  Post();
  const std::size_t at = d.LowerBound(key, d.lo, d.hi);
  if (at == d.hi || d.CompareToValues(d.order[at], key) != 0) return false;
  d.pos = at;
  return true;
}

void TCustomClientDataSet::First() {
  Post();
  impl_->pos = impl_->lo;
}

void TCustomClientDataSet::Next() {
  Post();
  if (impl_->pos < impl_->hi) ++impl_->pos;
}

bool TCustomClientDataSet::Eof() const { return impl_->pos >= impl_->hi; }

bool TCustomClientDataSet::IsEmpty() const { return impl_->lo == impl_->hi; }

int TCustomClientDataSet::RecordCount() const { return static_cast<int>(impl_->hi - impl_->lo); }

void TCustomClientDataSet::Edit() {
  if (state_ == TDataSetState::dsEdit) return;
  if (!impl_->HasRow()) Fail("Não é possível editar: nenhuma linha corrente");
  Impl& d = *impl_;
  const Impl::RowId row = d.order[d.pos];
  d.backup.resize(static_cast<std::size_t>(d.store.ColumnCount()));
  for (int c = 0; c < d.store.ColumnCount(); ++c) d.store.ReadInto(c, row, d.backup[static_cast<std::size_t>(c)]);
  state_ = TDataSetState::dsEdit;
}

void TCustomClientDataSet::Post() {
  if (state_ != TDataSetState::dsEdit) return;
  state_ = TDataSetState::dsBrowse;
  Impl& d = *impl_;
  d.backup.clear();
  if (d.keyFields.empty()) return;

  const std::size_t at = d.pos;
  const Impl::RowId row = d.order[at];
  const bool inPlace = (at == 0 || d.RowLess(d.order[at - 1], row)) &&
                       (at + 1 == d.order.size() || d.RowLess(row, d.order[at + 1]));
  if (inPlace) {
    // Still in order, but a key may have left (or joined) the range.
    if (d.rangeActive) {
      d.ApplyRange();
      d.pos = std::clamp(at, d.lo, d.hi);
    }
    return;
  }

  d.order.erase(d.order.begin() + static_cast<std::ptrdiff_t>(at));
  const bool hadFollower = at < d.order.size();
  const std::size_t to = d.PositionOf(row);
  d.order.insert(d.order.begin() + static_cast<std::ptrdiff_t>(to), row);
  d.RefreshView();
  if (to >= d.lo && to < d.hi) {
    d.pos = to;
  } else {
    // The row left the range: as after a delete, the row that followed it is
    // current, or the end when there was none.
    const std::size_t next = hadFollower ? (to <= at ? at + 1 : at) : d.hi;
    d.pos = std::clamp(next, d.lo, d.hi);
  }
}

void TCustomClientDataSet::Cancel() {
  if (state_ != TDataSetState::dsEdit) return;
  state_ = TDataSetState::dsBrowse;
  Impl& d = *impl_;
  const Impl::RowId row = d.order[d.pos];
  for (int c = 0; c < d.store.ColumnCount(); ++c) d.store.Set(c, row, d.backup[static_cast<std::size_t>(c)]);
  d.Changed();
  d.backup.clear();
}

void TCustomClientDataSet::Delete() {
  Impl& d = *impl_;
  Cancel();
  if (IsEmpty()) Fail("Não é possível excluir de um conjunto de dados vazio");
  if (!d.HasRow()) Fail("Não é possível excluir: nenhuma linha corrente");
  d.order.erase(d.order.begin() + static_cast<std::ptrdiff_t>(d.pos));
  // The rows after it moved up by one: the cursor is now on the next row,
  // or at the end when it was the last, which a delete-or-next walk relies on.
  --d.hi;
}

const Variant& TCustomClientDataSet::CurrentValue(int index) const {
  const Impl& d = *impl_;
  if (!d.HasRow()) {
    Fail(IsEmpty() ? "Não é possível ler um campo de um conjunto de dados vazio"
                    : "Não é possível ler um campo no fim do conjunto de dados");
  }
  if (index < 0 || index >= d.store.ColumnCount()) FailFieldIndex(index);
  return d.Read(d.order[d.pos], index);
}

std::size_t TCustomClientDataSet::Position() const { return impl_->pos - impl_->lo; }

bool TCustomClientDataSet::ValueAhead(int index, std::size_t ahead, Variant& out) const {
  const Impl& d = *impl_;
  if (d.pos + ahead >= d.hi || index < 0 || index >= d.store.ColumnCount()) return false;
  d.store.ReadInto(index, d.order[d.pos + ahead], out);
  return true;
}

void TCustomClientDataSet::SetCurrentValue(int index, const Variant& value) {
  if (state_ != TDataSetState::dsEdit) Fail("O conjunto de dados não está em edição");
  Impl& d = *impl_;
  if (index < 0 || index >= d.store.ColumnCount()) FailFieldIndex(index);
  d.store.Set(index, d.order[d.pos], value);
  d.Changed();
}

TnClientDataSet::TnClientDataSet() = default;

TnClientDataSet::~TnClientDataSet() = default;

void TnClientDataSet::SetProvider(std::unique_ptr<TObject> provider) { provider_ = std::move(provider); }
