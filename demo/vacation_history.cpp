#include "demo/vacation_history.h"

#include <algorithm>

namespace nrw::demo {

std::vector<AcquisitionPeriod> VacationHistory(const ContractTerms& c) {
  DemoRandom rng(c.seed ^ 0xFE1A5);
  const Day ref = c.Reference();
  // The period whose vacation the style shapes: the last one complete early
  // enough for its vacation to fall in the report period (or, for a
  // vacation across the new year, just before it).
  const Day styledBy = c.ferias == VacationStyle::Spanning     ? MakeDay(2023, 11, 30)
                       : c.ferias == VacationStyle::Collective ? MakeDay(2023, 12, 31)
                                                               : MakeDay(2024, 6, 30);
  std::optional<Day> styled;
  for (Day start = c.admissao; AddDays(AddYears(start, 1), -1) <= styledBy; start = AddYears(start, 1))
    styled = start;
  std::optional<Day> beforeStyled;
  if (styled && *styled > c.admissao) beforeStyled = AddYears(*styled, -1);

  std::vector<AcquisitionPeriod> periods;
  for (Day start = c.admissao; start <= ref; start = AddYears(start, 1)) {
    const Day end = AddDays(AddYears(start, 1), -1);
    struct Taking {
      Day start;
      int dias, abono, tipo;
    };
    std::vector<Taking> takings;
    int situacao;
    if (end >= ref) {
      situacao = c.rescisao ? 5 : 1;
    } else if (c.ferias == VacationStyle::Lost && start <= MakeDay(2023, 1, 10) && end >= MakeDay(2023, 1, 10)) {
      situacao = 4;
    } else if ((c.ferias == VacationStyle::Owed && styled && start == *styled) || (styled && start > *styled)) {
      // Periods after the styled one are not scheduled yet.
      situacao = c.rescisao ? 5 : 3;
    } else {
      const int tipo = c.Teacher() && c.empresa == kEscola ? 2 : 1;
      Day first;
      if (c.ferias == VacationStyle::Spanning && styled && start == *styled)
        first = NextWorkingDay(MakeDay(2023, 12, 18));
      else if (tipo == 2)
        first = NextWorkingDay(MakeDay(YearOf(end) + 1, 1, 2));
      else if (styled && start == *styled)
        // Taken within the report period, inside the twelve months the
        // law allows after the period's end.
        first = NextWorkingDay(std::max(AddDays(end, rng.Between(20, 60)), MakeDay(2024, 2, 5)));
      else
        first = NextWorkingDay(AddDays(end, rng.Between(20, 200)));
      if (styled && start == *styled) {
        switch (c.ferias) {
          case VacationStyle::Split:
            for (const VacationPart& part : c.vacationParts)
              takings.push_back({NextWorkingDay(AddDays(first, part.after)), part.days, 0, 1});
            break;
          case VacationStyle::Abono: takings = {{first, 20, 10, 1}}; break;
          case VacationStyle::Collective:
            takings = {{NextWorkingDay(MakeDay(YearOf(end) + 1, 1, 2)), 20, 0, 2},
                       {NextWorkingDay(MakeDay(YearOf(end) + 1, 7, 15)), 10, 0, 2}};
            break;
          default: takings = {{first, 30, 0, tipo}}; break;
        }
      } else {
        takings = {{first, 30, 0, tipo}};
      }
      // The older period of an owed card was taken only in part.
      if (c.ferias == VacationStyle::Owed && beforeStyled && start == *beforeStyled)
        takings = {{takings.front().start, 20, 0, 1}};
      // Vacation not yet begun by the reference date is still owed.
      std::erase_if(takings, [&](const Taking& t) { return AddDays(t.start, t.dias - 1) > ref; });
      int taken = 0;
      for (const Taking& t : takings) taken += t.dias + t.abono;
      situacao = taken >= 30 ? 2 : (c.rescisao ? 5 : 3);
    }
    AcquisitionPeriod& period = periods.emplace_back(AcquisitionPeriod{start, end, 30, situacao, {}});
    for (const Taking& t : takings)
      period.takings.push_back({t.start, AddDays(t.start, t.dias - 1), t.dias, t.abono, t.tipo});
  }
  return periods;
}

}  // namespace nrw::demo
