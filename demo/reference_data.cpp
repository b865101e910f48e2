/*
 * Fills the tables that contracts point to with fixed rows, so that a history can store a small
 * code and find its description. WriteReferenceData runs four steps over one connection: companies
 * with their units, positions with schedules and class types, the code tables, and the calculation
 * periods. Each step opens one TableWriter per table and feeds it literal rows; only the periods
 * are computed, from the year limits in the header. Codes come from the header's enums and
 * constants, which the salary and union code use as well.
 */
#include "demo/reference_data.h"

#include <string>

#include "demo/calendar.h"
#include "demo/documents.h"
#include "demo/table_writer.h"

namespace nrw::demo {
namespace {

// The roots of the two companies' CNPJ: the establishments share them.
constexpr uint64_t kRaizEscola = 23456781;
constexpr uint64_t kRaizServicos = 31876502;

// A null pointer has to become an empty Variant, which TableWriter::Insert writes as NULL. Unit
// 05.01 relies on this, as its description is nullptr.
Variant Text(const char* text) { return text ? Variant(text) : Variant(); }

// Rows go from the general to the particular: companies, the calculation group that joins them,
// establishments, units. A further company needs rows in Empresa and GrupoCalculoEmpresa as well
// as its own establishments and units, since nothing here is derived from a list of companies.
void WriteCompanies(nrw::data::Connection& c) {
  TableWriter empresa(c, "Empresa",
                      {"CodigoEmpresa", "NomeEmpresa", "NomeFantasia", "CNPJ", "Endereco", "Bairro", "Cidade",
                       "UF", "CEP"});
  // The company carries the CNPJ of its establishment 1: both rows call FormatCnpj with the same
  // root and branch number, so a change to one must be made to the other.
  empresa.Insert({kEscola, "Colégio Monte Verde Ltda.", "Colégio Monte Verde", FormatCnpj(kRaizEscola, 1),
                  "Rua Professora Zilda Moreira, 415", "Centro", "São José dos Campos", "SP", "12210-130"});
  empresa.Insert({kServicos, "Monte Verde Alimentação e Serviços Ltda.", "Monte Verde Refeições",
                  FormatCnpj(kRaizServicos, 1), "Avenida Engenheiro Olavo Ferraz, 1820", "Jardim Aquarius",
                  "São José dos Campos", "SP", "12242-000"});

  TableWriter grupo(c, "GrupoCalculo", {"CodigoGrupoCalculo", "DescrGrupoCalculo"});
  grupo.Insert({kGrupoCalculo, "Grupo Monte Verde"});
  TableWriter membros(c, "GrupoCalculoEmpresa", {"CodigoGrupoCalculo", "CodigoEmpresa"});
  membros.Insert({kGrupoCalculo, kEscola});
  membros.Insert({kGrupoCalculo, kServicos});

  // Establishment numbers restart at 1 in each company, so CodigoEstab identifies a row only
  // together with CodigoEmpresa. The same number goes to FormatCnpj as its second argument, which
  // keeps the CNPJ of each establishment apart under the shared root.
  TableWriter estab(c, "Estabelecimento",
                    {"CodigoEmpresa", "CodigoEstab", "NomeFantasia", "InscrFederal", "Cidade", "UF"});
  estab.Insert({kEscola, 1, "Colégio Monte Verde - Unidade Centro", FormatCnpj(kRaizEscola, 1),
                "São José dos Campos", "SP"});
  estab.Insert({kEscola, 2, "Colégio Monte Verde - Unidade Aquarius", FormatCnpj(kRaizEscola, 2),
                "São José dos Campos", "SP"});
  estab.Insert({kServicos, 1, "Monte Verde Refeições - Matriz", FormatCnpj(kRaizServicos, 1),
                "São José dos Campos", "SP"});
  // A branch registered without a trade name: the card shows the column
  // empty.
  estab.Insert({kServicos, 2, Variant(), FormatCnpj(kRaizServicos, 2), "Jacareí", "SP"});
  estab.Insert({kServicos, 3, "Cozinha Industrial Caçapava", FormatCnpj(kRaizServicos, 3), "Caçapava", "SP"});

  TableWriter organ(c, "Organograma", {"CodigoEmpresa", "ClassifOrgan", "DescrOrgan"});
  // The dotted code holds the tree: 01.02.001 lies under 01.02, which lies under 01. Parents are
  // listed before their children. A code has meaning only within its company: 01 is Direção at the
  // school and Administração at the services company.
  const struct {
    int empresa;
    const char* classif;
    const char* descr;
  } units[] = {
      {kEscola, "01", "Direção"},
      {kEscola, "01.01", "Secretaria Escolar"},
      {kEscola, "01.02", "Coordenação Pedagógica"},
      {kEscola, "01.02.001", "Educação Infantil"},
      {kEscola, "01.02.002", "Ensino Fundamental"},
      {kEscola, "01.02.003", "Ensino Médio e Pré-Vestibular"},
      {kEscola, "01.03", "Serviços Gerais"},
      {kServicos, "01", "Administração"},
      {kServicos, "02", "Produção"},
      {kServicos, "02.01", "Cozinha Central"},
      {kServicos, "02.02", "Confeitaria"},
      {kServicos, "03", "Comercial"},
      {kServicos, "04", "Logística"},
      {kServicos, "05", "Manutenção"},
      // Created in the organisation chart, description still to be filled.
      {kServicos, "05.01", nullptr},
  };
  for (const auto& u : units) organ.Insert({u.empresa, u.classif, Text(u.descr)});
}

void WriteJobs(nrw::data::Connection& c) {
  TableWriter cargo(c, "Cargo", {"CodigoEmpresa", "CodigoCargo", "DescrCargo", "CBO"});
  const struct {
    int codigo;
    const char* descr;
    const char* cbo;
  } cargos[] = {
      {kCarProfInfantil, "Professor de Educação Infantil", "231110"},
      {kCarProfFundamental, "Professor de Ensino Fundamental", "231210"},
      {kCarProfMedio, "Professor de Ensino Médio", "232115"},
      {kCarCoordenador, "Coordenador Pedagógico", "239415"},
      {kCarSecretaria, "Secretário Escolar", "351505"},
      {kCarAuxAdministrativo, "Auxiliar Administrativo", "411010"},
      {kCarAssistenteAdministrativo, "Assistente Administrativo", "411005"},
      {kCarInspetor, "Inspetor de Alunos", "334110"},
      {kCarAuxLimpeza, "Auxiliar de Limpeza", "514320"},
      {kCarCozinheiro, "Cozinheiro Geral", "513205"},
      {kCarAuxCozinha, "Auxiliar de Cozinha", "513505"},
      {kCarNutricionista, "Nutricionista", "223710"},
      {kCarVendedor, "Vendedor Externo", "521110"},
      {kCarMotorista, "Motorista de Furgão", "782310"},
      {kCarConfeiteiro, "Confeiteiro", "848305"},
      {kCarManutencao, "Auxiliar de Manutenção Predial", "514310"},
      {kCarSupervisor, "Supervisor de Produção", "510105"},
  };
  // All 17 positions are written for both companies, 34 rows in total, so a contract of either
  // company finds its code. A position added to the array also needs a case in PositionSalary, or
  // it earns the default 2000.0.
  for (int empresa : {kEscola, kServicos})
    for (const auto& k : cargos) cargo.Insert({empresa, k.codigo, k.descr, k.cbo});

  TableWriter escala(c, "Escala",
                     {"CodigoEmpresa", "CodigoEscala", "DescrEscala", "CargaHorMensal", "CargaHorSemanal",
                      "CargaHorDiaria"});
  // Workloads are in minutes: 13200 is 220 hours a month, 2640 is 44 hours a week and 528 is 8 h
  // 48 min a day. The daily figure depends on the days worked: 2640 over five days gives 528, over
  // six days 440. Keep the three figures and the times in the description in step when changing a
  // schedule.
  const struct {
    int codigo;
    const char* descr;
    int mensal, semanal, diaria;
  } escalas[] = {
      {kEscComercial, "Comercial 44h - seg. a sex. 07:30 às 17:18", 13200, 2640, 528},
      {kEscSeisDias, "44h - seg. a sáb. 07:00 às 15:20", 13200, 2640, 440},
      {kEsc12x36, "12x36 - 07:00 às 19:00", 10800, 2520, 720},
      {kEscMeioPeriodo, "Meio período 30h - seg. a sex. 13:00 às 19:00", 9000, 1800, 360},
      {kEscNoturna, "Noturna 40h - 22:00 às 05:00", 12000, 2400, 420},
      {kEscDocenteManha, "Docente - turno da manhã 07:00 às 12:20", 6000, 1200, 320},
      {kEscDocenteNoite, "Docente - turno da noite 19:00 às 22:40", 4400, 1000, 220},
  };
  for (int empresa : {kEscola, kServicos})
    for (const auto& e : escalas) escala.Insert({empresa, e.codigo, e.descr, e.mensal, e.semanal, e.diaria});

  // Only the school gets class types; the services company has no rows in this table.
  TableWriter tipoAula(c, "ProfTipoAula", {"CodigoEmpresa", "CodigoProfTipoAula", "DescrProfTipoAula"});
  tipoAula.Insert({kEscola, kAulaInfantil, "Educação Infantil"});
  tipoAula.Insert({kEscola, kAulaFundamental1, "Ensino Fundamental I"});
  tipoAula.Insert({kEscola, kAulaFundamental2, "Ensino Fundamental II"});
  tipoAula.Insert({kEscola, kAulaMedio, "Ensino Médio"});
  tipoAula.Insert({kEscola, kAulaPreVestibular, "Pré-Vestibular Noturno"});
  tipoAula.Insert({kEscola, kAulaAtividade, "Hora-Atividade"});
}

// None of these tables has a CodigoEmpresa column, so a code means the same in both companies. A
// new enum value in the header needs its row here, or histories that use it will point to a code
// without a description.
void WriteCodeTables(nrw::data::Connection& c) {
  TableWriter motivo(c, "Motivo", {"CodigoMotivo", "DescrMotivo"});
  motivo.Insert({kMotAdmissao, "Admissão"});
  motivo.Insert({kMotPromocao, "Promoção"});
  motivo.Insert({kMotMerito, "Mérito"});
  motivo.Insert({kMotDissidio, "Reajuste por dissídio coletivo"});
  motivo.Insert({kMotEnquadramento, "Enquadramento salarial"});
  motivo.Insert({kMotAlteracaoCargo, "Alteração de cargo"});
  motivo.Insert({kMotTransferencia, "Transferência"});
  motivo.Insert({kMotReajusteEspontaneo, "Reajuste espontâneo"});
  motivo.Insert({kMotCargaHoraria, "Alteração de carga horária"});
  motivo.Insert({kMotCorrecao, "Correção de lançamento"});

  TableWriter situacao(c, "Situacao", {"CodigoSit", "DescrSit"});
  situacao.Insert({kSitDoenca, "Afastamento por doença"});
  situacao.Insert({kSitAcidente, "Acidente de trabalho"});
  situacao.Insert({kSitMaternidade, "Licença-maternidade"});
  situacao.Insert({kSitPaternidade, "Licença-paternidade"});
  situacao.Insert({kSitNaoRemunerada, "Licença não remunerada"});
  situacao.Insert({kSitServicoMilitar, "Serviço militar obrigatório"});

  TableWriter estabil(c, "Estabilidade", {"CodigoEstabil", "DescrEstabil"});
  estabil.Insert({kEstGestante, "Gestante (ADCT, art. 10, II, b)"});
  estabil.Insert({kEstAcidente, "Acidente de trabalho (Lei 8.213/91, art. 118)"});
  estabil.Insert({kEstCipa, "Membro eleito da CIPA"});
  estabil.Insert({kEstDirigenteSindical, "Dirigente sindical"});
  estabil.Insert({kEstPreAposentadoria, "Pré-aposentadoria (convenção coletiva)"});

  TableWriter anotacao(c, "Anotacao", {"CodigoAnot", "DescrAnot"});
  anotacao.Insert({kAnotExperienciaProrrogada, "Prorrogação do contrato de experiência"});
  anotacao.Insert({kAnotAlteracaoNome, "Alteração de nome"});
  anotacao.Insert({kAnotAlteracaoFuncao, "Alteração de função"});
  anotacao.Insert({kAnotObservacao, "Observação"});
  anotacao.Insert({kAnotContribuicaoSindical, "Contribuição sindical"});
  anotacao.Insert({kAnotReintegracao, "Reintegração"});

  // TipoAfastCaged does not rise with the cause code: cause 4 has 45 and cause 5 has 43. The
  // header repeats these numbers beside the enum, so both places change together.
  TableWriter causa(c, "CausaRescisao", {"CodigoCausa", "DescrCausa", "TipoAfastCaged"});
  causa.Insert({kCausaSemJustaCausa, "Dispensa sem justa causa", 31});
  causa.Insert({kCausaJustaCausa, "Dispensa por justa causa", 32});
  causa.Insert({kCausaPedido, "Pedido de demissão", 40});
  causa.Insert({kCausaFimExperiencia, "Término do contrato de experiência", 45});
  causa.Insert({kCausaAntecipacaoExperiencia, "Rescisão antecipada do contrato de experiência", 43});
  causa.Insert({kCausaAposentadoria, "Aposentadoria", 50});
  causa.Insert({kCausaFalecimento, "Falecimento do empregado", 60});
  causa.Insert({kCausaAcordo, "Rescisão por acordo (CLT, art. 484-A)", 90});

  // The union codes also select the member fee in MemberFee and the kinds of guide in
  // UnionContributions; a union added here has to be considered in both.
  TableWriter sindicato(c, "Sindicato", {"CodigoSind", "NomeSind", "CNPJ"});
  sindicato.Insert({kSindProfessores, "Sindicato dos Professores de Monte Verde e Região", FormatCnpj(44120390, 1)});
  sindicato.Insert({kSindAuxiliaresEscolares, "Sindicato dos Auxiliares de Administração Escolar de Monte Verde",
                    FormatCnpj(44187215, 1)});
  sindicato.Insert({kSindRefeicoes, "Sindicato dos Trabalhadores em Refeições Coletivas do Vale",
                    FormatCnpj(51033847, 1)});
  sindicato.Insert({kSindAsseio, "Sindicato dos Empregados em Asseio e Conservação do Vale",
                    FormatCnpj(52961004, 1)});
}

// Writes one monthly period for each company: 2 companies, 3 years and 12 months make 72 rows.
// UnionContributions starts its guides at the same kFirstPeriodYear, so moving that limit moves
// both.
void WriteCalculationPeriods(nrw::data::Connection& c) {
  TableWriter periodo(c, "PeriodoCalculo",
                      {"CodigoEmpresa", "CodigoPerCalculo", "Compet", "TipoPeriodo", "DataPagamento"});
  for (int empresa : {kEscola, kServicos})
    for (int year = kFirstPeriodYear; year <= kLastPeriodYear; ++year)
      for (int month = 1; month <= 12; ++month) {
        // A month is stored as its first day, and the payday is counted from there. For December
        // 2024, one month on is 1 January 2025 and four days more is the 5th, a Sunday, which
        // NextWorkingDay moves to a working day.
        const Day compet = MakeDay(year, month, 1);
        // Paid by the fifth working day of the next month.
        const Day pagamento = NextWorkingDay(AddDays(AddMonths(compet, 1), 4));
        periodo.Insert({empresa, PeriodCode(year, month), DateValue(compet), 1, DateValue(pagamento)});
      }
}

}  // namespace

// March 2024 gives 202403. Codes are unique and sort by date only while `month` stays within 1 to
// 12, which is not checked here.
int PeriodCode(int year, int month) { return year * 100 + month; }

// Only inserts are made: nothing is cleared or looked up first, so the tables are expected to lack
// these rows. No transaction is opened here; an Exception from one step leaves the following steps
// undone, and what becomes of the rows already written is up to the caller.
void WriteReferenceData(nrw::data::Connection& connection) {
  WriteCompanies(connection);
  WriteJobs(connection);
  WriteCodeTables(connection);
  WriteCalculationPeriods(connection);
}

}  // namespace nrw::demo
