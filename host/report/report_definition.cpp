#include "host/report/report_definition.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "host/platform/platform.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/format_float.h"
#include "host/sysutils/sysutils.h"

namespace nrw::report {

namespace {

using nlohmann::json;

// Five metres: far beyond the largest sheet (A0 is 1189 mm long).
constexpr int kLargestLength = 5000;
// Lengths are compared with this much room for the rounding of decimals
// ("xMm": 150.1 and "widthMm": 35.9 end at the margin).
constexpr double kLengthSlackMm = 1e-6;

// "SOURCE: WHERE: WHAT.", the form of every fault of a definition; WHERE is
// left out for the document itself.
Exception Fault(const std::string& source, const std::string& where, const std::string& what) {
  return Exception(source + ": " + (where.empty() ? "" : where + ": ") + what);
}

// Reads one JSON object of the definition, naming each member by its path
// ("bands[2].cells[0].kind") in every error, and refusing members it does
// not know: a misspelt key would otherwise fall back to a default silently.
class ObjectReader {
 public:
  // Keeps references to the node and the source name, not copies, so both must outlive the reader.
  // The path is its own copy, since callers build it on the fly. All keys are checked here, before
  // any member is read, so an unknown key is reported ahead of a bad value.
  ObjectReader(const json& object, std::string path, const std::string& source,
               std::initializer_list<const char*> known)
      : object_(object), path_(std::move(path)), source_(source) {
    if (!object_.is_object()) Fail(path_, "esperado um objeto.");
    const std::set<std::string> knownKeys(known.begin(), known.end());
    for (const auto& [key, value] : object_.items())
      if (!knownKeys.contains(key)) Fail(path_, "chave desconhecida \"" + key + "\".");
  }

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw Fault(source_, where, what);
  }
  std::string Path(const char* key) const { return path_.empty() ? key : path_ + "." + key; }
  bool Has(const char* key) const { return object_.contains(key); }
  // The key must be present: at() raises the JSON library's own exception for an absent one,
  // without the source or the path. Callers test Has first.
  const json& Get(const char* key) const { return object_.at(key); }

  // The fallback covers only an absent key. A key that is present with null fails the type check,
  // here as in Number and Bool.
  std::string String(const char* key, std::string fallback) const {
    if (!Has(key)) return fallback;
    if (!Get(key).is_string()) Fail(Path(key), "esperado um texto.");
    return Get(key).get<std::string>();
  }
  double Number(const char* key, double fallback, bool allowNegative = false) const {
    if (!Has(key)) return fallback;
    if (!Get(key).is_number()) Fail(Path(key), "esperado um número.");
    const double value = Get(key).get<double>();
    if (!allowNegative && value < 0) Fail(Path(key), "não pode ser negativo.");
    // Every number here is a length (mm or pt). The renderers turn lengths
    // into whole columns and points, so one beyond any sheet would overflow
    // them or ask for a line of a billion characters.
    if (std::fabs(value) > kLargestLength) Fail(Path(key), "maior que " + std::to_string(kLargestLength) + ".");
    return value;
  }
  bool Bool(const char* key, bool fallback) const {
    if (!Has(key)) return fallback;
    if (!Get(key).is_boolean()) Fail(Path(key), "esperado true ou false.");
    return Get(key).get<bool>();
  }
  const json& Array(const char* key) const {
    if (!Get(key).is_array()) Fail(Path(key), "esperada uma lista.");
    return Get(key);
  }
  const std::string& ObjectPath() const { return path_; }

