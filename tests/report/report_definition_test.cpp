// Report definitions: the shipped one, what a small one becomes, and the
// exact message for each kind of broken input.
#include "host/report/report_definition.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "host/report/engine/band_layout.h"
#include "host/report/engine/text_metrics.h"

#include "host/sysutils/sysutils.h"

namespace nrw::report {
namespace {

// Feeds JSON definitions to the parser and the loader and checks either the structure that comes
// out or the exact text of the refusal. Inline JSON goes through ParseReportDefinition under a
// made-up file name; the loader's tests work with paths on disk, in the temp folder or the shipped
// definition under CTPS_SOURCE_DIR. ErrorOf turns a refusal into a string, or into a marker when
// nothing is thrown, so a table of broken inputs can be compared without a try block for each. The
// last test goes one step further and lays out shipped bands to see that their texts fit.
std::string ErrorOf(const std::string& json) {
  try {
    // The file name opens every message expected from this helper, so a change here must be
    // carried into all of them. The parsed result is dropped: only a throw matters.
    ParseReportDefinition(json, "teste.json");
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(ReportDefinition, ReadsParametersPageBandsAndCells) {
  // One definition that mixes keys given with keys left out, so the defaults are checked too. The
  // checks reach parameters by position, counted from 0 (pData, pHoje, pN, pT, pL), so a new one
  // belongs at the end, with the expected size of 5 raised.
  const ReportDefinition def = ParseReportDefinition(R"({
    "title": "T", "mainQuery": "Q01", "mainQueryKeys": {"company": "C.Empresa", "contract": "C.Contrato_2"},
    "outputs": ["C1", "RMatricula"],
    "cards": {"registration": {"kind": "parameter", "value": "RMatricula"}, "company": {"kind": "field", "value": "NomeEmpresa"}},
    "keywords": "CTPS",
    "page": {"heightMm": 200, "marginTopMm": 5},
    "parameters": [{"name": "pData", "kind": "date", "default": "01/01/2020", "caption": "Data"},
                   {"name": "pHoje", "kind": "date", "defaultToday": true},
                   {"name": "pN", "kind": "integer", "max": 999}, {"name": "pT"},
                   {"name": "pL", "kind": "list", "choices": [{"value": "1", "label": "Salários"}, {"value": "2"}]}],
    "pageHeader": {"heightMm": 8, "cells": [{"kind": "pageNumber", "prefix": "Página "}]},
    "bands": [{"number": 9, "name": "cabeçalho", "heightMm": 6.5, "lineBelow": true, "cells": [
      {"kind": "text", "value": "Nome", "xMm": 1, "yMm": 2, "widthMm": 30, "heightMm": 4, "align": "right",
       "bold": true, "fontSizePt": 11, "box": true},
      {"kind": "field", "value": "NomeFunc", "repeat": true}, {"kind": "parameter", "value": "C1", "prefix": "> "}]}]
  })", "t.json");
  EXPECT_EQ(def.title, "T");
  EXPECT_EQ(def.mainQuery, "Q01");
  EXPECT_EQ(def.mainQueryKeys.company, "C.Empresa");
  EXPECT_EQ(def.mainQueryKeys.contract, "C.Contrato_2");
  EXPECT_EQ(def.layout.outputs, (std::vector<std::string>{"C1", "RMatricula"}));
  // The cells that name a card, by CardName; one not given stays empty text.
  ASSERT_TRUE(def.layout.hasCardNames);
  const auto& names = def.layout.cardNames.cells;
  // Stops the test on a mismatch, because the lines after it index the cells by CardName without a
  // bounds check. It also holds the rule that there is one cell per CardName, given in the JSON or
  // not.
  ASSERT_EQ(names.size(), static_cast<size_t>(CardName::Count));
  EXPECT_EQ(names[static_cast<size_t>(CardName::Registration)].source, CellSource::Parameter);
  EXPECT_EQ(names[static_cast<size_t>(CardName::Registration)].value, "RMatricula");
  EXPECT_EQ(names[static_cast<size_t>(CardName::Company)].source, CellSource::Field);
  EXPECT_EQ(names[static_cast<size_t>(CardName::Company)].value, "NomeEmpresa");
  EXPECT_EQ(names[static_cast<size_t>(CardName::Employee)].source, CellSource::Text);
  EXPECT_EQ(names[static_cast<size_t>(CardName::Employee)].value, "");
  EXPECT_EQ(def.keywords, "CTPS");
  EXPECT_EQ(def.layout.page.heightMm, 200);
  EXPECT_EQ(def.layout.page.marginTopMm, 5);
  EXPECT_EQ(def.layout.page.marginBottomMm, 12) << "unset members keep the A4 defaults";
  ASSERT_EQ(def.params.size(), 5u);
  EXPECT_EQ(def.params[0].kind, TnpqParamKind::Date);
  EXPECT_EQ(def.params[0].defaultValue, "01/01/2020");
  EXPECT_TRUE(def.params[1].defaultToday);
  EXPECT_EQ(def.params[2].kind, TnpqParamKind::Integer);
  EXPECT_EQ(def.params[2].max, 999);
  // pT gives a name and nothing else: a parameter without a kind is text, is no list and has no
  // bound.
  EXPECT_EQ(def.params[3].kind, TnpqParamKind::Text);
  EXPECT_FALSE(def.params[3].list);
  // The bound is optional so that no bound and a bound of 0 stay apart: a case in the next test
  // has max 0 and refuses a default of 1.
  EXPECT_FALSE(def.params[3].max.has_value());
  // There is no kind of its own for a list. Code that looks at kind alone sees plain text and must
  // ask the list flag to tell the two apart.
  EXPECT_EQ(def.params[4].kind, TnpqParamKind::Text) << "a list is read as text";
  EXPECT_TRUE(def.params[4].list);
  ASSERT_EQ(def.params[4].choices.size(), 2u);
  EXPECT_EQ(def.params[4].choices[0].value, "1");
  EXPECT_EQ(def.params[4].choices[0].label, "Salários");
  // The second choice gives only a value. Its label stays empty here and is not filled with the
  // value, so whoever shows the choices has to deal with an empty label.
  EXPECT_EQ(def.params[4].choices[1].label, "");
  EXPECT_TRUE(def.params[3].choices.empty());
  EXPECT_TRUE(def.layout.hasPageHeader);
  EXPECT_FALSE(def.layout.hasPageFooter);
  EXPECT_EQ(def.layout.pageHeader.cells.at(0).source, CellSource::PageNumber);
  // Find goes by the band's number, not by its place in the list: band 9 is the first and only one
  // here. An unknown number gives a null pointer, as the check for band 10 at the end shows, so
  // the result is tested before it is used.
  const BandDef* band = def.layout.Find(9);
  ASSERT_NE(band, nullptr);
  // 6.5 has an exact binary form, so plain equality is enough.
  EXPECT_EQ(band->heightMm, 6.5);
  EXPECT_TRUE(band->lineBelow);
  ASSERT_EQ(band->cells.size(), 3u);
  const CellDef& text = band->cells[0];
  EXPECT_EQ(text.source, CellSource::Text);
  EXPECT_EQ(text.value, "Nome");
  EXPECT_EQ(text.xMm, 1);
  EXPECT_EQ(text.yMm, 2);
  EXPECT_EQ(text.widthMm, 30);
  EXPECT_EQ(text.heightMm, 4);
  EXPECT_EQ(text.align, Align::Right);
  EXPECT_TRUE(text.bold);
  EXPECT_EQ(text.fontSizePt, 11);
  EXPECT_TRUE(text.box);
  // Repeat belongs to each cell and is off unless given: this cell leaves it out, while its
  // neighbour in the same band sets it. Only numbered bands may use it; the next test sees it
  // refused in a page footer.
  EXPECT_FALSE(text.repeat);
  EXPECT_EQ(band->cells[1].source, CellSource::Field);
  EXPECT_TRUE(band->cells[1].repeat);
  EXPECT_EQ(band->cells[2].prefix, "> ");
  EXPECT_EQ(def.layout.Find(10), nullptr);
}

// Each input holds one fault, since parsing ends at the first exception and one message comes
// back. A message is the file name, the path to the fault with indexes counted from 0, and the
// reason. For example, a band number given as text is named at bands[0].number, while a missing
// one is named at the band itself, bands[0].
TEST(ReportDefinition, NamesTheFileAndThePlaceOfEachFault) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Cases about other parts carry an empty "bands" list, which is accepted, so that the missing
  // list is not the fault reported. In the margin cases the usable width is the page width less
  // both side margins: 100 - 10 - 20 = 70, so a cell 71 wide starting at 0 is refused. A start at
  // exactly 186 of 186 is refused too, though a cell may end there. The max of
  // 18446744073709551615 is 2^64 - 1, which a signed 64-bit number would hold as -1.
  const Case cases[] = {
      // Not JSON: where the text breaks, in the user's words.
      {R"({"bands": [)", "teste.json: não é JSON válido (texto incompleto)."},
      {"{\n  \"bands\": [}", "teste.json: não é JSON válido (linha 2, coluna 13)."},
      {R"({"bands": [{"number": 1e999}]})", "teste.json: não é JSON válido (número fora da faixa)."},
      {R"([1, 2])", "teste.json: esperado um objeto."},
      {R"({})", "teste.json: falta a lista \"bands\"."},
      {R"({"bands": {}})", "teste.json: bands: esperada uma lista."},
      {R"({"bands": [{"heightMm": 5}]})", "teste.json: bands[0]: banda sem \"number\"."},
      {R"({"bands": [{"number": "8", "heightMm": 5}]})", "teste.json: bands[0].number: esperado um número inteiro."},
      {R"({"bands": [{"number": 4294967304, "heightMm": 5}]})",
       "teste.json: bands[0].number: número de banda fora do intervalo."},  // would wrap to band 8
      {R"({"bands": [{"number": 8}]})", "teste.json: bands[0]: banda sem \"heightMm\"."},
      {R"({"bands": [{"number": 8, "heightMm": -1}]})", "teste.json: bands[0].heightMm: não pode ser negativo."},
      {R"({"bands": [{"number": 8, "heigth": 5}]})", "teste.json: bands[0]: chave desconhecida \"heigth\"."},
      {R"({"bands": [{"number": 8, "heightMm": 5}, {"number": 8, "heightMm": 5}]})",
       "teste.json: bands[1]: a banda 8 já foi definida."},
      {R"({"bands": [{"number": 8, "heightMm": 5, "cells": [{"value": "x"}]}]})",
       "teste.json: bands[0].cells[0]: falta \"kind\"."},
      {R"({"bands": [{"number": 8, "heightMm": 5, "cells": [{"kind": "image"}]}]})",
       "teste.json: bands[0].cells[0].kind: tipo de célula desconhecido \"image\"."},
      {R"({"bands": [{"number": 8, "heightMm": 5, "cells": [{"kind": "parameter"}]}]})",
       "teste.json: bands[0].cells[0]: a célula \"parameter\" precisa de \"value\" com o nome."},
      {R"({"bands": [{"number": 8, "heightMm": 5, "cells": [{"kind": "text", "align": "justify"}]}]})",
       "teste.json: bands[0].cells[0].align: alinhamento desconhecido \"justify\" (left, center ou right)."},
      {R"({"bands": [{"number": 8, "heightMm": 5, "cells": [{"kind": "text", "repeat": "sim"}]}]})",
       "teste.json: bands[0].cells[0].repeat: esperado true ou false."},
      {R"({"pageFooter": {"heightMm": 5, "cells": [{"kind": "pageNumber", "repeat": true}]}, "bands": []})",
       "teste.json: pageFooter.cells[0].repeat: só vale nas bandas numeradas."},
      {R"({"pageHeader": {"heightMm": 5, "cells": [{"kind": "text", "ofPages": " de "}]}, "bands": []})",
       "teste.json: pageHeader.cells[0].ofPages: só vale nas células \"pageNumber\"."},
      {R"({"bands": [{"number": 8, "heightMm": 5, "cells": [{"kind": "pageNumber", "ofPages": " de "}]}]})",
       "teste.json: bands[0].cells[0].ofPages: só vale no cabeçalho e no rodapé de página."},
      {R"({"cards": {"employee": {"kind": "text", "value": "x"}}, "bands": []})",
       "teste.json: cards.employee.kind: esperado \"parameter\" ou \"field\"."},
      {R"({"cards": {"employee": {"kind": "field"}}, "bands": []})",
       "teste.json: cards.employee: falta \"value\" com o nome."},
      {R"({"cards": {"name": {"kind": "field", "value": "NomeFunc"}}, "bands": []})",
       "teste.json: cards: chave desconhecida \"name\"."},
      {R"({"pageHeader": {"number": 1, "heightMm": 5}, "bands": []})",
       "teste.json: pageHeader.number: cabeçalho e rodapé de página não têm número."},
      {R"({"page": {"heightMm": 30}, "pageHeader": {"heightMm": 6}, "bands": []})",
       "teste.json: page: margens, cabeçalho e rodapé de página não deixam altura útil."},
      {R"({"parameters": [{"name": "pA"}, {"name": "PA"}], "bands": []})",
       "teste.json: parameters[1]: o parâmetro \"PA\" já foi declarado."},
      {R"({"parameters": [{"name": "pA", "kind": "money"}], "bands": []})",
       "teste.json: parameters[0].kind: tipo de parâmetro desconhecido \"money\" (text, list, integer ou date)."},
      {R"({"parameters": [{"name": "pA", "choices": {"1": "Um"}}], "bands": []})",
       "teste.json: parameters[0].choices: esperada uma lista."},
      {R"({"parameters": [{"name": "pA", "choices": [{"label": "Um"}]}], "bands": []})",
       "teste.json: parameters[0].choices[0].value: escolha sem \"value\"."},
      {R"({"parameters": [{"name": "pA", "choices": [{"value": "1", "texto": "Um"}]}], "bands": []})",
       "teste.json: parameters[0].choices[0]: chave desconhecida \"texto\"."},
      {R"({"parameters": [{"name": "pA", "kind": "date", "max": 3}], "bands": []})",
       "teste.json: parameters[0].max: só vale para parâmetros \"integer\"."},
      {R"({"parameters": [{"name": "pA", "kind": "integer", "max": -1}], "bands": []})",
       "teste.json: parameters[0].max: esperado um número inteiro não negativo."},
      {R"({"parameters": [{"name": "pA", "kind": "integer", "max": 9.5}], "bands": []})",
       "teste.json: parameters[0].max: esperado um número inteiro não negativo."},
      {R"({"parameters": [{"name": "pA", "kind": "integer", "max": 18446744073709551615}], "bands": []})",
       "teste.json: parameters[0].max: esperado um número inteiro não negativo."},
      {R"({"parameters": [{"name": "pA", "defaultToday": true}], "bands": []})",
       "teste.json: parameters[0].defaultToday: só vale para parâmetros \"date\"."},
      {R"({"parameters": [{"kind": "text"}], "bands": []})", "teste.json: parameters[0]: parâmetro sem \"name\"."},
      // The main query's keys go into its SQL, the outputs into a band log's keys.
      {R"({"mainQuery": "Q01", "bands": []})",
       "teste.json: a consulta principal precisa de \"mainQueryKeys\" (as colunas da empresa e do contrato)."},
      {R"({"mainQueryKeys": {"company": "E", "contract": "C"}, "bands": []})",
       "teste.json: mainQueryKeys: não há \"mainQuery\" a que as chaves se apliquem."},
      {R"({"mainQuery": "Q01", "mainQueryKeys": {"company": "FC.CodigoEmpresa"}, "bands": []})",
       "teste.json: mainQueryKeys: falta \"contract\"."},
      {R"({"mainQuery": "Q01", "mainQueryKeys": {"company": "E", "contract": "C", "group": "G"}, "bands": []})",
       "teste.json: mainQueryKeys: chave desconhecida \"group\"."},
      {R"({"mainQuery": "Q01", "mainQueryKeys": {"company": "E", "contract": "1=1) Or (C"}, "bands": []})",
       "teste.json: mainQueryKeys.contract: nome de coluna inválido \"1=1) Or (C\" (letras, dígitos, _ e .)."},
      {R"({"mainQuery": "Q01", "mainQueryKeys": {"company": "FC.", "contract": "C"}, "bands": []})",
       "teste.json: mainQueryKeys.company: nome de coluna inválido \"FC.\" (letras, dígitos, _ e .)."},
      {R"({"outputs": "C1", "bands": []})", "teste.json: outputs: esperada uma lista."},
      {R"({"outputs": ["C1", 2], "bands": []})", "teste.json: outputs[1]: esperado um texto."},
      {R"({"outputs": ["C1", "c1"], "bands": []})", "teste.json: outputs[1]: o parâmetro \"c1\" já foi listado."},
      {R"({"outputs": ["C\"1"], "bands": []})",
       "teste.json: outputs[0]: nome de parâmetro inválido \"C\"1\" (letras, dígitos e _, até 128 caracteres)."},
      // A key given twice, where the parser would keep the last: named with
      // the object it is given in.
      {R"({"title": "A", "bands": [], "title": "B"})", "teste.json: chave repetida \"title\"."},
      {R"({"page": {"widthMm": 100, "widthMm": 200}, "bands": []})", "teste.json: page: chave repetida \"widthMm\"."},
      {R"({"bands": [{"number": 8, "heightMm": 5}, {"number": 9, "heightMm": 5, "cells": [
          {"kind": "text"}, {"kind": "text", "xMm": 1, "value": "a", "xMm": 2}]}]})",
       "teste.json: bands[1].cells[1]: chave repetida \"xMm\"."},
      {R"({"parameters": [{"name": "pA", "default": "1", "max": 9, "default": "5000"}], "bands": []})",
       "teste.json: parameters[0]: chave repetida \"default\"."},
      {R"({"mainQueryKeys": {"company": "E", "company": "F"}, "bands": []})",
       "teste.json: mainQueryKeys: chave repetida \"company\"."},
      // A cell the engine would cut at the right margin, or drop past it.
      {R"({"bands": [{"number": 8, "heightMm": 5, "cells": [{"kind": "text", "xMm": 4000}]}]})",
       "teste.json: bands[0].cells[0]: a célula começa além da margem direita (xMm 4000, largura útil da página "
       "186)."},
      {R"({"bands": [{"number": 8, "heightMm": 5, "cells": [{"kind": "text", "xMm": 186}]}]})",
       "teste.json: bands[0].cells[0]: a célula começa além da margem direita (xMm 186, largura útil da página 186)."},
      {R"({"bands": [{"number": 8, "heightMm": 5, "cells": [{"kind": "text"}, {"kind": "text", "xMm": 150,
          "widthMm": 40.5}]}]})",
       "teste.json: bands[0].cells[1]: a célula passa da margem direita (xMm + widthMm = 190,5, largura útil da "
       "página 186)."},
      {R"({"page": {"widthMm": 100, "marginLeftMm": 10, "marginRightMm": 20}, "pageFooter": {"heightMm": 5,
          "cells": [{"kind": "pageNumber", "widthMm": 71}]}, "bands": []})",
       "teste.json: pageFooter.cells[0]: a célula passa da margem direita (xMm + widthMm = 71, largura útil da "
       "página 70)."},
      // The page header and footer keep their height: their cells must lie
      // inside it.
      {R"({"pageHeader": {"heightMm": 8, "cells": [{"kind": "text", "yMm": 9}]}, "bands": []})",
       "teste.json: pageHeader.cells[0]: a célula começa abaixo do pé da banda (yMm 9, altura da banda 8)."},
      {R"({"pageFooter": {"heightMm": 5, "cells": [{"kind": "text", "yMm": 1, "heightMm": 4.5}]}, "bands": []})",
       "teste.json: pageFooter.cells[0]: a célula passa do pé da banda (yMm + heightMm = 5,5, altura da banda 5)."},
      // A default is held to the bounds a given value is.
      {R"({"parameters": [{"name": "pN", "kind": "integer", "default": "5000", "max": 999}], "bands": []})",
       "teste.json: parameters[0].default: '5000' é maior que o máximo de 999."},
      {R"({"parameters": [{"name": "pN", "kind": "integer", "max": 0, "default": " +1"}], "bands": []})",
       "teste.json: parameters[0].default: ' +1' é maior que o máximo de 0."},
      {R"({"parameters": [{"name": "pD", "kind": "date", "default": "31/02/2024"}], "bands": []})",
       "teste.json: parameters[0].default: '31/02/2024' não é uma data dd/mm/aaaa válida."},
  };
  for (const Case& c : cases) {
    // All cases fail at the same line of code, so the trace prints the JSON that tells which one
    // it was.
    SCOPED_TRACE(c.json);
    // ErrorOf returns a std::string, so this compares the characters and not two pointers. It does
    // not stop at a failure: the remaining cases still run.
    EXPECT_EQ(ErrorOf(c.json), c.message);
  }
  // One character over the limit. This case stands outside the table because its JSON is built at
  // run time, while the table holds pointers to literals. The message spells the limit out as 128,
  // so a change of MaxNameLength changes the expected text as well.
  const std::string longName(TnpqPowerParam::MaxNameLength + 1, 'p');
  // The quote just before each raw string's closing parenthesis, or just after its opening one, is
  // part of the JSON: the pieces join to "name": "ppp...".
  EXPECT_EQ(ErrorOf(R"({"parameters": [{"name": ")" + longName + R"("}], "bands": []})"),
            "teste.json: parameters[0].name: nome com mais de 128 caracteres.");
}

