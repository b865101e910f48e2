#include "host/dataset/params.h"

#include "host/dataset/field_value.h"
#include "host/sysutils/sysutils.h"

TParam::TParam(std::string name, TFieldType type, TParamType paramType)
    : name_(std::move(name)), type_(type), paramType_(paramType) {}

Variant TParam::BoundValue() const {
  try {
    // Unlike a field, where clearing the text clears the value, a parameter
    // holding blank text for a number is an error like any other non-number.
    if (value_.IsNull()) return value_;
    switch (type_) {
      case TFieldType::ftInteger:
        return Variant(value_.AsInteger());
      case TFieldType::ftFloat:
        return Variant(value_.AsFloat());
      case TFieldType::ftDate:
      case TFieldType::ftDateTime:
        return Variant::FromDate(value_.AsDateTime());
      default:
        return nrw::dataset::ToFieldType(value_, type_);
    }
  } catch (const Exception& e) {
    // The conversion's own text names the value, not where it came from;
    // with many parameters on a query the name is what the user needs.
    throw Exception("Parâmetro '" + name_ + "': " + e.Message());
  }
}

TParam& TParams::CreateParam(TFieldType type, const std::string& name, TParamType paramType) {
  items_.push_back(std::make_unique<TParam>(name, type, paramType));
  return *items_.back();
}

TParam& TParams::Items(int index) {
  return const_cast<TParam&>(static_cast<const TParams&>(*this).Items(index));
}

const TParam& TParams::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw Exception("Parâmetro de índice " + std::to_string(index) + " não existe: o total de parâmetros é " +
                    std::to_string(Count()));
  }
  return *items_[static_cast<std::size_t>(index)];
}

TParam& TParams::ParamByName(const std::string& name) {
  if (TParam* param = FindParam(name)) return *param;
  throw Exception("Parâmetro '" + name + "' não encontrado");
}

TParam* TParams::FindParam(const std::string& name) {
  return const_cast<TParam*>(static_cast<const TParams&>(*this).FindParam(name));
}

const TParam* TParams::FindParam(const std::string& name) const {
  // A query has a handful of parameters: a scan beats keeping a map in step.
  for (const auto& item : items_) {
    if (SameText(item->Name(), name)) return item.get();
  }
  return nullptr;
}
