/*
 * Sends jobs to the voice end one by one from a worker thread and waits for the answer to each.
 * PushToVoiceEnd queues a job under m_lock and wakes the thread, which takes jobs through NextJob
 * and sends them in Exchange over a connection kept open between jobs. A job that fails is not
 * queued again.
 */
#include <server/voice/voice_end_link.h>

#include <server/voice/voice_json.h>
#include <server/voice/voice_registry.h>

#include <merix/log.h>
#include <merix/text.h>
#include <net/package.h>
#include <net/socket_ex.h>
#include <win/sync.h>

#include <unistd.h>

#include <memory>
#include <vector>

namespace merix {

namespace {

// Each wait on the voice end: for room to send and for each part of its answer.
constexpr int kVoiceEndWaitMs = 10000;

}  // namespace

// m_queued resets itself when a wait takes it. m_idle stays set until a push clears it, and starts
// set because the queue is empty.
VoiceEndLink::VoiceEndLink(VoiceRegistry& registry, WORD port, size_t maxQueuedJobs)
    : m_registry(registry),
      m_port(port),
      m_maxQueuedJobs(maxQueuedJobs),
      m_queued(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_idle(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

VoiceEndLink::~VoiceEndLink() {
  Stop();
  CloseHandle(m_queued);
  CloseHandle(m_idle);
}

bool VoiceEndLink::Start() {
  if (m_hThread) return true;  // a service start tried again
  m_stop.Reset();
  return OwnStopEvent() && ThreadEx::Start();
}

// The stop signal comes first because it also interrupts socket waits. The thread must have ended
// before the connection is closed, as it uses the socket without the lock. Setting m_idle releases
// anyone in WaitUntilIdle.
void VoiceEndLink::Stop() {
  m_stop.Raise();
  ThreadEx::Stop();
  CloseConnection();
  AutoLock lock(m_lock);
  m_jobs.clear();
  m_busy = false;
  SetEvent(m_idle);
}

void VoiceEndLink::PushToVoiceEnd(const std::string& json, DWORD command) {
  AutoLock lock(m_lock);
  // A full queue gives up its oldest job: with room for three, pushing D onto A, B, C leaves B, C,
  // D. This is logged once until the queue has run empty.
  if (m_jobs.size() >= m_maxQueuedJobs) {
    if (!m_dropping)
      AfxLogNoise(AfxGetProgramLog(),
                  L"CVoiceSev::PushToVoiceEnd->%u jobs wait for the voice end, the oldest (0x%X) dropped",
                  static_cast<unsigned>(m_jobs.size()), static_cast<unsigned>(m_jobs.front().command));
    m_dropping = true;
    m_jobs.pop_front();
  }
  m_jobs.push_back({command, json});
  ResetEvent(m_idle);
  SetEvent(m_queued);
}

bool VoiceEndLink::WaitUntilIdle(DWORD milliseconds) {
  return WaitForSingleObject(m_idle, milliseconds) == WAIT_OBJECT_0;
}

std::optional<VoiceEndLink::Job> VoiceEndLink::NextJob() {
  AutoLock lock(m_lock);
  if (m_jobs.empty()) {
    // The worker asks again only after its last exchange, so an empty queue here means that no job
    // is under way.
    m_busy = false;
    m_dropping = false;
    SetEvent(m_idle);
    return std::nullopt;
  }
  Job job = std::move(m_jobs.front());
  m_jobs.pop_front();
  m_busy = true;
  return job;
}

DWORD VoiceEndLink::OnRunThread() {
  const HANDLE wakes[2] = {m_hStopEvent, m_queued};
  for (;;) {
    // One wake may stand for several pushes, so the queue is emptied before waiting again.
    while (const std::optional<Job> job = NextJob()) {
      if (m_stop.Raised()) return 0;
      const bool answered = Exchange(*job);
      if (!answered && !m_failing)
        AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::PushToVoiceEnd->the voice end did not take job 0x%X",
                    static_cast<unsigned>(job->command));
      m_failing = !answered;
    }
    if (WaitForMultipleObjects(2, wakes, FALSE, INFINITE) == WAIT_OBJECT_0) return 0;
  }
}

// A refusal by the voice end also returns false but keeps the connection; a failed send or receive
// closes it.
bool VoiceEndLink::Exchange(const Job& job) {
  const std::vector<BYTE> bytes = BuildTextPackage(job.command, 0, nullptr, job.json);
  if (m_socket == INVALID_SOCKET) {
    wchar_t dotted[20];
    AfxIpToText(m_registry.GetVoiceEndIp(), dotted, 20);
    m_socket = SocketEx::Connect(dotted, m_port, 0, m_stop.Fd());
    if (m_socket == INVALID_SOCKET) return false;
  }
  std::unique_ptr<BYTE[]> reply;
  DWORD replyLength = 0;
  if (!SocketEx::SendAll(m_socket, bytes.data(), static_cast<DWORD>(bytes.size()), kVoiceEndWaitMs, m_stop.Fd()) ||
      !SocketEx::recvpackage2(m_socket, reply, replyLength, {kVoiceEndWaitMs, false}, m_stop.Fd())) {
    CloseConnection();  // the next job connects again
    return false;
  }
  return package(reply.get(), replyLength).IsStatusOk();
}

void VoiceEndLink::CloseConnection() {
  if (m_socket != INVALID_SOCKET) close(m_socket);
  m_socket = INVALID_SOCKET;
}

}  // namespace merix
