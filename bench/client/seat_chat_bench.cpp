// What front-desk messages cost the seat client's windows, in its own process on the headless
// display (windows paint into memory), fed by a stand-in voice service on loopback:
//   - the time until one message shows in the open chat window (goal < 50 ms for 10,000 characters),
//   - the window thread's CPU time for a burst of 1,000 messages (goal < 1 s),
//   - the memory before and after 500 messages of 60 kB,
// each beside the same work with short messages.
//   bench_seat_chat
#include <malloc.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <merix/config.h>
#include <merix/testing/temp_home.h>
#include <net/json/json_body.h>
#include <net/protocol/voice_commands.h>
#include <net/text_conv.h>
#include <win/display.h>
#include <win/message_loop.h>
#include <win/paint.h>
#include <win/user.h>

#include "fake_voice_service.h"
#include "main_frame.h"
#include "seat_core.h"
#include "seat_talk_list.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long RssKb() {
  malloc_trim(0);  // what the bench itself freed is not the seat's
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A front-desk message "#<n> " followed by the text's characters.
Bytes FrontDeskMessage(int n, const std::wstring& text) {
  Json::Value body(Json::objectValue);
  body["msg_host"] = "desk";
  body["msg_time"] = 1700000000;
  body["msg_txt"] = Ansi(L"#" + std::to_wstring(n) + L" " + text);
  return MakePackage(CMD_SENDMSG2CLIENT, static_cast<DWORD>(n), WriteJsonBody(body).c_str());
}

class SeatUnderLoad {
 public:
  SeatUnderLoad() {
    AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
    AfxSetConfigString(L"config", L"voiceport", std::to_wstring(m_service.Port()).c_str());
    m_core.settings.chatAllowed = true;
    m_frame = new CUIMainFrame(m_core);
    m_frame->Create(0, 0, 800, 560, L"seat", WS_POPUP, 0);
    m_linked = m_service.WaitForLink() && PumpUntil([&] { return m_frame->IsConnected(); }, 10);
    m_frame->MainView()->OpenWindow(true, UIMainView::kOpenChatWindow);
    Settle();
  }
  ~SeatUnderLoad() {
    ::SendMessageW(m_frame->m_hWnd, WM_CLOSE, 0, 0);
    Pump();
    m_core.workers.Stop();
  }
  bool Linked() const { return m_linked; }

