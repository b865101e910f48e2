// ctps-report serve as the page uses it, on SQLite and on PostgreSQL: the
// built program started in the background, its API asked over HTTP. Who
// gets in (the token, the Host, the Origin, the size of a body), the
// definition, the companies and contracts searched and paged, a run that
// prints what `run` prints, its progress and end as events, a cancel, one
// run at a time, no password in any answer and no file left after exit.
#include <httplib.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cctype>
#include <csignal>
#include <fstream>
#include <map>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "app/background_program.h"
#include "app/program_fixture.h"
#include "app/serve/api.h"
#include "demo/demo_database.h"
#include "host/data/open_database.h"

namespace {

using namespace ctps::test;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

enum class Engine { Sqlite, Postgres };

// A password the server is given in the connection text (PostgreSQL only;
// the test server trusts its users, so it is never checked) and must never
// show.
const char* const kPassword = "segredo-que-nao-aparece";

// Sets a variable of the environment the server starts with; nullptr
// removes it.
void SetVariable(const char* name, const char* value) {
#if defined(_WIN32)
  ::SetEnvironmentVariableA(name, value);
#else
  if (value != nullptr) ::setenv(name, value, 1);
  else ::unsetenv(name);
#endif
}

// The variable that names the user's temporary folder, where the server
// makes its private folder.
#if defined(_WIN32)
const char* const kTempVariable = "TMP";
#else
const char* const kTempVariable = "TMPDIR";
#endif

class ServeApi : public ProgramTest, public ::testing::WithParamInterface<Engine> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (GetParam() == Engine::Postgres) {
      if (!schema_.Open("serve")) CTPS_SKIP_WITHOUT_SERVER();
      database_ = {"--pg", schema_.Conninfo(std::string("password=") + kPassword)};
    } else {
      database_ = {"--db", (dir_ / "demo.db").string()};
    }
    nrw::demo::DemoOptions options;
    options.contracts = 250;
    if (schema_.IsOpen()) {
      nrw::demo::CreateDemoDatabase(schema_.Admin(), options);
    } else {
      const Outcome made = Ctps({"demo", "--db", database_[1], "--contracts", "250"});
      ASSERT_EQ(made.status, 0) << made.err;
    }
    temp_ = dir_ / "tmp";
    fs::create_directories(temp_);
  }
  void TearDown() override {
    server_.reset();
    schema_.Drop();
    ProgramTest::TearDown();
  }

  // Starts serve, its private folder under the test's own temporary folder,
  // and reads the address it prints.
  void Serve(const std::string& slowMs = "") {
    const fs::path out = dir_ / "serve.out";
    const std::string savedTemp = std::getenv(kTempVariable) ? std::getenv(kTempVariable) : "";
    SetVariable(kTempVariable, temp_.string().c_str());
    if (!slowMs.empty()) SetVariable("CTPS_SERVE_SLOW_MS", slowMs.c_str());
    server_ = std::make_unique<BackgroundProgram>(std::vector<std::string>{"serve", database_[0], database_[1]},
                                                  out.string(), (dir_ / "serve.err").string());
    SetVariable("CTPS_SERVE_SLOW_MS", nullptr);
    SetVariable(kTempVariable, savedTemp.empty() ? nullptr : savedTemp.c_str());
    ASSERT_TRUE(server_->Started());
    for (int i = 0; i < 500 && ReadAll(out).find('\n') == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string address = ReadAll(out);
    const size_t port = address.find("127.0.0.1:");
    const size_t token = address.find("/?token=");
    ASSERT_NE(port, std::string::npos) << address << ReadAll(dir_ / "serve.err");
    ASSERT_NE(token, std::string::npos) << address;
    port_ = std::stoi(address.substr(port + 10, token - port - 10));
    token_ = address.substr(token + 8, address.find('\n') - token - 8);
    host_ = "127.0.0.1:" + std::to_string(port_);
  }

  // Stops the server as SIGTERM does: it ends with status 0, its private
  // folder and outputs gone.
  void StopCleanly() {
#if defined(_WIN32)
    // wine delivers no console event to a program without a console, nor
    // can a test give it one: here the server is ended by force, which
    // leaves its folder behind. Its stop is tested in process
    // (serve_console_stop_test.cpp).
    server_->Kill();
#else
    server_->Signal(SIGTERM);
    server_->WaitUpTo(20);
    EXPECT_TRUE(WIFEXITED(server_->Raw())) << "ended by signal " << WTERMSIG(server_->Raw());
    EXPECT_EQ(WEXITSTATUS(server_->Raw()), 0);
    EXPECT_TRUE(fs::is_empty(temp_)) << "the private folder and its outputs are gone";
#endif
  }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(60, 0);
    return client;
  }
  httplib::Headers Token() const { return {{"X-CTPS-Token", token_}}; }

  // GET with the token; the answer, every body kept for the password check.
  httplib::Result Get(const std::string& path) {
    httplib::Result result = Client().Get(path.c_str(), Token());
    if (result) bodies_ += result->body;
    return result;
  }
  json GetJson(const std::string& path) {
    httplib::Result result = Get(path);
    EXPECT_TRUE(result) << path;
    if (!result) return json();
    EXPECT_EQ(result->status, 200) << path << ": " << result->body;
    return json::parse(result->body);
  }
  httplib::Result Post(const std::string& path, const json& body) {
    httplib::Headers headers = Token();
    headers.emplace("Origin", "http://" + host_);
    httplib::Result result = Client().Post(path.c_str(), headers, body.dump(), "application/json");
    if (result) bodies_ += result->body;
    return result;
  }

  // The events of a run until its end: each as "event NAME\n" and its data.
  std::vector<std::pair<std::string, json>> Events(const std::string& id) {
    std::string stream;
    Client().Get(("/api/runs/" + id + "/events").c_str(), Token(), [&stream](const char* data, size_t length) {
      stream.append(data, length);
      return true;
    });
    bodies_ += stream;
    std::vector<std::pair<std::string, json>> events;
    for (size_t at = 0; (at = stream.find("event: ", at)) != std::string::npos;) {
      const size_t line = stream.find('\n', at);
      const size_t data = stream.find("data: ", line);
      const size_t end = stream.find('\n', data);
      events.emplace_back(stream.substr(at + 7, line - at - 7), json::parse(stream.substr(data + 6, end - data - 6)));
      at = end;
    }
    return events;
  }

  // The parameters of a run of company 1's first thirty contracts, every
  // section, the demo's period, as `run --param` takes them too.
  static std::vector<std::pair<std::string, std::string>> Params() {
    return {{"pDataInicial", nrw::demo::kDemoPeriodStart},
            {"pDataFinal", nrw::demo::kDemoPeriodEnd},
            {"pDataEmissao", nrw::demo::kDemoEmissionDate},
            {"pTipoCons", ";1;2;3;4;5;6;7;8;9;"},
            {"pRelatorioProfessor", "S"},
            {"pCodigoEmpresa", "1"},
            {"pCodigoFuncContr", "1-30"}};
  }
  static json ParamsJson() {
    json params = json::object();
    for (const auto& [name, value] : Params()) params[name] = value;
    return params;
  }
  // What `ctps-report run` prints with Params() in `format` to `out`.
  void RunCommand(const std::string& format, const fs::path& out) {
    std::vector<std::string> args{"run", database_[0], database_[1], "--quiet", "--format", format,
                                  "--out", out.string()};
    for (const auto& [name, value] : Params()) {
      args.push_back("--param");
      args.push_back(name + "=" + value);
    }
    const Outcome run = Ctps(args);
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // Starts a run through the API; its id.
  std::string StartRun(const std::string& format) {
    const httplib::Result started = Post("/api/runs", {{"params", ParamsJson()}, {"format", format}});
    EXPECT_TRUE(started);
    if (!started) return "";
    EXPECT_EQ(started->status, 201) << started->body;
    return json::parse(started->body).value("id", "");
  }

  std::vector<std::string> database_;
  ServerSchema schema_;
  fs::path temp_;
  std::unique_ptr<BackgroundProgram> server_;
  int port_ = 0;
  std::string token_;
  std::string host_;
  std::string bodies_;  // every answer's body, for the password check
};

