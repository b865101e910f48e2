#include "demo/history_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "demo/calendar.h"
#include "demo/demo_random.h"
#include "demo/documents.h"
#include "demo/reference_data.h"

namespace nrw::demo {
namespace {

constexpr Day kPeriodStart = MakeDay(2024, 1, 1);
constexpr Day kPeriodEnd = MakeDay(2024, 12, 31);
constexpr Day kEmission = MakeDay(2024, 12, 31);

constexpr const char* kFemaleNames[] = {
    "Ana",      "Beatriz", "Camila",  "Daniela", "Eliane",  "Fernanda", "Gabriela", "Helena",  "Isabela",
    "Juliana",  "Karina",  "Larissa", "Mariana", "Natália", "Olívia",   "Patrícia", "Renata",  "Sabrina",
    "Tatiane",  "Vanessa", "Adriana", "Bruna",   "Cláudia", "Débora",   "Érica",    "Flávia",  "Gisele",
    "Jéssica",  "Letícia", "Márcia",  "Priscila", "Rosana", "Simone",   "Tânia",    "Luciana", "Aline"};
constexpr const char* kMaleNames[] = {
    "André",   "Bruno",   "Carlos",  "Diego",   "Eduardo", "Fábio",   "Gustavo", "Henrique", "Igor",
    "João",    "Leandro", "Marcelo", "Nélson",  "Otávio",  "Paulo",   "Rafael",  "Sérgio",   "Thiago",
    "Vinícius", "Wagner", "Alexandre", "Caio",  "Danilo",  "Emerson", "Felipe",  "Gilberto", "Hugo",
    "Júlio",   "Lucas",   "Márcio",  "Rodrigo", "Rogério", "Samuel",  "Túlio",   "Vítor",    "Antônio"};
constexpr const char* kMiddleNames[] = {"Maria", "Aparecida", "Cristina", "Luiza", "Carolina", "Eduarda",
                                        "José",  "Augusto",   "Henrique", "Luís",  "Roberto",  "Miguel"};
constexpr const char* kSurnames[] = {
    "Almeida",  "Barbosa",   "Cardoso",  "Dias",      "Esteves",  "Ferreira",  "Gonçalves", "Honorato",
    "Lacerda",  "Machado",   "Nogueira", "Oliveira",  "Pereira",  "Queiroz",   "Rezende",   "Siqueira",
    "Teixeira", "Vasconcelos", "Xavier", "Zanetti",   "Araújo",   "Bittencourt", "Campos",  "Domingues",
    "Fagundes", "Guimarães", "Junqueira", "Leme",     "Meireles", "Nascimento", "Prado",    "Ribeiro",
    "Sampaio",  "Toledo",    "Valadares", "Monteiro", "Cunha",    "Peixoto",   "Salgado",   "Brandão",
    "Conceição", "Furtado",  "Moura",    "Pacheco",   "Rocha",    "Soares",    "Tavares",   "Vieira"};
constexpr const char* kUfs[] = {"SP", "SP", "SP", "SP", "SP", "MG", "RJ", "PR", "BA", "MG"};

// The yearly collective raise (%), by year of the agreement.
double CollectiveRaise(int year) {
  static constexpr double raises[] = {6.50, 7.00, 6.80, 6.20, 8.30, 9.80, 5.00, 2.50,
                                      3.60, 4.40, 5.20, 10.20, 5.90, 4.10, 4.80};
  const int i = std::clamp(year - 2011, 0, static_cast<int>(std::size(raises)) - 1);
  return raises[i];
}

// The month of the collective agreement: March at the school, May at the
// services company.
int BaseMonth(int empresa) { return empresa == kEscola ? 3 : 5; }

// Rate of one class of each type in 2024 money.
double ClassRate(int tipoAula) {
  switch (tipoAula) {
    case kAulaInfantil: return 26.50;
    case kAulaFundamental1: return 28.00;
    case kAulaFundamental2: return 30.50;
    case kAulaMedio: return 33.00;
    case kAulaPreVestibular: return 35.50;
    default: return 22.00;  // hora-atividade: planning, not teaching
  }
}

double Cents(double value) { return std::round(value * 100.0) / 100.0; }

std::string Zeros(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

// Salary of each position in 2024 money.
double BaseSalary(int cargo) {
  switch (cargo) {
    case kCarProfInfantil: return 3650.0;
    case kCarProfFundamental: return 3980.0;
    case kCarProfMedio: return 4420.0;
    case kCarCoordenador: return 6200.0;
    case kCarSecretaria: return 3100.0;
    case kCarAuxAdministrativo: return 2150.0;
    case kCarAssistenteAdministrativo: return 2680.0;
    case kCarInspetor: return 1890.0;
    case kCarAuxLimpeza: return 1620.0;
    case kCarCozinheiro: return 2350.0;
    case kCarAuxCozinha: return 1710.0;
    case kCarNutricionista: return 4300.0;
    case kCarVendedor: return 1800.0;
    case kCarMotorista: return 2450.0;
    case kCarConfeiteiro: return 2200.0;
    case kCarManutencao: return 1950.0;
    case kCarSupervisor: return 4100.0;
    default: return 2000.0;
  }
}

std::string UnitOf(int empresa, int cargo) {
  if (empresa == kEscola) {
    switch (cargo) {
      case kCarProfInfantil: return "01.02.001";
      case kCarProfFundamental: return "01.02.002";
      case kCarProfMedio: return "01.02.003";
      case kCarCoordenador: return "01.02";
      case kCarAuxLimpeza:
      case kCarInspetor: return "01.03";
      default: return "01.01";
    }
  }
  switch (cargo) {
    case kCarCozinheiro:
    case kCarAuxCozinha:
    case kCarNutricionista:
    case kCarSupervisor: return "02.01";
    case kCarConfeiteiro: return "02.02";
    case kCarVendedor: return "03";
    case kCarMotorista: return "04";
    case kCarManutencao:
    case kCarAuxLimpeza: return "05";
    default: return "01";
  }
}

struct Leave {
  Day start;
  int situacao;
  std::optional<Day> end;
};

struct Stability {
  Day start;
  int codigo;
  std::optional<Day> end;
};

struct Annotation {
  Day date;
  int codigo;
  std::string text;
};

struct TeacherLoad {
  Day start;
  int tipoAula;
  int diurna;   // minutes a week
  int noturna;  // minutes a week
};

enum class VacationStyle { Normal, Split, Abono, Collective, Spanning, Owed, Lost };

struct Termination {
  Day date;
  int causa;
  int aviso;  // notice type
  std::optional<Day> dataAviso;
  int trabalhados = 0, indenizados = 0, reaviso = 0;
  int inicioContagem = 0;
  std::optional<Day> complementar;  // payment date of a complementary termination
};

}  // namespace

struct ContractGenerator::Contract {
  int kind = 0;
  int cycle = 0;
  int empresa = kEscola;
  int codigo = 0;
  std::string nome;
  bool feminino = false;
  Day nascimento{};
  Day admissao{};
  std::optional<Termination> rescisao;
  int formaCalculo = 1;
  int tipoSalario = 1;
  int cargo = kCarAuxAdministrativo;
  int escala = kEscComercial;
  int estab = 1;
  double salario2024 = 0;  // the salary in 2024 money before any raise of 2024
  int sindicato = kSindAuxiliaresEscolares;
  std::optional<std::pair<Day, int>> novoSindicato;  // from that month on
  bool associado = false;
  bool autorizaContribuicao = false;
  bool teacherRates = true;
  std::vector<TeacherLoad> loads;
  std::optional<std::pair<Day, int>> promocao;      // date, new position
  std::optional<std::pair<Day, int>> novaEscala;    // date, new schedule
  std::optional<std::pair<Day, int>> transferencia; // date, new establishment
  std::optional<Day> merito;
  std::optional<Day> enquadramento;
  VacationStyle ferias = VacationStyle::Normal;
  std::vector<Leave> afastamentos;
  std::vector<Stability> estabilidades;
  std::vector<Annotation> anotacoes;
  uint64_t seed = 0;

