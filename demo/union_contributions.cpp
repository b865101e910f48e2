/*
 * Derives union guides from a contract's terms. UnionContributions walks the payroll months
 * through 2024, settles which unions are due in each and adds the guides whose conditions hold;
 * TerminationGuides does the same for a single termination form. Amounts are shares of the monthly
 * base or fixed fees.
 */
#include "demo/union_contributions.h"

#include "demo/pay_rules.h"
#include "demo/reference_data.h"

namespace nrw::demo {

std::vector<UnionContribution> UnionContributions(const ContractTerms& c) {
  // Refusal is drawn once and holds for every year of the contract.
  DemoRandom rng(c.seed ^ 0x6AC5);
  const bool assistencialRecusada = rng.Chance(20);
  std::vector<UnionContribution> guides;
  for (int year = kFirstPeriodYear; year <= 2024; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const Day first = MakeDay(year, month, 1);
      const Day last = LastOfMonth(first);
      // A month's payroll exists when the contract ran to its end.
      if (c.admissao > last || (c.rescisao && c.rescisao->date < last)) continue;
      const double base = c.MonthlyBase(first);
      std::vector<int> unions{c.sindicato};
      // With a change dated 1 June, June lists the old union and then the new one, and July only
      // the new. A change dated 15 June leaves June to the old union.
      if (c.novoSindicato && first >= c.novoSindicato->date) unions = {c.novoSindicato->to};
      // The month of the change still pays the old union's fee.
      if (c.novoSindicato && first == c.novoSindicato->date) unions.insert(unions.begin(), c.sindicato);
      for (int sind : unions) {
        // For a base of 3000.00, type 1 is 100.00, type 2 is 60.00 and type 3 is 30.00. Type 2
        // falls in April at the school and in June at the services company.
        auto add = [&](int tipo, double valor) { guides.push_back({year, month, sind, tipo, Cents(valor)}); };
        if (c.autorizaContribuicao && month == 3) add(1, base / 30.0);
        if (!assistencialRecusada && month == BaseMonth(c.empresa) + 1) add(2, base * 0.02);
        if (c.associado && (sind == kSindProfessores || sind == kSindRefeicoes)) add(3, base * 0.01);
        if (c.associado) add(4, MemberFee(sind));
        if ((sind == kSindRefeicoes || sind == kSindAsseio) && month == 9) add(5, 45.00);
      }
    }
  }
  return guides;
}

// The contract must have a termination: `rescisao` is dereferenced without a check.
std::vector<TerminationGuide> TerminationGuides(const ContractTerms& c, int tipoRescisao) {
  const Termination& t = *c.rescisao;
  const double base = c.MonthlyBase(t.date);
  // Termination forms number the assistance contribution 3 and the
  // confederative 2.
  if (tipoRescisao == 2) return {{c.sindicato, 2, Cents(base * 0.01)}};
  std::vector<TerminationGuide> guides;
  // A member pays the fixed fee and anyone else the 2% contribution, never both.
  if (c.associado) guides.push_back({c.sindicato, 4, MemberFee(c.sindicato)});
  else guides.push_back({c.sindicato, 3, Cents(base * 0.02)});
  if (c.autorizaContribuicao && MonthOf(t.date) == 3) guides.push_back({c.sindicato, 1, Cents(base / 30.0)});
  return guides;
}

}  // namespace nrw::demo
