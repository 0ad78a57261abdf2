// What the benches share to measure a server beside its yardstick in turns: the order of each
// round drawn anew, and the machine's load printed beside the figures.
#pragma once

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Runs the two in an order drawn for this round.
template <typename First, typename Second>
void InTurn(std::mt19937& order, First&& first, Second&& second) {
  if (order() % 2) {
    first();
    second();
  } else {
    second();
    first();
  }
}

// The load average over 1, 5 and 15 minutes.
inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The least, middle and greatest of a set of figures.
struct Spread {
  double min, median, max;
};

inline Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return {0, 0, 0};
  const size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}
