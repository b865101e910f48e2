// DateMask alone: the ends of the calendar and of the competences, the zero
// date under SL, and the reasons it gives for a mask or a value it refuses.
#include "host/payroll/date_mask.h"

#include <gtest/gtest.h>

#include "host/sysutils/date_time.h"
#include "tests/payroll/mask_outcome.h"

namespace {

using ctps::test::ExpectOutcomes;
using ctps::test::Unreadable;
using ctps::test::Unwritable;

TEST(DateMask, WritesTheCalendarsEndsAndRefusesWithTheReasonsItDocuments) {
  const std::string competence = "TD;FAM;PL;MP(MM/CCYY)";
  const std::string outside = "está fora do calendário";
  const std::string notCompetence = "não é uma competência (ano e mês, como 202003)";
  ExpectOutcomes<nrw::payroll::DateMask>({
      {"TD;PL", Variant::FromDate(EncodeDate(1, 1, 1)), "'01/01/0001'"},
      {"TD;PL", Variant::FromDate(EncodeDate(9999, 12, 31) + 0.999), "'31/12/9999'"},
      {"TD;PL", Variant::FromDate(EncodeDate(1, 1, 1) - 1), Unwritable("31/12/0000", "TD;PL", outside)},
      {"TD;PL", Variant(2958466), Unwritable("2958466", "TD;PL", outside)},
      {"TD;PL", Variant(true), Unwritable("True", "TD;PL", "não é uma data")},
      // SL blanks the zero date whatever its time of day.
      {"TD;SL", Variant::FromDate(ZeroDate + 0.5), "''"},
      {competence, Variant(101), "'01/0001'"},
      {competence, Variant(999912), "'12/9999'"},
      {competence, Variant(202000), Unwritable("202000", competence, notCompetence)},
      {competence, Variant(12), Unwritable("12", competence, notCompetence)},
      {competence, Variant(true), Unwritable("True", competence, "não é uma competência (ano e mês)")},
      // Options are read in the order written: the first fault is the one named.
      {"TD;FAM;FJT;AR", Variant(), Unreadable("TD;FAM;FJT;AR") + "FJT contradiz FAM."},
      {"TD;AR;FAM;FJT", Variant(), Unreadable("TD;AR;FAM;FJT") + "fora do tipo: AR."},
      {"TD;CDT(/)", Variant(), Unreadable("TD;CDT(/)") + "CDT pede um caractere de separação: CDT=x."},
      {"TD;PL(1)", Variant(), Unreadable("TD;PL(1)") + "a diretiva PL não tem argumentos."},
      {"TD(1)", Variant(), Unreadable("TD(1)") + "TD não tem argumentos."},
      {"TD;MP(DDD)", Variant(), Unreadable("TD;MP(DDD)") + "figura 'DDD': 'DDD' não é DD, MM, CC, YY nem CCYY."},
  });
}

}  // namespace
