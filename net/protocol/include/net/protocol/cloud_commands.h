#pragma once
#include <win/types.h>

namespace merix {

// Commands of the cloud service (TCP 6998).
enum CloudCommand : DWORD {
  CMD_ASSIST_UPLOAD = 2561,
  CMD_ASSIST_IDLE = 2562,
  CMD_ASSIST_CLEAR = 2563,
  CMD_ASSIST_UPDATE_LIST = 2564,
  CMD_ASSIST_UPDATE_CHUNK = 2565,
  CMD_ASSIST_STATUS = 2566,
  CMD_NOTIFY_CLIENTLOCK = 3073,
  CMD_ADD_WHITEUSER = 3329,
  CMD_QUERY_ASSIST_STATE = 3330,
  CMD_QUERY_EVASION = 3331,
  CMD_QUERY_EVASION_HISTORY = 3332,
  CMD_DELETE_WHITEUSER = 3333,
  CMD_QUERY_WHITEUSER = 3334,
  CMD_GET_CLIENT_PWD = 3335,
  CMD_CLEAR_EVASION_HISTORY = 3336,
  CMD_MONITOR_UPDATE_LIST = 3337,
  CMD_MONITOR_UPDATE_CHUNK = 3338,
  CMD_QUERY_SUSPECTS = 3339,
};

// Requests the cloud service sends to its peers.
enum CloudPeerCommand : DWORD {
  CMD_GET_ONLINE_IPS = 10,  // diskless-boot servers, TCP 5765
  CMD_DB_HEARTBEAT = 257,   // remote database module, TCP 5762
  CMD_DB_EXECSQL = 258,
};

}  // namespace merix
