// The values given with --param, checked against the shipped definition: a
// date that is not one and copies beyond the bound are refused naming the
// parameter and the value, a list of separators is the empty list, and a
// name the definition lacks is named, with the declared name it is nearest.
#include "host/report/given_params.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/exception_message.h"
#include "support/shipped_definition.h"

namespace nrw::report {
namespace {

const ReportDefinition& Shipped() { return ctps::test::ShippedReportDefinition(); }

std::string TakenAs(const std::string& name, const std::string& value) {
  const GivenParams checked = CheckGivenParams(Shipped(), {{name, value}});
  EXPECT_TRUE(checked.undeclared.empty()) << name;
  return checked.values.at(0).second;
}

TEST(GivenParams, RefusesADateThatIsNotOneAndCopiesBeyondTheBound) {
  struct Case {
    const char* name;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"pDataEmissao", "31/02/2024", "pDataEmissao: '31/02/2024' não é uma data dd/mm/aaaa válida"},
      {"pDataEmissao", "abc", "pDataEmissao: 'abc' não é uma data dd/mm/aaaa válida"},
      {"pDataInicial", "01/13/2024", "pDataInicial: '01/13/2024' não é uma data dd/mm/aaaa válida"},
      {"pDataFinal", "31-12-2024", "pDataFinal: '31-12-2024' não é uma data dd/mm/aaaa válida"},
      {"pDataFinal", "31/12/2024 10:00", "pDataFinal: '31/12/2024 10:00' não é uma data dd/mm/aaaa válida"},
      {"PDATAFINAL", "x", "pDataFinal: 'x' não é uma data dd/mm/aaaa válida"},  // the declared spelling
      {"pNumeroCopias", "1000", "pNumeroCopias: '1000' é maior que o máximo de 999"},
      {"pNumeroCopias", "2147483647", "pNumeroCopias: '2147483647' é maior que o máximo de 999"},
      {"pNumeroCopias", " +99999999999999999999", "pNumeroCopias: ' +99999999999999999999' é maior que o máximo de 999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    EXPECT_EXCEPTION_MESSAGE(CheckGivenParams(Shipped(), {{c.name, c.value}}), c.message);
  }
}

TEST(GivenParams, PassesWhatTheReportReadsAsItsDocumentedMeaning) {
  struct Case {
    const char* name;
    const char* value;
    const char* takenAs;
  };
  const Case cases[] = {
      {"pDataEmissao", "29/02/2024", "29/02/2024"},
      {"pDataInicial", " 1/2/2024 ", " 1/2/2024 "},  // the short date form's own freedoms
      {"pDataInicial", "", ""},                       // empty: the period's documented default
      {"pDataFinal", "   ", "   "},
      {"pNumeroCopias", "999", "999"},
      {"pNumeroCopias", "dois", "dois"},  // not a number: the report's own default, one copy
      {"pNumeroCopias", "-5", "-5"},
      {"pCodigoGrupoProc", "5000", "5000"},  // an integer without a bound
      // Separators only: the empty list, for each list parameter alike.
      {"pTipoGRCSCHeck", ";", ""},
      {"pCodigoEmpresa", ";;;", ""},
      {"pCodigoFuncContr", " ; , ", ""},
      // Anything else stays as typed, blanks included.
      {"pTipoGRCSCHeck", "  ", "  "},
      {"pTipoGRCSCHeck", " 1;2", " 1;2"},
      {"pCodigoEmpresa", ";1;", ";1;"},
      {"pCodigoFuncContr", ";x", ";x"},  // refused where the list is read
      {"pTipoCons", ";", ";"},           // not a list: ";" selects no section
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    EXPECT_EQ(TakenAs(c.name, c.value), c.takenAs);
  }
}

TEST(GivenParams, NamesEachUndeclaredNameOnceWithTheDeclaredNameItIsNearest) {
  const GivenParams checked = CheckGivenParams(Shipped(), {{"pDataInical", "01/01/2024"},
                                                           {"pdatainicial", "02/01/2024"},
                                                           {"pNumeroCopais", "2"},
                                                           {"pTipoCon", "1"},
                                                           {"pExtra", "31/02/2024"},
                                                           {"PEXTRA", "x"},
                                                           {"C1", "texto"}});
  EXPECT_EQ(checked.undeclared,
            (std::vector<std::string>{
                "parâmetro 'pDataInical' não é declarado na definição; acrescentado (seria 'pDataInicial'?)",
                "parâmetro 'pNumeroCopais' não é declarado na definição; acrescentado (seria 'pNumeroCopias'?)",
                "parâmetro 'pTipoCon' não é declarado na definição; acrescentado (seria 'pTipoCons'?)",
                "parâmetro 'pExtra' não é declarado na definição; acrescentado",
                "parâmetro 'C1' não é declarado na definição; acrescentado",
            }));
  // Every value is still given, in order; an undeclared one is not checked.
  const GivenValues expected = {{"pDataInical", "01/01/2024"}, {"pdatainicial", "02/01/2024"},
                                {"pNumeroCopais", "2"},        {"pTipoCon", "1"},
                                {"pExtra", "31/02/2024"},      {"PEXTRA", "x"},
                                {"C1", "texto"}};
  EXPECT_EQ(checked.values, expected);
}

}  // namespace
}  // namespace nrw::report
