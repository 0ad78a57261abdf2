/*
 * Maps each command number to the role its sender must have, with one table for the cloud service
 * and one for the voice service, and gives each role a name for log lines. The functions keep no
 * state. PeerGate::Admits turns the role into a yes or no, so moving a command to another group
 * here changes who may send it.
 */
#include <server/roles/peer_role.h>

#include <net/protocol/cloud_commands.h>
#include <net/protocol/voice_commands.h>

namespace merix {

PeerRole CloudCommandRole(DWORD command) {
  switch (command) {
    case CMD_ASSIST_UPLOAD:
    case CMD_ASSIST_IDLE:
    case CMD_ASSIST_CLEAR:
    case CMD_ASSIST_STATUS:
      return PeerRole::BillingAgent;
    case CMD_ASSIST_UPDATE_LIST:
    case CMD_ASSIST_UPDATE_CHUNK:
    case CMD_MONITOR_UPDATE_LIST:
    case CMD_MONITOR_UPDATE_CHUNK:
      return PeerRole::Updater;
    case CMD_NOTIFY_CLIENTLOCK:
      return PeerRole::SeatLockAgent;
    case CMD_ADD_WHITEUSER:
    case CMD_QUERY_ASSIST_STATE:
    case CMD_QUERY_EVASION:
    case CMD_QUERY_EVASION_HISTORY:
    case CMD_DELETE_WHITEUSER:
    case CMD_QUERY_WHITEUSER:
    case CMD_CLEAR_EVASION_HISTORY:
    case CMD_QUERY_SUSPECTS:
      return PeerRole::Console;
    // Listed by name though it shares the default's answer.
    case CMD_GET_CLIENT_PWD:
    default:
      return PeerRole::Anyone;
  }
}

PeerRole VoiceCommandRole(DWORD command, bool hasBody) {
  switch (command) {
    case CMD_CALLADMIN:
    case CMD_SENDMSG2MONITOR:
    case CMD_CLIENT_HELLO:
    case CMD_QUERY_CLIENTSET:
      return PeerRole::Seat;
    case CMD_SENDMSG2CLIENT:
      // The same command number serves two senders: with a body it calls for a console, without
      // one it is taken as coming from a seat.
      return hasBody ? PeerRole::Console : PeerRole::Seat;
    case CMD_VOICEEND_HELLO:
      return PeerRole::VoiceEnd;
    case CMD_QUERY_NOMALCAST:
    case CMD_QUERY_TIMECAST:
    case CMD_PLAY_NOMALCAST:
    case CMD_DELETE_NOMALCAST:
    case CMD_ADD_NOMALCAST:
    case CMD_MODIFY_NOMALCAST:
    case CMD_TEXT_VOICE:
    case CMD_PLAY_TIMECAST:
    case CMD_MODIFY_CASTTIME:
    case CMD_ADD_CASTTIME:
    case CMD_DELETE_CASTTIME:
    case CMD_MONITOR_HELLO:
    case CMD_CALL_ANNOUNCE:
    case CMD_CALLADMIN_VOICE:
    case CMD_QUERY_TEXTVOICE:
    case CMD_DELETE_TEXTVOICE:
    case CMD_NULLHOST_CAST:
    case CMD_DELETE_TIMECAST:
    case CMD_ADD_TIMECAST_THEME:
    case CMD_MODIFY_TIMECAST_THEME:
    case CMD_QUERY_OFFLINE_CLIENTS:
    case CMD_QUERY_SYSSET:
    case CMD_SAVE_SYSSET:
    case CMD_QUERY_SETTIMECAST:
      return PeerRole::Console;
    // A number not listed above gets Anyone, which the gate admits from every address. A new
    // command meant for consoles is held to them once it is added to the group above.
    default:
      return PeerRole::Anyone;
  }
}

const wchar_t* RoleName(PeerRole role) {
  switch (role) {
    case PeerRole::Anyone:
      return L"anyone";
    case PeerRole::Updater:
      return L"updater";
    case PeerRole::Seat:
      return L"seat";
    case PeerRole::SeatLockAgent:
      return L"seat lock agent";
    case PeerRole::BillingAgent:
      return L"billing agent";
    case PeerRole::VoiceEnd:
      return L"voice end";
    case PeerRole::Console:
      return L"console";
  }
  // Reached by a value outside the enumeration; the switch has no default, so compilers can warn
  // when a new role lacks a name.
  return L"?";
}

}  // namespace merix
