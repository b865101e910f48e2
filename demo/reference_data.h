// The tables the contracts refer to: the two companies of the demo's
// calculation group, their establishments, units, positions, schedules and
// class types, and the code tables (reasons, situations, stabilities,
// annotations, termination causes, unions, calculation periods).
#pragma once

#include "host/data/backend.h"

namespace nrw::demo {

// Company 1 is a school (teachers, school staff); company 2 runs its
// kitchens and services. Both belong to calculation group 1.
inline constexpr int kEscola = 1;
inline constexpr int kServicos = 2;
inline constexpr int kGrupoCalculo = 1;

// Reasons of salary and position changes (Motivo).
enum Motivo : int {
  kMotAdmissao = 1,
  kMotPromocao = 2,
  kMotMerito = 3,
  kMotDissidio = 4,
  kMotEnquadramento = 5,
  kMotAlteracaoCargo = 6,
  kMotTransferencia = 7,
  kMotReajusteEspontaneo = 8,
  kMotCargaHoraria = 9,
  kMotCorrecao = 10,
};

// Leave situations (Situacao).
enum Situacao : int {
  kSitDoenca = 10,
  kSitAcidente = 11,
  kSitMaternidade = 12,
  kSitPaternidade = 13,
  kSitNaoRemunerada = 14,
  kSitServicoMilitar = 15,
};

enum Estabilidade : int {
  kEstGestante = 1,
  kEstAcidente = 2,
  kEstCipa = 3,
  kEstDirigenteSindical = 4,
  kEstPreAposentadoria = 5,
};

enum Anotacao : int {
  kAnotExperienciaProrrogada = 1,
  kAnotAlteracaoNome = 2,
  kAnotAlteracaoFuncao = 3,
  kAnotObservacao = 4,
  kAnotContribuicaoSindical = 5,
  kAnotReintegracao = 6,
};

// Termination causes (CausaRescisao) with their CAGED movement codes.
enum Causa : int {
  kCausaSemJustaCausa = 1,  // 31
  kCausaJustaCausa = 2,     // 32
  kCausaPedido = 3,         // 40
  kCausaFimExperiencia = 4, // 45
  kCausaAntecipacaoExperiencia = 5,  // 43
  kCausaAposentadoria = 6,  // 50
  kCausaFalecimento = 7,    // 60
  kCausaAcordo = 8,         // 90
};

enum Sindicato : int {
  kSindProfessores = 1,
  kSindAuxiliaresEscolares = 2,
  kSindRefeicoes = 3,
  kSindAsseio = 4,
};

// Positions. Codes are per company; the demo keeps them apart across the
// two companies to make the data easier to read.
enum Cargo : int {
  kCarProfInfantil = 101,
  kCarProfFundamental = 102,
  kCarProfMedio = 103,
  kCarCoordenador = 104,
  kCarSecretaria = 105,
  kCarAuxAdministrativo = 106,
  kCarAssistenteAdministrativo = 107,
  kCarInspetor = 108,
  kCarAuxLimpeza = 109,
  kCarCozinheiro = 201,
  kCarAuxCozinha = 202,
  kCarNutricionista = 203,
  kCarVendedor = 204,
  kCarMotorista = 205,
  kCarConfeiteiro = 206,
  kCarManutencao = 207,
  kCarSupervisor = 208,
};

enum Escala : int {
  kEscComercial = 1,     // 44 h, Monday to Friday
  kEscSeisDias = 2,      // 44 h, Monday to Saturday
  kEsc12x36 = 3,
  kEscMeioPeriodo = 4,   // 30 h
  kEscNoturna = 5,
  kEscDocenteManha = 6,
  kEscDocenteNoite = 7,
};

// Class types of the school (ProfTipoAula, company 1).
enum TipoAula : int {
  kAulaInfantil = 1,
  kAulaFundamental1 = 2,
  kAulaFundamental2 = 3,
  kAulaMedio = 4,
  kAulaPreVestibular = 5,
  kAulaAtividade = 6,
};

// Calculation periods: one monthly payroll per company and month, coded
// yyyymm, from this month on.
inline constexpr int kFirstPeriodYear = 2023;
inline constexpr int kLastPeriodYear = 2025;
int PeriodCode(int year, int month);

// Writes every reference table. Raises Exception on a refused row.
void WriteReferenceData(nrw::data::Connection& connection);

}  // namespace nrw::demo