 private:
  const json& object_;
  std::string path_;
  const std::string& source_;
};

// Joined with Path, this builds nested places step by step: "bands" and 2 give "bands[2]", Path
// adds ".cells", and index 0 makes it "bands[2].cells[0]".
std::string Indexed(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

// Where the engine lays the bands out: the page, and whether the band grows
// to hold its cells as placed (a page header or footer does not).
struct BandRoom {
  const PageDef& page;
  bool grows;
};

// One direction a cell lies in: the keys of its start and its length, the
// room there (in mm and in words) and how its edge is said.
struct Edge {
  const char* startKey;
  const char* lengthKey;
  double roomMm;
  const char* room;    // "largura útil da página"
  const char* beyond;  // where a cell that begins past the edge begins
  const char* past;    // what a cell that ends past it passes
};

void CheckInside(const ObjectReader& r, double startMm, double lengthMm, const Edge& edge) {
  const std::string room = std::string(edge.room) + " " + FloatToStr(edge.roomMm);
  if (startMm >= edge.roomMm - kLengthSlackMm)
    r.Fail(r.ObjectPath(), std::string("a célula começa ") + edge.beyond + " (" + edge.startKey + " " +
                               FloatToStr(startMm) + ", " + room + ").");
  if (startMm + lengthMm > edge.roomMm + kLengthSlackMm)
    r.Fail(r.ObjectPath(), std::string("a célula passa ") + edge.past + " (" + edge.startKey + " + " + edge.lengthKey +
                               " = " + FloatToStr(startMm + lengthMm) + ", " + room + ").");
}

// A cell the engine would cut or drop is refused: past the right margin it
// keeps only what fits, or nothing. A numbered band grows to hold its cells
// wherever they lie; a page header or footer grows only by the lines its
// values need, so its cells must lie inside its defined height.
void CheckPlace(const ObjectReader& r, const CellDef& cell, double bandHeightMm, const BandRoom& room) {
  const PageDef& page = room.page;
  CheckInside(r, cell.xMm, cell.widthMm,
              {"xMm", "widthMm", page.widthMm - page.marginLeftMm - page.marginRightMm, "largura útil da página",
               "além da margem direita", "da margem direita"});
  if (!room.grows)
    CheckInside(r, cell.yMm, cell.heightMm,
                {"yMm", "heightMm", bandHeightMm, "altura da banda", "abaixo do pé da banda", "do pé da banda"});
}

CellDef ReadCell(const json& node, const std::string& path, const std::string& source, double bandHeightMm,
                 const BandRoom& room) {
  const ObjectReader r(node, path, source,
                       {"kind", "value", "xMm", "yMm", "widthMm", "heightMm", "align", "bold", "fontSizePt",
                        "prefix", "ofPages", "box", "wrap", "title", "repeat"});
  CellDef cell;
  if (!r.Has("kind")) r.Fail(path, "falta \"kind\".");
  const std::string kind = r.String("kind", "");
  if (kind == "text")
    cell.source = CellSource::Text;
  else if (kind == "parameter")
    cell.source = CellSource::Parameter;
  else if (kind == "field")
    cell.source = CellSource::Field;
  else if (kind == "pageNumber")
    cell.source = CellSource::PageNumber;
  else
    r.Fail(r.Path("kind"), "tipo de célula desconhecido \"" + kind + "\".");
  if (cell.source == CellSource::Parameter || cell.source == CellSource::Field) {
    cell.value = r.String("value", "");
    if (cell.value.empty()) r.Fail(path, "a célula \"" + kind + "\" precisa de \"value\" com o nome.");
  } else {
    cell.value = r.String("value", "");
  }
  cell.xMm = r.Number("xMm", cell.xMm);
  cell.yMm = r.Number("yMm", cell.yMm);
  cell.widthMm = r.Number("widthMm", cell.widthMm);
  cell.heightMm = r.Number("heightMm", cell.heightMm);
  const std::string align = r.String("align", "left");
  if (align == "left")
    cell.align = Align::Left;
  else if (align == "center")
    cell.align = Align::Center;
  else if (align == "right")
    cell.align = Align::Right;
  else
    r.Fail(r.Path("align"), "alinhamento desconhecido \"" + align + "\" (left, center ou right).");
  cell.bold = r.Bool("bold", cell.bold);
  cell.fontSizePt = r.Number("fontSizePt", cell.fontSizePt);
  if (!(cell.fontSizePt > 0)) r.Fail(r.Path("fontSizePt"), "deve ser maior que zero.");
  cell.prefix = r.String("prefix", "");
  cell.ofPages = r.String("ofPages", "");
  if (!cell.ofPages.empty()) {
    if (cell.source != CellSource::PageNumber) r.Fail(r.Path("ofPages"), "só vale nas células \"pageNumber\".");
    // The count is known when the card ends: the engine holds the card's
    // pages until then and writes it into the frames, whose heights are set.
    if (room.grows) r.Fail(r.Path("ofPages"), "só vale no cabeçalho e no rodapé de página.");
  }
  cell.box = r.Bool("box", cell.box);
  cell.wrap = r.Bool("wrap", cell.wrap);
  cell.title = r.Bool("title", cell.title);
  cell.repeat = r.Bool("repeat", cell.repeat);
  // The page's header and footer print whole on every page: nothing of them
  // goes on to be repeated.
  if (cell.repeat && !room.grows) r.Fail(r.Path("repeat"), "só vale nas bandas numeradas.");
  CheckPlace(r, cell, bandHeightMm, room);
  return cell;
}

// A band's number under `key`, a whole number that fits an int.
int BandNumber(const ObjectReader& r, const char* key) {
  const json& number = r.Get(key);
  if (!number.is_number_integer()) r.Fail(r.Path(key), "esperado um número inteiro.");
  // The parser stores whole numbers from zero up as unsigned and those below zero as signed, so
  // each is compared in its own type. Read as int64_t, a value above INT64_MAX could turn negative
  // and slip past the upper test. For example, 3000000000 fails the first test and -3000000000 the
  // second.
  if (number.is_number_unsigned() ? number.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)
                                  : number.get<int64_t>() < INT32_MIN || number.get<int64_t>() > INT32_MAX)
    r.Fail(r.Path(key), "número de banda fora do intervalo.");
  return number.get<int>();
}

// Page header and footer bands have no number: the engine prints them.
BandDef ReadBand(const json& node, const std::string& path, const std::string& source, const PageDef& page,
                 bool numbered) {
  const ObjectReader r(node, path, source,
                       {"number", "name", "heightMm", "cells", "lineBelow", "shade", "continues"});
  BandDef band;
  if (numbered) {
    if (!r.Has("number")) r.Fail(path, "banda sem \"number\".");
    band.number = BandNumber(r, "number");
  } else if (r.Has("number")) {
    r.Fail(r.Path("number"), "cabeçalho e rodapé de página não têm número.");
  }
  band.name = r.String("name", "");
  if (!r.Has("heightMm")) r.Fail(path, "banda sem \"heightMm\".");
  band.heightMm = r.Number("heightMm", 0);
  if (r.Has("cells")) {
    const json& cells = r.Array("cells");
    for (size_t i = 0; i < cells.size(); ++i)
      band.cells.push_back(
          ReadCell(cells[i], Indexed(r.Path("cells"), i), source, band.heightMm, BandRoom{page, numbered}));
  }
  band.lineBelow = r.Bool("lineBelow", false);
  band.shade = r.Bool("shade", false);
  if (r.Has("continues")) {
    if (!numbered) r.Fail(r.Path("continues"), "cabeçalho e rodapé de página não continuam outra banda.");
    band.continues = BandNumber(r, "continues");
  }
  return band;
}

PageDef ReadPage(const json& node, const std::string& source) {
  const ObjectReader r(node, "page", source,
                       {"widthMm", "heightMm", "marginTopMm", "marginBottomMm", "marginLeftMm", "marginRightMm",
                        "fontFamily"});
  PageDef page;
  page.widthMm = r.Number("widthMm", page.widthMm);
  page.heightMm = r.Number("heightMm", page.heightMm);
  page.marginTopMm = r.Number("marginTopMm", page.marginTopMm);
  page.marginBottomMm = r.Number("marginBottomMm", page.marginBottomMm);
  page.marginLeftMm = r.Number("marginLeftMm", page.marginLeftMm);
  page.marginRightMm = r.Number("marginRightMm", page.marginRightMm);
  page.fontFamily = r.String("fontFamily", page.fontFamily);
  // Only the width can be judged at this point: a page 210 wide with side margins of 10 and 15
  // leaves 185. The height also depends on the page header and footer, so ParseReportDefinition
  // checks it at the end.
  if (!(page.widthMm - page.marginLeftMm - page.marginRightMm > 0))
    r.Fail("page", "as margens não deixam largura útil.");
  return page;
}

ParamDef ReadParam(const json& node, const std::string& path, const std::string& source) {
  const ObjectReader r(node, path, source, {"name", "kind", "default", "defaultToday", "max", "caption", "choices"});
  ParamDef param;
  param.name = r.String("name", "");
  if (param.name.empty()) r.Fail(path, "parâmetro sem \"name\".");
  if (param.name.size() > TnpqPowerParam::MaxNameLength)
    r.Fail(r.Path("name"), "nome com mais de " + std::to_string(TnpqPowerParam::MaxNameLength) + " caracteres.");
  const std::string kind = r.String("kind", "text");
  if (kind == "text")
    param.kind = TnpqParamKind::Text;
  else if (kind == "integer")
    param.kind = TnpqParamKind::Integer;
  else if (kind == "date")
    param.kind = TnpqParamKind::Date;
  else if (kind == "list")
    param.list = true;
  else
    r.Fail(r.Path("kind"), "tipo de parâmetro desconhecido \"" + kind + "\" (text, list, integer ou date).");
  param.defaultValue = r.String("default", "");
  param.defaultToday = r.Bool("defaultToday", false);
  if (param.defaultToday && r.Has("default")) r.Fail(path, "use \"default\" ou \"defaultToday\", não os dois.");
  if (param.defaultToday && param.kind != TnpqParamKind::Date)
    r.Fail(r.Path("defaultToday"), "só vale para parâmetros \"date\".");
  if (r.Has("max")) {
    if (param.kind != TnpqParamKind::Integer) r.Fail(r.Path("max"), "só vale para parâmetros \"integer\".");
    const json& max = r.Get("max");
    if (!max.is_number_integer() || (!max.is_number_unsigned() && max.get<int64_t>() < 0) ||
        (max.is_number_unsigned() && max.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)))
      r.Fail(r.Path("max"), "esperado um número inteiro não negativo.");
    param.max = max.get<int64_t>();
  }
  if (const std::string problem = ValueProblem(param, param.defaultValue); !problem.empty())
    r.Fail(r.Path("default"), problem + ".");
  param.caption = r.String("caption", "");
  if (r.Has("choices")) {
    const json& choices = r.Get("choices");
    if (!choices.is_array()) r.Fail(r.Path("choices"), "esperada uma lista.");
    for (size_t i = 0; i < choices.size(); ++i) {
      const ObjectReader choice(choices[i], r.Path("choices") + "[" + std::to_string(i) + "]", source,
                                {"value", "label"});
      param.choices.push_back({choice.String("value", ""), choice.String("label", "")});
      if (param.choices.back().value.empty()) choice.Fail(choice.Path("value"), "escolha sem \"value\".");
    }
  }
  return param;
}