#if defined(_WIN32)
// The page objects of a PDF, as the program writes them.
size_t PdfPageObjects(const std::string& pdf) {
  size_t pages = 0;
  for (size_t at = pdf.find("/Type /Page "); at != std::string::npos; at = pdf.find("/Type /Page ", at + 1)) ++pages;
  return pages;
}
#else
// The text of every page of a PDF, one string a page.
std::vector<std::string> PdfPageTexts(const fs::path& pdf) {
  std::vector<std::string> pages;
  const fs::path text = pdf.string() + ".txt";
  const std::string command = "pdftotext -layout " + Quote(pdf.string()) + " " + Quote(text.string());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const std::string all = ReadAll(text);
  for (size_t at = 0, feed; (feed = all.find('\f', at)) != std::string::npos; at = feed + 1)
    pages.push_back(all.substr(at, feed - at));
  return pages;
}
#endif

TEST_P(ServeApi, LetsInOnlyTheHolderOfTheTokenFromTheListeningAddress) {
  Serve();
  httplib::Client client = Client();
  // The address printed: a cookie for the page, and the address again
  // without the token.
  const httplib::Result first = client.Get(("/?token=" + token_).c_str());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 303);
  EXPECT_EQ(first->get_header_value("Location"), "/");
  EXPECT_THAT(first->get_header_value("Set-Cookie"), HasSubstr("ctps_token=" + token_));
  EXPECT_THAT(first->get_header_value("Set-Cookie"), HasSubstr("HttpOnly"));
  EXPECT_THAT(first->get_header_value("Set-Cookie"), HasSubstr("SameSite=Strict"));
  const httplib::Result withCookie = client.Get("/api/definition", {{"Cookie", "ctps_token=" + token_}});
  ASSERT_TRUE(withCookie);
  EXPECT_EQ(withCookie->status, 200);

  const std::string origin = "http://" + host_;
  const json run{{"params", ParamsJson()}, {"format", "bands"}};
  struct Refused {
    const char* what;
    std::string method;
    httplib::Headers headers;
    std::string body;
    int status;
  };
  const std::vector<Refused> refused{
      {"no token", "GET", {}, "", 403},
      {"a wrong token", "GET", {{"X-CTPS-Token", token_ + "0"}}, "", 403},
      {"a wrong token in the address", "GET /?token=x", {}, "", 403},
      {"a foreign Host", "GET", {{"X-CTPS-Token", token_}, {"Host", "evil.example:" + std::to_string(port_)}}, "",
       403},
      {"the right host on another port", "GET", {{"X-CTPS-Token", token_}, {"Host", "127.0.0.1:1"}}, "", 403},
      {"a POST without Origin", "POST", {{"X-CTPS-Token", token_}}, run.dump(), 403},
      {"a POST from a foreign Origin", "POST", {{"X-CTPS-Token", token_}, {"Origin", "http://evil.example"}},
       run.dump(), 403},
      {"a body over the bound", "POST", {{"X-CTPS-Token", token_}, {"Origin", origin}},
       std::string(64 * 1024 + 1, ' '), 413},
  };
  for (const Refused& r : refused) {
    httplib::Result result = r.method == "POST" ? client.Post("/api/runs", r.headers, r.body, "application/json")
                             : r.method == "GET" ? client.Get("/api/definition", r.headers)
                                                 : client.Get("/?token=x", r.headers);
    ASSERT_TRUE(result) << r.what;
    EXPECT_EQ(result->status, r.status) << r.what;
    if (r.status == 403) {
      EXPECT_TRUE(json::parse(result->body).contains("error")) << r.what << ": " << result->body;
    }
  }
  const httplib::Result localhost = client.Get("/api/definition", {{"X-CTPS-Token", token_},
                                                                   {"Host", "localhost:" + std::to_string(port_)}});
  ASSERT_TRUE(localhost);
  EXPECT_EQ(localhost->status, 200) << "localhost with the port is the listening address too";
  EXPECT_TRUE(GetJson("/api/runs").empty()) << "nothing refused started a run";
  // The page itself, from the data folder's web/.
  const httplib::Result page = Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_THAT(page->body, HasSubstr("<html"));
  StopCleanly();
}