  bool Teacher() const { return formaCalculo == 2 || formaCalculo == 3; }
  // The last day the contract runs in the data: its dismissal, or the
  // report's emission date.
  Day Reference() const { return rescisao ? rescisao->date : kEmission; }
  bool ActiveOn(Day d) const { return d >= admissao && (!rescisao || d <= rescisao->date); }
};

namespace {

using Contract = ContractGenerator::Contract;

Day InYear(DemoRandom& rng, int year, int firstMonth, int lastMonth) {
  return NextWorkingDay(MakeDay(year, rng.Between(firstMonth, lastMonth), rng.Between(1, 28)));
}

// Plans one contract of kind `kind`: what every later step writes follows
// from this plan and the contract's own random numbers.
Contract Plan(int kind, int cycle, DemoRandom& rng) {
  Contract c;
  c.kind = kind;
  c.cycle = cycle;
  const bool first = cycle % 2 == 0;
  const int alternate = first ? kEscola : kServicos;
  auto pickCargo = [&](int escola, int servicos) { return c.empresa == kEscola ? escola : servicos; };
  c.associado = rng.Chance(30);
  c.autorizaContribuicao = rng.Chance(20);

  switch (kind) {
    case 0:  // teacher per class, admitted in the period, two class types, new load in August
      c.empresa = kEscola;
      c.formaCalculo = 2;
      c.tipoSalario = 3;
      c.cargo = kCarProfFundamental;
      c.escala = kEscDocenteManha;
      c.admissao = InYear(rng, 2024, 2, 2);
      c.loads = {{c.admissao, kAulaFundamental1, 20 * 50, 0},
                 {c.admissao, kAulaFundamental2, 12 * 50, 0},
                 {MakeDay(2024, 8, 1), kAulaFundamental1, 20 * 50, 0},
                 {MakeDay(2024, 8, 1), kAulaFundamental2, 18 * 50, 0},
                 {MakeDay(2024, 8, 1), kAulaAtividade, 6 * 50, 0}};
      break;
    case 1:  // teacher per class plus monthly part, day and night classes
      c.empresa = kEscola;
      c.formaCalculo = 3;
      c.tipoSalario = 3;
      c.cargo = kCarProfMedio;
      c.escala = kEscDocenteNoite;
      c.admissao = InYear(rng, 2024, 2, 2);
      c.loads = {{c.admissao, kAulaMedio, 16 * 50, 0}, {c.admissao, kAulaPreVestibular, 0, 12 * 50}};
      c.associado = true;
      break;
    case 2:  // teacher whose rates were never entered
      c.empresa = kEscola;
      c.formaCalculo = 2;
      c.tipoSalario = 3;
      c.cargo = kCarProfInfantil;
      c.escala = kEscDocenteManha;
      c.admissao = InYear(rng, 2024, 7, 7);
      c.loads = {{c.admissao, kAulaInfantil, 25 * 50, 0}};
      c.teacherRates = false;
      break;
    case 3:  // teacher admitted years ago: the run does not load it as a teacher
      c.empresa = kEscola;
      c.formaCalculo = 2;
      c.tipoSalario = 3;
      c.cargo = kCarProfFundamental;
      c.escala = kEscDocenteManha;
      c.admissao = InYear(rng, rng.Between(2017, 2020), 2, 2);
      c.loads = {{c.admissao, kAulaFundamental1, 24 * 50, 0}};
      c.ferias = VacationStyle::Collective;
      c.associado = true;
      break;
    case 4:  // monthly, promoted in the period, vacation across the new year
      c.empresa = alternate;
      c.cargo = kCarAuxAdministrativo;
      c.admissao = InYear(rng, rng.Between(2012, 2017), 1, 10);
      c.promocao = {{NextWorkingDay(MakeDay(2024, 7, 1)), kCarAssistenteAdministrativo}};
      c.ferias = VacationStyle::Spanning;
      c.autorizaContribuicao = true;
      if (!first) c.estabilidades.push_back({MakeDay(2022, 9, 1), kEstPreAposentadoria, MakeDay(2026, 8, 31)});
      break;
    case 5:  // commission, vacation with abono, leave closed in the period
      c.empresa = kServicos;
      c.tipoSalario = 2;
      c.cargo = kCarVendedor;
      c.admissao = InYear(rng, rng.Between(2019, 2022), 1, 12);
      c.ferias = VacationStyle::Abono;
      c.enquadramento = MakeDay(2024, 10, 1);
      c.afastamentos.push_back({MakeDay(2024, 4, 3), kSitDoenca, MakeDay(2024, 5, 20)});
      break;
    case 6:  // daily wage, admitted and dismissed in the period
      c.empresa = alternate;
      c.tipoSalario = 4;
      c.cargo = pickCargo(kCarAuxLimpeza, kCarAuxCozinha);
      c.admissao = InYear(rng, 2024, 2, 4);
      c.associado = true;
      if (first) {
        const Day dem = MakeDay(2024, 9, rng.Between(16, 30));
        c.rescisao = Termination{dem, kCausaPedido, 1, AddDays(dem, -29), 30, 0, 0, 1, {}};
      } else {
        const Day dem = MakeDay(2024, 10, rng.Between(7, 25));
        c.rescisao = Termination{dem, kCausaAcordo, 7, dem, 0, 15, 0, 0, {}};
      }
      break;
    case 7:  // hourly, night shift, leave still open
      c.empresa = alternate;
      c.tipoSalario = 5;
      c.cargo = pickCargo(kCarInspetor, kCarCozinheiro);
      c.escala = kEscNoturna;
      c.admissao = InYear(rng, rng.Between(2020, 2022), 1, 12);
      c.afastamentos.push_back({NextWorkingDay(MakeDay(2024, 10, rng.Between(1, 28))),
                                first ? kSitDoenca : kSitAcidente, std::nullopt});
      break;
    case 8: {  // piecework, dismissed without cause in the period
      c.empresa = kServicos;
      c.tipoSalario = 6;
      c.cargo = kCarConfeiteiro;
      c.escala = kEscSeisDias;
      c.admissao = InYear(rng, rng.Between(2015, 2019), 1, 12);
      c.associado = true;
      const int years = YearOf(kPeriodStart) - YearOf(c.admissao);
      if (first) {
        const Day dem = NextWorkingDay(MakeDay(2024, 6, rng.Between(10, 20)));
        c.rescisao = Termination{dem, kCausaSemJustaCausa, 2, dem, 0, 30, 3 * years, 0,
                                 NextWorkingDay(AddDays(dem, 56))};
      } else {
        const Day dem = NextWorkingDay(MakeDay(2024, 4, rng.Between(15, 25)));
        c.rescisao = Termination{dem, kCausaSemJustaCausa, 4, AddDays(dem, -22), 23, 7, 0, 1, {}};
      }
      break;
    }
    case 9: {  // long service, dismissed late in the period
      c.empresa = alternate;
      c.cargo = pickCargo(kCarSecretaria, kCarMotorista);
      c.admissao = InYear(rng, rng.Between(2008, 2011), 1, 12);
      c.autorizaContribuicao = true;
      if (first) {
        const Day dem = NextWorkingDay(MakeDay(2024, 11, rng.Between(18, 27)));
        c.rescisao = Termination{dem, kCausaJustaCausa, 0, std::nullopt, 0, 0, 0, 0, {}};
      } else {
        const Day dem = NextWorkingDay(MakeDay(2024, 8, rng.Between(19, 28)));
        c.rescisao = Termination{dem, kCausaSemJustaCausa, 3, dem, 0, 0, 0, 0, {}};
      }
      break;
    }
    case 10:  // dismissed on the emission date: no termination on the card
      c.empresa = alternate;
      c.cargo = pickCargo(kCarAuxLimpeza, kCarManutencao);
      c.escala = kEscSeisDias;
      c.admissao = InYear(rng, rng.Between(2019, 2021), 1, 12);
      c.novaEscala = {{NextWorkingDay(MakeDay(2024, 2, 5)), kEscComercial}};
      c.associado = true;
      c.rescisao = first ? Termination{kEmission, kCausaSemJustaCausa, 2, kEmission, 0, 30, 9, 0, {}}
                         : Termination{kEmission, kCausaPedido, 1, AddDays(kEmission, -29), 30, 0, 0, 1, {}};
      break;
    case 11: {  // notice given in the period, dismissal after the emission date
      c.empresa = alternate;
      c.cargo = pickCargo(kCarAssistenteAdministrativo, kCarNutricionista);
      c.admissao = InYear(rng, 2023, 1, 6);
      const Day dem = NextWorkingDay(MakeDay(2025, 1, rng.Between(13, 24)));
      c.rescisao = first ? Termination{dem, kCausaPedido, 1, AddDays(dem, -29), 30, 0, 0, 1, {}}
                         : Termination{dem, kCausaSemJustaCausa, 4, AddDays(dem, -29), 23, 7, 0, 1, {}};
      break;
    }
    case 12: {  // trial contract ended in the period
      c.empresa = alternate;
      c.cargo = pickCargo(kCarInspetor, kCarAuxCozinha);
      c.admissao = NextWorkingDay(MakeDay(2024, 8, 1));
      c.anotacoes.push_back({AddDays(c.admissao, 29), kAnotExperienciaProrrogada,
                             "Contrato de experiência de 30 dias prorrogado por mais 60 dias."});
      if (first) {
        const Day dem = AddDays(c.admissao, 89);
        c.rescisao = Termination{dem, kCausaFimExperiencia, 0, std::nullopt, 0, 0, 0, 0, {}};
      } else {
        const Day dem = AddDays(c.admissao, 43);
        c.rescisao = Termination{dem, kCausaAntecipacaoExperiencia, 2, dem, 0, 23, 0, 0, {}};
        c.afastamentos.push_back({AddDays(c.admissao, 14), kSitNaoRemunerada, AddDays(c.admissao, 16)});
      }
      break;
    }
    case 13:  // admitted in the period, nothing else recorded
      c.empresa = alternate;
      c.cargo = pickCargo(kCarAuxAdministrativo, kCarAuxCozinha);
      c.admissao = InYear(rng, 2024, 4, 6);
      c.anotacoes.push_back({AddDays(c.admissao, 44), kAnotExperienciaProrrogada,
                             "Contrato de experiência de 45 dias prorrogado por mais 45 dias."});
      break;
    case 14:  // vacations owed; a stability that ended before the period
      c.empresa = alternate;
      c.cargo = pickCargo(kCarCoordenador, kCarSupervisor);
      c.admissao = InYear(rng, rng.Between(2010, 2014), 1, 12);
      c.ferias = VacationStyle::Owed;
      c.estabilidades.push_back({MakeDay(2021, 6, 1), kEstCipa, MakeDay(2023, 5, 31)});
      c.autorizaContribuicao = true;
      break;
    case 15:  // CIPA member; change of position, schedule and workplace
      c.empresa = alternate;
      c.cargo = pickCargo(kCarAuxAdministrativo, kCarAuxCozinha);
      c.admissao = InYear(rng, rng.Between(2018, 2021), 1, 12);
      c.promocao = {{NextWorkingDay(MakeDay(2024, 9, 2)), pickCargo(kCarSecretaria, kCarCozinheiro)}};
      c.novaEscala = {{NextWorkingDay(MakeDay(2024, 9, 2)), c.empresa == kEscola ? kEscMeioPeriodo : kEsc12x36}};
      c.transferencia = {{NextWorkingDay(MakeDay(2024, 9, 2)), 2}};
      c.merito = NextWorkingDay(MakeDay(2024, 11, 4));
      c.ferias = VacationStyle::Split;
      c.estabilidades.push_back({MakeDay(2023, 6, 1), kEstCipa, MakeDay(2025, 5, 31)});
      break;
    case 16:  // union officer: open-ended stability, change of union
      c.empresa = kServicos;
      c.cargo = kCarManutencao;
      c.admissao = InYear(rng, rng.Between(2014, 2018), 1, 12);
      c.associado = true;
      c.autorizaContribuicao = true;
      c.transferencia = {{MakeDay(2024, 7, 1), 3}};
      c.novoSindicato = {{MakeDay(2024, 7, 1), kSindAsseio}};
      c.estabilidades.push_back({MakeDay(2024, 4, 15), kEstDirigenteSindical, std::nullopt});
      c.anotacoes.push_back({MakeDay(2024, 4, 15), kAnotObservacao,
                             "Eleito para a diretoria do sindicato da categoria, mandato 2024/2027."});
      break;
    case 17:  // maternity leave and pregnancy stability
      c.empresa = alternate;
      c.feminino = true;
      c.cargo = pickCargo(kCarSecretaria, kCarNutricionista);
      c.admissao = InYear(rng, rng.Between(2019, 2022), 1, 12);
      c.afastamentos.push_back({MakeDay(2024, 3, 11), kSitMaternidade, MakeDay(2024, 9, 6)});
      c.estabilidades.push_back({MakeDay(2023, 8, 14), kEstGestante, MakeDay(2024, 8, 8)});
      break;
    case 18:  // long sick leave before the period (vacation right lost), work accident in it
      c.empresa = alternate;
      c.cargo = pickCargo(kCarAuxLimpeza, kCarCozinheiro);
      c.admissao = InYear(rng, rng.Between(2012, 2016), 1, 12);
      c.ferias = VacationStyle::Lost;
      c.afastamentos.push_back({MakeDay(2023, 1, 10), kSitDoenca, MakeDay(2023, 9, 30)});
      c.afastamentos.push_back({MakeDay(2024, 2, 5), kSitAcidente, MakeDay(2024, 4, 30)});
      c.estabilidades.push_back({MakeDay(2024, 5, 1), kEstAcidente, MakeDay(2025, 4, 30)});
      break;
    default:  // 19: hourly part-time, admitted on the first working day of the period
      c.empresa = alternate;
      c.tipoSalario = 5;
      c.cargo = pickCargo(kCarInspetor, kCarAuxCozinha);
      c.escala = kEscMeioPeriodo;
      c.admissao = MakeDay(2024, 1, 2);
      c.afastamentos.push_back({MakeDay(2024, 6, 10), kSitPaternidade, MakeDay(2024, 6, 29)});
      c.anotacoes.push_back(
          {MakeDay(2024, 11, 4), kAnotObservacao,
           "Empregado apresentou certificado de conclusão do curso técnico em segurança do trabalho, "
           "com carga horária de 1.200 horas, expedido pela Escola Técnica Estadual de São José dos "
           "Campos; documento arquivado no prontuário para fins de futuro aproveitamento interno."});
      break;
  }

  if (kind == 19) c.feminino = false;  // the paternity leave
  else if (kind != 17) c.feminino = rng.Chance(55);
  if (c.Teacher()) c.sindicato = kSindProfessores;
  else if (c.empresa == kEscola) c.sindicato = kSindAuxiliaresEscolares;
  else if (c.cargo == kCarManutencao || c.cargo == kCarAuxLimpeza) c.sindicato = kSindAsseio;
  else c.sindicato = kSindRefeicoes;
  if (kind == 16) c.sindicato = kSindRefeicoes;
  c.estab = c.empresa == kEscola ? rng.Between(1, 2) : (rng.Chance(70) ? 1 : 3);
  if (c.transferencia && c.transferencia->second == c.estab) c.estab = c.estab == 1 ? 3 : 1;

  // Leaves and notes that any contract may have.
  if (c.afastamentos.empty() && rng.Chance(12) && !c.rescisao) {
    const Day start = InYear(rng, 2024, 1, 11);
    c.afastamentos.push_back({start, kSitDoenca, AddDays(start, rng.Between(16, 45))});
  }
  if (rng.Chance(15))
    c.anotacoes.push_back({InYear(rng, 2024, 1, 12), kAnotObservacao,
                           "Atualização de endereço e dados bancários conforme documentos apresentados."});
  return c;
}

}  // namespace

ContractGenerator::ContractGenerator(nrw::data::Connection& db)
    : contrato_(db, "FuncContrato",
                {"CodigoEmpresa", "CodigoFuncContr", "NomeFunc", "CPF", "PIS", "NumeroCTPS", "SerieCTPS", "UFCTPS",
                 "DataNasc", "DataAdm", "DataDem", "FormaCalculo", "REGISTROINFORMAT", "LIVROREG", "FOLHALIVROREG",
                 "FICHAREG", "CodigoConselho"}),
      salario_(db, "FuncSalario",
               {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "SEQ", "ValorSal", "TipoSalario", "PercAumento",
                "CodigoMotivo", "CodigoEstrutSal", "CodigoTabSal", "DataEfeito"}),
      salarioProf_(db, "FuncSalarioProf",
                   {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "SEQFUNCSALARIO", "CodigoProfTipoAula",
                    "ValorAula"}),
      contratoProf_(db, "FuncContratoProf",
                    {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "CodigoProfTipoAula", "QtdeHoraDiurna",
                     "QtdeHoraNoturna"}),
      cargo_(db, "FuncCargo", {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "CodigoCargo", "CodigoMotivo"}),
      escala_(db, "FuncEscala", {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "CodigoEscala"}),
      local_(db, "FuncLocal", {"CodigoEmpresa", "CodigoFuncContr", "DataTransf", "CodigoEstab", "ClassifOrgan"}),
      afastamento_(db, "Afastamento", {"CodigoEmpresa", "CodigoFuncContr", "DataAfast", "CodigoSit", "DataTermino"}),
      periodo_(db, "PeriodoAquisitivo",
               {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "DataFinal", "DiasDireito", "SitPeriodo"}),
      ferias_(db, "Ferias",
              {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "DataInicialFerias", "DataFinalFerias",
               "DiasFerias", "DiasAbono", "TipoFerias"}),
      grcs_(db, "GRCS",
            {"CodigoEmpresa", "CodigoFuncContr", "CodigoPerCalculo", "CodigoSind", "TipoGRCS", "ValorContrib"}),
      estabil_(db, "FuncEstabil", {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "CodigoEstabil", "DataFinal"}),
      anotacao_(db, "FuncAnotacao", {"CodigoEmpresa", "CodigoFuncContr", "DataAnot", "CodigoAnot", "TextoAnot"}),
      rescisao_(db, "Rescisao",
                {"CodigoEmpresa", "CodigoFuncContr", "DataResc", "TipoRescisao", "DataPgtoResc", "CodigoCausa",
                 "AvisoPrevio", "DataAvPrevio", "DiasAvisoTrab", "DiasAvInden", "DiasAvReav", "InicioContagem"}),
      rescisaoGrcs_(db, "RescisaoGRCS",
                    {"CodigoEmpresa", "CodigoFuncContr", "DataResc", "TipoRescisao", "CodigoSind", "TipoGRCS",
                     "ValorContrib"}) {}

namespace {

Variant Optional(const std::optional<Day>& d) { return d ? DateValue(*d) : Variant(); }

// The salary in force on a date: the 2024 value taken back or forward by
// the collective raises between.
double SalaryOn(const Contract& c, Day d) {
  double value = c.salario2024;
  for (int year = YearOf(d) + 1; year <= 2024; ++year) value /= 1.0 + CollectiveRaise(year) / 100.0;
  if (YearOf(d) == 2024 && MonthOf(d) < BaseMonth(c.empresa)) value /= 1.0 + CollectiveRaise(2024) / 100.0;
  return value;
}

}  // namespace

void ContractGenerator::Write(int index, uint64_t seed) {
  DemoRandom rng = DemoRandom::For(seed, static_cast<uint64_t>(index));
  Contract c = Plan(index % kKindCount, index / kKindCount, rng);
  c.seed = rng.Next();
  c.codigo = ++nextCode_[static_cast<std::size_t>(c.empresa)];

  const bool female = c.feminino;
  const auto firstNames = female ? std::span<const char* const>(kFemaleNames) : std::span<const char* const>(kMaleNames);
  c.nome = std::string(rng.Pick(firstNames));
  if (rng.Chance(45)) c.nome += std::string(" ") + kMiddleNames[rng.Between(female ? 0 : 6, female ? 5 : 11)];
  const std::span<const char* const> surnames(kSurnames);
  const std::string mother = rng.Pick(surnames);
  std::string father = rng.Pick(surnames);
  while (father == mother) father = rng.Pick(surnames);
  c.nome += " " + mother + " " + father;
  c.nascimento = MakeDay(YearOf(c.admissao) - rng.Between(18, 48), rng.Between(1, 12), rng.Between(1, 28));

  double base = BaseSalary(c.cargo) * (0.95 + rng.Between(0, 15) / 100.0);
  if (c.tipoSalario == 4) base /= 30.0;
  if (c.tipoSalario == 5) base /= 220.0;
  if (c.tipoSalario == 6) base = 2.35 + rng.Between(0, 40) / 100.0;  // per piece
  c.salario2024 = base;

  const std::string cpf = FormatCpf(rng.Next());
  // The digital work card (from 2019 on) is numbered by the CPF.
  std::string numero, serie;
  if (YearOf(c.admissao) >= 2020) {
    std::string digits;
    for (char ch : cpf)
      if (ch >= '0' && ch <= '9') digits += ch;
    numero = digits.substr(0, 7);
    serie = digits.substr(7, 4);
  } else {
    numero = Zeros(rng.Between(1000, 9999999), 7);
    serie = Zeros(rng.Between(1, 999), 4);
  }
  const bool ficha = index % 2 == 0;
  contrato_.Insert({c.empresa, c.codigo, c.nome, cpf, FormatPis(1000000000ULL + rng.Next() % 2000000000ULL), numero,
                    serie, rng.Pick(std::span<const char* const>(kUfs)), DateValue(c.nascimento),
                    DateValue(c.admissao), c.rescisao ? DateValue(c.rescisao->date) : Variant(), c.formaCalculo,
                    ficha ? 1 : 2, ficha ? Variant() : Variant(Zeros(1 + (c.codigo - 1) / 100, 2)),
                    ficha ? Variant() : Variant(Zeros(1 + (c.codigo - 1) % 100, 3)),
                    ficha ? Variant(Zeros(c.codigo, 6)) : Variant(), c.cargo == kCarNutricionista ? 3 : 0});

  WriteSalaries(c);
  WriteTeacherLoads(c);
  WriteHistory(c);
  WriteVacations(c);
  WriteUnionContributions(c);
  WriteTermination(c);
}

void ContractGenerator::WriteSalaries(const Contract& c) {
  DemoRandom rng(c.seed ^ 0x5A1A);
  const int estrutura = c.Teacher() ? 2 : (c.empresa == kEscola ? 1 : 3);
  int tabela = rng.Between(1, 4);
  const Day end = c.Reference();

  struct Entry {
    Day date;
    int seq;
    double value;
    double percent;
    int motivo;
    Day efeito;
    int tabela = 0;  // salary table grade
  };
  std::vector<Entry> entries;
  entries.push_back({c.admissao, 1, SalaryOn(c, c.admissao), 0.0, kMotAdmissao, c.admissao});
  for (int year = YearOf(c.admissao); year <= YearOf(end); ++year) {
    const Day date = MakeDay(year, BaseMonth(c.empresa), 1);
    if (date <= c.admissao || date > end || year > 2024) continue;
    // Agreements are signed after the base month and paid back to it.
    entries.push_back({date, 1, SalaryOn(c, date), CollectiveRaise(year), kMotDissidio,
                       NextWorkingDay(AddDays(date, rng.Between(40, 80)))});
  }
  auto raise = [&](Day date, double percent, int motivo) {
    if (!c.ActiveOn(date)) return;
    double before = entries.front().value;
    for (const Entry& e : entries)
      if (e.date <= date) before = e.value;
    entries.push_back({date, 1, before * (1.0 + percent / 100.0), percent, motivo, date});
  };
  if (c.promocao) raise(c.promocao->first, 12.0, kMotPromocao);
  if (c.merito) raise(*c.merito, 8.0, kMotMerito);
  if (c.enquadramento) raise(*c.enquadramento, 6.5, kMotEnquadramento);
  for (const TeacherLoad& l : c.loads)
    if (l.start > c.admissao && std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.date == l.start; }))
      entries.push_back({l.start, 1, SalaryOn(c, l.start), 0.0, kMotCargaHoraria, l.start});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.date < b.date; });
  // The raises of promotions and merit carry into later entries.
  double carried = 1.0;
  for (Entry& e : entries) {
    if (e.motivo == kMotPromocao || e.motivo == kMotMerito || e.motivo == kMotEnquadramento) {
      carried *= 1.0 + e.percent / 100.0;
      e.value = SalaryOn(c, e.date) * carried;
      if (e.motivo == kMotPromocao) ++tabela;
    } else {
      e.value = SalaryOn(c, e.date) * carried;
    }
    e.tabela = tabela;
  }

  // The teacher of kind 1 had its 2024 agreement entry keyed wrongly and
  // corrected the same day: the card and the rates follow the higher SEQ.
  if (c.kind == 1) {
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

  for (const Entry& e : entries) {
    salario_.Insert({c.empresa, c.codigo, DateValue(e.date), e.seq, Cents(e.value), c.tipoSalario, e.percent, e.motivo,
                     estrutura, e.tabela, DateValue(e.efeito)});
    if (!c.Teacher() || !c.teacherRates) continue;
    // Rates of every class type the teacher gives on that date.
    std::vector<int> tipos;
    for (const TeacherLoad& l : c.loads)
      if (l.start <= e.date && std::find(tipos.begin(), tipos.end(), l.tipoAula) == tipos.end())
        tipos.push_back(l.tipoAula);
    for (int tipo : tipos) {
      const double rate = ClassRate(tipo) * e.value / std::max(1.0, c.salario2024);
      salarioProf_.Insert({c.empresa, c.codigo, DateValue(e.date), e.seq, tipo, Cents(rate)});
    }
  }
}