// A name the definition hands on verbatim (to a band log's keys, to the
// main query's SQL): letters, digits and "_", with "." between the parts of
// a column's name where `dotted`.
bool IsPlainName(const std::string& name, bool dotted) {
  if (name.empty() || name.front() == '.' || name.back() == '.') return false;
  return std::all_of(name.begin(), name.end(), [dotted](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           (dotted && c == '.');
  });
}

// The output parameters, in their order: names of parameters, each once.
std::vector<std::string> ReadOutputs(const ObjectReader& r) {
  const json& outputs = r.Array("outputs");
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string path = Indexed("outputs", i);
    if (!outputs[i].is_string()) r.Fail(path, "esperado um texto.");
    std::string name = outputs[i].get<std::string>();
    if (!IsPlainName(name, false) || name.size() > TnpqPowerParam::MaxNameLength)
      r.Fail(path, "nome de parâmetro inválido \"" + name + "\" (letras, dígitos e _, até " +
                       std::to_string(TnpqPowerParam::MaxNameLength) + " caracteres).");
    if (!seen.insert(UpperCase(name)).second) r.Fail(path, "o parâmetro \"" + name + "\" já foi listado.");
    names.push_back(std::move(name));
  }
  return names;
}

MainQueryKeys ReadMainQueryKeys(const json& node, const std::string& source) {
  const ObjectReader r(node, "mainQueryKeys", source, {"company", "contract"});
  MainQueryKeys keys;
  for (const auto& [key, column] : {std::pair{"company", &keys.company}, std::pair{"contract", &keys.contract}}) {
    if (!r.Has(key)) r.Fail("mainQueryKeys", std::string("falta \"") + key + "\".");
    *column = r.String(key, "");
    if (!IsPlainName(*column, true))
      r.Fail(r.Path(key), "nome de coluna inválido \"" + *column + "\" (letras, dígitos, _ e .).");
  }
  return keys;
}

