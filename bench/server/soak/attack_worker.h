// A worker process of the soak bench: it takes orders over its control socket, runs the attacks
// of its share of the addresses on one epoll loop, and tallies what happened; it ends when the
// bench closes its end.
#pragma once
#include <atomic>

// Serves the bench's orders until the bench goes; worker index of workers takes every
// workers-th address of each attack, and counts each connection it makes in connections (shared
// with the bench).
void ServeAttackOrders(int control, int index, int workers, std::atomic<long>& connections);
