#include "soak_options.h"

#include "attack_plan.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

struct NumberOption {
  const char* name;
  int SoakOptions::*field;
  int most;
};

constexpr NumberOption kNumbers[] = {
    {"--silent", &SoakOptions::silent, 15000},
    {"--churn", &SoakOptions::churn, 100000},
    {"--samples", &SoakOptions::samples, 100000},
    {"--flood", &SoakOptions::flood, 20000},
    {"--rounds", &SoakOptions::rounds, 20},
    {"--addresses", &SoakOptions::addresses, 1016},
    {"--per-address", &SoakOptions::perAddress, 256},
    {"--seconds", &SoakOptions::seconds, 600},
    {"--hellos", &SoakOptions::hellos, kBlockAddresses},
    {"--update-mib", &SoakOptions::updateMib, 2048},
    {"--memory-cap-mib", &SoakOptions::memoryCapMib, 16384},
    {"--workers", &SoakOptions::workers, 64},
};

}  // namespace

bool SoakOptions::Wants(const std::string& phase) const {
  return phases.empty() || std::find(phases.begin(), phases.end(), phase) != phases.end();
}

SoakOptions ParseSoakOptions(int argc, char** argv) {
  SoakOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--phase") {
      std::istringstream list(value);
      for (std::string phase; std::getline(list, phase, ',');)
        if (phase != "all") options.phases.push_back(phase);
      continue;
    }
    for (const NumberOption& number : kNumbers)
      if (name == number.name) options.*number.field = std::clamp(std::atoi(value.c_str()), 1, number.most);
  }
  return options;
}
