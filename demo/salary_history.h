// A contract's salary history (FuncSalario) with the class rates of a
// teacher (FuncSalarioProf): admission, collective agreements, promotions,
// merit, new loads and corrections, from the contract's terms.
#pragma once

#include <vector>

#include "demo/contract_terms.h"

namespace nrw::demo {

// The rate of one class type from an entry's date on.
struct ClassRateEntry {
  int tipoAula;
  double valor;
  bool operator==(const ClassRateEntry&) const = default;
};

struct SalaryEntry {
  Day date;
  int seq;  // entries of one date numbered in the order they were made, from 1
  double valor;
  int tipoSalario;
  double percent;
  int motivo;
  int estrutura;  // salary structure
  int tabela;     // salary table grade
  Day efeito;
  std::vector<ClassRateEntry> rates;  // every class type the teacher gives on that date
  bool operator==(const SalaryEntry&) const = default;
};

// The entries in date order, values in cents.
std::vector<SalaryEntry> SalaryHistory(const ContractTerms& c);

}  // namespace nrw::demo
