// A contract's vacation history: its acquisition periods
// (PeriodoAquisitivo), each with the vacations taken of it (Ferias), shaped
// by the contract's vacation style.
#pragma once

#include <vector>

#include "demo/contract_terms.h"

namespace nrw::demo {

struct VacationTaking {
  Day start;
  Day end;
  int dias;
  int abono;
  int tipo;  // 1 individual, 2 collective
  bool operator==(const VacationTaking&) const = default;
};

struct AcquisitionPeriod {
  Day start;
  Day end;
  int diasDireito;
  int situacao;  // SitPeriodo: 1 running, 2 taken in full, 3 owed, 4 lost, 5 paid out in the termination
  std::vector<VacationTaking> takings;
  bool operator==(const AcquisitionPeriod&) const = default;
};

// The periods a year long each from the admission on, up to the one the
// contract's reference date falls in.
std::vector<AcquisitionPeriod> VacationHistory(const ContractTerms& c);

}  // namespace nrw::demo