void ContractGenerator::WriteTeacherLoads(const Contract& c) {
  for (const TeacherLoad& l : c.loads)
    contratoProf_.Insert({c.empresa, c.codigo, DateValue(l.start), l.tipoAula, l.diurna, l.noturna});
}

void ContractGenerator::WriteHistory(const Contract& c) {
  cargo_.Insert({c.empresa, c.codigo, DateValue(c.admissao), c.cargo, static_cast<int>(kMotAdmissao)});
  if (c.promocao && c.ActiveOn(c.promocao->first))
    cargo_.Insert({c.empresa, c.codigo, DateValue(c.promocao->first), c.promocao->second,
                   static_cast<int>(c.kind == 15 ? kMotAlteracaoCargo : kMotPromocao)});

  escala_.Insert({c.empresa, c.codigo, DateValue(c.admissao), c.escala});
  if (c.novaEscala && c.ActiveOn(c.novaEscala->first))
    escala_.Insert({c.empresa, c.codigo, DateValue(c.novaEscala->first), c.novaEscala->second});

  local_.Insert({c.empresa, c.codigo, DateValue(c.admissao), c.estab, UnitOf(c.empresa, c.cargo)});
  if (c.transferencia && c.ActiveOn(c.transferencia->first)) {
    const int cargo = c.promocao ? c.promocao->second : c.cargo;
    // One of the services company's new units has no description yet.
    const std::string unit = c.kind == 16 ? "05.01" : UnitOf(c.empresa, cargo);
    local_.Insert({c.empresa, c.codigo, DateValue(c.transferencia->first), c.transferencia->second, unit});
  }

  for (const Leave& l : c.afastamentos)
    if (c.ActiveOn(l.start)) afastamento_.Insert({c.empresa, c.codigo, DateValue(l.start), l.situacao, Optional(l.end)});
  for (const Stability& s : c.estabilidades)
    estabil_.Insert({c.empresa, c.codigo, DateValue(s.start), s.codigo, Optional(s.end)});
  std::vector<Annotation> notes = c.anotacoes;
  std::sort(notes.begin(), notes.end(), [](const Annotation& a, const Annotation& b) { return a.date < b.date; });
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (!c.ActiveOn(notes[i].date)) continue;
    if (i > 0 && notes[i].date == notes[i - 1].date && notes[i].codigo == notes[i - 1].codigo) continue;
    anotacao_.Insert({c.empresa, c.codigo, DateValue(notes[i].date), notes[i].codigo, notes[i].text});
  }
}

