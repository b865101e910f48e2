// The union contributions a contract withholds: the monthly guides (GRCS)
// and those of its termination forms (RescisaoGRCS).
#pragma once

#include <vector>

#include "demo/contract_terms.h"

namespace nrw::demo {

// One guide of a calculation period.
struct UnionContribution {
  int year;
  int month;
  int sindicato;
  int tipo;  // TipoGRCS
  double valor;
  bool operator==(const UnionContribution&) const = default;
};

struct TerminationGuide {
  int sindicato;
  int tipo;  // TipoGRCS as the termination form numbers it
  double valor;
  bool operator==(const TerminationGuide&) const = default;
};

// The guides of every month of the calculation periods the contract ran to
// the end of, in month order.
std::vector<UnionContribution> UnionContributions(const ContractTerms& c);

// The guides of termination form `tipoRescisao` (1 the termination, 2 its
// complement) of a dismissed contract.
std::vector<TerminationGuide> TerminationGuides(const ContractTerms& c, int tipoRescisao);

}  // namespace nrw::demo
