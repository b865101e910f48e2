// The rows of a client dataset, kept by column in the narrowest form each
// column's type allows. A report holds the main dataset of tens of
// thousands of contracts for the whole run, so a whole number, a day or a
// text's offset takes 1 to 4 bytes rather than a Variant's 40, and a text
// repeated row after row is kept once. Whatever is stored reads back
// exactly as it was given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/dataset/field.h"
#include "host/sysutils/variant.h"

namespace nrw::dataset {

// A growing run of bytes. Unlike a vector it grows by realloc, which moves
// a large buffer by remapping its pages rather than copying them into a new
// one, so filling a column of a hundred thousand rows never holds it twice.
// A pointer into it (Data, Extend) stays valid until the buffer next grows;
// growing past the memory there is raises std::bad_alloc, the contents kept.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  // A copy holds the contents in a buffer of their size.
  ByteBuffer(const ByteBuffer& other);
  ByteBuffer& operator=(const ByteBuffer& other) {
    if (this != &other) {
      ByteBuffer copy(other);
      Release();
      Take(copy);
    }
    return *this;
  }
  ByteBuffer(ByteBuffer&& other) noexcept { Take(other); }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ~ByteBuffer() { Release(); }

  std::uint8_t* Data() { return data_; }
  const std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  // Keeps the memory for the next fill.
  void Clear() { size_ = 0; }
  // `n` more bytes, uninitialised; returns where they start.
  std::uint8_t* Extend(std::size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    std::uint8_t* at = data_ + size_;
    size_ += n;
    return at;
  }
  // `n` zero bytes in place of the contents.
  void AssignZeros(std::size_t n);