void ContractGenerator::WriteVacations(const Contract& c) {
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
            if (c.cycle % 2 == 0) {
              takings = {{first, 20, 0, 1}, {NextWorkingDay(AddDays(first, 90)), 10, 0, 1}};
            } else {
              takings = {{first, 14, 0, 1}, {NextWorkingDay(AddDays(first, 60)), 10, 0, 1},
                         {NextWorkingDay(AddDays(first, 100)), 6, 0, 1}};
            }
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
    periodo_.Insert({c.empresa, c.codigo, DateValue(start), DateValue(end), 30, situacao});
    for (const Taking& t : takings)
      ferias_.Insert({c.empresa, c.codigo, DateValue(start), DateValue(t.start), DateValue(AddDays(t.start, t.dias - 1)),
                      t.dias, t.abono, t.tipo});
  }
}

namespace {

// Monthly union fee of a member.
double MemberFee(int sindicato) {
  switch (sindicato) {
    case kSindProfessores: return 42.00;
    case kSindAuxiliaresEscolares: return 28.50;
    case kSindRefeicoes: return 31.00;
    default: return 26.40;
  }
}

// The monthly salary a contribution is reckoned on.
double MonthlyBase(const Contract& c, Day d) {
  const double s = SalaryOn(c, d);
  switch (c.tipoSalario) {
    case 4: return s * 30.0;
    case 5: return s * 220.0;
    case 6: return s * 900.0;
    default: return s;
  }
}

}  // namespace