  struct Shown {
    size_t kept = 0;  // messages the seat stored; a queue past its bytes drops the rest
    bool idle = false;
    double wallSeconds = 0, windowCpuSeconds = 0;  // from the first byte sent until the windows were done
  };
  // Sends the messages from a thread of their own and handles the windows' messages until the
  // newest of them shows and the chat window has painted it, or, when the seat dropped some,
  // until the store has not changed for half a second after the last byte was sent.
  Shown Send(std::vector<Bytes> messages, int seconds) {
    const std::wstring last = L"#" + std::to_wstring(messages.size() - 1) + L" ";
    const HWND chat = m_frame->MainView()->m_chatDlg->m_hWnd;
    const size_t acks = m_service.WaitForCommand(CMD_SENDMSG2CLIENT, 0).size();
    std::atomic<bool> written{false};
    Shown shown;
    const double cpu0 = ThreadCpuSeconds();
    const auto t0 = Clock::now();
    std::thread writer([&] {
      for (const Bytes& m : messages) m_service.Write(m);
      written = true;
    });
    uint64_t newest = 0;
    auto changed = Clock::now(), busy = t0;
    const auto end = t0 + std::chrono::seconds(seconds);
    for (;;) {
      if (Pump()) busy = Clock::now();
      const bool painted = !::GetUpdateRect(chat, nullptr, FALSE);
      if (painted && NewestRowStartsWith(last)) break;
      const std::vector<ChatRecord> records = m_core.store.Records();
      const uint64_t id = records.empty() ? 0 : records.back().id;
      if (id != newest) newest = id, changed = Clock::now();
      if (painted && written && Clock::now() - changed > std::chrono::milliseconds(500)) break;
      if (Clock::now() > end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    shown.idle = Clock::now() <= end;
    shown.windowCpuSeconds = ThreadCpuSeconds() - cpu0;
    shown.wallSeconds = std::chrono::duration<double>(busy - t0).count();
    writer.join();
    Settle();
    shown.kept = m_service.WaitForCommand(CMD_SENDMSG2CLIENT, 0).size() - acks;
    return shown;
  }

 private:
  bool NewestRowStartsWith(const std::wstring& mark) {
    const auto& rows = m_frame->MainView()->m_chatDlg->m_list->GetRows();
    return !rows.empty() && rows.back().cells.size() > 1 && rows.back().cells[1].rfind(mark, 0) == 0;
  }
  // Handles whatever waits, paints included; true when something did.
  static bool Pump() {
    bool any = false;
    for (MSG m; PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); any = true) DispatchMessageW(&m);
    return any;
  }
  template <class P>
  static bool PumpUntil(P condition, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!condition() && Clock::now() < end)
      if (!Pump()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
  }
  // Until the windows have had nothing to do for a while.
  static void Settle() {
    for (auto quiet = Clock::now(); Clock::now() - quiet < std::chrono::milliseconds(200);)
      if (Pump())
        quiet = Clock::now();
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  FakeVoiceService m_service;
  SeatCore m_core{[](std::string& name) {
    name = "bench-seat";
    return true;
  }};
  CUIMainFrame* m_frame = nullptr;
  bool m_linked = false;
};

struct Figures {
  double showMs = -1;
  double burstCpuSeconds = -1, burstWallSeconds = -1;
  size_t burstKept = 0, bulkKept = 0;
  long rssBeforeKb = -1, rssAfterKb = -1;
  bool complete = true;
};

// One seat through the three measures, with messages of this text.
Figures Measure(const std::wstring& text, const std::wstring& bulkText) {
  Figures f;
  SeatUnderLoad seat;
  if (!seat.Linked()) {
    f.complete = false;
    return f;
  }
  // Fonts (the CJK fallback too) and pictures load with the first bubble.
  seat.Send({FrontDeskMessage(1000000, L"热身 warm")}, 60);
  const SeatUnderLoad::Shown one = seat.Send({FrontDeskMessage(0, text)}, 600);
  f.showMs = one.wallSeconds * 1000;

  std::vector<Bytes> burst;
  for (int i = 0; i < 1000; ++i) burst.push_back(FrontDeskMessage(i, text));
  const SeatUnderLoad::Shown many = seat.Send(std::move(burst), 600);
  f.burstCpuSeconds = many.windowCpuSeconds;
  f.burstWallSeconds = many.wallSeconds;
  f.burstKept = many.kept;

  f.rssBeforeKb = RssKb();
  std::vector<Bytes> bulk;
  for (int i = 0; i < 500; ++i) bulk.push_back(FrontDeskMessage(i, bulkText));
  const SeatUnderLoad::Shown big = seat.Send(std::move(bulk), 600);  // the bench's copies go with it
  f.rssAfterKb = RssKb();
  f.bulkKept = big.kept;
  f.complete = one.idle && one.kept == 1 && many.idle && big.idle;
  return f;
}

void Print(const char* what, const Figures& f) {
  std::printf("%s:\n", what);
  std::printf("  one message shows in %.1f ms\n", f.showMs);
  std::printf("  burst of 1,000: window thread %.3f s CPU, busy for %.3f s; %zu kept\n", f.burstCpuSeconds,
              f.burstWallSeconds, f.burstKept);
  std::printf("  500 messages: RSS %ld kB before, %ld kB after (+%ld kB); %zu kept\n", f.rssBeforeKb, f.rssAfterKb,
              f.rssAfterKb - f.rssBeforeKb, f.bulkKept);
  if (!f.complete) std::printf("  (the windows were not done in time)\n");
}

}  // namespace

int main() {
  merix_testing::TempHome home;
  if (!win::UseDisplay(win::DisplayKind::Headless)) return 1;
  // A wide character takes two bytes on the wire: 30,000 of them make a text of 60 kB.
  const Figures shortOnes = Measure(L"网速有点慢，麻烦看一下", L"网速有点慢，麻烦看一下");
  const Figures longOnes = Measure(std::wstring(10000, L'汉'), std::wstring(30000, L'汉'));
  Print("short messages (11 characters)", shortOnes);
  Print("long messages (10,000 characters; 60 kB for the 500)", longOnes);
  std::printf("goals: a 10,000-character message shows in < 50 ms; a burst of 1,000 costs the window thread < 1 s\n");
  return shortOnes.complete && longOnes.complete ? 0 : 1;
}