 private:
  void Grow(std::size_t more);
  void Release() noexcept;
  void Take(ByteBuffer& other) noexcept {
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Column and row indexes are not checked: the client dataset, the one
// reader, keeps them in range. Memory that runs out raises std::bad_alloc.
class ColumnStore {
 public:
  ColumnStore() = default;
  explicit ColumnStore(const std::vector<TFieldType>& types) { Reset(types); }
  ColumnStore(ColumnStore&&) = default;
  ColumnStore& operator=(ColumnStore&&) = default;
  // A store of the same rows, on memory of its own: copies are only ever
  // made this way, never by accident.
  ColumnStore Copy() const { return *this; }

  // Empties the store for columns of these types. The memory it already
  // holds is kept, so a store refilled for every contract allocates only
  // while it grows.
  void Reset(const std::vector<TFieldType>& types);

  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TFieldType Type(int column) const { return columns_[static_cast<std::size_t>(column)].type; }
  // Rows are counted by Seal; values appended since are not rows yet.
  std::size_t RowCount() const { return rows_; }

  // Appends the next value of `column`. A value of the column's type (or
  // null) takes the compact form; any other kind is kept too, the column then
  // holding plain values.
  void Append(int column, const Variant& value) { columns_[static_cast<std::size_t>(column)].Append(value); }
  // The same for the common cases of a fill, without a Variant: a null, a
  // whole number, a float, a day (with or without a time) or a text. A
  // value of a kind the column's type does not hold goes through Append.
  void AppendNull(int column) { At(column).AppendNull(); }
  void AppendWhole(int column, int64_t n) { At(column).AppendWhole(n); }
  void AppendReal(int column, double x) { At(column).AppendReal(x); }
  void AppendDay(int column, TDateTime d) { At(column).AppendDay(d); }
  void AppendText(int column, std::string_view text) { At(column).AppendText(text); }
  // Declares the rows complete: raises Exception "A coluna N tem M valores
  // para R linhas" (N from 0) unless every column holds exactly `rows`
  // values.
  void Seal(std::size_t rows);

  // Gives the column another type, each value converted as a field of that
  // type converts what it is given (integer to float, say). Raises
  // Exception as that conversion does, leaving the column as it was.
  void Convert(int column, TFieldType type);

  Variant Value(int column, std::size_t row) const;
  // The same value written into `out`, reusing the buffer of a text it holds.
  void ReadInto(int column, std::size_t row, Variant& out) const;
  // Replaces one value. A replaced text stays in the column's buffer until
  // the next Reset: edits are few, refills many.
  void Set(int column, std::size_t row, const Variant& value);

  // Three-way order of two rows, or of a row and a value, on one column, as
  // CompareValues orders the values themselves.
  int Compare(int column, std::size_t a, std::size_t b) const;
  int CompareTo(int column, std::size_t row, const Variant& value) const;

 private:
  // Packed: whole numbers, booleans and whole days, each stored as its
  // distance from the column's first value, and text offsets, in cells of
  // 1, 2, 4 or 8 bytes, as wide as the column has needed so far. Float64:
  // floats and days with a time. Plain: Variants, for values not of the
  // column's type.
  enum class Form : std::uint8_t { Packed, Float64, Plain };

  struct Column {
    TFieldType type = TFieldType::ftUnknown;
    Form form = Form::Packed;
    std::uint8_t width = 1;  // bytes a cell, Packed and Float64
    bool based = false;      // Packed: `base` is set
    int64_t base = 0;        // Packed numbers: the value a cell of 0 stands for
    // Values so far, nulls included (Plain keeps its own count).
    std::size_t count = 0;
    Variant::Kind kind = Variant::Kind::Null;  // what a value of `type` is
    ByteBuffer cells;
    std::vector<Variant> plain;
    // Packed and Float64: a bit per value, set for a null; words past the
    // end stand for values that are not null, so a column without nulls
    // keeps none.
    std::vector<std::uint64_t> nulls;
    // Text columns: each distinct text behind its length; a cell holds the
    // offset of its text. Texts that recur within a few rows (the company of
    // a run of contracts, a class type) are kept once.
    ByteBuffer text;
    std::array<std::uint64_t, 8> recent{};
    std::array<std::size_t, 8> recentLength{};
    std::size_t recentCount = 0;

    void Clear(TFieldType columnType);
    std::size_t Size() const { return form == Form::Plain ? plain.size() : count; }
    bool TakesCompact(const Variant& value) const;
    // Inline for the common case, a non-null value of the column's kind:
    // the fill of every query goes through here once a value.
    void Append(const Variant& value) {
      if (form == Form::Plain || value.kind() != kind || kind == Variant::Kind::Null) {
        AppendOther(value);
        return;
      }
      const std::uint64_t cell = Encode(value);
      cells.Extend(width);
      Put(count++, cell);
    }
    void AppendOther(const Variant& value);
    void AppendCell(std::uint64_t cell) {
      cells.Extend(width);
      Put(count++, cell);
    }
    void AppendNull();
    void AppendWhole(int64_t n);
    void AppendReal(double x);
    void AppendDay(double d);
    void AppendText(std::string_view value);
    std::uint64_t EncodeDay(double d);
    void Set(std::size_t row, const Variant& value);
    // The cell of a non-null value of the column's kind; the column may
    // widen on the way, so the cell is in the form it has afterwards.
    std::uint64_t Encode(const Variant& value);
    std::uint64_t EncodeWhole(int64_t n);
    std::uint64_t EncodeOffset(std::uint64_t offset);
    void Repack(std::uint8_t newWidth, bool fold);
    void MakeFloat64();
    void MakePlain();
    void Put(std::size_t row, std::uint64_t cell) {
      std::uint8_t* at = cells.Data() + row * width;
      switch (width) {
        case 1: PutAs<std::uint8_t>(at, cell); break;
        case 2: PutAs<std::uint16_t>(at, cell); break;
        case 4: PutAs<std::uint32_t>(at, cell); break;
        default: PutAs<std::uint64_t>(at, cell); break;
      }
    }
    template <typename T>
    static void PutAs(std::uint8_t* at, std::uint64_t cell) {
      const auto v = static_cast<T>(cell);
      std::memcpy(at, &v, sizeof v);
    }
    void MarkNull(std::size_t row, bool null);
    bool IsNull(std::size_t row) const {
      const std::size_t word = row / 64;
      return word < nulls.size() && ((nulls[word] >> (row % 64)) & 1) != 0;
    }
    std::uint64_t Raw(std::size_t row) const;
    int64_t Whole(std::size_t row) const;
    std::uint64_t StoreText(std::string_view value);
    std::string_view TextAt(std::uint64_t offset) const;
    double FloatAt(std::size_t row) const;
    void ReadInto(std::size_t row, Variant& out) const;
    int Compare(std::size_t a, std::size_t b) const;
    int CompareTo(std::size_t row, const Variant& value) const;
  };

  ColumnStore(const ColumnStore&) = default;
  ColumnStore& operator=(const ColumnStore&) = default;

  Column& At(int column) { return columns_[static_cast<std::size_t>(column)]; }

  std::vector<Column> columns_;
  std::size_t rows_ = 0;
};

}  // namespace nrw::dataset
