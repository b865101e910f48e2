// ctps-bench: for each number of generated contracts, the whole report to
// JSON lines and to PDF, against the limit (the run's own statements with
// its own values straight through the backend) and against a host that
// prepares every statement anew for each card; one table on standard output.
//
//   ctps-bench [--dir DIR] [--sizes 1000,10000,100000] [--repeat R]
//              [--pg CONNINFO [--pg-sizes 1000,10000]]
//
// Each report runs in a process of its own, so its peak resident memory is
// its own. The demo database of each size is generated once into DIR and
// reused by later runs. With --pg the same runs follow on that PostgreSQL
// database, whose tables are dropped and generated again for each size.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/report_run.h"
#include "bench/statement_trace.h"
#include "demo/demo_file.h"
#include "host/data/open_database.h"
#include "host/sysutils/sysutils.h"

namespace {

using ctps::bench::Output;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string dir = "bench-data";
  std::vector<int> sizes = {1000, 10000, 100000};
  int repeat = 0;  // 0: 3 up to 10,000 contracts, 1 above
  std::string pg;  // conninfo of a PostgreSQL database the bench may empty
  std::vector<int> pgSizes = {1000, 10000};
};

std::vector<int> ParseSizes(const std::string& text) {
  std::vector<int> sizes;
  std::stringstream in(text);
  for (std::string piece; std::getline(in, piece, ',');) sizes.push_back(std::stoi(piece));
  return sizes;
}

int RepeatFor(const Options& options, int n) { return options.repeat > 0 ? options.repeat : (n <= 10000 ? 3 : 1); }

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs this program in a child mode and returns the numbers of its one line.
std::vector<double> Child(const std::vector<std::string>& args) {
  std::string command = Quote(SelfPath());
  for (const auto& a : args) command += " " + Quote(a);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start " + command);
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  if (::pclose(pipe) != 0) throw std::runtime_error("child failed: " + command);
  std::vector<double> numbers;
  std::stringstream in(text);
  for (double x; in >> x;) numbers.push_back(x);
  return numbers;
}

// "pg:CONNINFO" or the path of an SQLite file.
std::unique_ptr<nrw::data::Connection> Open(const std::string& target) {
  if (target.rfind("pg:", 0) == 0) return nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(target.substr(3)));
  return nrw::data::OpenDatabase(nrw::data::DatabaseName::File(target));
}

// Child: the whole report, best of `repeat` (by processor time, by elapsed
// time for a PDF built on several threads, whose processor time is the
// sum over the cores); prints processor seconds, cards, bands, pages, the
// peak resident kilobytes, elapsed seconds and the output's bytes.
// "pdf" builds pages on the printing thread, "pdfN" on N threads.
int ChildReport(const std::string& format, const std::string& path, int repeat) {
  const bool pdf = format.rfind("pdf", 0) == 0;
  const Output output = pdf ? Output::Pdf : format == "json" ? Output::JsonLines : Output::None;
  const int threads = pdf && format.size() > 3 ? std::stoi(format.substr(3)) : 1;
  auto conn = Open(path);
  ctps::bench::ReportFigures best;
  for (int i = 0; i < repeat; ++i) {
    const auto figures = ctps::bench::RunReport(*conn, output, {}, threads);
    const bool better = threads > 1 ? figures.wallSeconds < best.wallSeconds : figures.seconds < best.seconds;
    if (i == 0 || better) best = figures;
  }
  std::printf("%.6f %lld %lld %lld %ld %.6f %lld\n", best.seconds, static_cast<long long>(best.cards),
              static_cast<long long>(best.bands), static_cast<long long>(best.pages), ctps::bench::PeakResidentKb(),
              best.wallSeconds, static_cast<long long>(best.bytes));
  return 0;
}