void ContractGenerator::WriteUnionContributions(const Contract& c) {
  DemoRandom rng(c.seed ^ 0x6AC5);
  const bool assistencialRecusada = rng.Chance(20);
  for (int year = kFirstPeriodYear; year <= 2024; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const Day first = MakeDay(year, month, 1);
      const Day last = LastOfMonth(first);
      // A month's payroll exists when the contract ran to its end.
      if (c.admissao > last || (c.rescisao && c.rescisao->date < last)) continue;
      const double base = MonthlyBase(c, first);
      std::vector<int> unions{c.sindicato};
      if (c.novoSindicato && first >= c.novoSindicato->first) unions = {c.novoSindicato->second};
      // The month of the change still pays the old union's fee.
      if (c.novoSindicato && first == c.novoSindicato->first) unions.insert(unions.begin(), c.sindicato);
      for (int sind : unions) {
        struct Row {
          int tipo;
          double valor;
        };
        std::vector<Row> rows;
        if (c.autorizaContribuicao && month == 3) rows.push_back({1, base / 30.0});
        if (!assistencialRecusada && month == BaseMonth(c.empresa) + 1) rows.push_back({2, base * 0.02});
        if (c.associado && (sind == kSindProfessores || sind == kSindRefeicoes)) rows.push_back({3, base * 0.01});
        if (c.associado) rows.push_back({4, MemberFee(sind)});
        if ((sind == kSindRefeicoes || sind == kSindAsseio) && month == 9) rows.push_back({5, 45.00});
        for (const Row& r : rows)
          grcs_.Insert({c.empresa, c.codigo, PeriodCode(year, month), sind, r.tipo, Cents(r.valor)});
      }
    }
  }
}

