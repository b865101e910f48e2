// How serve stops on Windows: the console's control events, with the
// handler called as the system would call it (wine delivers no Ctrl-C to a
// program without a console), and a whole server in this process stopped
// by Ctrl-C in the middle of a run, its private folder gone, in a
// temporary folder whose name is beyond ASCII.
// httplib.h first: Winsock's header must come before windows.h.
#include <httplib.h>
#include <stdlib.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app/program_fixture.h"
#include "app/wait_for_stop.h"
#include "app/wait_for_stop_windows.h"

namespace {

using namespace ctps::test;
using ctps::cli::HandleStopRequest;
using ctps::cli::StopReason;
using ctps::cli::StopRequests;

TEST(ServeConsoleStop, EachControlEventEndsTheWaitAsItsStop) {
  const struct {
    DWORD event;
    StopReason reason;
  } cases[] = {{CTRL_C_EVENT, StopReason::Interrupt},
               {CTRL_BREAK_EVENT, StopReason::Terminate},
               {CTRL_CLOSE_EVENT, StopReason::Terminate}};
  for (const auto& c : cases) {
    StopReason reason = StopReason::Lost;
    std::atomic<bool> answered{false};
    std::thread system;
    {
      StopRequests stops;
      system = std::thread([&] {
        EXPECT_TRUE(HandleStopRequest(c.event)) << "the program ends by itself";
        answered = true;
      });
      reason = stops.Wait();
      if (c.event == CTRL_CLOSE_EVENT) {
        // The system ends the program once the handler returns: it must
        // wait while the program cleans up.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(answered) << "a closing is answered before the clean-up ended";
      }
    }
    const auto released = std::chrono::steady_clock::now();
    system.join();
    EXPECT_LT(std::chrono::steady_clock::now() - released, std::chrono::milliseconds(StopRequests::kClosingGraceMs))
        << "answered once the clean-up ended, not at the end of the grace";
    EXPECT_EQ(reason, c.reason) << c.event;
  }
}

// Standard output of the server in this process, read while it writes.
class LockedText : public std::streambuf {
 public:
  std::string Text() {
    const std::lock_guard lock(mutex_);
    return text_;
  }

 protected:
  int_type overflow(int_type c) override {
    const std::lock_guard lock(mutex_);
    if (c != traits_type::eof()) text_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    const std::lock_guard lock(mutex_);
    text_.append(data, static_cast<size_t>(size));
    return size;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

class ServeInProcess : public ProgramTest {};

TEST_F(ServeInProcess, CtrlCCancelsTheRunAndRemovesThePrivateFolder) {
  AddContracts(40);
  // A user's temporary folder is in the user's profile, named as the user
  // is: a name the ANSI code page may not have.
  const fs::path temp = dir_ / fs::path(u8"tmp-João-Ωμέγα");
  fs::create_directories(temp);
  const std::wstring savedTemp = ::_wgetenv(L"TMP") ? ::_wgetenv(L"TMP") : L"";
  ::_wputenv_s(L"TMP", temp.wstring().c_str());
  ::_putenv_s("CTPS_SERVE_SLOW_MS", "200");
  // The registry of commands outlives any one parse: so does the app.
  static CLI::App app;
  static const bool registered = (ctps::cli::RegisterServeCommand(app), true);
  ASSERT_TRUE(registered);
  std::string program = "ctps-report", serve = "serve", db = "--db";
  char* argv[] = {program.data(), serve.data(), db.data(), db_.data()};
  app.parse(4, argv);
  LockedText out;
  std::streambuf* const saved = std::cout.rdbuf(&out);
  std::atomic<int> status{-1};
  std::thread serving([&status] { status = ctps::cli::RunChosenCommand(); });

  std::string address;
  for (int i = 0; i < 1000 && address.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    address = out.Text();
  }
  ::_putenv_s("CTPS_SERVE_SLOW_MS", "");
  ::_wputenv_s(L"TMP", savedTemp.c_str());
  const size_t port = address.find("127.0.0.1:");
  const size_t token = address.find("/?token=");
  bool started = false;
  if (port != std::string::npos && token != std::string::npos) {
    const std::string host = address.substr(port, token - port);
    httplib::Client client("127.0.0.1", std::stoi(address.substr(port + 10, token - port - 10)));
    const nlohmann::json run{{"format", "pdf"},
                             {"params",
                              {{"pDataInicial", "01/01/2024"},
                               {"pDataFinal", "31/12/2024"},
                               {"pDataEmissao", "31/12/2024"},
                               {"pCodigoEmpresa", "1"},
                               {"pCodigoFuncContr", "1-40"}}}};
    const httplib::Result answer =
        client.Post("/api/runs", {{"X-CTPS-Token", address.substr(token + 8, address.find('\n') - token - 8)},
                                  {"Origin", "http://" + host}},
                    run.dump(), "application/json");
    started = answer && answer->status == 201;
    EXPECT_TRUE(started) << (answer ? answer->body : "no answer");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_FALSE(fs::is_empty(temp)) << "the private folder is made in the user's temporary folder";

  const auto pressed = std::chrono::steady_clock::now();
  HandleStopRequest(CTRL_C_EVENT);
  serving.join();
  const auto took = std::chrono::steady_clock::now() - pressed;
  std::cout.rdbuf(saved);
  ASSERT_TRUE(started) << address;
  EXPECT_EQ(status, 0);
  EXPECT_LT(took, std::chrono::seconds(6)) << "the run was cancelled, not carried to its end (40 cards of 200 ms)";
  EXPECT_TRUE(fs::is_empty(temp)) << "the private folder and the run's output are gone";
}

}  // namespace