TEST(ReportDefinition, TakesCellsUpToTheMarginAndWhatTheBoundsAllow) {
  // A cell that ends at the margin, decimals and all; one below a numbered
  // band's foot, which grows to hold it; the same key in two objects; an
  // integer's default that is no number (the report's own default then).
  const ReportDefinition def = ParseReportDefinition(R"({
    "parameters": [{"name": "pN", "kind": "integer", "default": "999", "max": 999},
                   {"name": "pM", "kind": "integer", "default": "dois", "max": 9},
                   {"name": "pD", "kind": "date", "default": " "}],
    "pageHeader": {"heightMm": 8, "cells": [{"kind": "text", "yMm": 4, "heightMm": 4}]},
    "bands": [{"number": 8, "heightMm": 5, "cells": [{"kind": "text", "xMm": 150.1, "widthMm": 35.9},
                                                      {"kind": "text", "yMm": 12, "widthMm": 186}]}]
  })", "t.json");
  EXPECT_EQ(def.params.at(0).defaultValue, "999");
  // The cell keeps its 12 mm in a band defined as 5 mm high. In a page header the same kind of
  // cell is an error, as the cases with yMm 9 in a band of 8 show.
  EXPECT_EQ(def.layout.Find(8)->cells.at(1).yMm, 12);
}

