// The checks of a run's request, before anything is opened: every problem of
// the given parameters at once, each naming its parameter, for the values
// the report would hold.
#include "app/run_request.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/shipped_definition.h"

namespace ctps::cli {
namespace {

using Problems = std::vector<std::pair<std::string, std::string>>;

// Builds a request from the shipped definition. The database and plug-in fields are left as
// RunRequest makes them, so what a case expects depends only on the definition, the values given
// and the names taken out.
RunRequest Asking(nrw::report::GivenValues params, std::vector<std::string> removed = {}) {
  RunRequest request;
  request.definition = ctps::test::ShippedReportDefinition();
  request.params = std::move(params);
  request.removed = std::move(removed);
  return request;
}

// Copies the problems into plain pairs so that a whole list is compared in one EXPECT_EQ, order
// included. The loop reads the result's member directly, which keeps a temporary result alive
// until the loop ends; reaching it through an accessor function might not.
Problems ProblemsOf(const RunRequest& request) {
  Problems problems;
  for (const auto& [parameter, message] : CheckRequest(request).problems) problems.emplace_back(parameter, message);
  return problems;
}

TEST(CheckRequest, TellsEveryProblemAtOnceEachWithItsParameter) {
  const RunRequest request = Asking({{"pDataInicial", "31/02/2020"},
                                     {"pCodigoEmpresa", "1) Or (1=1"},
                                     {"pnumerocopias", "1000"},
                                     {"pCodigoFuncContr", "1;x"},
                                     {"pTipoGRCSCHeck", "1;2;3/*"},
                                     {"pCodigoGrupoProc", "0; Drop Table Empresa"},
                                     {"pDataFinal", "abc"}});
  // The order is not that of the request: pCodigoEmpresa is given second but reported fifth, after
  // the dates, the number of copies and pTipoGRCSCHeck. Names come back in one spelling, so the
  // given pnumerocopias is expected as pNumeroCopias.
  const Problems expected = {
      {"pDataInicial", "pDataInicial: '31/02/2020' não é uma data dd/mm/aaaa válida"},
      {"pNumeroCopias", "pNumeroCopias: '1000' é maior que o máximo de 999"},
      {"pDataFinal", "pDataFinal: 'abc' não é uma data dd/mm/aaaa válida"},
      {"pTipoGRCSCHeck", "Intervalo inválido: '1;2;3/*'"},
      {"pCodigoEmpresa", "Intervalo inválido: '1) Or (1=1'"},
      {"pCodigoFuncContr", "Intervalo inválido: '1;x'"},
      {"pCodigoGrupoProc", "Grupo de cálculo inválido: '0; Drop Table Empresa'."},
  };
  EXPECT_EQ(ProblemsOf(request), expected);
}

TEST(CheckRequest, ChecksTheValuesTheReportWouldHold) {
  struct Case {
    const char* what;
    RunRequest request;
    Problems expected;
  };
  RunRequest badDefault = Asking({});
  // No value is given in this request, so the default itself must be read: "3-" is a range without
  // its end. Were the parameter renamed in the definition, the loop would change nothing and the
  // case would fail for want of its problem.
  for (auto& param : badDefault.definition.params)
    if (param.name == "pCodigoFuncContr") param.defaultValue = "3-";
  RunRequest noGroup = Asking({});
  std::erase_if(noGroup.definition.params, [](const auto& param) { return param.name == "pCodigoGrupoProc"; });
  // Copied after the erase, so the definition lacks the group here too; a value given for it must
  // still be reported, not dropped.
  RunRequest noGroupGivenOne = noGroup;
  noGroupGivenOne.params = {{"pCodigoGrupoProc", "1 Or 1=1"}};
  // Names match in any letter case: PCODIGOEMPRESA replaces the earlier "x", and taking out
  // pcodigoempresa removes pCodigoEmpresa. In both cases "x" would be a problem if it were still
  // read.
  const Case cases[] = {
      {"the definition's defaults", Asking({}), {}},
      {"a value given again: the last", Asking({{"pCodigoEmpresa", "x"}, {"PCODIGOEMPRESA", " 1; 3-5 "}}), {}},
      {"the last value given is bad", Asking({{"pCodigoGrupoProc", "2"}, {"pCodigoGrupoProc", "dois"}}),
       {{"pCodigoGrupoProc", "Grupo de cálculo inválido: 'dois'."}}},
      {"a list of separators is the empty list", Asking({{"pCodigoEmpresa", ";;"}}), {}},
      {"a list taken out is not read", Asking({{"pCodigoEmpresa", "x"}}, {"pcodigoempresa"}), {}},
      {"a group taken out is none", Asking({{"pCodigoGrupoProc", "x"}}, {"pCodigoGrupoProc"}), {}},
      {"a bad default", badDefault, {{"pCodigoFuncContr", "Intervalo inválido: '3-'"}}},
      {"a definition without the group, given none", noGroup, {}},
      {"a definition without the group, given one", noGroupGivenOne,
       {{"pCodigoGrupoProc", "Grupo de cálculo inválido: '1 Or 1=1'."}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ProblemsOf(c.request), c.expected) << c.what;
}

// As reproducible builds read SOURCE_DATE_EPOCH: digits only, seconds from
// 1970 to the last of the year 9999; unset or empty, no date.
TEST(ReadSourceDateEpoch, TakesDecimalSecondsInRangeAndNamesAnythingElse) {
  EXPECT_EQ(ReadSourceDateEpoch(nullptr), std::nullopt);
  EXPECT_EQ(ReadSourceDateEpoch(""), std::nullopt);
  // Leading zeros are accepted, so length alone cannot decide the range. The last value does not
  // fit in 32 bits.
  const std::pair<const char*, std::time_t> taken[] = {
      {"0", 0}, {"1735603200", 1735603200}, {"0001735603200", 1735603200}, {"253402300799", 253402300799}};
  for (const auto& [text, seconds] : taken) EXPECT_EQ(ReadSourceDateEpoch(text), seconds) << text;
  // 253402300800 is one past the maximum. 18446744073709551617 is 2^64 + 1, which unchecked 64-bit
  // arithmetic would wrap to an acceptable 1.
  for (const char* text : {"abc", "1e9", "-1", "+5", " 5", "5 ", "1735603200.5", "0x10", "253402300800",
                           "99999999999999999999999999", "18446744073709551617"}) {
    SCOPED_TRACE(text);
    try {
      ReadSourceDateEpoch(text);
      // Does not leave the loop, so the remaining texts are still tried after one is wrongly
      // accepted.
      ADD_FAILURE() << "taken";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string("SOURCE_DATE_EPOCH='") + text +
                                 "' não é uma data de criação: espera-se um número inteiro de segundos desde "
                                 "01/01/1970 UTC, só algarismos, de 0 a 253402300799 (31/12/9999).");
    }
  }
}

}  // namespace
}  // namespace ctps::cli
