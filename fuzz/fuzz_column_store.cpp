// The column store behind every client dataset, driven by the input as a
// list of appends (general, or the one for the value's kind) and overwrites
// of values of any kind and size. What must
// hold: each value reads back with the kind and the bits it was given,
// whatever widening the column went through, and two rows, or a row and a
// value, compare as the values themselves do.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/dataset/column_store.h"
#include "host/dataset/field_value.h"

namespace {

using ctps_fuzz::Check;
using nrw::dataset::ColumnStore;
using nrw::dataset::CompareValues;

// Reads the input front to back; past its end every read gives zeros.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint64_t Bits(int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | Byte();
    return v;
  }
  std::string Text(size_t length) {
    std::string s;
    while (s.size() < length && More()) s += static_cast<char>(Byte());
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A value of any kind; numbers of 1 to 8 bytes, so that small and large
// ones both come often.
// `kind` 0 to 5 forces null, integer, float, date, text or boolean; -1
// lets the input choose.
Variant NextValue(Reader& in, int kind) {
  const uint8_t head = in.Byte();
  const int bytes = 1 + (head >> 5);
  switch (kind >= 0 ? kind : head % 6) {
    case 0: return Variant();
    case 1: {
      const uint64_t bits = in.Bits(bytes);
      // Sign-extended from its width, so negative values come as often.
      const int shift = 64 - 8 * bytes;
      return Variant(shift > 0 ? static_cast<int64_t>(bits << shift) >> shift : static_cast<int64_t>(bits));
    }
    case 2: return Variant(std::bit_cast<double>(in.Bits(8)));
    case 3: {
      // Mostly whole days; a day with a time (or any double) now and then.
      if (head & 0x10) return Variant::FromDate(std::bit_cast<double>(in.Bits(8)));
      return Variant::FromDate(static_cast<double>(static_cast<int32_t>(in.Bits(bytes > 4 ? 4 : bytes))));
    }
    case 4: {
      const size_t length = (head & 0x10) ? in.Bits(2) % 600 : in.Byte() % 8;
      return Variant(in.Text(length));
    }
    default: return Variant((head & 0x10) != 0);
  }
}

bool Identical(const Variant& a, const Variant& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Variant::Kind::Null: return true;
    case Variant::Kind::String: return a.Text() == b.Text();
    case Variant::Kind::Float:
    case Variant::Kind::Date:
      return std::bit_cast<uint64_t>(a.AsFloat()) == std::bit_cast<uint64_t>(b.AsFloat());
    default: return a.AsInteger() == b.AsInteger();
  }
}

struct ColumnKind {
  TFieldType type;
  int kind;  // of NextValue
};
const ColumnKind kTypes[] = {{TFieldType::ftInteger, 1}, {TFieldType::ftFloat, 2},   {TFieldType::ftString, 4},
                             {TFieldType::ftDate, 3},    {TFieldType::ftDateTime, 3}, {TFieldType::ftBoolean, 5},
                             {TFieldType::ftUnknown, 0}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Reader in(data, size);
  const ColumnKind column = kTypes[in.Byte() % std::size(kTypes)];
  ColumnStore store({column.type});
  std::vector<Variant> expected;
  while (in.More() && expected.size() < 4096) {
    const uint8_t op = in.Byte();
    // Mostly values of the column's own kind, as a query gives them, some
    // nulls, and now and then anything at all.
    const int kind = (op & 0xF0) == 0 ? -1 : (op & 0x0C) == 0 ? 0 : column.kind;
    Variant value = NextValue(in, kind);
    if (op % 8 != 0 || expected.empty()) {
      // Half through the appends a fill uses for each kind.
      if ((op & 1) == 0) {
        store.Append(0, value);
      } else {
        switch (value.kind()) {
          case Variant::Kind::Null: store.AppendNull(0); break;
          case Variant::Kind::Integer: store.AppendWhole(0, value.AsInteger()); break;
          case Variant::Kind::Float: store.AppendReal(0, value.AsFloat()); break;
          case Variant::Kind::Date: store.AppendDay(0, value.AsDateTime()); break;
          case Variant::Kind::String: store.AppendText(0, value.Text()); break;
          case Variant::Kind::Boolean: store.Append(0, value); break;
        }
      }
      expected.push_back(value);
    } else {
      const size_t row = in.Bits(2) % expected.size();
      store.Set(0, row, value);
      expected[row] = value;
    }
  }
  store.Seal(expected.size());

  for (size_t row = 0; row < expected.size(); ++row) {
    const Variant got = store.Value(0, row);
    Check(Identical(got, expected[row]), "a value reads back as it was given", input,
          "row " + std::to_string(row));
  }
  // Neighbours and a spread of pairs: enough to meet every form.
  for (size_t a = 0; a < expected.size(); ++a) {
    for (size_t b : {a, (a + 1) % expected.size(), (a * 7 + 3) % expected.size()}) {
      const int want = CompareValues(expected[a], expected[b]);
      Check(store.Compare(0, a, b) == want, "rows compare as their values", input,
            "rows " + std::to_string(a) + ", " + std::to_string(b));
      Check(store.CompareTo(0, a, expected[b]) == want, "a row compares with a value as the values", input,
            "rows " + std::to_string(a) + ", " + std::to_string(b));
    }
  }
  return 0;
}
