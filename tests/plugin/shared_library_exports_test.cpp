// The plug-in's dynamic symbols, read by nm (the Windows build checks its
// DLL's export table with objdump: tests/windows/dll_exports_test.cmake).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(SharedLibrary, ExportsExactlyImprimirAndClassDll) {
  const std::string library = std::string(CTPS_BINARY_DIR) + "/lib/ctps-report/libxeloORAtualizacaoCTPS.so";
  const std::string command = "nm -D --defined-only '" + library + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  std::string output;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    output += line;
    std::istringstream fields(line);
    std::string address, kind, name;
    if (fields >> address >> kind >> name) names.insert(name);
  }
  ASSERT_EQ(::pclose(pipe), 0) << output;
  EXPECT_EQ(names, (std::set<std::string>{"ClassDll", "Imprimir"})) << output;
}

}  // namespace
