// The attacks of one seat with many addresses against the real hub: one phase per attack, then
// all at once, each printed with its figures beside their goals.
#pragma once
#include "attacker_pool.h"
#include "echo_child.h"
#include "front_desk.h"
#include "hub_child.h"
#include "soak_cafe.h"
#include "soak_options.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SoakRig {
  const SoakOptions& options;
  const std::string folder;
  // Each phase has a hub of its own, fresh, so that it measures what its attack alone leaves.
  std::function<std::unique_ptr<HubChild>()> startHub;
  EchoChild& echo;
  AttackerPool& attackers;
  SoakCafe& cafe;
  FrontDesk& desk;
  WORD voicePort;
  WORD cloudPort;
  long descriptors;  // each process's limit
};

// The attack phases' names, in their order.
std::vector<std::string> AttackPhaseNames();
// The most connections one attacking process may hold at once, over every phase.
long MostAttackConnections(const SoakOptions& options);
// Runs the phases the options name, in order; true when a phase's hub fell.
bool RunAttackPhases(SoakRig& rig);