TEST_P(ServeApi, OffersTheDefinitionAndTheCompaniesAndContractsSearchedAndPaged) {
  Serve();
  const json definition = GetJson("/api/definition");
  EXPECT_EQ(definition["title"], "Atualização da CTPS");
  std::map<std::string, json> params;
  for (const json& p : definition["params"]) params[p["name"]] = p;
  EXPECT_EQ(params["pDataInicial"]["kind"], "date");
  EXPECT_EQ(params["pDataInicial"]["label"], "Data inicial do período");
  EXPECT_EQ(params["pNumeroCopias"]["kind"], "integer");
  EXPECT_EQ(params["pNumeroCopias"]["max"], 999);
  EXPECT_EQ(params["pCodigoFuncContr"]["kind"], "list");
  EXPECT_EQ(params["pRelatorioProfessor"]["switch"], true);
  for (const char* selection : {"pCodigoEmpresa", "pCodigoFuncContr", "pCodigoGrupoProc"})
    EXPECT_EQ(params[selection]["selection"], true) << selection;
  EXPECT_FALSE(params["pDataFinal"].contains("selection"));
  ASSERT_EQ(params["pTipoCons"]["choices"].size(), 10U);
  EXPECT_EQ(params["pTipoCons"]["choices"][9], json({{"value", "11"}, {"label", "Rescisão"}}));
  EXPECT_EQ(params["pTipoCons"]["choices"][0], json({{"value", "1"}, {"label", "Salários"}}));
  ASSERT_EQ(params["pTipoGRCSCHeck"]["choices"].size(), 5U);

  const json companies = GetJson("/api/companies?q=");
  EXPECT_EQ(companies["total"], 2);
  ASSERT_EQ(companies["items"].size(), 2U);
  EXPECT_EQ(companies["items"][0]["code"], 1);
  EXPECT_FALSE(companies["items"][0]["cnpj"].get<std::string>().empty());
  const std::string secondName = companies["items"][1]["name"];
  const json byName = GetJson("/api/companies?q=" + httplib::detail::encode_query_param(secondName.substr(0, 18)));
  ASSERT_EQ(byName["items"].size(), 1U);
  EXPECT_EQ(byName["items"][0]["code"], 2);

  // Paged by a hundred: every contract of the company once, in order.
  const json first = GetJson("/api/contracts?company=1&q=");
  const int64_t total = first["total"];
  ASSERT_GT(total, 100) << "the company holds more than a page";
  ASSERT_LE(total, 200);
  EXPECT_EQ(first["items"].size(), 100U);
  const json second = GetJson("/api/contracts?company=1&q=&page=2");
  EXPECT_EQ(second["page"], 2);
  EXPECT_EQ(second["total"], total);
  EXPECT_EQ(second["items"].size(), static_cast<size_t>(total - 100));
  EXPECT_LT(first["items"][99]["code"], second["items"][0]["code"]);
  const json card = first["items"][0];
  // std::regex: GoogleTest's own on Windows knows no groups nor counts.
  const std::string registration = card["registration"];
  const std::string admission = card["admission"];
  EXPECT_TRUE(std::regex_match(registration, std::regex("(Ficha .+|Livro .+ - Folha .+)"))) << registration;
  EXPECT_TRUE(std::regex_match(admission, std::regex("[0-9]{2}/[0-9]{2}/[0-9]{4}"))) << admission;

  // By name (any case), by CPF, by registration: the contract among those
  // found; a LIKE wildcard in the text is only a character.
  const std::string name = card["name"];
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& q : {name, lower,
                               card["cpf"].get<std::string>(), registration.substr(registration.find(' ') + 1)}) {
    const json found = GetJson("/api/contracts?company=1&q=" + httplib::detail::encode_query_param(q));
    bool there = false;
    for (const json& item : found["items"]) there = there || item["code"] == card["code"];
    EXPECT_TRUE(there) << q;
    EXPECT_LT(found["total"], total) << q;
  }
  EXPECT_EQ(GetJson("/api/contracts?company=1&q=%25")["total"], 0);
  EXPECT_EQ(GetJson("/api/contracts?company=1&q=_")["total"], 0);
  StopCleanly();
}

