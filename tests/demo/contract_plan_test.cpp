// The plan of the demo's contracts, without a database: every kind occurs,
// the same seed gives the same plan, and each history lies in order inside
// its contract, with the keys its table takes only once.
#include "demo/contract_plan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "demo/contract_kinds.h"
#include "demo/demo_database.h"
#include "demo/reference_data.h"

namespace ctps::test {
namespace {

using namespace nrw::demo;

std::string Iso(Day d) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", YearOf(d), MonthOf(d), DaysBetween(FirstOfMonth(d), d) + 1);
  return text;
}

std::string Describe(const ContractPlan& p) {
  return "kind " + std::to_string(p.kind) + ", cycle " + std::to_string(p.cycle) + ", contract " +
         std::to_string(p.empresa) + "/" + std::to_string(p.codigo) + " admitted " + Iso(p.registration.admissao);
}

// The days a contract runs in the data: from its admission to its
// dismissal, or to the emission date.
struct Running {
  Day first;
  Day last;
  bool Contains(Day d) const { return d >= first && d <= last; }
};

Running RunningOf(const ContractPlan& p) {
  return {p.registration.admissao, p.registration.demissao.value_or(kEmissionDay)};
}

// Several seeds, each with every kind in both variants many times over.
const std::vector<ContractPlan>& ManyPlans() {
  static const std::vector<ContractPlan> plans = [] {
    std::vector<ContractPlan> all;
    for (uint64_t seed : {2024u, 7u, 12345u, 3u}) {
      const std::vector<ContractPlan> some = PlanContracts(seed, 200);
      all.insert(all.end(), some.begin(), some.end());
    }
    return all;
  }();
  return plans;
}

// Runs `check` on every plan of ManyPlans(), with the days its contract
// runs.
template <typename Check>
void ForEveryPlan(Check check) {
  for (const ContractPlan& p : ManyPlans()) {
    SCOPED_TRACE(Describe(p));
    check(p, RunningOf(p));
  }
}

bool Teacher(const ContractPlan& p) { return p.registration.formaCalculo == 2 || p.registration.formaCalculo == 3; }

// Dates of a history, one per row, strictly increasing: the table's key
// takes each date once and the report reads them in that order.
template <typename Rows, typename DateOf>
void ExpectOnePerDayInOrder(const Rows& rows, DateOf dateOf, const char* what) {
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_LT(dateOf(rows[i - 1]), dateOf(rows[i])) << what << " " << Iso(dateOf(rows[i]));
}

TEST(ContractPlan, TheDefaultDemoHoldsEveryKindInBothVariants) {
  const DemoOptions defaults;
  std::set<std::pair<int, int>> seen;
  std::set<int> companies;
  for (const ContractPlan& p : PlanContracts(defaults.seed, defaults.contracts)) {
    seen.insert({p.kind, p.cycle % 2});
    companies.insert(p.empresa);
  }
  EXPECT_EQ(ContractKinds().size(), static_cast<std::size_t>(kKindCount));
  EXPECT_EQ(seen.size(), 2u * kKindCount);
  EXPECT_EQ(companies, (std::set<int>{kEscola, kServicos}));
}

TEST(ContractPlan, SameSeedSamePlanWhateverTheNumberOfContracts) {
  const std::vector<ContractPlan> plans = PlanContracts(7, 60);
  EXPECT_TRUE(plans == PlanContracts(7, 60));

  // A smaller demo is the start of a larger one.
  const std::vector<ContractPlan> fewer = PlanContracts(7, 20);
  ASSERT_EQ(fewer.size(), 20u);
  for (std::size_t i = 0; i < fewer.size(); ++i) EXPECT_TRUE(fewer[i] == plans[i]) << Describe(fewer[i]);

  // Another seed makes other people.
  const std::vector<ContractPlan> other = PlanContracts(8, 60);
  for (std::size_t i = 0; i < plans.size(); ++i)
    EXPECT_NE(plans[i].registration.cpf, other[i].registration.cpf) << Describe(plans[i]);
  EXPECT_TRUE(PlanContracts(7, 0).empty());
}

// Each company numbers its contracts 1, 2, 3, ... in the order of the
// plan, and no two of them share a registration card or a book sheet.
TEST(ContractPlan, EachCompanyNumbersItsContractsFromOne) {
  std::map<int, int> last;
  std::set<std::tuple<int, std::string, std::string, std::string>> registrations;
  for (const ContractPlan& p : PlanContracts(2024, 300)) {
    SCOPED_TRACE(Describe(p));
    EXPECT_EQ(p.codigo, ++last[p.empresa]);
    const Registration& r = p.registration;
    EXPECT_EQ(r.ficha.has_value(), r.registroInformat == 1);
    EXPECT_EQ(r.livro.has_value() && r.folha.has_value(), r.registroInformat == 2);
    EXPECT_TRUE(registrations.insert({p.empresa, r.ficha.value_or(""), r.livro.value_or(""), r.folha.value_or("")})
                    .second);
  }
  EXPECT_EQ(last.size(), 2u);
}

TEST(ContractPlan, ContractsAreAdmittedOnWorkingDaysAndDismissedAfter) {
  ForEveryPlan([](const ContractPlan& p, const Running&) {
    const Registration& r = p.registration;
    EXPECT_EQ(NextWorkingDay(r.admissao), r.admissao);
    const int age = YearOf(r.admissao) - YearOf(r.nascimento);
    EXPECT_TRUE(age >= 18 && age <= 48) << age;
    if (r.demissao) {
      EXPECT_GT(*r.demissao, r.admissao);
    }
    EXPECT_FALSE(r.nome.empty());
  });
}

TEST(ContractPlan, SalaryHistoryRunsFromTheAdmissionInDateOrder) {
  ForEveryPlan([](const ContractPlan& p, const Running& running) {
    ASSERT_FALSE(p.salaries.empty());
    EXPECT_EQ(p.salaries.front().date, running.first);
    EXPECT_EQ(p.salaries.front().motivo, kMotAdmissao);
    const bool teacher = Teacher(p);
    for (std::size_t i = 0; i < p.salaries.size(); ++i) {
      const SalaryEntry& e = p.salaries[i];
      EXPECT_TRUE(running.Contains(e.date)) << Iso(e.date);
      EXPECT_GE(e.efeito, e.date) << Iso(e.date);
      EXPECT_GT(e.valor, 0.0) << Iso(e.date);
      // Entries of one date are numbered 1, 2, ... in the order made.
      const bool sameDay = i > 0 && p.salaries[i - 1].date == e.date;
      if (i > 0) {
        EXPECT_LE(p.salaries[i - 1].date, e.date) << Iso(e.date);
      }
      EXPECT_EQ(e.seq, sameDay ? p.salaries[i - 1].seq + 1 : 1) << Iso(e.date);
      // The rates are those of the class types the teacher gives by then,
      // each once.
      if (!teacher) {
        EXPECT_TRUE(e.rates.empty()) << Iso(e.date);
      }
      std::set<int> given;
      for (const TeacherLoad& l : p.loads)
        if (l.start <= e.date) given.insert(l.tipoAula);
      std::set<int> rated;
      for (const ClassRateEntry& rate : e.rates) {
        EXPECT_TRUE(given.count(rate.tipoAula)) << rate.tipoAula;
        EXPECT_TRUE(rated.insert(rate.tipoAula).second) << rate.tipoAula;
        EXPECT_GT(rate.valor, 0.0);
      }
    }
  });
}

// Teachers, and only they, have class loads; the loads start inside the
// contract, at the admission first.
TEST(ContractPlan, TeacherLoadsStartAtTheAdmission) {
  ForEveryPlan([](const ContractPlan& p, const Running& running) {
    EXPECT_EQ(!p.loads.empty(), Teacher(p));
    if (p.loads.empty()) return;
    EXPECT_EQ(p.loads.front().start, p.registration.admissao);
    std::set<std::pair<Day, int>> keys;
    for (const TeacherLoad& l : p.loads) {
      EXPECT_TRUE(running.Contains(l.start)) << Iso(l.start);
      EXPECT_TRUE(keys.insert({l.start, l.tipoAula}).second) << Iso(l.start);
    }
  });
}

TEST(ContractPlan, PositionScheduleAndWorkplaceStartAtTheAdmissionOneChangeADay) {
  ForEveryPlan([](const ContractPlan& p, const Running& running) {
    ASSERT_FALSE(p.positions.empty());
    ASSERT_FALSE(p.schedules.empty());
    ASSERT_FALSE(p.workplaces.empty());
    EXPECT_EQ(p.positions.front().date, running.first);
    EXPECT_EQ(p.positions.front().motivo, kMotAdmissao);
    EXPECT_EQ(p.schedules.front().date, running.first);
    EXPECT_EQ(p.workplaces.front().date, running.first);
    ExpectOnePerDayInOrder(p.positions, [](const PositionEntry& e) { return e.date; }, "position");
    ExpectOnePerDayInOrder(p.schedules, [](const Change& e) { return e.date; }, "schedule");
    ExpectOnePerDayInOrder(p.workplaces, [](const WorkplaceEntry& e) { return e.date; }, "workplace");
    for (const PositionEntry& e : p.positions) EXPECT_TRUE(running.Contains(e.date)) << Iso(e.date);
    for (const Change& e : p.schedules) EXPECT_TRUE(running.Contains(e.date)) << Iso(e.date);
    for (const WorkplaceEntry& e : p.workplaces) {
      EXPECT_TRUE(running.Contains(e.date)) << Iso(e.date);
      EXPECT_FALSE(e.unit.empty());
    }
    // A transfer moves to another establishment.
    for (std::size_t i = 1; i < p.workplaces.size(); ++i)
      EXPECT_NE(p.workplaces[i].estab, p.workplaces[i - 1].estab);
  });
}

// Leaves start inside the contract and end after they start; notes fall
// inside it, in date order, one of a code a day.
TEST(ContractPlan, LeavesAndNotesFallInsideTheContract) {
  ForEveryPlan([](const ContractPlan& p, const Running& running) {
    ExpectOnePerDayInOrder(p.leaves, [](const Leave& l) { return l.start; }, "leave");
    for (const Leave& l : p.leaves) {
      EXPECT_TRUE(running.Contains(l.start)) << Iso(l.start);
      if (l.end) {
        EXPECT_GE(*l.end, l.start) << Iso(l.start);
      }
    }
    for (std::size_t i = 0; i < p.annotations.size(); ++i) {
      const Annotation& a = p.annotations[i];
      EXPECT_TRUE(running.Contains(a.date)) << Iso(a.date);
      EXPECT_FALSE(a.text.empty());
      if (i == 0) continue;
      const Annotation& before = p.annotations[i - 1];
      EXPECT_TRUE(before.date < a.date || (before.date == a.date && before.codigo != a.codigo)) << Iso(a.date);
    }
    std::set<std::pair<Day, int>> stabilities;
    for (const Stability& s : p.stabilities) {
      EXPECT_TRUE(stabilities.insert({s.start, s.codigo}).second) << Iso(s.start);
      if (s.end) {
        EXPECT_GT(*s.end, s.start) << Iso(s.start);
      }
    }
  });
}

// One acquisition period a year from the admission on, the last one
// running on the reference date; the vacation of a period is taken after
// it, finished by the reference date, and settles the period once 30 days
// (with abono) are taken.
TEST(ContractPlan, VacationsFollowTheirAcquisitionPeriods) {
  ForEveryPlan([](const ContractPlan& p, const Running& running) {
    ASSERT_FALSE(p.vacations.empty());
    EXPECT_EQ(p.vacations.front().start, running.first);
    const AcquisitionPeriod& current = p.vacations.back();
    EXPECT_TRUE(current.start <= running.last && running.last <= current.end) << Iso(current.start);
    EXPECT_EQ(current.situacao, p.termination ? 5 : 1);
    for (std::size_t i = 0; i < p.vacations.size(); ++i) {
      const AcquisitionPeriod& period = p.vacations[i];
      SCOPED_TRACE(Iso(period.start));
      EXPECT_EQ(period.end, AddDays(AddYears(period.start, 1), -1));
      if (i > 0) {
        EXPECT_EQ(period.start, AddDays(p.vacations[i - 1].end, 1));
      }
      if (period.situacao == 5) {
        EXPECT_TRUE(p.termination.has_value());
      }
      int taken = 0;
      for (std::size_t j = 0; j < period.takings.size(); ++j) {
        const VacationTaking& t = period.takings[j];
        EXPECT_GT(t.start, period.end) << Iso(t.start);
        EXPECT_EQ(t.end, AddDays(t.start, t.dias - 1)) << Iso(t.start);
        EXPECT_LE(t.end, running.last) << Iso(t.start);
        if (j > 0) {
          EXPECT_GT(t.start, period.takings[j - 1].end) << Iso(t.start);
        }
        taken += t.dias + t.abono;
      }
      EXPECT_LE(taken, period.diasDireito);
      EXPECT_EQ(period.situacao == 2, taken >= period.diasDireito) << period.situacao;
    }
  });
}

// Guides only for calculation periods the demo has, in months the contract
// ran to the end of, each union and guide type once a month.
TEST(ContractPlan, UnionGuidesOnlyForMonthsTheContractRanWhole) {
  ForEveryPlan([](const ContractPlan& p, const Running& running) {
    std::set<std::tuple<int, int, int, int>> keys;
    std::pair<int, int> previous{0, 0};
    for (const UnionContribution& g : p.contributions) {
      const Day first = MakeDay(g.year, g.month, 1);
      SCOPED_TRACE(Iso(first));
      EXPECT_TRUE(g.year >= kFirstPeriodYear && g.year <= kLastPeriodYear);
      EXPECT_TRUE(running.first <= LastOfMonth(first) && (!p.termination || running.last >= LastOfMonth(first)));
      EXPECT_LE(previous, std::make_pair(g.year, g.month));
      previous = {g.year, g.month};
      EXPECT_TRUE(keys.insert({g.year, g.month, g.sindicato, g.tipo}).second);
      EXPECT_TRUE(g.tipo >= 1 && g.tipo <= 5) << g.tipo;
      EXPECT_GT(g.valor, 0.0);
    }
  });
}

// A dismissed contract has its termination on the dismissal date, paid
// after it, and a complementary one paid later still; its notice is given
// by then.
TEST(ContractPlan, TerminationIsTheDismissalPaidAfterIt) {
  ForEveryPlan([](const ContractPlan& p, const Running&) {
    ASSERT_EQ(p.termination.has_value(), p.registration.demissao.has_value());
    EXPECT_EQ(p.terminationForms.empty(), !p.termination);
    if (!p.termination) return;
    const Termination& t = *p.termination;
    EXPECT_EQ(t.date, *p.registration.demissao);
    if (t.dataAviso) {
      EXPECT_LE(*t.dataAviso, t.date);
    }
    Day paid = t.date;
    for (std::size_t i = 0; i < p.terminationForms.size(); ++i) {
      const TerminationForm& form = p.terminationForms[i];
      EXPECT_EQ(form.tipo, static_cast<int>(i) + 1);
      EXPECT_GT(form.pagamento, paid) << Iso(form.pagamento);
      paid = form.pagamento;
      EXPECT_FALSE(form.guides.empty());
      std::set<std::pair<int, int>> keys;
      for (const TerminationGuide& g : form.guides) EXPECT_TRUE(keys.insert({g.sindicato, g.tipo}).second);
    }
  });
}

}  // namespace
}  // namespace ctps::test
