// The kinds of contract the demo holds, as a table: each kind's company,
// position, pay, admission, changes, leaves, stabilities, notes, vacation
// style and termination, written as data for the contract planner to draw
// one contract from.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "demo/calendar.h"
#include "demo/reference_data.h"

namespace nrw::demo {

// The days of the report run the data is made for (demo_database.h gives
// them as the report parameters' texts).
inline constexpr Day kPeriodFirstDay = MakeDay(2024, 1, 1);
inline constexpr Day kEmissionDay = MakeDay(2024, 12, 31);

// The kinds of contract repeat in this cycle, so that any number of
// contracts from 2 x kKindCount on holds every kind in both of its variants.
inline constexpr int kKindCount = 20;

// What a kind sets one way in its even cycles and another in its odd ones.
// The kinds that alternate between the companies take the school in even
// cycles and the services company in odd ones.
template <typename T>
struct ByCycle {
  T even;
  T odd;

  const T& Of(int cycle) const { return cycle % 2 == 0 ? even : odd; }
};

constexpr ByCycle<int> Both(int value) { return {value, value}; }

// Which cycles one entry of a kind's lists belongs to.
enum class Cycles { Both, Even, Odd };

// A day of a kind's history: a fixed day, or one counted from the
// admission, moved on by a number of days drawn from firstOffset to
// lastOffset (nothing is drawn when the two are equal), then to the next
// working day when asked.
struct KindDay {
  Day base{};
  bool fromAdmission = false;
  int firstOffset = 0;
  int lastOffset = 0;
  bool workingDay = false;
};

constexpr KindDay On(Day day) { return {.base = day}; }
constexpr KindDay On(int year, int month, int day) { return On(MakeDay(year, month, day)); }
constexpr KindDay AfterAdmission(int days) {
  return {.fromAdmission = true, .firstOffset = days, .lastOffset = days};
}
// A day from firstDay to lastDay of the month, drawn.
constexpr KindDay DrawnIn(int year, int month, int firstDay, int lastDay) {
  return {.base = MakeDay(year, month, 1), .firstOffset = firstDay - 1, .lastOffset = lastDay - 1};
}
constexpr KindDay OnWorkingDay(KindDay day) {
  day.workingDay = true;
  return day;
}

// The admission: a day drawn from the years and months given (a range of
// one year draws no year; the month and the day, from 1 to 28, are always
// drawn), or a fixed day. Admissions fall on working days.
struct KindAdmission {
  int firstYear = 0;
  int lastYear = 0;
  int firstMonth = 1;
  int lastMonth = 12;
  std::optional<Day> on;
};

constexpr KindAdmission AdmittedBetween(int firstYear, int lastYear, int firstMonth = 1, int lastMonth = 12) {
  return {firstYear, lastYear, firstMonth, lastMonth, std::nullopt};
}
constexpr KindAdmission AdmittedIn(int year, int firstMonth, int lastMonth) {
  return AdmittedBetween(year, year, firstMonth, lastMonth);
}
constexpr KindAdmission AdmittedOn(int year, int month, int day) {
  return {.on = MakeDay(year, month, day)};
}

// Minutes a week of one class type from a day on.
struct KindLoad {
  KindDay start;
  int tipoAula;
  int diurna;
  int noturna;
};

// A change of position, schedule, establishment or union on a day.
struct KindChange {
  Day date;
  ByCycle<int> to;
};

struct KindLeave {
  KindDay start;
  int situacao;
  std::optional<KindDay> end;  // none: still open
  Cycles cycles = Cycles::Both;
};

struct KindStability {
  Day start;
  int codigo;
  std::optional<Day> end;  // none: open-ended
  Cycles cycles = Cycles::Both;
};

struct KindAnnotation {
  KindDay date;
  int codigo;
  const char* text;
};

// How the vacation of the period the style shapes is taken (the others are
// taken whole): split in parts, with abono, as collective vacation, across
// the new year; or left owed, or lost through absences.
enum class VacationStyle { Normal, Split, Abono, Collective, Spanning, Owed, Lost };

// One part of a split vacation: days taken, starting so many days after the
// first part's start (on a working day).
struct VacationPart {
  int after;
  int days;
};

struct KindTermination {
  KindDay date;
  int causa;
  int aviso;                              // notice type
  std::optional<int> noticeDaysBefore;    // the notice date, before the dismissal; none without notice
  int trabalhados = 0;                    // notice days worked
  int indenizados = 0;                    // notice days indemnified
  int reaviso = 0;                        // further notice days ...
  int reavisoPerYear = 0;                 // ... and so many more a year of service before the period
  int inicioContagem = 0;
  std::optional<int> complementaryAfter;  // a complementary termination paid that many days later
};

struct ContractKind {
  ByCycle<int> empresa;
  int formaCalculo = 1;  // 2 and 3: teachers
  int tipoSalario = 1;   // 1 monthly, 2 commission, 3 per class, 4 daily, 5 hourly, 6 piecework
  ByCycle<int> cargo;
  int escala = kEscComercial;
  KindAdmission admission;
  std::vector<KindLoad> loads;
  bool teacherRates = true;     // false: a teacher whose class rates were never entered
  bool associado = false;       // always a union member (otherwise drawn)
  bool autorizaContribuicao = false;  // always authorizes the contribution (otherwise drawn)
  std::optional<KindChange> promocao;
  int promotionReason = kMotPromocao;  // the reason the position history gives (the salary's is a promotion)
  std::optional<KindChange> novaEscala;
  std::optional<KindChange> transferencia;
  const char* transferUnit = nullptr;  // the new workplace's unit, when not the position's own
  std::optional<Day> merito;
  std::optional<Day> enquadramento;
  bool correctedAgreement = false;  // the 2024 agreement entry keyed wrongly and corrected the same day
  VacationStyle ferias = VacationStyle::Normal;
  ByCycle<std::vector<VacationPart>> vacationParts;  // the parts of a split vacation
  std::optional<int> sindicato;     // the union, when not the one of the position
  std::optional<KindChange> novoSindicato;
  std::optional<bool> feminino;     // fixed by the history (otherwise drawn)
  std::vector<KindLeave> afastamentos;
  std::vector<KindStability> estabilidades;
  std::vector<KindAnnotation> anotacoes;
  ByCycle<std::optional<KindTermination>> rescisao;
};

// The kinds, kKindCount of them; contract number i is of kind i % kKindCount.
std::span<const ContractKind> ContractKinds();

}  // namespace nrw::demo