TEST_P(ServeApi, RunsPrintWhatTheRunCommandPrints) {
  RunCommand("bands", dir_ / "run.jsonl");
  RunCommand("pdf", dir_ / "run.pdf");
  Serve();
  const std::string bands = StartRun("bands");
  const auto events = Events(bands);
  ASSERT_FALSE(events.empty());
  ASSERT_EQ(events.back().first, "end");
  EXPECT_EQ(events.back().second["outcome"], "completed");
  int lastDone = 0;
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].first, "progress");
    EXPECT_GE(events[i].second["done"].get<int>(), lastDone);
    lastDone = events[i].second["done"];
  }
  EXPECT_EQ(lastDone, 30);
  EXPECT_EQ(events[events.size() - 2].second["total"], 30);
  const httplib::Result printed = Get("/api/runs/" + bands + "/output");
  ASSERT_TRUE(printed);
  EXPECT_EQ(printed->body, ReadAll(dir_ / "run.jsonl"));

  const std::string pdf = StartRun("pdf");
  EXPECT_EQ(Events(pdf).back().second["outcome"], "completed");
  const httplib::Result document = Get("/api/runs/" + pdf + "/output");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->get_header_value("Content-Type"), "application/pdf");
  EXPECT_EQ(document->get_header_value("Content-Disposition"),
            "attachment; filename=\"atualizacao_ctps_1_01012024-31122024.pdf\"");
