// TParams/TParam: a collection of named, typed input parameters for a query.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/dataset/field.h"
#include "host/sysutils/variant.h"

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput };

class TParam : public TObject {
 public:
  TParam(std::string name, TFieldType type, TParamType paramType);

  const std::string& Name() const { return name_; }
  TFieldType DataType() const { return type_; }
  TParamType ParamType() const { return paramType_; }

  // The value as given. A parameter declared as integer keeps a text value
  // as text; AsInteger (and binding) converts it then, and raises Exception
  // for text that is not a number.
  const Variant& Value() const { return value_; }
  void SetValue(const Variant& v) { value_ = v; }
  void SetAsInteger(int64_t v) { value_ = Variant(v); }
  void SetAsString(const std::string& v) { value_ = Variant(v); }
  void SetAsDateTime(TDateTime v) { value_ = Variant::FromDate(v); }
  int64_t AsInteger() const { return value_.AsInteger(); }
  std::string AsString() const { return value_.AsString(); }
  // The value converted to the declared type, as it is bound to SQL; null
  // stays null. Raises Exception "Parâmetro 'X': " and the conversion's own
  // message for a value the type cannot take.
  Variant BoundValue() const;

 private:
  std::string name_;
  TFieldType type_;
  TParamType paramType_;
  Variant value_;
};

class TParams : public TObject {
 public:
  TParams() = default;
  TParams(const TParams&) = delete;
  TParams& operator=(const TParams&) = delete;

  // Every parameter belongs to the collection: a reference or pointer to one
  // stays valid until Clear or the collection goes.
  // Appends a parameter (a name already there is not checked: the first of
  // a name is the one found).
  TParam& CreateParam(TFieldType type, const std::string& name, TParamType paramType);
  int Count() const { return static_cast<int>(items_.size()); }
  // Raises Exception "Parâmetro de índice N não existe: o total de
  // parâmetros é M".
  TParam& Items(int index);
  const TParam& Items(int index) const;
  // Matched without regard to case; ParamByName raises Exception "Parâmetro
  // 'X' não encontrado", FindParam gives nullptr.
  TParam& ParamByName(const std::string& name);
  TParam* FindParam(const std::string& name);
  const TParam* FindParam(const std::string& name) const;
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};