void ContractGenerator::WriteTermination(const Contract& c) {
  if (!c.rescisao) return;
  const Termination& t = *c.rescisao;
  const Day pagamento = NextWorkingDay(AddDays(t.date, 10));
  const Variant aviso = Optional(t.dataAviso);
  rescisao_.Insert({c.empresa, c.codigo, DateValue(t.date), 1, DateValue(pagamento), t.causa, t.aviso, aviso,
                    t.trabalhados, t.indenizados, t.reaviso, t.inicioContagem});
  const double base = MonthlyBase(c, t.date);
  // Termination forms number the assistance contribution 3 and the
  // confederative 2.
  if (c.associado) rescisaoGrcs_.Insert({c.empresa, c.codigo, DateValue(t.date), 1, c.sindicato, 4, MemberFee(c.sindicato)});
  else rescisaoGrcs_.Insert({c.empresa, c.codigo, DateValue(t.date), 1, c.sindicato, 3, Cents(base * 0.02)});
  if (c.autorizaContribuicao && MonthOf(t.date) == 3)
    rescisaoGrcs_.Insert({c.empresa, c.codigo, DateValue(t.date), 1, c.sindicato, 1, Cents(base / 30.0)});
  if (t.complementar) {
    rescisao_.Insert({c.empresa, c.codigo, DateValue(t.date), 2, DateValue(*t.complementar), t.causa, t.aviso, aviso,
                      t.trabalhados, t.indenizados, t.reaviso, t.inicioContagem});
    rescisaoGrcs_.Insert({c.empresa, c.codigo, DateValue(t.date), 2, c.sindicato, 2, Cents(base * 0.01)});
  }
}

}  // namespace nrw::demo
