/*
 * Tests the logon check against a scripted cloud service, first as a direct call and then through
 * LogonChecker's worker. The scripted service compares the number in the request with the one
 * derived from its stored text and returns that text only on a match. In the worker test the
 * callback delivers an attempt number, which the test then uses to collect the result once.
 */
#include "package_bytes.h"

#include <monitor/logon_check.h>

#include <merix/numbers.h>
#include <net/package.h>
#include <net/testing/recording_peer.h>
#include <net/testing/sockets.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// The cloud service's answer to 3335 for a service that stores the given text.
loopback::RecordingPeer::Answer CloudAnswer(const std::wstring& stored, DWORD status = 0) {
  return [stored, status](const std::vector<BYTE>& request) {
    std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
    package reply;
    reply.Init(bytes.data(), U32At(request, 8), U32At(request, 12));
    if (status != 0) {
      reply.SetError(L"get client password fail.");
    } else if (request.size() >= 44 && U32At(request, 40) == PasswordTextNumber(stored)) {
      reply.WriteByte(1);
      reply.WriteWStr(stored.c_str());
    } else {
      reply.WriteByte(0);
    }
    // The buffer starts at full package size for writing and is trimmed so that only the written
    // bytes are sent.
    bytes.resize(reply.Length());
    return bytes;
  };
}

TEST(CheckLogon, SendsTheNumberAndReadsTheVerdict) {
  const DWORD number = TypedPasswordNumber(L"secret");
  EXPECT_EQ(number, AfxPasswordNumber(0, u"secret", 12));
  // The mask clears the top bit, so the digits never carry a minus sign: 0x80000005 would become
  // 5.
  const std::wstring stored = L" +" + std::to_wstring(static_cast<int>(number) & 0x7fffffff);
  struct Case {
    const char* what;
    std::wstring stored;
    DWORD status;
    DWORD offered;
    LogonVerdict verdict;
  };
  // Offered numbers derive from the stored text, so the scripted service accepts the 40-character
  // case too. Its Failed verdict therefore comes from the client's handling of the returned text,
  // not from a denial.
  const Case cases[] = {
      {"right number", stored, 0, PasswordTextNumber(stored), LogonVerdict::Accepted},
      {"wrong number", stored, 0, PasswordTextNumber(stored) + 1, LogonVerdict::Denied},
      {"service error", stored, 1, PasswordTextNumber(stored), LogonVerdict::Failed},
      {"stored text past 39 characters", std::wstring(40, L'1'), 0, PasswordTextNumber(std::wstring(40, L'1')),
       LogonVerdict::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loopback::RecordingPeer cloud("127.0.0.1", 0, CloudAnswer(c.stored, c.status));
    std::wstring text;
    EXPECT_EQ(CheckLogon(L"127.0.0.1", cloud.Port(), c.offered, text), c.verdict);
    if (c.verdict == LogonVerdict::Accepted) {
      EXPECT_EQ(text, c.stored);
    }
    const auto sent = cloud.WaitFor(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U32At(sent[0], 8), merix::CMD_GET_CLIENT_PWD);
    // The offered number must reach the service unchanged in every case, including those that end
    // in Denied or Failed.
    EXPECT_EQ(U32At(sent[0], 40), c.offered);
  }
}

TEST(CheckLogon, AnUnreachableServiceIsAFailure) {
  loopback::RefusingPort gone;
  std::wstring text;
  EXPECT_EQ(CheckLogon(L"127.0.0.1", gone.Port(), 1, text), LogonVerdict::Failed);
}

}  // namespace

namespace {

TEST(LogonChecker, ReportsFromItsWorkerAndKeepsOnlyTheLatestAttempt) {
  loopback::RecordingPeer cloud("127.0.0.1", 0, CloudAnswer(L"42"));
  LogonChecker checker;
  std::mutex mutex;
  std::condition_variable reported;
  std::vector<DWORD> attempts;
  // The callback runs on the checker's worker, so the list is guarded by the mutex and the test
  // thread is notified.
  auto report = [&](DWORD attempt, LogonVerdict verdict) {
    EXPECT_EQ(verdict, LogonVerdict::Accepted);
    std::lock_guard lock(mutex);
    attempts.push_back(attempt);
    reported.notify_all();
  };
  const DWORD attempt = checker.Start(L"127.0.0.1", cloud.Port(), 42, report);
  {
    std::unique_lock lock(mutex);
    // The predicate also covers a report that arrives before the wait begins; the ten seconds only
    // bound a failing run.
    ASSERT_TRUE(reported.wait_for(lock, std::chrono::seconds(10), [&] { return !attempts.empty(); }));
  }
  EXPECT_EQ(attempts, std::vector<DWORD>{attempt});
  LogonAttemptResult result;
  ASSERT_TRUE(checker.Take(attempt, result));
  EXPECT_EQ(result.verdict, LogonVerdict::Accepted);
  EXPECT_EQ(result.storedText, L"42");
  EXPECT_FALSE(checker.Take(attempt, result));  // taken once
  // A number that Start has not handed out yields no result either.
  EXPECT_FALSE(checker.Take(attempt + 1, result));
}

}  // namespace
