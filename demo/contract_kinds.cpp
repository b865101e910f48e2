#include "demo/contract_kinds.h"

namespace nrw::demo {
namespace {

constexpr ByCycle<int> kSchool = Both(kEscola);
constexpr ByCycle<int> kServices = Both(kServicos);
constexpr ByCycle<int> kAlternating = {kEscola, kServicos};

// The notice types (AvisoPrevio) the kinds share. Dismissed without notice:
constexpr KindTermination WithoutNotice(KindDay date, int causa) { return {.date = date, .causa = causa, .aviso = 0}; }

// A notice given 29 days before the dismissal, worked in full and counted
// from its own date.
constexpr KindTermination WorkedNotice(KindDay date, int causa) {
  return {.date = date, .causa = causa, .aviso = 1, .noticeDaysBefore = 29, .trabalhados = 30, .inicioContagem = 1};
}

// A dismissal without cause whose notice, given `daysBefore`, was worked
// for 23 days and indemnified for 7.
constexpr KindTermination PartlyWorkedNotice(KindDay date, int daysBefore) {
  return {.date = date,
          .causa = kCausaSemJustaCausa,
          .aviso = 4,
          .noticeDaysBefore = daysBefore,
          .trabalhados = 23,
          .indenizados = 7,
          .inicioContagem = 1};
}

}  // namespace

std::span<const ContractKind> ContractKinds() {
  static const ContractKind kinds[] = {
      // 0: teacher per class, admitted in the period, two class types, new load in August
      {.empresa = kSchool, .formaCalculo = 2, .tipoSalario = 3, .cargo = Both(kCarProfFundamental),
       .escala = kEscDocenteManha, .admission = AdmittedIn(2024, 2, 2),
       .loads = {{AfterAdmission(0), kAulaFundamental1, 20 * 50, 0},
                 {AfterAdmission(0), kAulaFundamental2, 12 * 50, 0},
                 {On(2024, 8, 1), kAulaFundamental1, 20 * 50, 0},
                 {On(2024, 8, 1), kAulaFundamental2, 18 * 50, 0},
                 {On(2024, 8, 1), kAulaAtividade, 6 * 50, 0}}},
      // 1: teacher per class plus monthly part, day and night classes
      {.empresa = kSchool, .formaCalculo = 3, .tipoSalario = 3, .cargo = Both(kCarProfMedio),
       .escala = kEscDocenteNoite, .admission = AdmittedIn(2024, 2, 2),
       .loads = {{AfterAdmission(0), kAulaMedio, 16 * 50, 0}, {AfterAdmission(0), kAulaPreVestibular, 0, 12 * 50}},
       .associado = true, .correctedAgreement = true},
      // 2: teacher whose rates were never entered
      {.empresa = kSchool, .formaCalculo = 2, .tipoSalario = 3, .cargo = Both(kCarProfInfantil),
       .escala = kEscDocenteManha, .admission = AdmittedIn(2024, 7, 7),
       .loads = {{AfterAdmission(0), kAulaInfantil, 25 * 50, 0}}, .teacherRates = false},
      // 3: teacher admitted years ago: the run does not load it as a teacher
      {.empresa = kSchool, .formaCalculo = 2, .tipoSalario = 3, .cargo = Both(kCarProfFundamental),
       .escala = kEscDocenteManha, .admission = AdmittedBetween(2017, 2020, 2, 2),
       .loads = {{AfterAdmission(0), kAulaFundamental1, 24 * 50, 0}}, .associado = true,
       .ferias = VacationStyle::Collective},
      // 4: monthly, promoted in the period, vacation across the new year
      {.empresa = kAlternating, .cargo = Both(kCarAuxAdministrativo), .admission = AdmittedBetween(2012, 2017, 1, 10),
       .autorizaContribuicao = true,
       .promocao = KindChange{MakeDay(2024, 7, 1), Both(kCarAssistenteAdministrativo)},
       .ferias = VacationStyle::Spanning,
       .estabilidades = {{MakeDay(2022, 9, 1), kEstPreAposentadoria, MakeDay(2026, 8, 31), Cycles::Odd}}},
      // 5: commission, vacation with abono, leave closed in the period
      {.empresa = kServices, .tipoSalario = 2, .cargo = Both(kCarVendedor), .admission = AdmittedBetween(2019, 2022),
       .enquadramento = MakeDay(2024, 10, 1), .ferias = VacationStyle::Abono,
       .afastamentos = {{On(2024, 4, 3), kSitDoenca, On(2024, 5, 20)}}},
      // 6: daily wage, admitted and dismissed in the period
      {.empresa = kAlternating, .tipoSalario = 4, .cargo = {kCarAuxLimpeza, kCarAuxCozinha},
       .admission = AdmittedIn(2024, 2, 4), .associado = true,
       .rescisao = {.even = WorkedNotice(DrawnIn(2024, 9, 16, 30), kCausaPedido),
                    .odd = KindTermination{.date = DrawnIn(2024, 10, 7, 25), .causa = kCausaAcordo, .aviso = 7,
                                           .noticeDaysBefore = 0, .indenizados = 15}}},
      // 7: hourly, night shift, leave still open
      {.empresa = kAlternating, .tipoSalario = 5, .cargo = {kCarInspetor, kCarCozinheiro}, .escala = kEscNoturna,
       .admission = AdmittedBetween(2020, 2022),
       .afastamentos = {{OnWorkingDay(DrawnIn(2024, 10, 1, 28)), kSitDoenca, std::nullopt, Cycles::Even},
                        {OnWorkingDay(DrawnIn(2024, 10, 1, 28)), kSitAcidente, std::nullopt, Cycles::Odd}}},
      // 8: piecework, dismissed without cause in the period
      {.empresa = kServices, .tipoSalario = 6, .cargo = Both(kCarConfeiteiro), .escala = kEscSeisDias,
       .admission = AdmittedBetween(2015, 2019), .associado = true,
       .rescisao = {.even = KindTermination{.date = OnWorkingDay(DrawnIn(2024, 6, 10, 20)),
                                            .causa = kCausaSemJustaCausa, .aviso = 2, .noticeDaysBefore = 0,
                                            .indenizados = 30, .reavisoPerYear = 3, .complementaryAfter = 56},
                    .odd = PartlyWorkedNotice(OnWorkingDay(DrawnIn(2024, 4, 15, 25)), 22)}},
      // 9: long service, dismissed late in the period
      {.empresa = kAlternating, .cargo = {kCarSecretaria, kCarMotorista}, .admission = AdmittedBetween(2008, 2011),
       .autorizaContribuicao = true,
       .rescisao = {.even = WithoutNotice(OnWorkingDay(DrawnIn(2024, 11, 18, 27)), kCausaJustaCausa),
                    // Notice waived by the employer.
                    .odd = KindTermination{.date = OnWorkingDay(DrawnIn(2024, 8, 19, 28)),
                                           .causa = kCausaSemJustaCausa, .aviso = 3, .noticeDaysBefore = 0}}},
      // 10: dismissed on the emission date: no termination on the card
      {.empresa = kAlternating, .cargo = {kCarAuxLimpeza, kCarManutencao}, .escala = kEscSeisDias,
       .admission = AdmittedBetween(2019, 2021), .associado = true,
       .novaEscala = KindChange{MakeDay(2024, 2, 5), Both(kEscComercial)},
       .rescisao = {.even = KindTermination{.date = On(kEmissionDay), .causa = kCausaSemJustaCausa, .aviso = 2,
                                            .noticeDaysBefore = 0, .indenizados = 30, .reaviso = 9},
                    .odd = WorkedNotice(On(kEmissionDay), kCausaPedido)}},
      // 11: notice given in the period, dismissal after the emission date
      {.empresa = kAlternating, .cargo = {kCarAssistenteAdministrativo, kCarNutricionista},
       .admission = AdmittedIn(2023, 1, 6),
       .rescisao = {.even = WorkedNotice(OnWorkingDay(DrawnIn(2025, 1, 13, 24)), kCausaPedido),
                    .odd = PartlyWorkedNotice(OnWorkingDay(DrawnIn(2025, 1, 13, 24)), 29)}},
      // 12: trial contract ended in the period
      {.empresa = kAlternating, .cargo = {kCarInspetor, kCarAuxCozinha}, .admission = AdmittedOn(2024, 8, 1),
       .afastamentos = {{AfterAdmission(14), kSitNaoRemunerada, AfterAdmission(16), Cycles::Odd}},
       .anotacoes = {{AfterAdmission(29), kAnotExperienciaProrrogada,
                      "Contrato de experiência de 30 dias prorrogado por mais 60 dias."}},
       .rescisao = {.even = WithoutNotice(AfterAdmission(89), kCausaFimExperiencia),
                    .odd = KindTermination{.date = AfterAdmission(43), .causa = kCausaAntecipacaoExperiencia,
                                           .aviso = 2, .noticeDaysBefore = 0, .indenizados = 23}}},
      // 13: admitted in the period, nothing else recorded
      {.empresa = kAlternating, .cargo = {kCarAuxAdministrativo, kCarAuxCozinha}, .admission = AdmittedIn(2024, 4, 6),
       .anotacoes = {{AfterAdmission(44), kAnotExperienciaProrrogada,
                      "Contrato de experiência de 45 dias prorrogado por mais 45 dias."}}},
      // 14: vacations owed; a stability that ended before the period
      {.empresa = kAlternating, .cargo = {kCarCoordenador, kCarSupervisor}, .admission = AdmittedBetween(2010, 2014),
       .autorizaContribuicao = true, .ferias = VacationStyle::Owed,
       .estabilidades = {{MakeDay(2021, 6, 1), kEstCipa, MakeDay(2023, 5, 31)}}},
      // 15: CIPA member; change of position, schedule and workplace
      {.empresa = kAlternating, .cargo = {kCarAuxAdministrativo, kCarAuxCozinha},
       .admission = AdmittedBetween(2018, 2021),
       .promocao = KindChange{MakeDay(2024, 9, 2), {kCarSecretaria, kCarCozinheiro}},
       .promotionReason = kMotAlteracaoCargo,
       .novaEscala = KindChange{MakeDay(2024, 9, 2), {kEscMeioPeriodo, kEsc12x36}},
       .transferencia = KindChange{MakeDay(2024, 9, 2), Both(2)}, .merito = MakeDay(2024, 11, 4),
       .ferias = VacationStyle::Split,
       .vacationParts = {.even = {{0, 20}, {90, 10}}, .odd = {{0, 14}, {60, 10}, {100, 6}}},
       .estabilidades = {{MakeDay(2023, 6, 1), kEstCipa, MakeDay(2025, 5, 31)}}},
      // 16: union officer: open-ended stability, change of union
      {.empresa = kServices, .cargo = Both(kCarManutencao), .admission = AdmittedBetween(2014, 2018),
       .associado = true, .autorizaContribuicao = true,
       .transferencia = KindChange{MakeDay(2024, 7, 1), Both(3)},
       // One of the services company's new units has no description yet.
       .transferUnit = "05.01", .sindicato = kSindRefeicoes,
       .novoSindicato = KindChange{MakeDay(2024, 7, 1), Both(kSindAsseio)},
       .estabilidades = {{MakeDay(2024, 4, 15), kEstDirigenteSindical, std::nullopt}},
       .anotacoes = {{On(2024, 4, 15), kAnotObservacao,
                      "Eleito para a diretoria do sindicato da categoria, mandato 2024/2027."}}},
      // 17: maternity leave and pregnancy stability
      {.empresa = kAlternating, .cargo = {kCarSecretaria, kCarNutricionista}, .admission = AdmittedBetween(2019, 2022),
       .feminino = true, .afastamentos = {{On(2024, 3, 11), kSitMaternidade, On(2024, 9, 6)}},
       .estabilidades = {{MakeDay(2023, 8, 14), kEstGestante, MakeDay(2024, 8, 8)}}},
      // 18: long sick leave before the period (vacation right lost), work accident in it
      {.empresa = kAlternating, .cargo = {kCarAuxLimpeza, kCarCozinheiro}, .admission = AdmittedBetween(2012, 2016),
       .ferias = VacationStyle::Lost,
       .afastamentos = {{On(2023, 1, 10), kSitDoenca, On(2023, 9, 30)},
                        {On(2024, 2, 5), kSitAcidente, On(2024, 4, 30)}},
       .estabilidades = {{MakeDay(2024, 5, 1), kEstAcidente, MakeDay(2025, 4, 30)}}},
      // 19: hourly part-time, admitted on the first working day of the period
      {.empresa = kAlternating, .tipoSalario = 5, .cargo = {kCarInspetor, kCarAuxCozinha}, .escala = kEscMeioPeriodo,
       .admission = AdmittedOn(2024, 1, 2),
       .feminino = false,  // the paternity leave
       .afastamentos = {{On(2024, 6, 10), kSitPaternidade, On(2024, 6, 29)}},
       .anotacoes = {{On(2024, 11, 4), kAnotObservacao,
                      "Empregado apresentou certificado de conclusão do curso técnico em segurança do trabalho, "
                      "com carga horária de 1.200 horas, expedido pela Escola Técnica Estadual de São José dos "
                      "Campos; documento arquivado no prontuário para fins de futuro aproveitamento interno."}}},
  };
  static_assert(std::size(kinds) == kKindCount);
  return kinds;
}

}  // namespace nrw::demo
