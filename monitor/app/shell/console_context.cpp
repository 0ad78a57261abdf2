/*
 * Fills a ConsolePorts field by field through ConfiguredPort, so each default number in the struct
 * is replaced before the caller sees it.
 */
#include "shell/console_context.h"

#include <net/protocol/ports.h>

ConsolePorts ReadConsolePorts() {
  ConsolePorts ports;
  ports.cloud = ConfiguredPort(ServicePort::Cloud);
  ports.voice = ConfiguredPort(ServicePort::Voice);
  ports.push = ConfiguredPort(ServicePort::MonitorPush);
  ports.voiceEnd = ConfiguredPort(ServicePort::VoiceEnd);
  ports.evasionPush = ConfiguredPort(ServicePort::EvasionPush);
  ports.seatAgent = ConfiguredPort(ServicePort::SeatAgent);
  return ports;
}