#if defined(_WIN32)
  // poppler's tools are Linux programs, which a test under wine cannot
  // start, and the documents differ in their creation time: here they are
  // compared by their pages' count alone (tests/windows/demo_equals_linux.sh
  // compares a PDF made under wine with the Linux one page for page).
  const size_t pageCount = PdfPageObjects(document->body);
  EXPECT_GE(pageCount, 30U);
  EXPECT_EQ(pageCount, PdfPageObjects(ReadAll(dir_ / "run.pdf")));
#else
  std::ofstream(dir_ / "serve.pdf", std::ios::binary) << document->body;
  const std::vector<std::string> pages = PdfPageTexts(dir_ / "serve.pdf");
  EXPECT_GE(pages.size(), 30U);
  EXPECT_EQ(pages, PdfPageTexts(dir_ / "run.pdf"));
  const size_t pageCount = pages.size();
#endif

  const json runs = GetJson("/api/runs");
  ASSERT_EQ(runs.size(), 2U);
  EXPECT_EQ(runs[1]["id"], pdf);
  EXPECT_EQ(runs[1]["format"], "pdf");
  EXPECT_EQ(runs[1]["outcome"], "completed");
  EXPECT_EQ(runs[1]["cards"], 30);
  EXPECT_EQ(runs[1]["pages"], static_cast<int>(pageCount));
  EXPECT_EQ(runs[1]["params"]["pCodigoFuncContr"], "1-30");

  StopCleanly();
  EXPECT_THAT(bodies_ + ReadAll(dir_ / "serve.out") + ReadAll(dir_ / "serve.err"), Not(HasSubstr(kPassword)));
}

