// The subcommands of ctps-report. Each lives in its own file and registers
// itself on the program's CLI11 app; main runs the one the user chose.
#pragma once

#include <functional>
#include <string>

#include <CLI/CLI.hpp>

namespace ctps::cli {

// Exit statuses of the program.
inline constexpr int kExitOk = 0;         // done, or cancelled by the user
inline constexpr int kExitRunError = 1;   // the run failed; its message is on standard error
inline constexpr int kExitUsage = 2;      // bad command line

// What a subcommand does once the command line parsed; returns the exit
// status.
using CommandBody = std::function<int()>;

// Adds a subcommand; options go on the returned app. `body` runs when the
// user chose this subcommand.
CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description, CommandBody body);
// Runs the chosen subcommand's body; kExitUsage when none was chosen.
int RunChosenCommand();

// CLI11's help and parse errors in Portuguese, for `app` and what is added
// to it afterwards; AddCommand calls it on each subcommand too.
void UsePortugueseTexts(CLI::App& app);

// Prints "ctps-report: message" on standard error and gives kExitUsage.
int UsageError(const std::string& message);

// The check of an option that names a folder that must exist: "a pasta não
// existe: X", "não é uma pasta: X". The name is taken in UTF-8, as the
// program takes its arguments; CLI11's ExistingDirectory converts it by the
// ANSI code page on Windows, where a folder such as "C:\Users\João" would
// not be found.
CLI::Validator ExistingFolder();

void RegisterRunCommand(CLI::App& app);
void RegisterVersionCommand(CLI::App& app);
void RegisterDemoCommand(CLI::App& app);
void RegisterSnapshotCommand(CLI::App& app);
void RegisterMergeCommand(CLI::App& app);
void RegisterServeCommand(CLI::App& app);

// The plug-in's file name on this platform: libxeloORAtualizacaoCTPS.so,
// or xeloORAtualizacaoCTPS.dll on Windows.
std::string PluginFileName();
// The report plug-in in the program's plug-in folder (platform::PluginDir).
std::string DefaultPluginPath();

}  // namespace ctps::cli
