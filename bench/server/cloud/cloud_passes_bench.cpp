// The cloud service's periodic work for a café of 1,000 running seats: one online refresh
// against a remote database module that takes 5 ms per statement (over TCP, through the real
// link), and one evasion pass. Both should stay under a second.
#include <server/cloud/evasion_history.h>
#include <server/cloud/evasion_watch.h>
#include <server/cloud/online_refresh.h>
#include <server/cloud/white_list.h>
#include <server/db/extrapp_db.h>
#include <server/dbmanager/db_manager.h>

#include "fake_db_module.h"
#include "fake_diskless_server.h"

#include <merix/config.h>
#include <merix/log.h>
#include <merix/testing/temp_home.h>
#include <win/clock.h>
#include <win/sync.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kSeats = 1000;
constexpr DWORD kModuleDelayMs = 5;

DWORD SeatIp(int i) { return Ipv4(10, 0, static_cast<BYTE>(i / 250), static_cast<BYTE>(1 + i % 250)); }

// A café: its database behind a slow remote module, one diskless-boot server listing every
// seat, and the cloud service's seat table, history and watch.
struct Cafe {
  Cafe() {
    AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
    log = AfxLogOpen(L"tolvanesev");
    for (int i = 0; i < kSeats; ++i) {
      cafe.AddSeat(L"PC-" + std::to_wstring(i), SeatIp(i), L"00-1A-2B-3C-4D-5E");
      online.push_back(SeatIp(i));
    }
    cafe.AddServer(L"BOOT", Ipv4(127, 0, 0, 1));
    diskless.SetOnline(online);
    diskless.Start();
    module.Start();
    stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    link = std::make_unique<merix::DbManager>(module.Port());
    link->Init(stop);
    db.OpenCloudDb();
    refresh = std::make_unique<merix::OnlineRefresh>(watch, *link, diskless.Port());
  }
  ~Cafe() {
    SetEvent(stop);
    link.reset();
    CloseHandle(stop);
    module.Stop();
    diskless.Stop();
    AfxLogClose(&log);
  }

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  CafeDatabase cafe{(home / "cafe.db").string()};
  std::vector<DWORD> online;
  FakeDbModule module{cafe, "127.0.0.1", 0, kModuleDelayMs};
  FakeDisklessServer diskless{"127.0.0.1", 0};
  HANDLE stop = nullptr;
  std::unique_ptr<merix::DbManager> link;
  merix::ExtrappDb db;
  merix::SeatTable table;
  size_t SeatCount() {
    AutoLock lock(table.Lock());
    return table.Map().size();
  }
  void SetBilled(BYTE billed) {
    AutoLock lock(table.Lock());
    for (auto& seat : table.Map()) seat.second->AssistOnline = billed;
  }
  merix::EvasionHistory history{db};
  merix::WhiteList whiteList{db};
  merix::EvasionWatch watch{table, history, whiteList};
  std::unique_ptr<merix::OnlineRefresh> refresh;
};

Cafe& TheCafe() {
  static Cafe cafe;
  return cafe;
}

void BM_RefreshPass(benchmark::State& state) {
  Cafe& cafe = TheCafe();
  for (auto _ : state) {
    if (!cafe.refresh->RefleshClientOnLineInfo(true, static_cast<DWORD>(ClockNowSeconds())))
      state.SkipWithError("refresh failed");
  }
  state.counters["seats"] = static_cast<double>(cafe.SeatCount());
}
BENCHMARK(BM_RefreshPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Every seat running and unbilled: each pass follows 1,000 evasions.
void BM_EvasionPass(benchmark::State& state) {
  Cafe& cafe = TheCafe();
  cafe.refresh->RefleshClientOnLineInfo(true, static_cast<DWORD>(ClockNowSeconds()));
  DWORD now = static_cast<DWORD>(ClockNowSeconds());
  for (auto _ : state) cafe.watch.RunPass(now += 15, false);
  state.counters["seats"] = static_cast<double>(cafe.SeatCount());
}
BENCHMARK(BM_EvasionPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The billing agent comes back: one pass ends and saves all 1,000 evasions.
void BM_EvasionPassEndingAll(benchmark::State& state) {
  Cafe& cafe = TheCafe();
  cafe.refresh->RefleshClientOnLineInfo(true, static_cast<DWORD>(ClockNowSeconds()));
  DWORD now = static_cast<DWORD>(ClockNowSeconds());
  for (auto _ : state) {
    state.PauseTiming();
    cafe.SetBilled(0);
    cafe.watch.RunPass(now, false);
    cafe.SetBilled(1);
    now += 600;
    state.ResumeTiming();
    cafe.watch.RunPass(now, false);
  }
  state.counters["saved"] = static_cast<double>(cafe.history.Count());
}
BENCHMARK(BM_EvasionPassEndingAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
