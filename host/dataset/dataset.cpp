/*
 * Keeps the columns of a dataset and finds them by position or by name, leaving the cursor and row
 * access to derived classes. Fields are held through unique_ptr, so adding a column never moves an
 * existing TField. Look-ups that must succeed end in Fail, which throws, so no return follows it.
 */
#include "host/dataset/dataset.h"

#include <atomic>

#include "host/sysutils/sysutils.h"

namespace {

std::atomic<int> liveDataSets{0};

}  // namespace

TDataSet::TDataSet() { ++liveDataSets; }

TDataSet::~TDataSet() { --liveDataSets; }

int TDataSet::LiveCount() { return liveDataSets.load(); }

TField& TDataSet::Fields(int index) const {
  if (index < 0 || index >= FieldCount()) FailFieldIndex(index);
  return *fields_[static_cast<std::size_t>(index)];
}

TField* TDataSet::FindField(const std::string& name) const {
  // With two columns of one name (a join without aliases), the first wins,
  // as a look-up by name on the platform finds the first.
  if (FieldCount() <= kFieldsWalked) {
    for (const auto& field : fields_)
      if (SameText(field->FieldName(), name)) return field.get();
    return nullptr;
  }
  if (fieldIndex_.empty()) {
    // emplace leaves an existing key alone: with "Total" at 3 and "TOTAL" at 7 the index keeps 3,
    // the same answer the walk gives.
    for (int i = 0; i < FieldCount(); ++i) fieldIndex_.emplace(fields_[static_cast<std::size_t>(i)]->FieldName(), i);
  }
  auto it = fieldIndex_.find(std::string_view(name));
  return it == fieldIndex_.end() ? nullptr : fields_[static_cast<std::size_t>(it->second)].get();
}

TField& TDataSet::FieldByName(const std::string& name) const {
  if (TField* field = FindField(name)) return *field;
  Fail("Campo '" + name + "' não encontrado");
}

TField& TDataSet::AddField(const std::string& name, TFieldType type) {
  const int index = FieldCount();
  fields_.push_back(std::make_unique<TField>(*this, name, type, index));
  // A filled index would miss the new column; emptying it makes the next wide look-up rebuild it.
  fieldIndex_.clear();
  return *fields_.back();
}

void TDataSet::ClearFields() {
  fieldIndex_.clear();
  fields_.clear();
}

void TDataSet::Fail(const std::string& message) const {
  throw Exception(name_.empty() ? message : name_ + ": " + message);
}

void TDataSet::FailFieldIndex(int index) const {
  Fail("Campo de índice " + std::to_string(index) + " não existe: o total de campos é " +
       std::to_string(FieldCount()));
}
