// The demo printed for its year with every history kind, and the demo with
// every value a card prints as long as its column in the schema allows:
// names and descriptions of Portuguese words, the codes and numbers at their
// full width. The suites that check what such a card looks like (no word
// over another, tokens whole in the text output, PDF/A) share them.
#pragma once

#include <string>

#include "app/program_fixture.h"
#include "host/data/open_database.h"
#include "host/sysutils/utf8.h"

namespace ctps::test {

// Words cut to exactly `length` characters, as long as a column of that
// size holds, quoted for SQL; `seed` picks where in the list they start.
inline std::string LongValue(size_t length, size_t seed) {
  static const char* const words[] = {"Associação", "Educacional", "Nossa",   "Senhora", "Aparecida",
                                      "de",         "São",         "José",    "dos",     "Campos",
                                      "Profissionalizante",       "Técnico", "Ltda.",   "Manutenção"};
  std::string text;
  for (size_t i = seed; Utf8CharacterCount(text) < length; ++i)
    text += (text.empty() ? "" : " ") + std::string(words[i % std::size(words)]);
  size_t cut = 0;
  for (size_t n = 0; n < length; ++n) cut += Utf8CharacterLength(text, cut);
  text.resize(cut);
  if (text.back() == ' ') text.back() = 'x';
  return "'" + text + "'";
}

// Every value of the database `db` (the demo's schema) as long as its
// column allows.
inline void LengthenEveryValue(const std::string& db) {
  nrw::data::OpenDatabase(db, {.create = true})
      ->ExecuteDirect(
          "Update Empresa Set NomeEmpresa = " + LongValue(100, 0) + ", Endereco = " + LongValue(100, 3) +
          ", Bairro = " + LongValue(60, 4) + ", Cidade = " + LongValue(60, 6) +
          ";"
          "Update FuncContrato Set NomeFunc = " + LongValue(100, 2) +
          ", NumeroCTPS = '1234567890', SerieCTPS = '123456', LIVROREG = '1234567890',"
          " FOLHALIVROREG = '1234567890', FICHAREG = '1234567890';"
          "Update Motivo Set DescrMotivo = " + LongValue(60, 1) + ";"
          "Update ProfTipoAula Set DescrProfTipoAula = " + LongValue(60, 4) + ";"
          "Update Situacao Set DescrSit = " + LongValue(60, 5) + ";"
          "Update Sindicato Set NomeSind = " + LongValue(100, 7) + ";"
          "Update Cargo Set DescrCargo = " + LongValue(80, 8) + ", CBO = '2312-10';"
          "Update Escala Set DescrEscala = " + LongValue(80, 9) + ";"
          "Update Estabelecimento Set NomeFantasia = " + LongValue(60, 10) + ", Cidade = " + LongValue(60, 11) +
          ";"
          "Update Organograma Set DescrOrgan = " + LongValue(80, 11) + ";"
          "Update Estabilidade Set DescrEstabil = " + LongValue(80, 12) + ";"
          "Update Anotacao Set DescrAnot = " + LongValue(80, 13) + ";"
          "Update FuncAnotacao Set TextoAnot = " + LongValue(500, 0) + ";"
          "Update CausaRescisao Set DescrCausa = " + LongValue(80, 1) + ";"
          // The largest amount the salary mask writes: eleven whole digits.
          "Update FuncSalario Set ValorSal = 99999999999.99;"
          "Update FuncSalarioProf Set ValorAula = 99999999999.99;");
}

// The demo made in the test's folder as demo.db.
class DemoYear : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    demo_ = (dir_ / "demo.db").string();
    ASSERT_EQ(Ctps({"demo", "--db", demo_}).status, 0);
  }
  std::string Out(const std::string& format) const { return (dir_ / ("demo." + format)).string(); }
  // The run of 2024 in `format`, every history kind, into Out(format); its
  // contents.
  std::string Run(const std::string& format) const {
    const std::string out = Out(format);
    const Outcome run = Ctps({"run", "--db", demo_, "--quiet", "--format", format, "--out", out, "--param",
                              "pDataInicial=01/01/2024", "--param", "pDataFinal=31/12/2024", "--param",
                              "pDataEmissao=31/12/2024", "--param", "pTipoCons=;1;2;3;4;5;6;7;8;9;11;"});
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadAll(out);
  }
  std::string demo_;
};

}  // namespace ctps::test
