// The console's logon against the cloud service (TCP 6998, command 3335): the console sends the
// number of the typed password; the service answers 1 with its stored text, or 0.
//
// The check runs on a worker of its own that reports its verdict; the dialog turns the report
// into a posted message, so its thread never waits on the network or on the worker.
#pragma once

#include <net/protocol/cloud_commands.h>
#include <net/protocol/password_text.h>
#include <win/types.h>

#include <functional>
#include <memory>
#include <string>

enum class LogonVerdict { Accepted, Denied, Failed };

// One exchange on a socket of its own; the stored text is set when accepted. A readable cancel
// descriptor ends it at once.
LogonVerdict CheckLogon(const std::wstring& server, WORD port, DWORD passwordNumber, std::wstring& storedText,
                        int cancelFd = -1);

// The number of a typed password: the core library's password number of its UTF-16 units.
DWORD TypedPasswordNumber(const std::wstring& password);

struct LogonAttemptResult {
  LogonVerdict verdict = LogonVerdict::Failed;
  std::wstring storedText;
};

class LogonChecker {
 public:
  LogonChecker();

  // Told on the worker when an attempt's verdict is in; the dialog posts itself a message.
  using Report = std::function<void(DWORD attempt, LogonVerdict verdict)>;

  // Starts one check on its own worker and returns its attempt number at once.
  DWORD Start(const std::wstring& server, WORD port, DWORD passwordNumber, Report report);
  // The result of the latest attempt once reported; false for an older or unknown attempt.
  bool Take(DWORD attempt, LogonAttemptResult& result);

 private:
  struct Shared;
  std::shared_ptr<Shared> m_shared;
  DWORD m_nextAttempt = 0;
};
