// The soak's first two phases. "churn": silent peers each announce a 1 MiB package and send nothing
// more, while a storm of connects and disconnects runs; an honest seat measures its round trips
// before and during the attack, against the hub and against a minimal epoll echo server with as
// many threads as the hub's server module, the two in turns over a few rounds, their order drawn
// anew each round, so that what else the machine runs falls on both alike. "one-address": one
// address opens a flood of silent connections: what the hub holds of them, and how soon a new
// seat is answered.
#pragma once
#include "hub_child.h"
#include "soak_options.h"

#include <win/types.h>

void RunChurnPhase(const SoakOptions& options, HubChild& hub, WORD hubPort, WORD echoPort, long descriptors);
void RunOneAddressPhase(const SoakOptions& options, HubChild& hub, WORD hubPort, long descriptors);
