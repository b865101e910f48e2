// One contract's particulars: its kind from the table of kinds with the
// contract's own random numbers drawn in (dates, person, documents, salary).
// Every history of the contract follows from these terms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "demo/calendar.h"
#include "demo/contract_kinds.h"
#include "demo/demo_random.h"

namespace nrw::demo {

struct TeacherLoad {
  Day start;
  int tipoAula;
  int diurna;   // minutes a week
  int noturna;  // minutes a week
  bool operator==(const TeacherLoad&) const = default;
};

struct Leave {
  Day start;
  int situacao;
  std::optional<Day> end;
  bool operator==(const Leave&) const = default;
};

struct Stability {
  Day start;
  int codigo;
  std::optional<Day> end;
  bool operator==(const Stability&) const = default;
};

struct Annotation {
  Day date;
  int codigo;
  std::string text;
  bool operator==(const Annotation&) const = default;
};

// What changes from a day on: the position, schedule, establishment or union.
struct Change {
  Day date;
  int to;
  bool operator==(const Change&) const = default;
};

struct Termination {
  Day date;
  int causa;
  int aviso;  // notice type
  std::optional<Day> dataAviso;
  int trabalhados = 0, indenizados = 0, reaviso = 0;
  int inicioContagem = 0;
  std::optional<Day> complementar;  // payment date of a complementary termination
  bool operator==(const Termination&) const = default;
};

struct ContractTerms {
  int empresa = kEscola;
  std::string nome;
  bool feminino = false;
  Day nascimento{};
  std::string cpf, pis;
  std::string numeroCtps, serieCtps, ufCtps;
  Day admissao{};
  std::optional<Termination> rescisao;
  int formaCalculo = 1;
  int tipoSalario = 1;
  int cargo = kCarAuxAdministrativo;
  int escala = kEscComercial;
  int estab = 1;
  double salario2024 = 0;  // the salary in 2024 money before any raise of 2024
  int sindicato = kSindAuxiliaresEscolares;
  std::optional<Change> novoSindicato;  // from that month on
  bool associado = false;
  bool autorizaContribuicao = false;
  bool teacherRates = true;
  std::vector<TeacherLoad> loads;
  std::optional<Change> promocao;
  int promotionReason = kMotPromocao;  // of the position history's entry
  std::optional<Change> novaEscala;
  std::optional<Change> transferencia;
  std::optional<std::string> transferUnit;
  std::optional<Day> merito;
  std::optional<Day> enquadramento;
  bool correctedAgreement = false;
  VacationStyle ferias = VacationStyle::Normal;
  std::vector<VacationPart> vacationParts;
  std::vector<Leave> afastamentos;
  std::vector<Stability> estabilidades;
  std::vector<Annotation> anotacoes;
  // The seed of the histories' own random numbers, so that a history draws
  // the same whatever the others draw.
  uint64_t seed = 0;

  bool Teacher() const { return formaCalculo == 2 || formaCalculo == 3; }
  // The last day the contract runs in the data: its dismissal, or the
  // report's emission date.
  Day Reference() const { return rescisao ? rescisao->date : kEmissionDay; }
  bool ActiveOn(Day d) const { return d >= admissao && (!rescisao || d <= rescisao->date); }
  // The salary in force on a date: the 2024 value taken back or forward by
  // the collective raises between.
  double SalaryOn(Day d) const;
  // The monthly salary a contribution is reckoned on.
  double MonthlyBase(Day d) const;
};

// The terms of a contract of `kind` in cycle `cycle` (its number divided by
// kKindCount), drawing from the contract's own generator.
ContractTerms DrawTerms(const ContractKind& kind, int cycle, DemoRandom& rng);

}  // namespace nrw::demo