TEST(ReportDefinition, LoadNamesAFileItCannotRead) {
  const std::string path = (std::filesystem::temp_directory_path() / "ctps-no-such-definition.json").string();
  try {
    LoadReportDefinition(path);
    // FAIL records the failure and returns from the test; by default it throws nothing, so the
    // handler below does not see it.
    FAIL() << "no error";
  } catch (const Exception& e) {
    // Here the path stands in quotes inside the sentence, unlike the parser's messages, which open
    // with the bare file name.
    EXPECT_EQ(e.Message(), "Não foi possível ler a definição de relatório '" + path + "'.");
  }
}

// A folder is named as one, and a file is read only up to the bound: a
// definition that fits it loads, one byte more is refused, and so is a
// device that never ends.
TEST(ReportDefinition, LoadNamesAFolderAndReadsNoMoreThanTheBound) {
  // The random number keeps two runs at the same time apart: with a shared folder, the remove_all
  // that ends one run would take away the files the other is still reading.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ctps-definition-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  // The counterpart of ErrorOf for paths. A definition that is read but does not parse would come
  // back here as well, so the files written below hold valid JSON.
  const auto errorOf = [](const std::string& path) {
    try {
      LoadReportDefinition(path);
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string("(no error)");
  };
  EXPECT_EQ(errorOf(folder.string()), "'" + folder.string() + "' é uma pasta, não uma definição de relatório.");

  const std::string json = R"({"title": "T", "bands": []})";
  const std::string full = (folder / "cheia.json").string();
  // Blanks after the closing brace are still valid JSON, so padding brings the file to exactly the
  // bound without changing its meaning: the 27 bytes of the text plus the bound less 27. The
  // stream is a temporary that is closed at the end of this statement, so all bytes are on disk
  // before the next line loads them. Binary mode keeps the byte count as written.
  std::ofstream(full, std::ios::binary) << json << std::string(kLargestDefinitionBytes - json.size(), ' ');
  EXPECT_EQ(LoadReportDefinition(full).title, "T");
  const std::string over = (folder / "grande.json").string();
  // The same text with one blank more, which is bound + 1 bytes. Together with the file before it,
  // this pins the limit as inclusive.
  std::ofstream(over, std::ios::binary) << json << std::string(kLargestDefinitionBytes - json.size() + 1, ' ');
  EXPECT_EQ(errorOf(over), over + ": a definição passa de 16 MB.");
#ifndef _WIN32
  // This device gives zero bytes without end and reports no useful size, so the limit has to hold
  // for the bytes read. A loader that trusted the file size, or read to the end first, would not
  // get to this message. Windows has no such path, hence the condition.
  EXPECT_EQ(errorOf("/dev/zero"), "/dev/zero: a definição passa de 16 MB.");
#endif
  // The checks above go on after a failure, so a wrong message does not keep the folder from being
  // removed.
  std::filesystem::remove_all(folder);
}

TEST(ReportDefinition, TheShippedDefinitionHasTheReportsParametersAndBands) {
  // Loading puts the shipped file through the parser, so the rules that refuse the broken inputs
  // above hold for it too: an exception here fails the test. CTPS_SOURCE_DIR must be defined by
  // the build as a string.
  const ReportDefinition def = LoadReportDefinition(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json");
  EXPECT_EQ(def.mainQuery, "ContratosCTPS01");
  EXPECT_EQ(def.mainQueryKeys.company, "FC.CodigoEmpresa");
  EXPECT_EQ(def.mainQueryKeys.contract, "FC.CodigoFuncContr");
  // What the band log shows of every band, in its order: the keys of the
  // JSON lines that checks and tools read.
  EXPECT_EQ(def.layout.outputs, (std::vector<std::string>{"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9",
                                                          "RDataInicial", "RDataFinal", "RMatricula"}));
  std::string names;
  // Joins names and defaults into one string, so a single comparison covers the count, the order,
  // the spelling and the values. The word <hoje> stands for defaultToday, which keeps it apart
  // from an empty default. Blanks count: pTipoCons has a default of one space, pDataInicial none
  // at all.
  for (const ParamDef& p : def.params) names += p.name + "=" + (p.defaultToday ? "<hoje>" : p.defaultValue) + ";";
  EXPECT_EQ(names,
            "pDataInicial=;pDataFinal=;pDataEmissao=<hoje>;pTipoCons= ;pTipoGRCSCHeck=;pNumeroCopias=1;"
            "pRelatorioProfessor=S;pCodigoEmpresa=;pCodigoGrupoProc=0;pCodigoFuncContr=;");
  // The list flag is gathered apart because kind does not show it: these three read as text.
  std::string lists;
  for (const ParamDef& p : def.params)
    if (p.list) lists += p.name + ";";
  EXPECT_EQ(lists, "pTipoGRCSCHeck;pCodigoEmpresa;pCodigoFuncContr;");
  // Position 5, counted from 0, is pNumeroCopias in the string compared above; a parameter put in
  // before it moves this index.
  EXPECT_EQ(def.params[5].max, 999) << "pNumeroCopias has a bound no office reaches";
  for (int band = 8; band <= 35; ++band) {
    SCOPED_TRACE(band);
    // Checks both ways: each number from 8 to 35 must be there, except 31, which must not. Adding
    // a band 31 fails this as surely as losing another one.
    EXPECT_EQ(def.layout.Find(band) != nullptr, band != 31);
  }
}

// The money columns of the shipped layout hold the largest amount their
// masks write on one line: the salary's "TR(11,2)" mask stops at
// 99.999.999.999,99, and the teacher's amount, of the same money, is given
// as much room. The columns narrowed for them, and their headings, still
// hold what they show.
TEST(ReportDefinition, TheShippedMoneyColumnsHoldTheLargestAmountOnOneLine) {
  const ReportDefinition def = LoadReportDefinition(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json");
  // The widths come from the font family the definition names for its page, so a change of font
  // there can break the fits checked below even if no column changes.
  const FontMetrics metrics(def.layout.page.fontFamily);
  // Each row tries one text in one parameter's column of a band, at the width the shipped file
  // gives it. Negative amounts have their own rows because the sign adds to the width. A row
  // without a parameter tries the headings alone.
  const struct {
    int band;
    const char* param;  // none: the heading band with its own texts
    const char* text;
  } cases[] = {
      {10, "C2", "99.999.999.999,99"},    {10, "C2", "-99.999.999.999,99"},
      {33, "C3", "R$ 99.999.999.999,99"}, {33, "C3", "R$ -99.999.999.999,99"},
      {10, "C1", "30/12/2024"},           {10, "C3", "-100,0000"},
      {10, "C4", "Comissão"},             {10, "C5", "99"},
      {33, "C2", "Pré-Vestibular Noturno"},
      {9, nullptr, nullptr},              {32, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // The null pointers of the heading rows are replaced by empty text, since adding a null char
    // pointer to a std::string is undefined.
    SCOPED_TRACE(std::to_string(c.band) + " " + (c.param ? c.param : "") + " " + (c.text ? c.text : ""));
    const BandDef* band = def.layout.Find(c.band);
    ASSERT_NE(band, nullptr);
    // One text per cell, in the order of the cells, as the layout takes them. Cells that show a
    // field or another parameter stay empty.
    std::vector<std::string> texts(band->cells.size());
    for (size_t i = 0; i < band->cells.size(); ++i) {
      const CellDef& cell = band->cells[i];
      if (cell.source == CellSource::Text) texts[i] = cell.value;
      // The null test has to come first, because comparing a std::string with a null pointer is
      // undefined. The comparison minds upper and lower case, so the name in the table must be
      // spelled as in the definition for its text to be laid out.
      if (c.param != nullptr && cell.source == CellSource::Parameter && cell.value == c.param) texts[i] = c.text;
    }
    BandLayout laidOut;
    laidOut.LayOut(*band, texts, def.layout.page, metrics);
    for (size_t i = 0; i < texts.size(); ++i) {
      // Cells left empty in this row have nothing to fit and are not held to a line count.
      if (texts[i].empty()) continue;
      // Results come in the order of the cells, so the same index finds the text. A text too wide
      // for its column would take a second line and fail here, with the text named.
      EXPECT_EQ(laidOut.Cells()[i].lines.size(), 1u) << texts[i];
    }
    // A band grows when its texts need more room, so a height still equal to the defined one shows
    // that no cell pushed the row taller.
    EXPECT_EQ(laidOut.HeightMm(), band->heightMm);
  }
}

}  // namespace
}  // namespace nrw::report
