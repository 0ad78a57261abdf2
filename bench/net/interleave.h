// What the benches share to measure a server beside its yardstick in turns: the order of each
// round drawn anew, and the machine's load printed beside the figures.
#pragma once

#include <fstream>
#include <random>
#include <string>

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
