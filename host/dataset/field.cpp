/*
 * Turns reads and writes of one column into calls on the owning dataset, which knows the current
 * row; the field itself stores no value. Reads fetch by position and let Variant convert, while
 * the typed setters funnel into SetValue.
 */
#include "host/dataset/field.h"

#include "host/dataset/dataset.h"
#include "host/dataset/field_value.h"
#include "host/sysutils/format_float.h"

TField::TField(TDataSet& dataset, std::string name, TFieldType type, int index)
    : dataset_(&dataset), name_(std::move(name)), type_(type), index_(index) {}

bool TField::IsNull() const { return dataset_->CurrentValue(index_).IsNull(); }

std::string TField::AsString() const {
  const Variant& v = dataset_->CurrentValue(index_);
  if (v.IsNull()) return {};
  // The declared type picks the text form, not the variant's own kind.
  switch (type_) {
    case TFieldType::ftDate:
      return DateToStr(v.AsDateTime());
    case TFieldType::ftDateTime:
      return DateTimeToStr(v.AsDateTime());
    case TFieldType::ftFloat:
      return FloatToStr(v.AsFloat());
    case TFieldType::ftBoolean:
      return v.AsBoolean() ? "True" : "False";
    default:
      return v.AsString();
  }
}

int64_t TField::AsInteger() const { return dataset_->CurrentValue(index_).AsInteger(); }

double TField::AsFloat() const { return dataset_->CurrentValue(index_).AsFloat(); }

TDateTime TField::AsDateTime() const { return dataset_->CurrentValue(index_).AsDateTime(); }

Variant TField::Value() const { return dataset_->CurrentValue(index_); }

void TField::SetAsInteger(int64_t v) { SetValue(Variant(v)); }

void TField::SetAsFloat(double v) { SetValue(Variant(v)); }

void TField::SetAsString(const std::string& v) { SetValue(Variant(v)); }

void TField::SetAsDateTime(TDateTime v) { SetValue(Variant::FromDate(v)); }

void TField::SetValue(const Variant& v) {
  // The conversion runs before the dataset is called, so when it throws, the row keeps its old
  // value.
  dataset_->SetCurrentValue(index_, nrw::dataset::ToFieldType(v, type_));
}

// Null needs no conversion, as ToFieldType would return it unchanged.
void TField::Clear() { dataset_->SetCurrentValue(index_, Variant()); }
