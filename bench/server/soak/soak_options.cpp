/*
 * Turns the command line into a SoakOptions, taking it as pairs of a name and a value. A few names
 * have branches of their own; the rest are looked up in a table that ties each name to an int
 * member and its highest value. A value that fails its check ends the process with status 2, so a
 * caller never sees half-read options. The number of workers depends on more than one option and
 * is settled after the last pair.
 */
#include "soak_options.h"

#include "attack_plan.h"
#include "cpu_list.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

struct NumberOption {
  const char* name;
  int SoakOptions::*field;
  int most;
};

// The lowest value is 1 for each row, so the 0 that stands for a default in seconds and workers
// cannot be typed.
constexpr NumberOption kNumbers[] = {
    {"--silent", &SoakOptions::silent, 15000},
    {"--churn", &SoakOptions::churn, 100000},
    {"--samples", &SoakOptions::samples, 100000},
    {"--flood", &SoakOptions::flood, 20000},
    {"--rounds", &SoakOptions::rounds, 20},
    {"--addresses", &SoakOptions::addresses, 8192},
    {"--per-address", &SoakOptions::perAddress, 256},
    {"--seconds", &SoakOptions::seconds, 3600},
    {"--hellos", &SoakOptions::hellos, kBlockAddresses},
    {"--update-mib", &SoakOptions::updateMib, 2048},
    {"--memory-cap-mib", &SoakOptions::memoryCapMib, 16384},
    {"--workers", &SoakOptions::workers, 64},
    {"--storm-rate", &SoakOptions::stormRate, 1000000},
};
constexpr int kDefaultWorkers = 4;

[[noreturn]] void Refuse(const std::string& what) {
  std::fprintf(stderr, "bench_hub_soak: %s\n", what.c_str());
  std::exit(2);
}

int Number(const std::string& name, const std::string& value, int most) {
  int number = 0;
  const char* end = value.data() + value.size();
  const auto [at, error] = std::from_chars(value.data(), end, number);
  // from_chars skips no blanks and stops at the first character that is no digit: 12x leaves at
  // before end, an empty value or one beyond int sets error, and each is refused.
  if (error != std::errc() || at != end || number < 1 || number > most)
    Refuse(name + " takes a number from 1 to " + std::to_string(most) + ", not \"" + value + "\"");
  return number;
}

cpu_set_t Cpus(const std::string& name, const std::string& value) {
  const std::optional<cpu_set_t> cpus = ParseCpuList(value);
  if (!cpus) Refuse(name + " takes a list of CPUs this bench may use, as 0,1 or 2-7, not \"" + value + "\"");
  return *cpus;
}

}  // namespace

bool SoakOptions::Wants(const std::string& phase) const {
  return phases.empty() || std::find(phases.begin(), phases.end(), phase) != phases.end();
}

SoakOptions ParseSoakOptions(int argc, char** argv) {
  SoakOptions options;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (i + 1 >= argc) Refuse(name + " wants a value");
    const std::string value = argv[i + 1];
    if (name == "--phase") {
      std::istringstream list(value);
      // The word all adds no name, so --phase all leaves the list empty, which Wants reads as
      // every phase.
      for (std::string phase; std::getline(list, phase, ',');)
        if (phase != "all") options.phases.push_back(phase);
    } else if (name == "--hub-cpus") {
      options.hubCpus = Cpus(name, value);
      options.hubCpuList = value;
    } else if (name == "--attacker-cpus") {
      options.attackerCpus = Cpus(name, value);
      options.attackerCpuList = value;
    } else if (name == "--attacker-buffers") {
      if (value != "small" && value != "default") Refuse(name + " takes small or default, not \"" + value + "\"");
      options.kernelBuffers = value == "default";
    } else if (name == "--heaptrack") {
      options.heaptrackPrefix = value;
    } else {
      const auto number = std::find_if(std::begin(kNumbers), std::end(kNumbers),
                                       [&name](const NumberOption& option) { return name == option.name; });
      if (number == std::end(kNumbers)) Refuse("no option " + name);
      options.*number->field = Number(name, value, number->most);
      // Or-ed in, so that a later option does not clear the flag.
      options.addressesGiven |= number->field == &SoakOptions::addresses;
      options.perAddressGiven |= number->field == &SoakOptions::perAddress;
    }
  }
  // Waits for the loop's end because --attacker-cpus may come last: a set of six CPUs gives 6
  // workers, no set gives 4.
  if (options.workers == 0)
    options.workers = options.attackerCpus ? CPU_COUNT(&*options.attackerCpus) : kDefaultWorkers;
  return options;
}
