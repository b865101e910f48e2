/*
 * Holds each dataset column as tightly as its values allow and widens or loosens that form as
 * values arrive. A packed column keeps whole numbers and whole days as small distances from a
 * base, and texts as offsets into one shared byte buffer; a column of doubles keeps 8 bytes a
 * cell; a plain column falls back to one Variant per row. An append or Set first encodes the
 * value, which may rewrite every existing cell at a greater width, and then stores the cell and
 * its null mark. Reads and comparisons undo the encoding according to the column's form and type.
 * After filling the columns one by one, Seal checks that they agree on the row count.
 */
#include "host/dataset/column_store.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <limits>

#include "host/dataset/field_value.h"
#include "host/sysutils/sysutils.h"

namespace nrw::dataset {

namespace {

using Kind = Variant::Kind;

// The kind of value a column of `type` holds; Null for a column whose type
// is not decided yet, which holds nulls only in the compact forms.
Kind KindOf(TFieldType type) {
  switch (type) {
    case TFieldType::ftInteger: return Kind::Integer;
    case TFieldType::ftBoolean: return Kind::Boolean;
    case TFieldType::ftFloat: return Kind::Float;
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: return Kind::Date;
    case TFieldType::ftString: return Kind::String;
    case TFieldType::ftUnknown: return Kind::Null;
  }
  return Kind::Null;
}

bool IsWhole(TFieldType type) { return type == TFieldType::ftInteger || type == TFieldType::ftBoolean; }

template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int SignOf(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

// The fewest bytes (1, 2, 4 or 8) that hold `n`, signed or not.
std::uint8_t WidthOfSigned(int64_t n) {
  if (n >= INT8_MIN && n <= INT8_MAX) return 1;
  if (n >= INT16_MIN && n <= INT16_MAX) return 2;
  if (n >= INT32_MIN && n <= INT32_MAX) return 4;
  return 8;
}

// For text offsets, which have no sign, so the top bit counts too: 200 fits 1 byte here but takes
// 2 in WidthOfSigned.
std::uint8_t WidthOfUnsigned(std::uint64_t n) {
  if (n <= UINT8_MAX) return 1;
  if (n <= UINT16_MAX) return 2;
  if (n <= UINT32_MAX) return 4;
  return 8;
}

// A day count without a time of day, which a whole number gives back
// exactly (-0 would come back as 0).
bool IsWholeDay(double d) {
  return d == std::trunc(d) && d >= static_cast<double>(INT32_MIN) && d <= static_cast<double>(INT32_MAX) &&
         !(d == 0 && std::signbit(d));
}

template <typename T>
T GetAs(const std::uint8_t* at) {
  // Copying the bytes keeps the read well defined for each T, where a cast of the byte pointer
  // would not.
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

}  // namespace

// ---- bytes ----

ByteBuffer::ByteBuffer(const ByteBuffer& other) {
  if (other.size_ > 0) std::memcpy(Extend(other.size_), other.data_, other.size_);
}

// Capacity at least doubles, starting from 64, so a long run of small appends costs few moves. For
// example, 64 bytes full and 10 more wanted gives 128, while 200 more gives 264. The members
// change after realloc has succeeded, so a bad_alloc leaves the old block owned and readable.
void ByteBuffer::Grow(std::size_t more) {
  const std::size_t needed = size_ + more;
  std::size_t capacity = std::max<std::size_t>(capacity_ * 2, 64);
  if (capacity < needed) capacity = needed;
  void* moved = std::realloc(data_, capacity);
  if (!moved) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(moved);
  capacity_ = capacity;
}

void ByteBuffer::AssignZeros(std::size_t n) {
  // The size goes back to zero first so that Extend hands out the region from the start of the
  // buffer, not from behind the old bytes.
  size_ = 0;
  if (n > 0) std::memset(Extend(n), 0, n);
}

// Leaves the buffer empty with a null pointer, which realloc and free both accept, so it can be
// filled or released again.
void ByteBuffer::Release() noexcept {
  std::free(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

// ---- one column ----

void ColumnStore::Column::Clear(TFieldType columnType) {
  type = columnType;
  // A float needs its 8 bytes whatever its value.
  form = columnType == TFieldType::ftFloat ? Form::Float64 : Form::Packed;
  // A packed column starts at 1 byte a cell; the Encode methods widen it when a value needs more.
  width = form == Form::Float64 ? 8 : 1;
  kind = KindOf(columnType);
  // The next whole number encoded becomes the base.
  based = false;
  base = 0;
  count = 0;
  cells.Clear();
  plain.clear();
  nulls.clear();
  text.Clear();
  // The remembered offsets point into `text`, so they must be forgotten together with it.
  recentCount = 0;
}

// A null fits either compact form, since the null mark carries it. A column of undecided type has
// kind Null, so its first real value fails this test and turns the column plain.
bool ColumnStore::Column::TakesCompact(const Variant& value) const {
  return form != Form::Plain && (value.IsNull() || value.kind() == kind);
}

// The cell without sign extension, as text offsets and the bits of doubles need it: a 1-byte cell
// 0xC8 is 200 here, but -56 from the base in Whole.
std::uint64_t ColumnStore::Column::Raw(std::size_t row) const {
  const std::uint8_t* at = cells.Data() + row * width;
  switch (width) {
    case 1: return GetAs<std::uint8_t>(at);
    case 2: return GetAs<std::uint16_t>(at);
    case 4: return GetAs<std::uint32_t>(at);
    default: return GetAs<std::uint64_t>(at);
  }
}

int64_t ColumnStore::Column::Whole(std::size_t row) const {
  const std::uint8_t* at = cells.Data() + row * width;
  switch (width) {
    case 1: return base + GetAs<int8_t>(at);
    case 2: return base + GetAs<int16_t>(at);
    case 4: return base + GetAs<int32_t>(at);
    default: return base + GetAs<int64_t>(at);
  }
}

// Cells re-encoded `newWidth` bytes wide. `fold` moves the base into the
// cells (8 bytes hold any whole number on its own, where a distance from
// the base might not fit).
void ColumnStore::Column::Repack(std::uint8_t newWidth, bool fold) {
  const bool whole = type != TFieldType::ftString;
  // All values are decoded before the buffer is wiped, because Whole and Raw depend on the old
  // width and base. Only `count` rows are rewritten; a row being appended is not among them yet.
  std::vector<std::uint64_t> values(count);
  for (std::size_t row = 0; row < count; ++row) {
    values[row] = whole ? static_cast<std::uint64_t>(Whole(row) - (fold ? 0 : base)) : Raw(row);
  }
  if (fold) base = 0;
  width = newWidth;
  cells.AssignZeros(count * width);
  for (std::size_t row = 0; row < count; ++row) Put(row, values[row]);
}

// Returns the cell for `n`, widening the column first if needed. With base 1000, 1100 is stored as
// 100 in 1 byte; 1200 is 200 away, so the column is repacked to 2 bytes and 200 returned. The
// caller must read `width` after this call, not before.
std::uint64_t ColumnStore::Column::EncodeWhole(int64_t n) {
  if (!based) {
    base = n;
    based = true;
  }
  int64_t distance = 0;
  // The subtraction itself can overflow, as for INT64_MAX with base -1. That case, like a distance
  // needing 8 bytes, goes on to the folded form below.
  if (width < 8 && !__builtin_sub_overflow(n, base, &distance)) {
    const std::uint8_t needed = WidthOfSigned(distance);
    if (needed <= width) return static_cast<std::uint64_t>(distance);
    if (needed < 8) {
      Repack(needed, false);
      return static_cast<std::uint64_t>(distance);
    }
  }
  if (width < 8) Repack(8, true);
  // At 8 bytes the base has been folded to 0, so this is `n` itself.
  return static_cast<std::uint64_t>(n - base);
}

// Offsets grow with the text buffer, so the column widens when one passes 255, 65535 or
// 4294967295.
std::uint64_t ColumnStore::Column::EncodeOffset(std::uint64_t offset) {
  const std::uint8_t needed = WidthOfUnsigned(offset);
  if (needed > width) Repack(needed, false);
  return offset;
}

// Whole days become days with a time: every cell a double.
void ColumnStore::Column::MakeFloat64() {
  // Taken out before `form`, `width` and `base` change, as Whole needs the old ones. Null marks
  // are kept apart from the cells and stay valid.
  std::vector<double> days(count);
  for (std::size_t row = 0; row < count; ++row) days[row] = static_cast<double>(Whole(row));
  form = Form::Float64;
  width = 8;
  base = 0;
  cells.AssignZeros(count * width);
  for (std::size_t row = 0; row < count; ++row) Put(row, std::bit_cast<std::uint64_t>(days[row]));
}

// 45000.0 stays a packed whole number; a first 45000.5 turns the whole column into doubles. It
// then remains so until Clear, even if later days are whole.
std::uint64_t ColumnStore::Column::EncodeDay(double d) {
  if (form == Form::Packed && IsWholeDay(d)) return EncodeWhole(static_cast<int64_t>(d));
  if (form == Form::Packed) MakeFloat64();
  return std::bit_cast<std::uint64_t>(d);
}

std::uint64_t ColumnStore::Column::Encode(const Variant& value) {
  switch (type) {
    case TFieldType::ftInteger:
      return EncodeWhole(value.AsInteger());
    case TFieldType::ftBoolean:
      return EncodeWhole(value.AsBoolean() ? 1 : 0);
    case TFieldType::ftFloat:
      return std::bit_cast<std::uint64_t>(value.AsFloat());
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
      return EncodeDay(value.AsDateTime());
    case TFieldType::ftString:
      return EncodeOffset(StoreText(value.Text()));
    case TFieldType::ftUnknown:
      break;
  }
  return 0;
}

// Reads the length prefix, 7 bits a byte with the low bits first and the high bit meaning that
// more follow. The bytes 0xAC 0x02 give 44 + (2 << 7) = 300. The view points into `text`, so it
// must not be kept across an append that may move the buffer.
std::string_view ColumnStore::Column::TextAt(std::uint64_t offset) const {
  const char* p = reinterpret_cast<const char*>(text.Data()) + offset;
  std::size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return {p, length};
}

// Returns the offset of the text, reusing one of the recently stored copies when equal, so runs of
// repeated values share their bytes. Because rows can share a text, stored bytes are not
// overwritten: Set on a text column adds a new text, and the old bytes remain until Clear.
std::uint64_t ColumnStore::Column::StoreText(std::string_view value) {
  const std::size_t kept = std::min(recentCount, recent.size());
  for (std::size_t i = 0; i < kept; ++i) {
    if (recentLength[i] == value.size() && TextAt(recent[i]) == value) return recent[i];
  }
  const std::uint64_t offset = text.Size();
  // Ten groups of 7 bits cover a 64-bit length.
  std::uint8_t prefix[10];
  std::size_t used = 0;
  std::size_t length = value.size();
  while (length >= 0x80) {
    prefix[used++] = static_cast<std::uint8_t>((length & 0x7F) | 0x80);
    length >>= 7;
  }
  prefix[used++] = static_cast<std::uint8_t>(length);
  std::uint8_t* at = text.Extend(used + value.size());
  std::memcpy(at, prefix, used);
  if (!value.empty()) std::memcpy(at + used, value.data(), value.size());
  // The slots form a ring: once all are taken, the oldest stored text gives up its place.
  const std::size_t slot = recentCount++ % recent.size();
  recent[slot] = offset;
  recentLength[slot] = value.size();
  return offset;
}

void ColumnStore::Column::MakePlain() {
  std::vector<Variant> values(Size());
  // Rows must be read out before Clear discards the cells; Clear also resets `form`, which is why
  // Plain is set last.
  for (std::size_t row = 0; row < values.size(); ++row) ReadInto(row, values[row]);
  Clear(type);
  plain = std::move(values);
  form = Form::Plain;
}

void ColumnStore::Column::AppendOther(const Variant& value) {
  if (!TakesCompact(value)) {
    if (form != Form::Plain) MakePlain();
    plain.push_back(value);
    return;
  }
  // Encoding comes before Extend because it may repack the column: the room added must be of the
  // new width, and `count` must still exclude this row.
  const std::uint64_t cell = value.IsNull() ? 0 : Encode(value);
  cells.Extend(width);
  Put(count, cell);
  if (value.IsNull()) MarkNull(count, true);
  ++count;
}

void ColumnStore::Column::AppendNull() {
  if (form == Form::Plain) {
    plain.emplace_back();
    return;
  }
  AppendCell(0);
  MarkNull(count - 1, true);
}

// Stores the number without building a Variant when the column is a compact integer one; otherwise
// the value takes the general way through Append. The other typed appends below follow the same
// pattern.
void ColumnStore::Column::AppendWhole(int64_t n) {
  if (form == Form::Plain || type != TFieldType::ftInteger) {
    Append(Variant(n));
    return;
  }
  AppendCell(EncodeWhole(n));
}

void ColumnStore::Column::AppendReal(double x) {
  if (form == Form::Plain || type != TFieldType::ftFloat) {
    Append(Variant(x));
    return;
  }
  AppendCell(std::bit_cast<std::uint64_t>(x));
}

void ColumnStore::Column::AppendDay(double d) {
  if (form == Form::Plain || (type != TFieldType::ftDate && type != TFieldType::ftDateTime)) {
    Append(Variant::FromDate(d));
    return;
  }
  AppendCell(EncodeDay(d));
}

void ColumnStore::Column::AppendText(std::string_view value) {
  if (form == Form::Plain || type != TFieldType::ftString) {
    Append(Variant(std::string(value)));
    return;
  }
  AppendCell(EncodeOffset(StoreText(value)));
}

// One bit per row: row 70 is bit 6 of word 1. The vector grows only when a null is marked, so
// clearing a mark beyond its end has nothing to do.
void ColumnStore::Column::MarkNull(std::size_t row, bool null) {
  const std::size_t word = row / 64;
  const std::uint64_t bit = std::uint64_t{1} << (row % 64);
  if (null) {
    if (word >= nulls.size()) nulls.resize(word + 1, 0);
    nulls[word] |= bit;
  } else if (word < nulls.size()) {
    nulls[word] &= ~bit;
  }
}

void ColumnStore::Column::Set(std::size_t row, const Variant& value) {
  if (!TakesCompact(value)) {
    if (form != Form::Plain) MakePlain();
    plain[row] = value;
    return;
  }
  // Encode may widen the column or turn its days into doubles, so it has to finish before Put
  // writes the cell.
  const std::uint64_t cell = value.IsNull() ? 0 : Encode(value);
  Put(row, cell);
  MarkNull(row, value.IsNull());
}

double ColumnStore::Column::FloatAt(std::size_t row) const {
  if (form == Form::Packed) return static_cast<double>(Whole(row));
  return std::bit_cast<double>(Raw(row));
}

void ColumnStore::Column::ReadInto(std::size_t row, Variant& out) const {
  if (form == Form::Plain) {
    out = plain[row];
    return;
  }
  // Tested before the cell is decoded: a null's cell is only a filler, and a 0 there would read as
  // the base or as the first text.
  if (IsNull(row)) {
    out = Variant();
    return;
  }
  switch (type) {
    case TFieldType::ftInteger: out = Variant(Whole(row)); return;
    case TFieldType::ftBoolean: out = Variant(Whole(row) != 0); return;
    case TFieldType::ftFloat: out = Variant(FloatAt(row)); return;
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: out = Variant::FromDate(FloatAt(row)); return;
    case TFieldType::ftString: out.AssignText(TextAt(Raw(row))); return;
    case TFieldType::ftUnknown: break;
  }
  out = Variant();
}

// Nulls come before all values and equal each other. CompareTo must keep this same order, because
// the dataset sorts its rows with Compare and then binary-searches them with CompareTo.
int ColumnStore::Column::Compare(std::size_t a, std::size_t b) const {
  if (form == Form::Plain) return CompareValues(plain[a], plain[b]);
  const bool aNull = IsNull(a);
  const bool bNull = IsNull(b);
  if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);
  if (type == TFieldType::ftString) return SignOf(TextAt(Raw(a)).compare(TextAt(Raw(b))));
  if (form == Form::Packed) return Sign(Whole(a), Whole(b));
  return Sign(FloatAt(a), FloatAt(b));
}

int ColumnStore::Column::CompareTo(std::size_t row, const Variant& value) const {
  // A value of another kind cannot be compared with the raw cells, so the row is decoded and both
  // go to CompareValues. A null value stays on the compact path.
  if (form == Form::Plain || (!value.IsNull() && value.kind() != kind)) {
    Variant here;
    ReadInto(row, here);
    return CompareValues(here, value);
  }
  const bool aNull = IsNull(row);
  const bool bNull = value.IsNull();
  if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);
  if (type == TFieldType::ftString) return SignOf(TextAt(Raw(row)).compare(value.Text()));
  if (IsWhole(type)) return Sign(Whole(row), value.AsInteger());
  return Sign(FloatAt(row), value.AsFloat());
}

// ---- the store ----

void ColumnStore::Reset(const std::vector<TFieldType>& types) {
  // Columns that remain are cleared rather than built anew, so their vectors keep their capacity
  // for the next fill. The row count stays 0 until Seal.
  columns_.resize(types.size());
  for (std::size_t c = 0; c < types.size(); ++c) columns_[c].Clear(types[c]);
  rows_ = 0;
}


// Columns are filled independently, so a missed or doubled append shows up here. `rows_` is set
// only once every column agrees; a throw leaves it as it was.
void ColumnStore::Seal(std::size_t rows) {
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].Size() != rows) {
      throw Exception("A coluna " + std::to_string(c) + " tem " + std::to_string(columns_[c].Size()) +
                      " valores para " + std::to_string(rows) + " linhas");
    }
  }
  rows_ = rows;
}