TEST_P(ServeApi, RefusesWhatRunRefusesAndAnUndeclaredParameter) {
  Serve();
  json params = ParamsJson();
  params["pDataInicial"] = "31/02/2024";
  params["pNumeroCopias"] = "1000";
  params["pInventado"] = "1";
  const httplib::Result refused = Post("/api/runs", {{"params", params}, {"format", "html"}});
  ASSERT_TRUE(refused);
  ASSERT_EQ(refused->status, 400) << refused->body;
  std::map<std::string, std::string> problems;
  const json answer = json::parse(refused->body);
  for (const json& p : answer["problems"]) problems[p["parameter"].get<std::string>()] = p["message"].get<std::string>();
  EXPECT_EQ(problems.size(), 3U) << refused->body;
  EXPECT_THAT(problems["pDataInicial"], HasSubstr("31/02/2024"));
  EXPECT_THAT(problems["pNumeroCopias"], HasSubstr("999"));
  EXPECT_THAT(problems["pInventado"], HasSubstr("pInventado"));
  EXPECT_TRUE(GetJson("/api/runs").empty()) << "no run started";
  StopCleanly();
}

TEST_P(ServeApi, CancelsTheRunUnderWayAndRefusesASecond) {
  Serve("200");
  const std::string id = StartRun("html");
  const httplib::Result second = Post("/api/runs", {{"params", ParamsJson()}, {"format", "pdf"}});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 409);
  EXPECT_THAT(second->body, HasSubstr("Já há um relatório em execução"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const httplib::Result cancelled = Post("/api/runs/" + id + "/cancel", json::object());
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->status, 202);
  const auto events = Events(id);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().first, "end");
  EXPECT_EQ(events.back().second["outcome"], "cancelled");
  const json runs = GetJson("/api/runs");
  ASSERT_EQ(runs.size(), 1U);
  EXPECT_LT(runs[0]["cards"], 30);
  // The document says it was cancelled, and the next run may start.
  const httplib::Result document = Get("/api/runs/" + id + "/output");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->status, 200);
  const std::string next = StartRun("bands");
  EXPECT_FALSE(next.empty());
  // SIGTERM in the middle of a run: it is cancelled and every file goes.
  StopCleanly();
}

INSTANTIATE_TEST_SUITE_P(Db, ServeApi, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return info.param == Engine::Sqlite ? "Sqlite" : "Postgres"; });

// The Host a request names, against the address the server listens on:
// a name is the server only as the listening address or localhost; on
// every interface, an IP address with the server's port is too (a
// rebinding page can only send a name).
TEST(ServeHost, IsTheListeningAddressLocalhostOrOnEveryInterfaceAnIpAddress) {
  const ctps::cli::serve::ApiContext loopback{.address = "127.0.0.1:8080"};
  const ctps::cli::serve::ApiContext everywhere{.address = "0.0.0.0:8080", .anyAddress = true};
  struct Case {
    const char* host;
    bool onLoopback;
    bool onEveryInterface;
  };
  const Case cases[] = {
      {"127.0.0.1:8080", true, true},
      {"localhost:8080", true, true},
      {"0.0.0.0:8080", false, true},
      {"192.168.1.5:8080", false, true},
      {"[::1]:8080", false, true},
      {"[fe80::1:2]:8080", false, true},
      {"192.168.1.5:8081", false, false},
      {"192.168.1.5", false, false},
      {"192.168.1.256:8080", false, false},
      {"192.168.1:8080", false, false},
      {"1.2.3.4.5:8080", false, false},
      {"evil.example:8080", false, false},
      {"10.0.0.1.evil.example:8080", false, false},
      {"[::1]x:8080", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ctps::cli::serve::HostIsTheServer(c.host, loopback), c.onLoopback) << c.host;
    EXPECT_EQ(ctps::cli::serve::HostIsTheServer(c.host, everywhere), c.onEveryInterface) << c.host;
  }
}

}  // namespace