// Child: records the statements of one run, then replays them prepared
// once (the limit), prepared per card and, on PostgreSQL, sent in a
// pipeline per card, best of `repeat` each; prints limit seconds,
// re-prepare seconds, executions, statements, prepares of the re-prepare
// variant, rows, the elapsed seconds of the first two replays, and the
// processor and elapsed seconds of the pipelined one (0 on SQLite, where
// sending ahead does nothing).
int ChildLimit(const std::string& path, int repeat) {
  auto conn = Open(path);
  ctps::bench::StatementTrace trace;
  {
    auto tracing = ctps::bench::TracingConnection(*conn, trace);
    ctps::bench::RunReport(*tracing, Output::None, [&trace](int64_t card) {
      trace.SetContract(static_cast<uint32_t>(card));
    });
  }
  const bool pipelines = conn->SendsAhead();
  ctps::bench::ReplayFigures limit, again, piped;
  for (int i = 0; i < repeat; ++i) {
    const auto a = ctps::bench::ReplayPreparedOnce(*conn, trace);
    const auto b = ctps::bench::ReplayPreparedPerCard(*conn, trace);
    if (a.checksum != b.checksum || a.rows != b.rows) throw std::runtime_error("replays read different rows");
    if (i == 0 || a.seconds < limit.seconds) limit = a;
    if (i == 0 || b.seconds < again.seconds) again = b;
    if (!pipelines) continue;
    const auto c = ctps::bench::ReplayPipelinedPerCard(*conn, trace);
    if (a.checksum != c.checksum || a.rows != c.rows) throw std::runtime_error("replays read different rows");
    if (i == 0 || c.seconds < piped.seconds) piped = c;
  }
  std::printf("%.6f %.6f %lld %zu %lld %lld %.6f %.6f %.6f %.6f\n", limit.seconds, again.seconds,
              static_cast<long long>(limit.executions), trace.Texts().size(),
              static_cast<long long>(again.prepares), static_cast<long long>(limit.rows), limit.wallSeconds,
              again.wallSeconds, piped.seconds, piped.wallSeconds);
  return 0;
}

std::string DatabaseFor(const Options& options, int n) {
  std::filesystem::create_directories(options.dir);
  const std::string path = options.dir + "/demo-" + std::to_string(n) + ".sqlite";
  if (!std::filesystem::exists(path)) {
    std::cerr << "generating " << path << " ..." << std::flush;
    const auto start = Clock::now();
    nrw::demo::WriteDemoDatabaseFile(path, {.contracts = n}, false);
    std::cerr << " " << std::chrono::duration<double>(Clock::now() - start).count() << " s\n";
  }
  // Read it once so that the first measured run does not pay for the disk.
  std::ifstream warm(path, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  while (warm.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
  }
  return path;
}

// Empties the PostgreSQL database and generates the demo of `n` contracts
// in it.
std::string PostgresDatabaseFor(const Options& options, int n) {
  auto conn = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(options.pg));
  conn->ExecuteDirect("DROP SCHEMA IF EXISTS public CASCADE; CREATE SCHEMA public;");
  std::cerr << "generating " << n << " contracts on PostgreSQL ..." << std::flush;
  const auto start = Clock::now();
  nrw::demo::CreateDemoDatabase(*conn, {.contracts = n});
  conn->ExecuteDirect("ANALYZE");
  std::cerr << " " << std::chrono::duration<double>(Clock::now() - start).count() << " s\n";
  return "pg:" + options.pg;
}

struct Row {
  std::string backend;
  int n = 0;
  double json = 0, pdf = 0, none = 0, limit = 0, again = 0, jsonWall = 0, pdfWall = 0;
  double piped = 0;  // the limit sent in a pipeline per card; 0 where not measured
  double cards = 0, bands = 0, pages = 0, executions = 0, statements = 0, rows = 0;
  double jsonPeakKb = 0, pdfPeakKb = 0;
  double pdf8Wall = 0, pdf8PeakKb = 0;  // the PDF on 8 page-building threads, elapsed
  double pdfBytes = 0;
};

std::string Fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

