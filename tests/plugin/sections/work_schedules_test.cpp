// Work schedules: captions, re-keying on the start date and the teacher's
// weekly class hours.
#include <gmock/gmock.h>

#include "plugin/bands.h"
#include "support/report_fixture.h"

namespace ctps::test {
namespace {

using ::testing::ElementsAre;

// Checks the work schedule section by running the report for March 2020 on inserted schedules and
// reading back the parameters of each printed band. SetUp stores two schedules, a class type and a
// reason; each test then adds its contracts and the dated rows that tie them to a schedule. The
// tests cover the date range, the captions, the handling of a dataset with an unsuitable key, and
// the teacher variant that takes the place of the schedule table.
class WorkSchedulesTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    // The loads are stored in minutes and printed as hours with three decimals: 13200 / 60 gives
    // 220,000, 528 / 60 gives 8,800 and 440 / 60 gives 7,333.
    Exec("INSERT INTO Escala VALUES (1, 1, 'Comercial 44h', 13200, 2640, 528), (1, 2, 'Noturna 36h', 10800, 2160, 440);"
         "INSERT INTO ProfTipoAula VALUES (1, 1, 'Ensino Médio');"
         "INSERT INTO Motivo VALUES (1, 'Admissão');");
  }
  Params params_ = MarchOf2020("6");
};

TEST_P(WorkSchedulesTest, RowsFollowTheCaptionsOfTheHeader) {
  AddContract(1, 1, "2015-01-01");
  // The February row is left out although its schedule was in force until March 1. The rows of
  // March 1 and March 31 show that both ends of the period count as inside.
  Exec("INSERT INTO FuncEscala VALUES (1, 1, '2020-02-01', 2), (1, 1, '2020-03-01', 1), (1, 1, '2020-03-31', 2);");
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kWorkScheduleHeader, band::kWorkScheduleRow, band::kWorkScheduleRow));
  auto header = run.Of(band::kWorkScheduleHeader)[0];
  EXPECT_THAT(std::vector<std::string>({header["C1"], header["C2"], header["C3"], header["C4"], header["C5"]}),
              ElementsAre("Inicial", "Escala", "Descrição", "Carga Hor. Mensal", "Carga Hor. Diária"));
  auto row = run.Of(band::kWorkScheduleRow)[0];
  EXPECT_EQ(row["C1"], "01/03/2020");
  EXPECT_EQ(row["C2"], "1");
  EXPECT_EQ(row["C3"], "Comercial 44h");
  EXPECT_EQ(row["C4"], "220,000");
  EXPECT_EQ(row["C5"], "8,800");
  EXPECT_EQ(run.Of(band::kWorkScheduleRow)[1]["C5"], "7,333");
}

TEST_P(WorkSchedulesTest, EmptyBandKeepsTheCaptionsInTheOtherColumns) {
  AddContract(1, 1, "2015-01-01");
  RunResult run = Run(params_);
  // The section name replaces the caption in C1, while C2 to C5 still hold what was written for
  // the header.
  auto empty = run.Of(band::kEmptySection).at(0);
  EXPECT_THAT(std::vector<std::string>({empty["C1"], empty["C2"], empty["C3"], empty["C4"], empty["C5"]}),
              ElementsAre("Escalas", "Escala", "Descrição", "Carga Hor. Mensal", "Carga Hor. Diária"));
}

TEST_P(WorkSchedulesTest, DatasetKeyedOtherwiseIsReKeyedAndRefreshedNotReopened) {
  AddContract(1, 1, "2015-01-01");
  AddContract(1, 2, "2015-01-01");
  // Keyed on the schedule code: the range would apply to the wrong column.
  OverrideQuery("FuncEscala06",
                "-- key: feCodigoEscala\n"
                "Select FE.DataInicial feDataInicial, FE.CodigoEscala feCodigoEscala, E.DescrEscala esDescrEscala, "
                "E.CargaHorMensal esCargaHorMensal, E.CargaHorDiaria esCargaHorDiaria From FuncEscala FE "
                "Join Escala E on E.CodigoEmpresa = FE.CodigoEmpresa And E.CodigoEscala = FE.CodigoEscala "
                "Where FE.CodigoEmpresa = :CodigoEmpresa And FE.CodigoFuncContr = :CodigoFuncContr");
  // Contract 1 gets its dates in descending order, with schedule codes that would also put March
  // 20 first. The expected order, March 5 first, can therefore come only from the start date as
  // key.
  Exec("INSERT INTO FuncEscala VALUES (1, 1, '2020-03-20', 1), (1, 1, '2020-03-05', 2),"
       " (1, 2, '2020-01-05', 2), (1, 2, '2020-03-06', 1);");
  // Taken before the run, so that the difference below counts the statements prepared by this run
  // alone.
  const int64_t before = Db().PrepareCount();
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  std::vector<std::string> dates;
  for (const auto& row : run.Of(band::kWorkScheduleRow)) dates.push_back(row["C1"]);
  EXPECT_THAT(dates, ElementsAre("05/03/2020", "20/03/2020", "06/03/2020"));
  // The main query, three teacher queries and the schedule query once.
  EXPECT_EQ(Db().PrepareCount() - before, 5);
}

TEST_P(WorkSchedulesTest, TeacherPrintsWeeklyHoursWhateverTheirDates) {
  AddContract(1, 1, "2015-01-01", {{"FormaCalculo", "3"}});
  // The weekly hours are the sum of the last two numbers: 600 + 150 = 750 minutes, printed as
  // 12:30. The FuncEscala row lies inside March, yet the teacher's card prints no schedule band
  // for it.
  Exec("INSERT INTO FuncContratoProf VALUES (1, 1, '2016-02-01', 1, 600, 150);"
       "INSERT INTO FuncSalario VALUES (1, 1, '2016-02-01', 1, 0, 3, 0, 1, NULL, NULL, NULL);"
       "INSERT INTO FuncSalarioProf VALUES (1, 1, '2016-02-01', 1, 1, 30);"
       "INSERT INTO FuncEscala VALUES (1, 1, '2020-03-01', 1);");
  Params params = params_;
  // The contract dates from 2015, and a teacher admitted before pDataInicial is not loaded as one,
  // so the lower bound is emptied.
  params["pDataInicial"] = "";
  RunResult run = Run(params);
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kTeacherLessonsHeader, band::kTeacherLessonsRow));
  auto row = run.Of(band::kTeacherLessonsRow)[0];
  EXPECT_EQ(row["C1"], "01/02/2016");
  EXPECT_EQ(row["C2"], "Ensino Médio");
  EXPECT_EQ(row["C3"], "12:30 por Semana");
  EXPECT_EQ(row["C4"], "");

  // Hours without a rate of the same date are not listed: the header alone.
  Exec("DELETE FROM FuncSalarioProf;");
  EXPECT_THAT(Run(params).NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kTeacherLessonsHeader));
}

}  // namespace
CTPS_ON_EVERY_DATABASE(WorkSchedulesTest);

}  // namespace ctps::test
