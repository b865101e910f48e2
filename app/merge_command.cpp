// ctps-report merge: the outputs of the slices of one run, printed apart
// (run --slice K/N, on one machine or several), joined in order into the
// output of the whole run.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/merge/merge_parts.h"
#include "app/merge/part_format.h"
#include "host/platform/platform.h"
#include "host/render/sink_factory.h"
#include "host/sysutils/sysutils.h"

namespace ctps::cli {

namespace {

using nrw::render::OutputFormat;

struct MergeOptions {
  std::string out;
  std::vector<std::string> parts;
};

// What a part is when it is no regular file ("uma pasta", "um pipe"...);
// empty for a regular file, and for a missing one, which the read names.
std::string NonRegularKind(const std::string& part) {
  std::error_code error;
  switch (std::filesystem::status(nrw::platform::Utf8Path(part), error).type()) {
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none: return "";
    case std::filesystem::file_type::directory: return "uma pasta";
    case std::filesystem::file_type::fifo: return "um pipe";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block: return "um dispositivo";
    case std::filesystem::file_type::socket: return "um socket";
    default: return "um arquivo especial";
  }
}

// What the command line asks that no file need be read for: an output that
// would overwrite a part, a part given twice, a part that is no regular
// file. The join reads a part more than once (its start for its format,
// JSON lines twice, a PDF where qpdf seeks, until the end is written), which
// a pipe cannot give, and a part is a run's output, always a file: one
// copied through a pipe is saved to a file first. Empty when none.
std::string Problem(const MergeOptions& o) {
  for (size_t i = 0; i < o.parts.size(); ++i) {
    if (const std::string kind = NonRegularKind(o.parts[i]); !kind.empty())
      return "a parte '" + o.parts[i] + "' não é um arquivo comum (é " + kind +
             "): a junção lê cada parte mais de uma vez. Grave-a antes num arquivo.";
    if (nrw::platform::SameFile(o.out, o.parts[i]))
      return "--out '" + o.out + "' é a parte '" + o.parts[i] + "'; dê outro arquivo de saída.";
    for (size_t j = 0; j < i; ++j)
      if (nrw::platform::SameFile(o.parts[j], o.parts[i]))
        return "a parte '" + o.parts[i] + "' é a mesma que '" + o.parts[j] + "': cada parte entra uma vez.";
  }
  return "";
}

// The one format of every part; raises Exception naming two parts of
// different formats, or an empty part among parts of a format whose output
// is never empty. Parts all empty are text of no page.
OutputFormat FormatOfParts(const std::vector<std::string>& parts) {
  std::vector<std::optional<OutputFormat>> found;
  for (const std::string& part : parts) found.push_back(merge::PartFormat(part));
  const auto first = std::find_if(found.begin(), found.end(), [](const auto& f) { return f.has_value(); });
  if (first == found.end()) return OutputFormat::Text;
  const OutputFormat format = **first;
  const std::string& firstFound = parts[static_cast<size_t>(first - found.begin())];
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!found[i] && format != OutputFormat::Text)
      merge::MalformedPart(parts[i], nrw::render::FormatName(format), "o arquivo está vazio");
    if (found[i] && *found[i] != format)
      throw Exception("As partes são de formatos diferentes: '" + firstFound + "' é " + nrw::render::FormatName(format) +
                      " e '" + parts[i] + "' é " + nrw::render::FormatName(*found[i]) +
                      ". Junte as saídas de um mesmo formato.");
  }
  return format;
}

// Why --out may not be replaced by a join of parts of `format`; empty when
// it may: a new file, or a regular one that holds an earlier output of the
// format. Anything else at --out (a device, a folder) is the output file's
// to refuse.
std::string OutputProblem(const std::string& out, OutputFormat format) {
  if (const auto named = nrw::render::FormatByExtension(out); named && *named != format)
    return "--out '" + out + "' tem a extensão de " + nrw::render::FormatName(*named) + ", mas as partes são " +
           nrw::render::FormatName(format) + ".";
  std::error_code error;
  if (!std::filesystem::is_regular_file(nrw::platform::Utf8Path(out), error) || merge::StartsAsOutputOf(out, format)) return "";
  return "--out '" + out + "' já existe e não é uma saída " + nrw::render::FormatName(format) +
         ", como as partes: a junção não o substitui. Dê outro arquivo de saída, ou apague esse antes.";
}

void Join(OutputFormat format, const std::vector<std::string>& parts, std::ostream& out) {
  switch (format) {
    case OutputFormat::Bands: return merge::MergeJsonLines(parts, out);
    case OutputFormat::Text: return merge::MergeText(parts, out);
    case OutputFormat::Html: return merge::MergeHtml(parts, out);
    case OutputFormat::Pdf: return merge::MergePdf(parts, out);
  }
}

int Merge(const MergeOptions& o) {
  if (const std::string problem = Problem(o); !problem.empty()) return UsageError(problem);
  try {
    const OutputFormat format = FormatOfParts(o.parts);
    if (const std::string problem = OutputProblem(o.out, format); !problem.empty()) return UsageError(problem);
    // Written beside the target and renamed over it only once whole, as a
    // run's --out: a merge that fails leaves no file, nor spoils an old one.
    nrw::platform::OutputFile file(o.out);
    try {
      Join(format, o.parts, file.Stream());
      file.Stream().flush();
    } catch (const std::exception&) {
      if (file.Failed()) throw Exception(file.FailureMessage());
      throw;
    }
    if (file.Failed()) throw Exception(file.FailureMessage());
    file.Commit();
  } catch (const Exception& e) {
    std::cerr << "ctps-report: " << e.Message() << "\n";
    return kExitRunError;
  }
  return kExitOk;
}

}  // namespace

void RegisterMergeCommand(CLI::App& app) {
  auto o = std::make_shared<MergeOptions>();
  CLI::App* command = AddCommand(app, "merge",
                                 "Junta, na ordem dada, as saídas das partes de um relatório (run --slice K/N) "
                                 "na saída do relatório inteiro",
                                 [o] { return Merge(*o); });
  command->add_option("--out", o->out, "Arquivo da junção, escrito só quando inteiro")
      ->type_name("ARQUIVO")
      ->required();
  command->add_option("partes", o->parts, "As saídas das partes, todas de um formato, na ordem das fatias")
      ->type_name("PARTE")
      ->required();
}

}  // namespace ctps::cli
