/*
 * Works out which files a run replaces and words the result, both for the start of a real run and
 * for the lines of a dry run. Clashes between outputs are found by their keys in the write plan,
 * whereas replaced inputs are found by the identity of the file behind each name. The functions
 * that build text return an empty string or an empty optional when there is nothing to warn of,
 * and their callers test for that before printing or joining.
 */
#include "report/sheet_warnings.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include "base/text_fit.h"
#include "files/file_identity.h"
#include "files/quoted_name.h"

std::vector<std::optional<std::string>> ReplacedOutputTexts(const std::vector<SheetJob>& jobs, const WritePlan& plan) {
  std::vector<std::optional<std::string>> texts(jobs.size());
  // The last sheet written to each output, which is the one that stays. Only a sheet that
  // is there to be read will be written.
  std::map<std::string, size_t> last;
  // Jobs are taken in order, so a later index overwrites an earlier one under the same key.
  for (size_t j = 0; j < jobs.size(); ++j)
    if (!jobs[j].output.empty() && IdentityOfPath(jobs[j].input)) last[plan.outputKey[j]] = j;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].output.empty()) continue;
    auto winner = last.find(plan.outputKey[i]);
    // No text when nothing readable goes to this output, or when no readable sheet after i does;
    // the last writer itself has its own index here.
    if (winner == last.end() || winner->second <= i) continue;
    // The same name again is the same sheet again: nothing is lost.
    for (size_t j = winner->second; j > i; --j)
      if (plan.outputKey[j] == plan.outputKey[i] && jobs[j].input != jobs[i].input && IdentityOfPath(jobs[j].input)) {
        texts[i] = "its output " + QuotedName(jobs[i].output) + " is also written for the later " +
                   QuotedName(jobs[j].input) + ", which wins";
        break;
      }
  }
  return texts;
}

namespace {

// `replaced` brings its own trailing space, as the quoted name follows it directly.
std::string StrangerText(const std::string& output, const char* replaced) {
  return replaced + QuotedName(output) + ", which is not one of the inputs";
}

}  // namespace

std::string StrangerReplacedLine(const std::string& output) {
  return FitColumns("tessarow: warning: " + StrangerText(output, "replaced "));
}

// Three replaced files give the first one's name "and 2 more strips"; `front()` needs the list to
// hold at least one.
std::string StrangerStripsText(const std::vector<std::string>& replaced, const char* replaced_word) {
  if (replaced.size() == 1) return StrangerText(replaced.front(), replaced_word);
  return replaced_word + QuotedName(replaced.front()) + " and " + std::to_string(replaced.size() - 1) +
         " more strips, which are not among the inputs";
}

std::vector<std::optional<std::string>> DryRunReplacedTexts(const std::vector<SheetJob>& jobs, const WritePlan& plan,
                                                            bool in_place) {
  std::vector<std::optional<std::string>> texts = ReplacedOutputTexts(jobs, plan);
  for (size_t i = 0; in_place && i < texts.size(); ++i) {
    if (!plan.replacesStranger[i]) continue;
    const std::string stranger = StrangerText(jobs[i].output, "replaces ");
    // A sheet can have both texts, since its output may replace a stranger's file and then be
    // replaced in turn; they are joined by a semicolon.
    texts[i] = texts[i] ? *texts[i] + "; " + stranger : stranger;
  }
  return texts;
}

std::string ReplacedInputWarning(const std::vector<SheetJob>& jobs, bool dry_run) {
  std::map<FileIdentity, size_t, FileOrder> inputs;
  // Counting down lets the lowest index be stored last, so a file given twice is known by its
  // first mention.
  for (size_t i = jobs.size(); i-- > 0;)
    if (std::optional<FileIdentity> id = IdentityOfPath(jobs[i].input)) inputs[*id] = i;
  std::set<size_t> replaced;
  for (size_t i = 0; i < jobs.size(); ++i) {
    std::optional<FileIdentity> id = IdentityOfPath(jobs[i].input) ? IdentityOfPath(jobs[i].output) : std::nullopt;
    // The index stored is that of the input lost, which may belong to another sheet than i; as a
    // set, it counts an input hit by two outputs once.
    if (id && inputs.count(*id)) replaced.insert(inputs[*id]);
  }
  if (replaced.empty()) return "";
  std::string text = replaced.size() == 1 ? std::string("this input file ") + (dry_run ? "would be" : "is") +
                                                " replaced by a reordered sheet"
                                          : "this input file and " + std::to_string(replaced.size() - 1) + " more " +
                                                (dry_run ? "would be" : "are") + " replaced by reordered sheets";
  // The set is ordered, so its first element is the earliest input replaced, and the count in the
  // text leaves that one out.
  return WarningLine(jobs[*replaced.begin()].input, text + " (-o DIR keeps the inputs)");
}

std::string WarningLine(const std::string& sheet_file, const std::string& text) {
  return "tessarow: warning: " + QuotedName(sheet_file) + ": " + text;
}

void PrintStartWarnings(const std::vector<SheetJob>& jobs, const WritePlan& plan, bool in_place) {
  std::vector<std::optional<std::string>> replaced = ReplacedOutputTexts(jobs, plan);
  for (size_t i = 0; i < replaced.size(); ++i)
    if (replaced[i]) std::cerr << FitColumns(WarningLine(jobs[i].input, *replaced[i])) << std::endl;
  std::string reminder = in_place ? ReplacedInputWarning(jobs, false) : "";
  if (!reminder.empty()) std::cerr << FitColumns(reminder) << std::endl;
}

std::string GrowthNotice(uint64_t input_bytes, uint64_t output_bytes) {
  // The zero test also guards the division below. From 100 bytes, an output of 200 gives no note,
  // while 201 gives "2.0 times".
  if (input_bytes == 0 || output_bytes <= 2 * input_bytes) return "";
  char times[32];
  std::snprintf(times, sizeof times, "%.1f", double(output_bytes) / double(input_bytes));
  return std::string("tessarow: note: the outputs take ") + times +
         " times the room of the inputs (--compact writes them as small as it can)";
}
