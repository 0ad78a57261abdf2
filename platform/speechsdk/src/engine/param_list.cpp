/*
 * Splits a parameter text at commas and each item at its first '=', so a value may itself hold
 * '='. A null text gives an empty list.
 */
#include "param_list.h"

#include <sstream>

namespace msc {
namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

}  // namespace

ParamList ParseParams(const char* text) {
  ParamList params;
  if (text == nullptr) return params;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const auto eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(item.substr(0, eq));
    // A repeated key keeps its last value.
    if (!key.empty()) params[key] = Trim(item.substr(eq + 1));
  }
  return params;
}

}  // namespace msc
