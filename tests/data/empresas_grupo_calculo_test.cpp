/*
 * Combines a calculation group with an optional company list into one list text, and feeds some of
 * the results through the interval filter to see which companies they select. The fixture's two
 * tables are the input: one says which companies belong to a group, the other holds the rows the
 * filter picks from.
 */
#include <gtest/gtest.h>

#include "host/data/Nutildb.h"
#include "host/data/Nutilinclusao.h"
#include "support/test_database.h"

namespace {

class CompanyGroups : public ctps::test::DatabaseTest {
 protected:
  void Populate() override {
    Exec("Create Table GrupoCalculoEmpresa (CodigoGrupoCalculo Integer, CodigoEmpresa Integer)");
    // Group 5 is stored out of order, so the expected 1;3;7 shows that the list comes back
    // ascending.
    Exec("Insert Into GrupoCalculoEmpresa Values (5, 7), (5, 1), (5, 3), (6, 2)");
    Exec("Create Table Empresa (CodigoEmpresa Integer)");
    Exec("Insert Into Empresa Values (0), (1), (2), (3), (7)");
  }

  // The companies a list selects, as the report's filter would.
  std::string Selected(const std::string& list) {
    auto ds = Open("Select CodigoEmpresa From Empresa Where 1 = 1" +
                   Nutilinclusao::FilterInterval({"CodigoEmpresa"}, list, {1}, true, 0) + " Order By 1");
    std::string out;
    for (; !ds->Eof(); ds->Next()) out += (out.empty() ? "" : ",") + ds->Fields(0).AsString();
    return out;
  }
};

TEST_P(CompanyGroups, ListsTheGroupNarrowedByTheGivenCompanies) {
  struct Case {
    int group;
    const char* companies;
    bool onlySelected;
    const char* list;
  };
  // Group 0 gives the text back as it came, spaces included. For group 5, "2-3; 7" covers 2, 3 and
  // 7, of which only 3 and 7 are members. 1-0 starts above its end, so it matches no company.
  const Case cases[] = {
      {0, " 1;3-5 ", true, " 1;3-5 "},
      {0, "", true, ""},
      {5, "", true, "1;3;7"},
      {5, "2-3; 7", false, "1;3;7"},
      {5, "2-3; 7", true, "3;7"},
      {6, "1;3", true, "1-0"},
      {9, "", true, "1-0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Nutildb::EmpresasGrupoCalculo(c.group, c.companies, c.onlySelected), c.list)
        << c.group << " '" << c.companies << "'";
  }
  // A group without the companies selects none, not all and not company 0.
  EXPECT_EQ(Selected(Nutildb::EmpresasGrupoCalculo(9, "", true)), "");
  EXPECT_EQ(Selected(Nutildb::EmpresasGrupoCalculo(5, "", true)), "1,3,7");
}

TEST_P(CompanyGroups, ABadCompaniesTextIsRefusedForAGroupToo) {
  EXPECT_EXCEPTION_MESSAGE(Nutildb::EmpresasGrupoCalculo(5, "1) or (1=1", true), "Intervalo inválido: '1) or (1=1'");
}

CTPS_ON_EVERY_DATABASE(CompanyGroups);

}  // namespace