std::string Grouped(double v) {
  std::string digits = std::to_string(static_cast<long long>(v + 0.5));
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return digits;
}

void PrintTable(const std::vector<Row>& rows) {
  const auto cell = [](const std::string& s, int width) {
    std::cout << ' ' << std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(s.size()))), ' ') << s;
  };
  const std::vector<std::pair<std::string, int>> heads = {
      {"db", 6},        {"contracts", 9}, {"pages", 9},     {"bands", 10},       {"SQL execs", 10},  {"SQL rows", 10},
      {"limit s", 8},   {"pipe s", 7},    {"re-prep s", 9}, {"bare s", 8},       {"JSON s", 8},      {"cards/s", 8},
      {"PDF s", 8},     {"pages/s", 8},   {"PDF8 s", 8},    {"pages/s 8", 9},   {"PDF/JSON", 8},   {"KB/page", 7},
      {"JSON/limit", 10},  {"re-prep/JSON", 12}, {"JSON MB", 8}, {"PDF MB", 8}, {"PDF8 MB", 8}};
  for (const auto& [h, w] : heads) cell(h, w);
  std::cout << '\n';
  for (const Row& r : rows) {
    cell(r.backend, 6);
    cell(Grouped(r.n), 9);
    cell(Grouped(r.pages), 9);
    cell(Grouped(r.bands), 10);
    cell(Grouped(r.executions), 10);
    cell(Grouped(r.rows), 10);
    cell(Fixed(r.limit, 3), 8);
    cell(r.piped > 0 ? Fixed(r.piped, 3) : "-", 7);
    cell(Fixed(r.again, 3), 9);
    cell(Fixed(r.none, 3), 8);
    cell(Fixed(r.json, 3), 8);
    cell(Grouped(r.cards / r.json), 8);
    cell(Fixed(r.pdf, 3), 8);
    cell(Grouped(r.pages / r.pdf), 8);
    cell(Fixed(r.pdf8Wall, 3), 8);
    cell(Grouped(r.pages / r.pdf8Wall), 9);
    cell(Fixed(r.pdf / r.json, 2), 8);
    cell(Fixed(r.pdfBytes / r.pages / 1024, 2), 7);
    cell(Fixed(r.json / r.limit, 2), 10);
    cell(Fixed(r.again / r.json, 2), 12);
    cell(Fixed(r.jsonPeakKb / 1024, 1), 8);
    cell(Fixed(r.pdfPeakKb / 1024, 1), 8);
    cell(Fixed(r.pdf8PeakKb / 1024, 1), 8);
    std::cout << '\n';
  }
  std::cout << "\nper card (µs; SQLite: processor time, PostgreSQL: elapsed time):\n";
  for (const Row& r : rows) {
    std::cout << "  " << r.backend << " " << Grouped(r.n) << ": limit " << Fixed(r.limit / r.cards * 1e6, 1);
    if (r.piped > 0) std::cout << ", pipelined limit " << Fixed(r.piped / r.cards * 1e6, 1);
    std::cout << ", re-prepare "
              << Fixed(r.again / r.cards * 1e6, 1) << ", bare report " << Fixed(r.none / r.cards * 1e6, 1)
              << ", JSON lines " << Fixed(r.json / r.cards * 1e6, 1) << ", PDF " << Fixed(r.pdf / r.cards * 1e6, 1)
              << "; elapsed JSON lines " << Fixed(r.jsonWall, 3) << " s, PDF " << Fixed(r.pdfWall, 3) << " s\n";
  }
  const Row* small = nullptr;
  const Row* large = nullptr;
  for (const Row& r : rows) {
    if (r.backend != "sqlite") continue;
    if (r.n == 10000) small = &r;
    if (r.n == 100000) large = &r;
  }
  if (small && large) {
    std::cout << "\ngrowth time(100,000)/time(10,000), SQLite: JSON lines " << Fixed(large->json / small->json, 2)
              << ", PDF " << Fixed(large->pdf / small->pdf, 2) << ", limit " << Fixed(large->limit / small->limit, 2)
              << "; peak memory JSON " << Fixed(large->jsonPeakKb / small->jsonPeakKb, 2) << "x, PDF "
              << Fixed(large->pdfPeakKb / small->pdfPeakKb, 2) << "x, PDF on 8 threads "
              << Fixed(large->pdf8PeakKb / small->pdf8PeakKb, 2) << "x\n";
  }
}

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "--child-report") return ChildReport(args[1], args[2], std::stoi(args[3]));
  if (args.size() == 3 && args[0] == "--child-limit") return ChildLimit(args[1], std::stoi(args[2]));

  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--dir" && hasValue) {
      options.dir = args[++i];
    } else if (args[i] == "--sizes" && hasValue) {
      options.sizes = ParseSizes(args[++i]);
    } else if (args[i] == "--repeat" && hasValue) {
      options.repeat = std::stoi(args[++i]);
    } else if (args[i] == "--pg" && hasValue) {
      options.pg = args[++i];
    } else if (args[i] == "--pg-sizes" && hasValue) {
      options.pgSizes = ParseSizes(args[++i]);
    } else {
      std::cerr << "usage: ctps-bench [--dir DIR] [--sizes 1000,10000,100000] [--repeat R]"
                   " [--pg CONNINFO [--pg-sizes 1000,10000]]\n";
      return 2;
    }
  }

  std::vector<std::pair<std::string, int>> runs;
  for (int n : options.sizes) runs.emplace_back("sqlite", n);
  if (!options.pg.empty())
    for (int n : options.pgSizes) runs.emplace_back("pg", n);

  std::vector<Row> rows;
  for (const auto& [backend, n] : runs) {
    const std::string path = backend == "pg" ? PostgresDatabaseFor(options, n) : DatabaseFor(options, n);
    const std::string repeat = std::to_string(RepeatFor(options, n));
    std::cerr << backend << " N = " << n << ": limit" << std::flush;
    Row row;
    row.backend = backend;
    row.n = n;
    const auto limit = Child({"--child-limit", path, repeat});
    std::cerr << ", bare report" << std::flush;
    const auto none = Child({"--child-report", "none", path, repeat});
    std::cerr << ", JSON lines" << std::flush;
    const auto json = Child({"--child-report", "json", path, repeat});
    std::cerr << ", PDF" << std::flush;
    const auto pdf = Child({"--child-report", "pdf", path, repeat});
    std::cerr << ", PDF on 8 threads" << std::flush;
    const auto pdf8 = Child({"--child-report", "pdf8", path, repeat});
    std::cerr << "\n";
    // On SQLite all the work is this process's, and its processor time is
    // steady on a busy machine. On PostgreSQL the server's work and the
    // round trips are the cost, so there the figures are elapsed time.
    const bool elapsed = backend == "pg";
    row.limit = limit.at(elapsed ? 6 : 0);
    row.again = limit.at(elapsed ? 7 : 1);
    row.executions = limit.at(2);
    row.statements = limit.at(3);
    row.rows = limit.at(5);
    row.piped = limit.at(elapsed ? 9 : 8);
    row.none = none.at(elapsed ? 5 : 0);
    row.json = json.at(elapsed ? 5 : 0);
    row.cards = json.at(1);
    row.bands = json.at(2);
    row.jsonPeakKb = json.at(4);
    row.jsonWall = json.at(5);
    row.pdf = pdf.at(elapsed ? 5 : 0);
    row.pages = pdf.at(3);
    row.pdfPeakKb = pdf.at(4);
    row.pdfWall = pdf.at(5);
    row.pdfBytes = pdf.at(6);
    row.pdf8Wall = pdf8.at(5);
    row.pdf8PeakKb = pdf8.at(4);
    rows.push_back(row);
  }
  PrintTable(rows);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "ctps-bench: " << e.what() << "\n";
    return 1;
  }
}
