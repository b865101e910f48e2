// How the client dataset orders values and fits a value to a column's type:
// shared by the key order, the range and key look-ups and the field setters,
// so a value compares the same way wherever it comes from.
#pragma once

#include "host/dataset/field.h"
#include "host/sysutils/variant.h"

namespace nrw::dataset {

// The value as a column of `type` holds it: text becomes a number or a date
// (raising Exception when it is not one), a number becomes text, and so on.
// Empty text written to a column that is not text is null, as when a user
// clears an edit box.
Variant ToFieldType(const Variant& value, TFieldType type);

// Three-way order of two values of one column: null first, text by bytes
// (case-sensitive), numbers and dates by value.
int CompareValues(const Variant& a, const Variant& b);

}  // namespace nrw::dataset
