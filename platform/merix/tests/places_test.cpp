/*
 * Exercises the admission of connections to a limited number of places, counted in all and per
 * address. Know names the addresses with a reserved share, Take answers a newcomer with room, a
 * refusal or a victim, and GiveWay picks a victim for another module's newcomer. An eviction
 * changes the counts at once, so the later Give for the victim's socket must count nothing more.
 * Settle and LoopOf tie an address to a loop while it has connections there.
 */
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
  // The cases fit one rule: the address must hold at least three, and at least twice what the
  // newcomer's would hold with its new connection. Against 10 held that is 2 * 11 = 22, so 21
  // stays and 22 gives way; against none, two links stay and three do not.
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

// The desk's share: a few places for each address the service knows, less what it holds, within a
// quarter of the module, which strangers never take.
TEST(Places, StrangersLeaveTheDesksShareFree) {
  // The numbers follow from 8 places a known address, or perAddress if lower, less those held, and
  // then at most a quarter of the total. One known address holding five leaves 3 reserved, so
  // strangers get 40 - 5 - 3 = 32; holding nine it reserves nothing, and they get 31. Two known
  // would reserve 16, but the quarter caps it at 10, leaving 30.
  const struct {
    const char* what;
    size_t total, perAddress, known, knownHeld, strangers;
  } cases[] = {
      {"none known", 40, 64, 0, 0, 40},
      {"one known", 40, 64, 1, 0, 32},
      {"the billing agent with its five links", 40, 64, 1, 5, 32},
      {"the billing agent past its share", 40, 64, 1, 9, 31},
      {"within a quarter of the module", 40, 64, 2, 0, 30},
      {"each within its own limit", 40, 3, 2, 0, 34},
      {"as many known as the listener keeps", 12000, 8, 32, 0, 11744},
  };
  for (const auto& c : cases) {
    Places places(c.total, c.perAddress);
    std::vector<DWORD> known;
    for (size_t i = 0; i < c.known; ++i) known.push_back(inet_addr(("127.0.2." + std::to_string(i + 1)).c_str()));
    places.Know(known);
    SOCKET id = 1;
    // The first known address holds them all, so a case with knownHeld above zero needs at least
    // one known.
    for (size_t i = 0; i < c.knownHeld; ++i) ASSERT_EQ(places.Take(id++, known[0], kAccepted).verdict, Verdict::Room);
    // Strangers holding one each, whom nobody's newcomer may cut.
    size_t strangers = 0;
    while (places.Take(id++, htonl(0x7F030000 + strangers), kAccepted).verdict == Verdict::Room) ++strangers;
    EXPECT_EQ(strangers, c.strangers) << c.what;
    // What strangers leave is the known addresses' to take.
    for (const DWORD address : known)
      for (size_t held = places.HeldBy(address); held < c.perAddress && places.Held() < c.total; ++held)
        EXPECT_EQ(places.Take(id++, address, kAccepted).verdict, Verdict::Room) << c.what;
  }
}

// Another module's newcomer takes a stranger's place, never a known address's, whatever either
// holds; an address told known later leaves the strangers that give way, and joins them once no
// longer known.
TEST(Places, AnotherModulesNewcomerNeverTakesTheKnownAddressesPlaces) {
  // Nine of the twenty places are taken, so no limit interferes with GiveWay. It takes the
  // victim's place off the count itself: Address(2) goes from 4 to 3 although Address(1) holds 5,
  // then Address(1), no longer known, goes from 5 to 4.
  Places places(20, 64);
  SOCKET id = 1;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(places.Take(id++, Address(1), kAccepted).verdict, Verdict::Room);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(places.Take(id++, Address(2), kAccepted).verdict, Verdict::Room);
  places.Know({Address(1)});
  Places::Admission admission = places.GiveWay(0);
  EXPECT_EQ(admission.verdict, Verdict::Evicting);
  EXPECT_EQ(admission.victimIpv4, Address(2));
  places.Know({});
  admission = places.GiveWay(0);
  EXPECT_EQ(admission.verdict, Verdict::Evicting);
  EXPECT_EQ(admission.victimIpv4, Address(1));
  // The list may name an address twice; its places are kept from GiveWay all the same.
  places.Know({Address(1), Address(1)});
  EXPECT_EQ(places.GiveWay(0).verdict, Verdict::Evicting);  // Address(2)'s third
  EXPECT_EQ(places.GiveWay(0).verdict, Verdict::Full);      // a seat's two, and the known address's four
  EXPECT_EQ(places.HeldBy(Address(1)), 4u);
  EXPECT_EQ(places.HeldBy(Address(2)), 2u);
}

// Places held before the newcomer comes: by whom and how long ago they were last active.
struct Held {
  // The last number of the address, as Address() takes it.
  int address;
  seconds idle;
};

struct PlaceCase {
  const char* what;
  size_t total, perAddress;
  // In order of arrival: the place at index i gets socket i + 1, and the order decides between
  // equally idle places.
  std::vector<Held> held;
  int newcomer;
  Verdict verdict;
  // Must be set when the verdict is Evicting, and is not looked at otherwise.
  std::optional<size_t> victim = {};  // an index into held
  std::vector<int> known = {};        // the addresses the service knows
};

