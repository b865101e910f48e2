/*
 * Turns HTTP requests into calls on the RunManager and the list queries, and their results into
 * JSON, files or an event stream. Guard runs ahead of the routes and either answers a request
 * itself or lets it through. A run begins in StartRun, which answers its id; the events route then
 * reports progress until the end, and the output route sends the document once the run has ended.
 * The handlers share one ApiContext by pointer, and the RunManager in it holds the state of the
 * runs.
 */
#include "app/serve/api.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/serve/lists.h"
#include "host/platform/platform.h"
#include "host/report/report_definition.h"
#include "host/sysutils/sysutils.h"

namespace ctps::cli::serve {

namespace {

using nlohmann::json;

const char* const kJson = "application/json; charset=utf-8";

// dump() throws on text that is not valid UTF-8, so the strings put in a body have to be UTF-8
// already.
void Answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), kJson);
}

void Refuse(httplib::Response& res, int status, const std::string& message) {
  Answer(res, status, {{"error", message}});
}

// Equal texts, compared in a time that does not tell how much of them agrees.
bool SameSecret(const std::string& a, const std::string& b) {
  // Only a difference in length ends the comparison early; for equal lengths the differing bits of
  // every byte are gathered, with no branch on the contents.
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

// From "a=1; ctps_token=xyz; b=2" takes "xyz"; the result is empty when there is no such cookie.
std::string CookieToken(const httplib::Request& req) {
  const std::string cookies = req.get_header_value("Cookie");
  const std::string key = "ctps_token=";
  for (size_t at = 0; (at = cookies.find(key, at)) != std::string::npos; at += key.size()) {
    // The key has to begin a cookie: in "my_ctps_token=1" the match at 3 follows '_' and is passed
    // over.
    if (at != 0 && cookies[at - 1] != ' ' && cookies[at - 1] != ';') continue;
    const size_t end = cookies.find(';', at);
    return cookies.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
  }
  return "";
}

// The port of HOST:PORT (of "[::1]:PORT" too).
std::string PortOf(const std::string& address) { return address.substr(address.rfind(':') + 1); }

// Four numbers of at most three digits, each up to 255, between dots.
bool IsIpv4(std::string_view text) {
  int parts = 0;
  size_t at = 0;
  while (parts < 4) {
    size_t end = at;
    while (end < text.size() && end - at < 4 && text[end] >= '0' && text[end] <= '9') ++end;
    // The scan stops after a fourth digit, so "1234" is refused by its length and stoi never gets
    // a number it could overflow on.
    if (end == at || end - at > 3 || std::stoi(std::string(text.substr(at, end - at))) > 255) return false;
    ++parts;
    // The text may end only after the fourth number: "1.2.3" ends with `parts` at 3 and is false.
    if (end == text.size()) return parts == 4;
    if (text[end] != '.') return false;
    at = end + 1;
  }
  // Reached when a dot follows the fourth number, as in "1.2.3.4.5".
  return false;
}

// An IPv6 address as a Host header writes it: in brackets, hexadecimal
// digits and colons (dots for an IPv4 tail), at least two colons.
bool IsBracketedIpv6(std::string_view text) {
  // The size is tested first, so front() and back() never read an empty view; the shortest text
  // that passes is "[::]".
  if (text.size() < 4 || text.front() != '[' || text.back() != ']') return false;
  const std::string_view inside = text.substr(1, text.size() - 2);
  if (std::count(inside.begin(), inside.end(), ':') < 2) return false;
  return std::all_of(inside.begin(), inside.end(), [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F') || ch == ':' || ch == '.';
  });
}

// Handled means the answer is complete and no route runs; Unhandled passes the request on to its
// route.
httplib::Server::HandlerResponse Guard(const ApiContext& c, const httplib::Request& req, httplib::Response& res) {
  const std::string host = req.get_header_value("Host");
  if (!HostIsTheServer(host, c)) {
    Refuse(res, 403, "Endereço não reconhecido no cabeçalho Host.");
    return httplib::Server::HandlerResponse::Handled;
  }
  if (req.method == "POST" && req.get_header_value("Origin") != "http://" + host) {
    Refuse(res, 403, "Pedido de outra origem recusado.");
    return httplib::Server::HandlerResponse::Handled;
  }
  // A right token moves into a cookie and the browser is sent to the same path without its query,
  // so the token leaves the address bar. Other query parameters are dropped with it, and 303 makes
  // the next request a GET.
  if (req.has_param("token")) {
    if (!SameSecret(req.get_param_value("token"), c.token)) {
      Refuse(res, 403, "Código de acesso inválido.");
      return httplib::Server::HandlerResponse::Handled;
    }
    // HttpOnly keeps the cookie from page scripts, and SameSite=Strict keeps the browser from
    // sending it with requests another site starts.
    res.set_header("Set-Cookie", "ctps_token=" + c.token + "; HttpOnly; SameSite=Strict; Path=/");
    res.set_redirect(req.path, 303);
    return httplib::Server::HandlerResponse::Handled;
  }
  if (!SameSecret(CookieToken(req), c.token) && !SameSecret(req.get_header_value("X-CTPS-Token"), c.token)) {
    Refuse(res, 403, "Acesso sem o código: abra o endereço que ctps-report serve mostrou.");
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

// "date", "integer", "list" or "text".
std::string KindName(const nrw::report::ParamDef& p) {
  // Comes before the kind, because a list is named "list" whatever the kind of its items.
  if (p.list) return "list";
  switch (p.kind) {
    case TnpqParamKind::Date: return "date";
    case TnpqParamKind::Integer: return "integer";
    case TnpqParamKind::Text: break;
  }
  return "text";
}

// The parameter whose presence alone the plug-in reads: the page shows it
// as a switch, and a run leaves it out when the switch is off.
bool IsSwitch(const std::string& name) { return SameText(name, "pRelatorioProfessor"); }

// Only marks the parameter for the page; StartRun treats it like the others.
bool IsSelection(const std::string& name) {
  return SameText(name, "pCodigoEmpresa") || SameText(name, "pCodigoFuncContr") ||
         SameText(name, "pCodigoGrupoProc");
}

// Optional keys such as "max", "choices" or "switch" are written only where they apply, so a
// reader has to take a missing key as "no".
json Definition(const nrw::report::ReportDefinition& d) {
  json params = json::array();
  for (const nrw::report::ParamDef& p : d.params) {
    json each{{"name", p.name}, {"kind", KindName(p)}, {"label", p.caption}, {"default", p.defaultValue}};
    if (p.defaultToday) each["defaultToday"] = true;
    if (p.max) each["max"] = *p.max;
    if (!p.choices.empty()) {
      json choices = json::array();
      for (const auto& choice : p.choices) choices.push_back({{"value", choice.value}, {"label", choice.label}});
      each["choices"] = choices;
    }
    if (IsSwitch(p.name)) each["switch"] = true;
    if (IsSelection(p.name)) each["selection"] = true;
    params.push_back(each);
  }
  return {{"title", d.title}, {"params", params}};
}

// A name given twice keeps its last value, as the object holds one entry for a key.
json Params(const nrw::report::GivenValues& values) {
  json params = json::object();
  for (const auto& [name, value] : values) params[name] = value;
  return params;
}

// The outcome is empty until a run ends, so "running" stands in for it.
json Listed(const RunState& s) {
  return {{"id", s.id},         {"params", Params(s.params)}, {"format", nrw::render::FormatName(s.format)},
          {"outcome", s.ended ? s.outcome : "running"},      {"cards", s.done},
          {"pages", s.pages},   {"started", s.started}};
}

std::string ContentType(nrw::render::OutputFormat format) {
  switch (format) {
    case nrw::render::OutputFormat::Pdf: return "application/pdf";
    case nrw::render::OutputFormat::Html: return "text/html; charset=utf-8";
    case nrw::render::OutputFormat::Text: return "text/plain; charset=utf-8";
    case nrw::render::OutputFormat::Bands: break;
  }
  return "application/x-ndjson; charset=utf-8";
}

// Digits of `text`, with every other run of characters as one '-'.
std::string FileNamePart(const std::string& text) {
  // "01/03/2024" gives "01-03-2024" and " 12, 15 " gives "12-15". With nothing but digits and
  // dashes left, the result fits inside a quoted header value.
  std::string part;
  for (const char c : text) {
    if (c >= '0' && c <= '9') part += c;
    else if (!part.empty() && part.back() != '-') part += '-';
  }
  while (!part.empty() && part.back() == '-') part.pop_back();
  return part;
}

// Company "12" from "01/03/2024" to "31/03/2024" gives atualizacao_ctps_12_01032024-31032024.pdf;
// a missing date leaves its place empty.
std::string PdfName(const nrw::report::GivenValues& params) {
  std::string company, from, to;
  for (const auto& [name, value] : params) {
    if (SameText(name, "pCodigoEmpresa")) company = FileNamePart(value);
    if (SameText(name, "pDataInicial")) from = FileNamePart(value);
    if (SameText(name, "pDataFinal")) to = FileNamePart(value);
  }
  const auto dropDashes = [](std::string s) {
    std::erase(s, '-');
    return s;
  };
  return "atualizacao_ctps_" + (company.empty() ? std::string("todas") : company) + "_" + dropDashes(from) + "-" +
         dropDashes(to) + ".pdf";
}

// A file that cannot be opened reads as an empty text, which the page handler takes as not
// installed.
std::string ReadFile(const std::string& path) {
  std::ifstream in(nrw::platform::Utf8Path(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file as the answer's body, read a piece at a time as the connection
// takes it: a document of thousands of cards is not held whole by the
// server (a copy per request, in memory each server thread keeps).
bool SendFile(const std::string& path, const std::string& type, httplib::Response& res) {
  // Opened at its end so that tellg() gives the size, which has to be announced before the body.
  // The provider runs after this function has returned and must be copyable, hence the shared
  // pointer to the stream.
  auto in = std::make_shared<std::ifstream>(nrw::platform::Utf8Path(path), std::ios::binary | std::ios::ate);
  if (!*in) return false;
  const auto size = static_cast<size_t>(in->tellg());
  res.set_content_provider(size, type, [in](size_t offset, size_t length, httplib::DataSink& sink) {
    char piece[64 * 1024];
    in->seekg(static_cast<std::streamoff>(offset));
    in->read(piece, static_cast<std::streamsize>(std::min(length, sizeof piece)));
    const auto got = static_cast<size_t>(in->gcount());
    // False ends the transfer, when nothing could be read or the connection took no more. A piece
    // shorter than `length` is fine: the next call asks from the new offset.
    return got > 0 && sink.write(piece, got);
  });
  return true;
}

// POST /api/runs: the body's values checked as `run` checks them.
void StartRun(const ApiContext& c, const httplib::Request& req, httplib::Response& res) {
  // With exceptions off, a body that does not parse comes back as a discarded value.
  const json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return Refuse(res, 400, "O corpo do pedido não é um objeto JSON.");
  const std::string formatName = body.value("format", std::string("html"));
  const std::optional<nrw::render::OutputFormat> format = nrw::render::FormatByName(formatName);
  if (!format || *format == nrw::render::OutputFormat::Text)
    return Refuse(res, 400, "Formato desconhecido: '" + formatName + "' (html, pdf ou bands).");
  const json given = body.value("params", json::object());
  if (!given.is_object()) return Refuse(res, 400, "\"params\" deve ser um objeto de NOME: VALOR.");
  // A copy of the base, used only to check the values; Start builds the request that is run.
  RunRequest request = c.runs->Base();
  json problems = json::array();
  // Without the switch in the body, its name goes into `removed`, which tells the run that it is
  // off.
  bool switchGiven = false;
  for (const auto& [name, value] : given.items()) {
    // Points into the copy's definition, which stays unchanged while only `params` grows.
    const nrw::report::ParamDef* declared = nullptr;
    for (const auto& p : request.definition.params)
      if (SameText(p.name, name)) declared = &p;
    if (declared == nullptr) {
      problems.push_back({{"parameter", name}, {"message", "O relatório não tem o parâmetro '" + name + "'."}});
      continue;
    }
    if (!value.is_string()) {
      problems.push_back({{"parameter", name}, {"message", "O valor de " + name + " deve ser um texto."}});
      continue;
    }
    if (IsSwitch(name)) switchGiven = true;
    // Kept under the declared name, not the request's spelling, so later steps meet one form of
    // it.
    request.params.emplace_back(declared->name, value.get<std::string>());
  }
  for (const auto& p : request.definition.params)
    if (IsSwitch(p.name) && !switchGiven) request.removed.push_back(p.name);
  // Runs even after problems were found above, so that one answer lists them all.
  const nrw::report::GivenParams checked = CheckRequest(request);
  for (const auto& problem : checked.problems)
    problems.push_back({{"parameter", problem.parameter}, {"message", problem.message}});
  if (!problems.empty()) return Answer(res, 400, {{"problems", problems}, {"warnings", checked.undeclared}});
  // Start tests for a run under way and takes its place under one lock: of two requests arriving
  // together, one gets an id and the other the 409.
  const std::optional<std::string> id = c.runs->Start(request.params, request.removed, *format);
  if (!id) return Refuse(res, 409, "Já há um relatório em execução; espere que termine ou cancele-o.");
  Answer(res, 201, {{"id", *id}});
}

void Events(const ApiContext& c, const std::string& id, httplib::Response& res) {
  // A new run is at version 0, so -1 makes the first Wait return at once with the current state,
  // even for a run that has already ended.
  auto version = std::make_shared<long>(-1);
  RunManager* runs = c.runs;
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider("text/event-stream", [runs, id, version](size_t, httplib::DataSink& sink) {
    // The wait is bounded so that a quiet run still comes back to test the connection; otherwise a
    // closed page would hold its server thread.
    const std::optional<RunState> s = runs->Wait(id, *version, std::chrono::seconds(1));
    // The run can be dropped for newer ones while its stream is open; the stream then closes
    // without an end event.
    if (!s) {
      sink.done();
      return true;
    }
    if (s->version == *version) return sink.is_writable();  // nothing new: a second more
    *version = s->version;
    std::string event;
    // A run that ended before any card was counted sends only its end event; a page connecting
    // after a run with cards gets both, progress first.
    if (s->total > 0 || !s->ended) {
      const json progress{{"done", s->done}, {"total", s->total}, {"pages", s->pages}, {"secondsLeft", s->secondsLeft}};
      // A blank line ends each event, and dump() without indentation keeps the JSON on the single
      // data line.
      event += "event: progress\ndata: " + progress.dump() + "\n\n";
    }
    if (s->ended) {
      const json end{{"outcome", s->outcome}, {"message", s->message}, {"pages", s->pages}};
      event += "event: end\ndata: " + end.dump() + "\n\n";
    }
    if (!sink.write(event.data(), event.size())) return false;
    if (s->ended) sink.done();
    return true;
  });
}

}  // namespace

bool HostIsTheServer(const std::string& host, const ApiContext& context) {
  const std::string port = PortOf(context.address);
  if (host == context.address || host == "localhost:" + port) return true;
  if (!context.anyAddress) return false;
  // The last colon parts name and port: "[::1]:8080" gives "[::1]" and "8080", while "[::1]" alone
  // gives "1]" as its port and is refused.
  const size_t colon = host.rfind(':');
  if (colon == std::string::npos || host.substr(colon + 1) != port) return false;
  const std::string_view name = std::string_view(host).substr(0, colon);
  return IsIpv4(name) || IsBracketedIpv6(name);
}

void InstallApi(httplib::Server& server, const ApiContext& context) {
  const ApiContext* c = &context;
  server.set_payload_max_length(kLargestBody);
  server.set_pre_routing_handler([c](const httplib::Request& req, httplib::Response& res) { return Guard(*c, req, res); });
  // Called for the answers of Refuse as well, so a body already written is left alone and only
  // bare error statuses get a message.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    if (res.status == 413) return Refuse(res, 413, "Pedido grande demais.");
    if (res.status == 404) return Refuse(res, 404, "Não há nada neste endereço.");
    Refuse(res, res.status, "Pedido recusado.");
  });
  const auto page = [c](const std::string& file, const std::string& type) {
    // `file` and `type` are copied, since the references end with the call to `page`. The file is
    // read again for each request, so a changed page shows without a restart.
    return [c, file, type](const httplib::Request&, httplib::Response& res) {
      const std::string text = ReadFile(c->webDir + "/" + file);
      if (text.empty()) return Refuse(res, 404, "A página não foi instalada (" + file + ").");
      res.set_content(text, type);
    };
  };
  server.Get("/", page("index.html", "text/html; charset=utf-8"));
  server.Get("/app.js", page("app.js", "text/javascript; charset=utf-8"));
  server.Get("/app.css", page("app.css", "text/css; charset=utf-8"));
  server.Get("/api/definition", [c](const httplib::Request&, httplib::Response& res) {
    Answer(res, 200, Definition(c->runs->Base().definition));
  });
  const auto pageNumber = [](const httplib::Request& req) {
    int64_t page = 1;
    // "0", "-3" and "abc" all become page 1; the lists compute their offset from page - 1, which
    // must not be negative.
    if (req.has_param("page") && (!TryStrToInt64(req.get_param_value("page"), page) || page < 1)) page = 1;
    return page;
  };
  server.Get("/api/companies", [c, pageNumber](const httplib::Request& req, httplib::Response& res) {
    try {
      Answer(res, 200, Companies(c->runs->Base(), req.get_param_value("q"), pageNumber(req)));
    } catch (const std::exception& e) {
      Refuse(res, 500, e.what());
    }
  });
  server.Get("/api/contracts", [c, pageNumber](const httplib::Request& req, httplib::Response& res) {
    int64_t company = 0;
    // Unlike the page number, the company has no fallback, and a bad one is answered before a
    // connection is opened.
    if (!TryStrToInt64(req.get_param_value("company"), company))
      return Refuse(res, 400, "Dê a empresa dos contratos (company=CÓDIGO).");
    try {
      Answer(res, 200, Contracts(c->runs->Base(), company, req.get_param_value("q"), pageNumber(req)));
    } catch (const std::exception& e) {
      Refuse(res, 500, e.what());
    }
  });
  server.Post("/api/runs", [c](const httplib::Request& req, httplib::Response& res) { StartRun(*c, req, res); });
  server.Get("/api/runs", [c](const httplib::Request&, httplib::Response& res) {
    json all = json::array();
    for (const RunState& s : c->runs->All()) all.push_back(Listed(s));
    Answer(res, 200, all);
  });
  server.Get(R"(/api/runs/([A-Za-z0-9]+)/events)", [c](const httplib::Request& req, httplib::Response& res) {
    // Tested before streaming, because a stream that has begun can no longer turn into a 404.
    if (!c->runs->Find(req.matches[1])) return Refuse(res, 404, "Execução desconhecida.");
    Events(*c, req.matches[1], res);
  });
  server.Get(R"(/api/runs/([A-Za-z0-9]+)/output)", [c](const httplib::Request& req, httplib::Response& res) {
    const std::optional<RunState> s = c->runs->Find(req.matches[1]);
    if (!s) return Refuse(res, 404, "Execução desconhecida.");
    if (!s->ended) return Refuse(res, 409, "A execução ainda não terminou.");
    // Only a run that failed has no output path; a cancelled one has its path and is served from
    // it.
    if (s->output.empty()) return Refuse(res, 404, "A execução não deixou documento: " + s->message);
    // A new run may drop this one, with its file, after Find copied the state.
    if (!SendFile(s->output, ContentType(s->format), res))
      return Refuse(res, 404, "O documento da execução não está mais no servidor.");
    // Set only once the file is open, so that a refusal does not carry it.
    if (s->format == nrw::render::OutputFormat::Pdf)
      res.set_header("Content-Disposition", "attachment; filename=\"" + PdfName(s->params) + "\"");
  });
  server.Post(R"(/api/runs/([A-Za-z0-9]+)/cancel)", [c](const httplib::Request& req, httplib::Response& res) {
    if (!c->runs->Cancel(req.matches[1])) return Refuse(res, 409, "Esta execução não está em andamento.");
    // 202 because Cancel only raises the token: the run stops later on its own thread, and its
    // event stream tells when.
    Answer(res, 202, json::object());
  });
}

}  // namespace ctps::cli::serve
