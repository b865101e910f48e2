// The JSON lines of the slices joined: the bands and page ends as written,
// one progress count across the parts and one end line. Two passes over the
// parts: the count's total is known only once every part was read, and a
// part is written only once every part proved whole.
#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/merge/merge_parts.h"

namespace ctps::merge {

namespace {

constexpr const char* kFormat = "JSON lines";

struct Progress {
  long done = 0;
  long total = 0;
};

// What the first pass learnt of a part.
struct PartCount {
  bool counted = false;  // a part of no card has no progress line
  Progress first;
  Progress last;
  long shift = 0;
};

std::string AtLine(long number) { return "linha " + std::to_string(number); }

Progress ReadProgress(const std::string& line, const std::string& part, long number) {
  const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
  const nlohmann::json* pair = value.is_object() && value.contains("progress") ? &value["progress"] : nullptr;
  if (pair == nullptr || !pair->is_array() || pair->size() != 2 || !(*pair)[0].is_number_integer() ||
      !(*pair)[1].is_number_integer())
    MalformedPart(part, kFormat, AtLine(number) + ", contagem de progresso ilegível");
  return {(*pair)[0].get<long>(), (*pair)[1].get<long>()};
}

// Checks every line of the part and reads its progress counts; raises for a
// part that is not whole or did not complete.
PartCount CheckPart(const std::string& part) {
  std::ifstream in = OpenPart(part);
  PartCount count;
  bool ended = false;
  long number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (ended) MalformedPart(part, kFormat, AtLine(number) + " depois da linha final");
    // Every line is read whole: a band line cut or spliced by mistake is
    // caught here, not by the reader of the joined file.
    if (!nlohmann::json::accept(line)) MalformedPart(part, kFormat, AtLine(number) + " não é JSON");
    switch (JsonLineKind(line)) {
      case JsonLine::Band:
      case JsonLine::PageEnd:
      case JsonLine::BlankPage:
        break;
      case JsonLine::Progress:
        count.last = ReadProgress(line, part, number);
        if (!count.counted) count.first = count.last;
        count.counted = true;
        break;
      case JsonLine::End: {
        const nlohmann::json end = nlohmann::json::parse(line);
        const nlohmann::json& how = end["end"];
        if (how == "cancelled") PartEndedEarly(part, nrw::report::RunEnd::Cancelled, "");
        if (how == "error")
          PartEndedEarly(part, nrw::report::RunEnd::Error,
                         end.contains("message") && end["message"].is_string() ? end["message"].get<std::string>()
                                                                             : std::string());
        if (how != "completed") MalformedPart(part, kFormat, AtLine(number) + ", fim desconhecido");
        ended = true;
        break;
      }
      case JsonLine::Other:
        MalformedPart(part, kFormat, AtLine(number) + " não é de banda, fim de página, progresso nem fim");
    }
  }
  CheckRead(in, part);
  if (!ended) MalformedPart(part, kFormat, "falta a linha final (a saída foi cortada)");
  return count;
}

}  // namespace

// By the sink's fixed forms.
JsonLine JsonLineKind(std::string_view line) {
  if (line.starts_with("{\"band\": ")) return JsonLine::Band;
  if (line.starts_with("{\"pageEnd\": ")) return JsonLine::PageEnd;
  if (line.starts_with("{\"blankPage\": ")) return JsonLine::BlankPage;
  if (line.starts_with("{\"progress\": ")) return JsonLine::Progress;
  if (line.starts_with("{\"end\": ")) return JsonLine::End;
  return JsonLine::Other;
}

void MergeJsonLines(const std::vector<std::string>& parts, std::ostream& out) {
  std::vector<PartCount> counts;
  Continuation done;
  long total = 0;
  for (const std::string& part : parts) {
    PartCount count = CheckPart(part);
    if (count.counted) {
      const std::optional<long> shift = done.ShiftFor(count.first.done);
      if (!shift) MalformedPart(part, kFormat, "a contagem de progresso não segue a da parte anterior");
      count.shift = *shift;
      done.Ended(count.last.done + *shift);
      total = std::max(total, count.last.total + *shift);
    }
    counts.push_back(count);
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    std::ifstream in = OpenPart(parts[i]);
    for (std::string line; std::getline(in, line);) {
      const JsonLine kind = JsonLineKind(line);
      if (kind == JsonLine::End) break;
      if (kind == JsonLine::Progress) {
        const Progress progress = ReadProgress(line, parts[i], 0);
        out << "{\"progress\": [" + std::to_string(progress.done + counts[i].shift) + ", " + std::to_string(total) + "]}\n";
      } else {
        out << line << '\n';
      }
    }
    CheckRead(in, parts[i]);
  }
  out << "{\"end\": \"completed\"}\n";
}

}  // namespace ctps::merge
