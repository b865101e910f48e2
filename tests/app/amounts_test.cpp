// Amounts the report cannot print, as a user meets them: a salary past what
// the money mask writes fails the run naming the contract and the band the
// card was at, with --jobs too; with --jobs to standard output the cards
// before the failing one come out whole, the same on every run; a salary
// stored as the text 'NaN' or 'inf' is refused as no number.
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "app/program_fixture.h"
#include "demo/demo_database.h"
#include "host/data/open_database.h"

namespace {

using namespace ctps::test;
using ::testing::HasSubstr;

class Amounts : public ProgramTest {
 protected:
  // The demo's first 30 contracts, the 2024 salaries of contract 1/9 (the
  // first card of the second of four slices, no teacher) set to `value`.
  void SetUp() override {
    ProgramTest::SetUp();
    demo_ = (dir_ / "demo.db").string();
    const Outcome made = Ctps({"demo", "--db", demo_, "--contracts", "30"});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  void SetSalary(const std::string& value) const {
    nrw::data::OpenDatabase(demo_, {.create = true})->ExecuteDirect(
        "Update FuncSalario Set ValorSal = " + value +
        " Where CodigoEmpresa = 1 And CodigoFuncContr = 9 And DataInicial >= '2024-01-01'");
  }

  Outcome Run(const std::vector<std::string>& more) const {
    std::vector<std::string> args = {"run", "--db", demo_, "--quiet",
                                     "--param", std::string("pDataInicial=") + nrw::demo::kDemoPeriodStart,
                                     "--param", std::string("pDataFinal=") + nrw::demo::kDemoPeriodEnd,
                                     "--param", std::string("pDataEmissao=") + nrw::demo::kDemoEmissionDate,
                                     "--param", "pNumeroCopias=2"};
    args.insert(args.end(), more.begin(), more.end());
    return Ctps(args);
  }

  std::string demo_;
};

TEST_F(Amounts, AnAmountPastTheMaskNamesTheContractAndTheBand) {
  SetSalary("100000000000");
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const fs::path out = dir_ / "cartoes.pdf";
    const Outcome run = Run({"--jobs", jobs, "--out", out.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Empresa 1, contrato 9, depois da banda 9 (salários: cabeçalho): Valor "
                                   "'100000000000' não pode ser formatado pela máscara "
                                   "'TR(11,2);AR;ED;FSM,JD;MP(99.999.999.99Z,ZZ)': tem mais de 11 dígitos inteiros."));
    EXPECT_FALSE(fs::exists(out));
  }
  // The largest amount the mask takes prints.
  SetSalary("99999999999.99");
  const Outcome run = Run({"--format", "text"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("99.999.999.999,99"));
}

// The slices before the failing card's run to their end whichever thread
// failed first: eight contracts of two copies each, then the error.
TEST_F(Amounts, WithJobsTheCardsBeforeTheFailingOneComeOutOnEveryRun) {
  SetSalary("100000000000");
  const auto cards = [](const std::string& out) {
    int count = 0;
    for (size_t at = out.find("{\"band\": 8,"); at != std::string::npos; at = out.find("{\"band\": 8,", at + 1))
      ++count;
    return count;
  };
  std::string first;
  for (int attempt = 0; attempt < 5; ++attempt) {
    SCOPED_TRACE(attempt);
    const Outcome run = Run({"--jobs", "4"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(cards(run.out), 16);
    EXPECT_THAT(run.out, HasSubstr("{\"end\": \"error\", \"message\": \"Empresa 1, contrato 9, "));
    if (attempt == 0) first = run.out;
    else EXPECT_TRUE(run.out == first) << "a different output from the first run's";
  }
}

TEST_F(Amounts, NotANumberOrInfinityStoredAsTextIsNoAmount) {
  for (const char* text : {"NaN", "-inf", "Infinity"}) {
    SCOPED_TRACE(text);
    SetSalary(std::string("'") + text + "'");
    const Outcome run = Run({"--format", "text"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(std::string("o valor '") + text + "' da coluna 'fsValorSal' não é um número."));
    EXPECT_THAT(run.err, HasSubstr("Empresa 1, contrato 9, "));
  }
}

}  // namespace