// The cells that name a card for bookmarks and the document's information:
// each a parameter or a field, by name.
BandDef ReadCardNames(const json& node, const std::string& source) {
  static constexpr const char* kKeys[] = {"registration", "employee", "company", "periodStart", "periodEnd"};
  static_assert(std::size(kKeys) == static_cast<size_t>(CardName::Count));
  const ObjectReader r(node, "cards", source, {kKeys[0], kKeys[1], kKeys[2], kKeys[3], kKeys[4]});
  BandDef names;
  names.name = "cards";
  for (const char* key : kKeys) {
    CellDef cell;
    if (r.Has(key)) {
      const ObjectReader entry(r.Get(key), r.Path(key), source, {"kind", "value"});
      const std::string kind = entry.String("kind", "");
      if (kind == "parameter")
        cell.source = CellSource::Parameter;
      else if (kind == "field")
        cell.source = CellSource::Field;
      else
        entry.Fail(entry.Path("kind"), "esperado \"parameter\" ou \"field\".");
      cell.value = entry.String("value", "");
      if (cell.value.empty()) entry.Fail(r.Path(key), "falta \"value\" com o nome.");
    }
    names.cells.push_back(std::move(cell));
  }
  return names;
}

// Follows the parser through the text and refuses a key given twice in one
// object, naming it and the object's place as ObjectReader names places:
// the parser would keep the last value without a word, where a misspelt key
// is refused.
class RepeatedKeys {
 public:
  explicit RepeatedKeys(const std::string& source) : source_(source) {}

