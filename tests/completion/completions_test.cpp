// The shell completions are written by hand; these keep their options equal to the table
// the parser reads, so that an option added, renamed or removed there shows here.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "cli/option_table.h"
#include "test_support.h"

namespace {

using Words = std::set<std::string>;

std::string Completion(const char* name) {
  return testing_support::ReadBytes(std::string(TESSAROW_SOURCE) + "/completions/" + name);
}

// Every option's forms ("-o", "--output-dir"); only those that take a value with
// `valued_only`.
Words OptionForms(bool valued_only) {
  Words forms;
  for (const OptionSpec& option : OptionTable()) {
    if (valued_only && !option.value) continue;
    if (option.letter) forms.insert(std::string("-") + option.letter);
    forms.insert(std::string("--") + option.name);
  }
  return forms;
}

// The words of the shell variable `name`="..." in `script`.
Words VariableWords(const std::string& script, const std::string& name) {
  std::smatch found;
  EXPECT_TRUE(std::regex_search(script, found, std::regex("\n" + name + "=\"([^\"]*)\""))) << name;
  std::istringstream words(found[1].str());
  return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

TEST(Completions, BashNamesEveryOptionAndWhichTakeAValue) {
  const std::string script = Completion("tessarow.bash");
  EXPECT_EQ(VariableWords(script, "_tessarow_options"), OptionForms(false));
  EXPECT_EQ(VariableWords(script, "_tessarow_valued"), OptionForms(true));
}

TEST(Completions, ZshDescribesEveryOptionAsTheParserReadsIt) {
  const std::string script = Completion("_tessarow");
  for (const OptionSpec& option : OptionTable()) {
    // _arguments' forms: "-o+" and "--output-dir=" take a value attached or next.
    const std::string name = std::string("--") + option.name + (option.value ? "=" : "");
    const std::string form =
        option.letter ? std::string("{-") + option.letter + (option.value ? "+," : ",") + name + "}" : name + "[";
    EXPECT_NE(script.find(form), std::string::npos) << form;
  }
  // No option the program does not have, in the forms or their descriptions.
  const std::regex long_option("--[a-z][a-z-]*");
  for (std::sregex_iterator it(script.begin(), script.end(), long_option), end; it != end; ++it)
    EXPECT_TRUE(FindLongOption(it->str().substr(2))) << it->str();
}

}  // namespace
