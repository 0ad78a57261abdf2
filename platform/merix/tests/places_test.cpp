#include "places.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <optional>
#include <string>
#include <vector>

using merix_internal::Places;

namespace {

using Verdict = Places::Verdict;
using std::chrono::seconds;

const Places::Clock::time_point kAccepted = Places::Clock::time_point(std::chrono::hours(1));

DWORD Address(int last) { return inet_addr(("127.0.1." + std::to_string(last)).c_str()); }

TEST(Places, AnAddressGivesWayOnlyWhenItHoldsClearlyMoreThanTheNewcomers) {
  const struct {
    size_t most, newcomer;
    bool givesWay;
  } cases[] = {
      {1, 0, false}, {2, 0, false},   {3, 0, true},   {3, 1, false}, {4, 1, true},   {5, 2, false},
      {6, 2, true},  {21, 10, false}, {22, 10, true}, {64, 0, true}, {64, 31, true}, {64, 32, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Places::GivesWay(c.most, c.newcomer), c.givesWay) << c.most << " against " << c.newcomer;
}

// The console's newcomer takes a place from an address holding three, as many of a wide LAN hold in
// a full module, where a stranger's with as many links would not; one or two are never cut.
TEST(Places, AKnownAddressNeedsOnlyThatTheGiverStillHoldsAsMany) {
  const struct {
    size_t most, newcomer;
    bool givesWay;
  } cases[] = {
      {2, 0, false}, {3, 0, true}, {3, 1, true}, {3, 2, false}, {4, 2, true}, {5, 4, false}, {8, 3, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Places::GivesWay(c.most, c.newcomer, true), c.givesWay) << c.most << " against " << c.newcomer;

  Places places(4, 64);
  for (SOCKET id = 1; id <= 3; ++id) ASSERT_EQ(places.Take(id, Address(1), kAccepted).verdict, Verdict::Room);
  ASSERT_EQ(places.Take(4, Address(2), kAccepted).verdict, Verdict::Room);
  EXPECT_EQ(places.Take(5, Address(2), kAccepted).verdict, Verdict::Full);
  const Places::Admission known = places.Take(6, Address(2), kAccepted, true, true);
  EXPECT_EQ(known.verdict, Verdict::Evicting);
  EXPECT_EQ(known.victimIpv4, Address(1));
}

// Places held before the newcomer comes: by whom and how long ago they were last active.
struct Held {
  int address;
  seconds idle;
};

struct PlaceCase {
  const char* what;
  size_t total, perAddress;
  std::vector<Held> held;
  int newcomer;
  Verdict verdict;
  std::optional<size_t> victim = {};  // an index into held
};

class PlacesCases : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlacesCases, ANewcomerIsLetInRefusedOrTakesTheLongestIdlePlaceOfTheAddressHoldingTheMost) {
  const PlaceCase& c = GetParam();
  Places places(c.total, c.perAddress);
  const seconds latest = seconds(1000);
  for (size_t i = 0; i < c.held.size(); ++i) {
    ASSERT_EQ(places.Take(SOCKET(i + 1), Address(c.held[i].address), kAccepted).verdict, Verdict::Room);
    places.LastActive(SOCKET(i + 1)) = (kAccepted + latest - c.held[i].idle).time_since_epoch().count();
  }
  const SOCKET newcomer = SOCKET(c.held.size() + 1);
  const Places::Admission admission = places.Take(newcomer, Address(c.newcomer), kAccepted + latest);
  EXPECT_EQ(admission.verdict, c.verdict) << c.what;
  const size_t before = c.held.size();
  if (c.verdict == Verdict::Evicting) {
    ASSERT_TRUE(c.victim) << c.what;
    EXPECT_EQ(admission.victim, SOCKET(*c.victim + 1)) << c.what;
    EXPECT_EQ(admission.victimIpv4, Address(c.held[*c.victim].address)) << c.what;
    EXPECT_EQ(places.Held(), before) << c.what;
    // The victim's owner gives the place back once closed: nothing more is counted out.
    places.Give(admission.victim);
    EXPECT_EQ(places.Held(), before) << c.what;
    EXPECT_EQ(places.HeldBy(Address(c.newcomer)),
              1u + std::count_if(c.held.begin(), c.held.end(), [&](const Held& h) { return h.address == c.newcomer; }));
  } else {
    EXPECT_EQ(places.Held(), before + (c.verdict == Verdict::Room ? 1 : 0)) << c.what;
  }
}

const seconds kLong(600), kShort(1);

INSTANTIATE_TEST_SUITE_P(
    Admissions, PlacesCases,
    testing::Values(
        PlaceCase{"room", 3, 64, {{1, kShort}}, 2, Verdict::Room},
        PlaceCase{"the address holds its most", 10, 2, {{1, kShort}, {1, kShort}}, 1, Verdict::AddressFull},
        PlaceCase{"full of addresses holding one or two",
                  4,
                  64,
                  {{1, kLong}, {1, kLong}, {2, kLong}, {3, kLong}},
                  4,
                  Verdict::Full},
        PlaceCase{"the most idle place of the address holding the most",
                  5,
                  64,
                  {{1, kLong}, {2, kShort}, {2, kLong}, {2, seconds(3)}, {3, kLong}},
                  4,
                  Verdict::Evicting,
                  2},
        PlaceCase{"equally idle: the oldest", 3, 64, {{2, kLong}, {2, kLong}, {2, kLong}}, 4, Verdict::Evicting, 0},
        PlaceCase{"the newcomer's address holds too many already",
                  6,
                  64,
                  {{1, kShort}, {1, kShort}, {1, kShort}, {1, kShort}, {2, kShort}, {2, kShort}},
                  2,
                  Verdict::Full},
        PlaceCase{"the address holding the most is the newcomer's",
                  4,
                  64,
                  {{1, kShort}, {1, kShort}, {1, kShort}, {2, kShort}},
                  1,
                  Verdict::Full}));

TEST(Places, AGivenPlaceIsCountedOutOnceAndAnAddressKeepsItsLoopWhileItHasConnectionsThere) {
  Places places(10, 64);
  EXPECT_EQ(places.Take(1, Address(1), kAccepted).verdict, Verdict::Room);
  EXPECT_EQ(places.Take(2, Address(1), kAccepted).verdict, Verdict::Room);
  EXPECT_FALSE(places.LoopOf(Address(1)));  // in the doorway
  places.Settle(1, 3);
  EXPECT_EQ(places.LoopOf(Address(1)), 3u);
  places.Settle(2, 3);
  places.Give(1);
  places.Give(1);
  EXPECT_EQ(places.HeldBy(Address(1)), 1u);
  EXPECT_EQ(places.LoopOf(Address(1)), 3u);
  places.Give(2);
  EXPECT_EQ(places.Held(), 0u);
  EXPECT_FALSE(places.LoopOf(Address(1)));
}

}  // namespace