class PlacesCases : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlacesCases, ANewcomerIsLetInRefusedOrTakesTheLongestIdlePlaceOfTheAddressHoldingTheMost) {
  const PlaceCase& c = GetParam();
  Places places(c.total, c.perAddress);
  std::vector<DWORD> known;
  for (const int address : c.known) known.push_back(Address(address));
  // Told before the places are filled, so the reserved share already bounds the strangers among
  // them.
  places.Know(known);
  // The newcomer comes 1000 seconds after the others were accepted, so even a place idle for 600
  // was last active after its acceptance.
  const seconds latest = seconds(1000);
  for (size_t i = 0; i < c.held.size(); ++i) {
    // Each held place must itself find room, so a case cannot start from places that Take would
    // refuse.
    ASSERT_EQ(places.Take(SOCKET(i + 1), Address(c.held[i].address), kAccepted).verdict, Verdict::Room);
    // LastActive hands out the stored tick count by reference, in the clock's own units since its
    // epoch; writing it sets how idle the place looks.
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
    // The victim is counted out and the newcomer in by the same Take, so the total stands still
    // while the victim's socket is still open.
    EXPECT_EQ(places.Held(), before) << c.what;
    // The victim's owner gives the place back once closed: nothing more is counted out.
    places.Give(admission.victim);
    EXPECT_EQ(places.Held(), before) << c.what;
    EXPECT_EQ(places.HeldBy(Address(c.newcomer)),
              1u + std::count_if(c.held.begin(), c.held.end(), [&](const Held& h) { return h.address == c.newcomer; }));
  } else {
    // A refused newcomer leaves nothing behind in the count.
    EXPECT_EQ(places.Held(), before + (c.verdict == Verdict::Room ? 1 : 0)) << c.what;
  }
}

const seconds kLong(600), kShort(1);

// So many places of the address, each idle as long.
std::vector<Held> Of(int address, size_t count, seconds idle) { return std::vector<Held>(count, Held{address, idle}); }
// Keeps the order of both lists, on which the victim indexes of the cases rely.
std::vector<Held> operator+(std::vector<Held> first, const std::vector<Held>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// The console PC's two links in a crowd of threes, which leaves the desk's share alone.
const std::vector<Held> kThreesBesideTheConsole =
    Of(9, 2, kShort) + Of(1, 3, kLong) + Of(2, 3, kLong) + Of(3, 3, kLong);

// Where a stranger meets the reserved share, the module is full for it early: with 10 places, 5
// held by the known address and 3 by a stranger, the last 2 are kept back, so the newcomer must
// evict. A known address past its share needs only a stranger holding three: it holds 8 itself,
// yet takes the longest idle of the 3, at index 9. In the crowd of threes, three addresses tie;
// the case expects the last to reach three, whose oldest place is index 8.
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
                  Verdict::Full},
        // The billing agent's five links beside strangers holding three: a stranger's newcomer
        // cuts a stranger's.
        PlaceCase{.what = "a stranger's newcomer cuts a stranger, never a known address holding more",
                  .total = 10,
                  .perAddress = 8,
                  .held = Of(9, 5, kLong) + Of(1, 3, kShort),
                  .newcomer = 2,
                  .verdict = Verdict::Evicting,
                  .victim = 5,
                  .known = {9}},
        PlaceCase{.what = "nobody's but a known address's holds more than two",
                  .total = 10,
                  .perAddress = 8,
                  .held = Of(9, 5, kLong) + Of(1, 2, kLong) + Of(2, 1, kLong),
                  .newcomer = 3,
                  .verdict = Verdict::Full,
                  .known = {9}},
        PlaceCase{.what = "a known address's newcomer finds the desk's place",
                  .total = 12,
                  .perAddress = 3,
                  .held = kThreesBesideTheConsole,
                  .newcomer = 9,
                  .verdict = Verdict::Room,
                  .known = {9}},
        PlaceCase{.what = "a stranger's newcomer in that crowd cuts a stranger's third",
                  .total = 12,
                  .perAddress = 3,
                  .held = kThreesBesideTheConsole,
                  .newcomer = 4,
                  .verdict = Verdict::Evicting,
                  .victim = 8,
                  .known = {9}},
        PlaceCase{.what = "a known address's newcomer past its share takes a place of a stranger holding three",
                  .total = 14,
                  .perAddress = 64,
                  .held = Of(9, 8, kShort) + Of(1, 1, kShort) + Of(1, 1, kLong) + Of(1, 1, kShort) + Of(2, 2, kLong) +
                          Of(3, 1, kLong),
                  .newcomer = 9,
                  .verdict = Verdict::Evicting,
                  .victim = 9,
                  .known = {9}},
        PlaceCase{.what = "a known address's newcomer never cuts a seat's two links",
                  .total = 14,
                  .perAddress = 64,
                  .held = Of(9, 8, kShort) + Of(1, 2, kLong) + Of(2, 2, kLong) + Of(3, 2, kLong),
                  .newcomer = 9,
                  .verdict = Verdict::Full,
                  .known = {9}}));

TEST(Places, AGivenPlaceIsCountedOutOnceAndAnAddressKeepsItsLoopWhileItHasConnectionsThere) {
  Places places(10, 64);
  EXPECT_EQ(places.Take(1, Address(1), kAccepted).verdict, Verdict::Room);
  EXPECT_EQ(places.Take(2, Address(1), kAccepted).verdict, Verdict::Room);
  EXPECT_FALSE(places.LoopOf(Address(1)));  // in the doorway
  // Only settling gives the address a loop; taking a place does not.
  places.Settle(1, 3);
  EXPECT_EQ(places.LoopOf(Address(1)), 3u);
  places.Settle(2, 3);
  places.Give(1);
  // The second Give for the same socket must change nothing, or the count would lose socket 2's
  // place as well.
  places.Give(1);
  EXPECT_EQ(places.HeldBy(Address(1)), 1u);
  // Socket 2 is still settled on loop 3, so the address keeps it until that one is given back too.
  EXPECT_EQ(places.LoopOf(Address(1)), 3u);
  places.Give(2);
  EXPECT_EQ(places.Held(), 0u);
  EXPECT_FALSE(places.LoopOf(Address(1)));
}

}  // namespace