  bool operator()(int /*depth*/, json::parse_event_t event, const json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        Element();
        open_.push_back({event == json::parse_event_t::array_start, 0, {}, {}});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        open_.pop_back();
        break;
      case json::parse_event_t::key: {
        Open& object = open_.back();
        object.key = parsed.get<std::string>();
        if (!object.keys.insert(object.key).second)
          throw Fault(source_, Where(), "chave repetida \"" + object.key + "\".");
        break;
      }
      case json::parse_event_t::value:
        Element();
        break;
    }
    return true;
  }

 private:
  struct Open {
    bool array;
    size_t elements;           // an array's, so far
    std::string key;           // an object's, the one read last
    std::set<std::string> keys;
  };

  // A value begins: in an array, its next element.
  void Element() {
    if (!open_.empty() && open_.back().array) ++open_.back().elements;
  }

  // The place of the innermost open object ("bands[2].cells[0]").
  std::string Where() const {
    std::string path;
    for (size_t i = 0; i + 1 < open_.size(); ++i) {
      if (open_[i].array)
        path = Indexed(path, open_[i].elements - 1);
      else
        path += (path.empty() ? "" : ".") + open_[i].key;
    }
    return path;
  }

  const std::string& source_;
  std::vector<Open> open_;
};

// Where the parser stopped: the line and the column (in bytes, from 1) of
// the byte it read last. `byte` counts from 1; past the end, the text ended
// too soon.
std::string WhereJsonBreaks(const std::string& text, std::size_t byte) {
  // An empty text always ends here, since any `byte` is then either 0 or past the end.
  if (byte == 0 || byte > text.size()) return "texto incompleto";
  const std::size_t at = byte - 1;
  // The search starts one byte before the stop, so a line break that is itself the offending byte
  // counts as the end of its own line. At offset 0 there is nothing before it, and at - 1 would
  // wrap round to a search of the whole text.
  const std::size_t lineEnd = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
  // For an opening brace, a line break, two spaces and an x, with the parser stopped at byte 5:
  // `at` is 4 and the line break is at 1, so the column is 3. One line break comes before the x,
  // so the line is 2.
  const std::size_t column = lineEnd == std::string::npos ? at + 1 : at - lineEnd;
  const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  return "linha " + std::to_string(line) + ", coluna " + std::to_string(column);
}

