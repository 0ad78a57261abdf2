#pragma once
#include <server/voice/seat_pace.h>

#include <merix/netmodule.h>

class package;

namespace merix {

class VoiceEndLink;
class VoiceRegistry;
class VoiceSettingsStore;

// Messages between seats and consoles: a seat's call or chat message is pushed to every console
// (a call is also announced by the voice end when the settings ask for it) at the pace the
// service allows each seat address; a console's chat message goes to the one seat it names.
class VoiceRelay {
 public:
  // addressBound: the seat addresses whose pace is kept.
  VoiceRelay(VoiceRegistry& registry, VoiceSettingsStore& settings, VoiceEndLink& voiceEnd, size_t addressBound);

  void doTransferMonitor(INetModule* module, SOCKET connection, package& request, package& reply);
  void doTransferClient(INetModule* module, package& request);

 private:
  VoiceRegistry& m_registry;
  VoiceSettingsStore& m_settings;
  VoiceEndLink& m_voiceEnd;
  SeatPace m_pace;
};

}  // namespace merix
