#pragma once
#include <string>
#include <vector>

#include <win/types.h>

namespace merix {

// One row of the café system's seat table.
struct RemoteSeat {
  std::wstring name;
  DWORD ip = 0;
  std::wstring mac;
  BYTE admin = 0;  // 1 for an administrator's seat
};

// The statement that reads the whole seat table.
extern const wchar_t kSelectRemoteSeats[];

// Longest name or MAC text a seat record keeps.
constexpr size_t kRemoteSeatTextMax = 39;

// Reads the rows of kSelectRemoteSeats from a reply package. Rows whose texts are longer than a
// seat record keeps are skipped with a log line naming caller; a row that cannot be read ends
// the reading (rows before it stay). False when the result set is not of the table's shape.
bool ReadRemoteSeats(const std::vector<BYTE>& reply, std::vector<RemoteSeat>& seats, const wchar_t* caller);

}  // namespace merix