// Whether the text reads as a whole number above `max`: digits too many for
// int64 are above any bound.
bool Exceeds(const std::string& text, int64_t max) {
  const std::string_view number = TrimView(text);
  int64_t value = 0;
  if (TryStrToInt64(number, value)) return value > max;
  const std::string_view digits = !number.empty() && number[0] == '+' ? number.substr(1) : number;
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string ValueProblem(const ParamDef& param, const std::string& value) {
  const std::string quoted = "'" + value + "'";
  if (param.kind == TnpqParamKind::Date) {
    TDateTime date = ZeroDate;
    if (!TrimView(value).empty() && !TryStrToDate(value, date)) return quoted + " não é uma data dd/mm/aaaa válida";
  } else if (param.kind == TnpqParamKind::Integer && param.max && Exceeds(value, *param.max)) {
    return quoted + " é maior que o máximo de " + std::to_string(*param.max);
  }
  return "";
}

ReportDefinition ParseReportDefinition(const std::string& text, const std::string& source) {
  json document;
  // The parser's own texts are English; the user is told where the text
  // breaks instead.
  try {
    document = json::parse(text, RepeatedKeys(source));
  } catch (const json::parse_error& e) {
    throw Exception(source + ": não é JSON válido (" + WhereJsonBreaks(text, e.byte) + ").");
  } catch (const json::out_of_range&) {
    // Not only syntax: a number beyond a double ("1e333") fails the parse
    // with out_of_range, and must be named with the file all the same.
    throw Exception(source + ": não é JSON válido (número fora da faixa).");
  } catch (const json::exception&) {
    throw Exception(source + ": não é JSON válido.");
  }
  const ObjectReader r(document, "", source,
                       {"title", "mainQuery", "mainQueryKeys", "page", "parameters", "outputs", "cards", "keywords",
                        "pageHeader", "pageFooter", "bands"});
  ReportDefinition def;
  def.title = r.String("title", "");
  def.mainQuery = r.String("mainQuery", "");
  if (r.Has("mainQueryKeys")) {
    if (def.mainQuery.empty()) r.Fail("mainQueryKeys", "não há \"mainQuery\" a que as chaves se apliquem.");
    def.mainQueryKeys = ReadMainQueryKeys(r.Get("mainQueryKeys"), source);
  } else if (!def.mainQuery.empty()) {
    // Without them the selection could not be applied, and a run asked for
    // one contract would print every one.
    r.Fail("", "a consulta principal precisa de \"mainQueryKeys\" (as colunas da empresa e do contrato).");
  }
  if (r.Has("outputs")) def.layout.outputs = ReadOutputs(r);
  if (r.Has("cards")) {
    def.layout.cardNames = ReadCardNames(r.Get("cards"), source);
    def.layout.hasCardNames = true;
  }
  def.keywords = r.String("keywords", "");
  if (r.Has("page")) def.layout.page = ReadPage(r.Get("page"), source);

  if (r.Has("parameters")) {
    const json& params = r.Array("parameters");
    std::set<std::string> seen;
    for (size_t i = 0; i < params.size(); ++i) {
      const std::string path = Indexed("parameters", i);
      ParamDef param = ReadParam(params[i], path, source);
      if (!seen.insert(UpperCase(param.name)).second)
        r.Fail(path, "o parâmetro \"" + param.name + "\" já foi declarado.");
      def.params.push_back(std::move(param));
    }
  }

  if (r.Has("pageHeader")) {
    def.layout.pageHeader = ReadBand(r.Get("pageHeader"), "pageHeader", source, def.layout.page, false);
    def.layout.hasPageHeader = true;
  }
  if (r.Has("pageFooter")) {
    def.layout.pageFooter = ReadBand(r.Get("pageFooter"), "pageFooter", source, def.layout.page, false);
    def.layout.hasPageFooter = true;
  }

  if (!r.Has("bands")) r.Fail("", "falta a lista \"bands\".");
  const json& bands = r.Array("bands");
  for (size_t i = 0; i < bands.size(); ++i) {
    const std::string path = Indexed("bands", i);
    BandDef band = ReadBand(bands[i], path, source, def.layout.page, true);
    const int number = band.number;
    if (!def.layout.bands.emplace(number, std::move(band)).second)
      r.Fail(path, "a banda " + std::to_string(number) + " já foi definida.");
  }
  // Checked once every band is read: a band may continue one defined after it.
  for (size_t i = 0; i < bands.size(); ++i) {
    const BandDef& band = def.layout.bands.at(bands[i].at("number").get<int>());
    if (band.continues == 0) continue;
    if (band.continues == band.number || def.layout.Find(band.continues) == nullptr)
      r.Fail(Indexed("bands", i) + ".continues",
             "a banda " + std::to_string(band.continues) + " não existe ou é a própria banda.");
  }

  if (!(def.layout.BodyHeightMm() > 0)) r.Fail("page", "margens, cabeçalho e rodapé de página não deixam altura útil.");
  return def;
}

ReportDefinition LoadReportDefinition(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path file = platform::Utf8Path(path);
  if (std::filesystem::is_directory(file, ec))
    throw Exception("'" + path + "' é uma pasta, não uma definição de relatório.");
  std::ifstream in(file, std::ios::binary);
  const std::string unreadable = "Não foi possível ler a definição de relatório '" + path + "'.";
  if (!in) throw Exception(unreadable);
  // Read in pieces up to one byte past the bound: the size a file claims
  // says nothing of a device or a pipe.
  std::string text;
  std::string piece(std::size_t{1} << 16, '\0');
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    text.append(piece, 0, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kLargestDefinitionBytes)
      throw Exception(path + ": a definição passa de " + std::to_string(kLargestDefinitionBytes >> 20) + " MB.");
  }
  if (in.bad()) throw Exception(unreadable);
  return ParseReportDefinition(text, path);
}

}  // namespace nrw::report