void ColumnStore::Convert(int column, TFieldType type) {
  Column& old = columns_[static_cast<std::size_t>(column)];
  // Built aside and moved in at the end, so that a value ToFieldType refuses leaves the old column
  // whole.
  Column fresh;
  fresh.Clear(type);
  Variant value;
  for (std::size_t row = 0; row < old.Size(); ++row) {
    old.ReadInto(row, value);
    fresh.Append(ToFieldType(value, type));
  }
  old = std::move(fresh);
}

Variant ColumnStore::Value(int column, std::size_t row) const {
  Variant value;
  ReadInto(column, row, value);
  return value;
}

void ColumnStore::ReadInto(int column, std::size_t row, Variant& out) const {
  columns_[static_cast<std::size_t>(column)].ReadInto(row, out);
}

void ColumnStore::Set(int column, std::size_t row, const Variant& value) {
  columns_[static_cast<std::size_t>(column)].Set(row, value);
}

int ColumnStore::Compare(int column, std::size_t a, std::size_t b) const {
  return columns_[static_cast<std::size_t>(column)].Compare(a, b);
}

int ColumnStore::CompareTo(int column, std::size_t row, const Variant& value) const {
  return columns_[static_cast<std::size_t>(column)].CompareTo(row, value);
}

}  // namespace nrw::dataset
