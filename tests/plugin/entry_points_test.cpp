// The plug-in's entry points: the argument check of Imprimir, the life of
// the instance it makes and the registered class.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/report/base_dll.h"
#include "host/report/report.h"
#include "host/sysutils/sysutils.h"
#include "plugin/nrwBaseDllReg.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "support/counting_sink.h"

namespace {

using ctps::test::CountingSink;

// Turns the outcome of a call into text, so one comparison checks both that it raised and what it
// said. A call that returns normally gives "(no error)", which matches none of the expected
// messages.
std::string MessageOf(TObject* argument) {
  try {
    Imprimir(argument);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// A class whose run fails part-way, registered in place of the report's for
// one test: Imprimir must free the instance before the error reaches us.
class FailingRun : public TnrwBaseDll {
 public:
  using TnrwBaseDll::TnrwBaseDll;
  void ImprimirInterno() override {
    // Counted from inside the run, when the instance must still exist.
    seenLive = TnrwBaseDll::LiveCount();
    throw Exception("falha no meio da execução");
  }
  // Static because the instance is already freed when the test reads it. It outlives the test as
  // well, so it has to be reset before use.
  static inline int seenLive = 0;
};

// Starts from the base class's entry and replaces only the name and the constructor. It is
// returned by value: FClassDll keeps just a pointer, so the caller must hold the result for as
// long as it is registered.
TnrwBaseDllClass FailingClass() {
  TnrwBaseDllClass info = TnrwBaseDll::ClassInfo();
  info.className = "FailingRun";
  info.Create = [](TnrwReport* report) -> TnrwBaseDll* { return new FailingRun(report); };
  return info;
}

// Restores the registered class however the test ends.
struct RegisteredClass {
  // The initialiser saves the old pointer before the body overwrites it. The replacement is not
  // owned, and null is allowed, which stands for no class at all.
  explicit RegisteredClass(const TnrwBaseDllClass* replacement) : saved(FClassDll) { FClassDll = replacement; }
  ~RegisteredClass() { FClassDll = saved; }
  const TnrwBaseDllClass* saved;
};

TEST(Imprimir, RefusesWhatIsNotAReportNamingItsAddressBeforeMakingAnInstance) {
  TObject notAReport;
  // Its type derives from TObject as a report does, so a check for null or for just any object
  // would let it through.
  TnpqPowerParam alsoNotAReport;  // a host object, but not a TnrwReport
  struct Case {
    TObject* argument;
    std::string address;
  };
  const Case cases[] = {
      {nullptr, "00000000"},
      {&notAReport, IntToHex(reinterpret_cast<std::uintptr_t>(&notAReport), 8)},
      {&alsoNotAReport, IntToHex(reinterpret_cast<std::uintptr_t>(&alsoNotAReport), 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(MessageOf(c.argument), "Erro: Endereço: " + c.address + " nao é de relatório.");
    // No instance may be left after a refusal.
    EXPECT_EQ(TnrwBaseDll::LiveCount(), 0);
  }
}

TEST(Imprimir, WritesA64BitAddressInFull) {
  // Stack and heap addresses on x86-64 Linux lie above 2^32: cut to eight
  // digits the message would name another object.
  auto object = std::make_unique<TObject>();
  const auto address = reinterpret_cast<std::uintptr_t>(object.get());
  // A short address would pass even if the text were cut, so the test is skipped instead of
  // proving nothing.
  if (address <= 0xFFFFFFFFu) GTEST_SKIP() << "address fits in 32 bits here";
  char expected[32];
  // Formatted with the C library and not with IntToHex, so the expected text does not depend on
  // the function under test. An address such as 55D0C8A012B0 has twelve digits; cut to eight it
  // would read C8A012B0.
  std::snprintf(expected, sizeof expected, "%lX", static_cast<unsigned long>(address));
  EXPECT_EQ(MessageOf(object.get()), std::string("Erro: Endereço: ") + expected + " nao é de relatório.");
}

TEST(Imprimir, WithoutARegisteredClassFailsBeforeMakingAnInstance) {
  CountingSink sink;
  TnrwReport report(nrw::report::Layout{}, sink);
  // The report is a real one, so the argument check passes and the missing class is what stops the
  // call. The guard puts the registered class back for the tests that follow.
  RegisteredClass none(nullptr);
  EXPECT_EQ(MessageOf(&report), "FClassDll está nil.");
  EXPECT_EQ(TnrwBaseDll::LiveCount(), 0);
  EXPECT_EQ(sink.bands, 0);
}

TEST(Imprimir, FreesTheInstanceWhenTheRunFailsAndPassesTheErrorOnUnchanged) {
  CountingSink sink;
  TnrwReport report(nrw::report::Layout{}, sink);
  const TnrwBaseDllClass failing = FailingClass();
  // Declared after the entry it points to, so it is destroyed first and FClassDll never points to
  // a dead object.
  RegisteredClass replaced(&failing);
  FailingRun::seenLive = 0;
  EXPECT_EQ(MessageOf(&report), "falha no meio da execução");
  // Without this the zero below would prove little, since it would also hold if no instance had
  // been made.
  EXPECT_EQ(FailingRun::seenLive, 1) << "the run should have had its instance";
  EXPECT_EQ(TnrwBaseDll::LiveCount(), 0);
}

TEST(ClassDll, IsTheReportClassRegisteredAtLoadTheSameOnEveryCall) {
  // The addresses are compared, not the contents: callers must get the one registered entry each
  // time, not a copy.
  const TnrwBaseDllClass* first = ClassDll();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ClassDll(), first);
  EXPECT_EQ(first, &TxeloORAtualizaCart::ClassInfo());
  EXPECT_EQ(first->className, "TxeloORAtualizaCart");
  EXPECT_EQ(first->parent, &TnrwBaseDll::ClassInfo());
  ASSERT_NE(first->Versao, nullptr);
  EXPECT_EQ(first->Versao(), "[versao: 1.1.4.0]");
  EXPECT_EQ(TnrwBaseDll::LiveCount(), 0) << "Versao needs no instance";
}

TEST(ClassDll, PublishesTheClassMethodsWithTheirParameterLists) {
  // Writes each method as "name(parameter: type; ...)", adding ": type" only when there is a
  // result. Comparing the whole text also fixes the order of the methods and catches one that is
  // added or dropped.
  std::ostringstream listed;
  for (const TMethodInfo& method : ClassDll()->methods) {
    listed << method.name << "(";
    for (size_t i = 0; i < method.params.size(); ++i)
      listed << (i ? "; " : "") << method.params[i].name << ": " << method.params[i].type;
    listed << ")" << (method.result.empty() ? "" : ": " + method.result) << "\n";
  }
  EXPECT_EQ(listed.str(),
            "Versao(): string\n"
            "ImprimirInterno()\n"
            "DoParamChange(Sender: TObject; _AParam: TnpqParamItem)\n"
            "DoParamEnter(Sender: TObject; _AParam: TnpqParamItem)\n"
            "DoParamExit(Sender: TObject; _AParam: TnpqParamItem)\n");
}

TEST(ClassDll, VirtualConstructorBindsTheInstanceToTheReport) {
  CountingSink sink;
  TnrwReport report(nrw::report::Layout{}, sink);
  // Create hands over a raw pointer that the caller must free. The report is declared earlier and
  // so outlives the instance bound to it.
  std::unique_ptr<TnrwBaseDll> instance(ClassDll()->Create(&report));
  EXPECT_NE(dynamic_cast<TxeloORAtualizaCart*>(instance.get()), nullptr);
  EXPECT_EQ(instance->Report(), &report);
  EXPECT_EQ(TnrwBaseDll::LiveCount(), 1);
  TnpqParamItem param("pTipoCons", TnpqParamKind::Text, "1");
  // The three handlers are called through the base class and must leave the parameter's value as
  // it was.
  instance->DoParamChange(&report, &param);
  instance->DoParamEnter(&report, &param);
  instance->DoParamExit(&report, &param);
  EXPECT_EQ(param.GetAsString(), "1");
  // Freed by hand so that the count can be read before the scope ends.
  instance.reset();
  EXPECT_EQ(TnrwBaseDll::LiveCount(), 0);
}

}  // namespace
