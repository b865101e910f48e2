// NumberMask alone: where an option of another type is refused among its own
// errors, and the reasons it gives for a picture or a value it refuses.
#include "host/payroll/number_mask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tests/payroll/mask_outcome.h"

namespace {

using ctps::test::ExpectOutcomes;
using ctps::test::Unreadable;
using ctps::test::Unwritable;

TEST(NumberMask, RefusesMasksAndValuesWithTheReasonsItDocuments) {
  ExpectOutcomes<nrw::payroll::NumberMask>({
      // Options are read in the order written: the first fault is the one named.
      {"TR(3,0);FSM;FSP;SL", Variant(1), Unreadable("TR(3,0);FSM;FSP;SL") + "FSP contradiz FSM."},
      {"TR(3,0);SL;FSM;FSP", Variant(1), Unreadable("TR(3,0);SL;FSM;FSP") + "fora do tipo: SL."},
      {"TR(3,0);JE(1)", Variant(1), Unreadable("TR(3,0);JE(1)") + "a diretiva JE não tem argumentos."},
      {"TR(3,0);MP(9X9)", Variant(1),
       Unreadable("TR(3,0);MP(9X9)") + "figura '9X9': caractere 'X' não é permitido (só 9, Z, '.' e ',')."},
      {"TR(2,2);MP(9Z,Z,Z)", Variant(1),
       Unreadable("TR(2,2);MP(9Z,Z,Z)") + "figura '9Z,Z,Z': separador entre as casas decimais."},
      {"TR(3,2);MP(99ZZZ)", Variant(1),
       Unreadable("TR(3,2);MP(99ZZZ)") + "figura '99ZZZ': falta o separador decimal antes das 2 casas decimais."},
      {"TR(3,0);MP(999.)", Variant(1),
       Unreadable("TR(3,0);MP(999.)") + "figura '999.': separador sem dígito depois dele."},
      // The most negative integer has nineteen digits.
      {"TI(18)", Variant(std::numeric_limits<int64_t>::min()),
       Unwritable("-9223372036854775808", "TI(18)", "tem mais de 18 dígitos inteiros")},
      {"TI(3)", Variant(std::numeric_limits<double>::infinity()),
       Unwritable("INF", "TI(3)", "não é um número finito")},
      {"TI(3)", Variant(true), Unwritable("True", "TI(3)", "não é um número")},
      // Rounding can carry into one digit more than the type allows.
      {"TR(3,2);AR", Variant(999.996),
       Unwritable("999,996", "TR(3,2);AR", "tem mais de 3 dígitos inteiros")},
      {"TR(3,2)", Variant(999.996), "'999,99'"},
  });
}

}  // namespace
