/*
 * Answers two control requests by writing their arguments to the sorvanehub log; the result is 0
 * when the log opened and 1 when it did not.
 */
#include <merix/host/service_host.h>

#include <merix/log.h>
#include <merix/text.h>

#include <arpa/inet.h>

int AfxHubControlM(DWORD ipv4, WORD port, DWORD character, int a, int b, int c, int d) {
  HANDLE log = AfxLogOpen(L"sorvanehub");
  if (!log) return 1;
  wchar_t dotted[20];
  AfxIpToText(ipv4, dotted, 20);
  // The port comes in network byte order, so ntohs turns it into the readable number.
  AfxLogWrite(log, L"control request -m: ip=%s port=%u char=%u (%d,%d,%d,%d)", dotted,
              static_cast<unsigned>(ntohs(port)), static_cast<unsigned>(character), a, b, c, d);
  AfxLogClose(&log);
  return 0;
}

int AfxHubControlU(DWORD character, int a, int b, int c) {
  HANDLE log = AfxLogOpen(L"sorvanehub");
  if (!log) return 1;
  AfxLogWrite(log, L"control request -u: char=%u (%d,%d,%d)", static_cast<unsigned>(character), a, b, c);
  AfxLogClose(&log);
  return 0;
}
