// TnpqParamItem and TnpqPowerParam: the report's named parameters. Every
// value is held as text, as the user typed it or the plug-in set it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/sysutils/date_time.h"
#include "host/sysutils/sysutils.h"

// Declared kind of a report parameter; it decides how GetAsDate and
// GetAsInteger read the text, never what the text may hold.
enum class TnpqParamKind { Text, Integer, Date };

class TnpqParamItem : public TObject {
 public:
  TnpqParamItem(std::string name, TnpqParamKind kind, std::string value);

  const std::string& Name() const { return name_; }
  TnpqParamKind Kind() const { return kind_; }
  // Valid until the item's value is next set or the item goes.
  const std::string& GetAsString() const { return value_; }
  // The text parsed in the short date form; the zero date when it does not
  // parse.
  TDateTime GetAsDate() const;
  // The text as a whole number; 0 when it is not one.
  int64_t GetAsInteger() const;
  // Assigned in place: the plug-in sets the same parameters for every
  // printed line, and the text keeps its room from one line to the next.
  void SetAsString(std::string_view value) {
    if (value_ == value) return;
    value_.assign(value);
    ++changes_;
  }
  // Counts the changes of the text: a reader that copied it at a count still
  // holds it while the count stays.
  uint64_t Changes() const { return changes_; }
  // A new kind and text for the item, counted as a change.
  void Replace(TnpqParamKind kind, std::string_view value) {
    kind_ = kind;
    value_.assign(value);
    ++changes_;
  }

 private:
  std::string name_;
  TnpqParamKind kind_;
  std::string value_;
  uint64_t changes_ = 0;
};

// The collection owns its items: a reference or pointer to one stays valid
// until that item is removed or the collection goes (Add of an existing
// name keeps the item).
class TnpqPowerParam : public TObject {
 public:
  // Longest parameter name, as the engine passes names as short strings.
  static constexpr size_t MaxNameLength = 128;

  // Adds a parameter, or replaces the kind and value of one of that name.
  // Raises Exception for an empty name or one over MaxNameLength.
  TnpqParamItem& Add(const std::string& name, TnpqParamKind kind, const std::string& value);
  // Removes a parameter; false when there was none.
  bool Remove(const std::string& name);

  // Names match without regard to case. GetValues and Param raise Exception
  // "Parâmetro 'X' não existe no relatório." for a name the report lacks;
  // ParamUnCheck gives nullptr. SetValues adds a text parameter when the
  // report lacks it (the layout's output parameters C1..C9 and R*).
  std::string GetValues(const std::string& name) const;
  void SetValues(const std::string& name, const std::string& value);
  TnpqParamItem& Param(const std::string& name) const;
  TnpqParamItem* ParamUnCheck(const std::string& name) const;

  int Count() const { return static_cast<int>(items_.size()); }
  // The item at `index`, in the order the parameters were added. Raises
  // Exception "Parâmetro de índice N não existe: o total de parâmetros é M."
  TnpqParamItem& Items(int index) const;

  // Changes whenever a parameter is added or removed, never when a value is
  // set: an item found by name stays the item of that name until then, so a
  // caller may keep it instead of looking the name up for every band.
  uint64_t Generation() const { return generation_; }

 private:
  std::vector<std::unique_ptr<TnpqParamItem>> items_;
  // The plug-in sets parameters for every printed line: any spelling of a
  // name finds its item for one hash, with no folded copy.
  std::unordered_map<std::string, TnpqParamItem*, TextHashIgnoreCase, TextEqualIgnoreCase> byName_;
  uint64_t generation_ = 0;
};
