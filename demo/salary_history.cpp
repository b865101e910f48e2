/*
 * Builds a salary history in two stages. Entries gathers the exact values: admission, agreements,
 * individual raises and new loads are collected, sorted by date, recomputed with the raises
 * carried forward, and finally numbered. SalaryHistory then rounds each value and derives the
 * teacher's class rates from the unrounded one. The order of the steps in Entries matters, since
 * carrying and numbering both depend on sorted entries.
 */
#include "demo/salary_history.h"

#include <algorithm>
#include <cstddef>

#include "demo/pay_rules.h"

namespace nrw::demo {
namespace {

// An entry before rounding: the class rates follow the exact value.
struct Entry {
  Day date;
  int seq;
  double value;
  double percent;
  int motivo;
  Day efeito;
  int tabela = 0;
};

std::vector<Entry> Entries(const ContractTerms& c) {
  // The seed depends on the contract alone, so its history can be reproduced. The grade is drawn
  // first, then one delay per agreement; another draw in between would change the later ones.
  DemoRandom rng(c.seed ^ 0x5A1A);
  int tabela = rng.Between(1, 4);
  const Day end = c.Reference();

  std::vector<Entry> entries;
  entries.push_back({c.admissao, 1, c.SalaryOn(c.admissao), 0.0, kMotAdmissao, c.admissao});
  for (int year = YearOf(c.admissao); year <= YearOf(end); ++year) {
    const Day date = MakeDay(year, BaseMonth(c.empresa), 1);
    // An agreement on the admission day itself is skipped: a contract admitted on 1 March 2022 at
    // the school gets its first raise in March 2023.
    if (date <= c.admissao || date > end || year > 2024) continue;
    // Agreements are signed after the base month and paid back to it.
    entries.push_back({date, 1, c.SalaryOn(date), CollectiveRaise(year), kMotDissidio,
                       NextWorkingDay(AddDays(date, rng.Between(40, 80)))});
  }
  // A raise dated outside the active contract is dropped without an entry.
  auto raise = [&](Day date, double percent, int motivo) {
    if (!c.ActiveOn(date)) return;
    double before = entries.front().value;
    for (const Entry& e : entries)
      if (e.date <= date) before = e.value;
    entries.push_back({date, 1, before * (1.0 + percent / 100.0), percent, motivo, date});
  };
  if (c.promocao) raise(c.promocao->date, 12.0, kMotPromocao);
  if (c.merito) raise(*c.merito, 8.0, kMotMerito);
  if (c.enquadramento) raise(*c.enquadramento, 6.5, kMotEnquadramento);
  // A load that starts on a date with an entry adds none, because SalaryHistory already includes
  // it in that entry's rates.
  for (const TeacherLoad& l : c.loads)
    if (l.start > c.admissao && std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.date == l.start; }))
      entries.push_back({l.start, 1, c.SalaryOn(l.start), 0.0, kMotCargaHoraria, l.start});
  // The sort must be stable: on a shared date the agreement stays ahead of a promotion, so the
  // promotion's percentage applies after it.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.date < b.date; });
  // The raises of promotions and merit carry into later entries.
  double carried = 1.0;
  // A promotion of 12% followed by a merit raise of 8% makes `carried` 1.12 * 1.08 = 1.2096, and
  // later agreements pay SalaryOn times that. Only a promotion raises the grade.
  for (Entry& e : entries) {
    if (e.motivo == kMotPromocao || e.motivo == kMotMerito || e.motivo == kMotEnquadramento) {
      carried *= 1.0 + e.percent / 100.0;
      e.value = c.SalaryOn(e.date) * carried;
      if (e.motivo == kMotPromocao) ++tabela;
    } else {
      e.value = c.SalaryOn(e.date) * carried;
    }
    e.tabela = tabela;
  }

  // The 2024 agreement entry keyed wrongly and corrected the same day: the
  // card and the rates follow the higher SEQ.
  if (c.correctedAgreement) {
    // With 4.10% and a value of 4000.00, the wrong entry becomes 4000 / 1.041 * 1.014, about
    // 3896.25. It goes in front of the right one, which gives it the lower SEQ.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].motivo != kMotDissidio || YearOf(entries[i].date) != 2024) continue;
      Entry wrong = entries[i];
      wrong.value = wrong.value / (1.0 + wrong.percent / 100.0) * 1.014;
      wrong.percent = 1.4;
      entries[i].motivo = kMotCorrecao;
      entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i), wrong);
      break;
    }
  }
  // Entries of one date are numbered in the order they were made.
  for (std::size_t i = 0; i < entries.size(); ++i)
    entries[i].seq = i > 0 && entries[i - 1].date == entries[i].date ? entries[i - 1].seq + 1 : 1;
  return entries;
}

}  // namespace

std::vector<SalaryEntry> SalaryHistory(const ContractTerms& c) {
  const int estrutura = c.Teacher() ? 2 : (c.empresa == kEscola ? 1 : 3);
  std::vector<SalaryEntry> history;
  for (const Entry& e : Entries(c)) {
    SalaryEntry& entry = history.emplace_back(SalaryEntry{e.date, e.seq, Cents(e.value), c.tipoSalario, e.percent,
                                                          e.motivo, estrutura, e.tabela, e.efeito, {}});
    if (!c.Teacher() || !c.teacherRates) continue;
    std::vector<int> tipos;
    for (const TeacherLoad& l : c.loads)
      if (l.start <= e.date && std::find(tipos.begin(), tipos.end(), l.tipoAula) == tipos.end())
        tipos.push_back(l.tipoAula);
    // A rate of 33.00 with an entry at 90% of salario2024 becomes 29.70. The floor of 1.0 prevents
    // a division by zero.
    for (int tipo : tipos)
      entry.rates.push_back({tipo, Cents(ClassRate(tipo) * e.value / std::max(1.0, c.salario2024))});
  }
  return history;
}

}  // namespace nrw::demo
