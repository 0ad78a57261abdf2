/*
 * Reads the remote database's seat table into RemoteSeat records. The query and the reader belong
 * together: ReadRemoteSeats takes the fields in the order the SELECT names them and refuses a
 * reply without exactly four columns.
 */
#include <server/cloud/remote_seats.h>

#include <stdexcept>

#include <net/package.h>
#include <net/result_set.h>

#include <server/cloud/cloud_log.h>

namespace merix {

const wchar_t kSelectRemoteSeats[] = L"SELECT MACHINE,ip,mac,admin FROM main.tPcBaseInfo";

namespace {

// Texts are read with room to spare so that one long value skips its row, not the table.
constexpr DWORD kReadBound = 1024;

}  // namespace

// False means no rows or a wrong shape. A reply that breaks off midway still gives true, with the
// seats read so far.
bool ReadRemoteSeats(const std::vector<BYTE>& reply, std::vector<RemoteSeat>& seats, const wchar_t* caller) {
  package pkg(const_cast<BYTE*>(reply.data()), static_cast<DWORD>(reply.size()));
  try {
    ResultSetShape shape = ReadResultSetShape(pkg);
    if (shape.rows == 0 || shape.cols != 4) return false;
    wchar_t name[kReadBound];
    wchar_t mac[kReadBound];
    for (DWORD row = 0; row < shape.rows; ++row) {
      DWORD nameLength = pkg.ReadWStrBounded(name, kReadBound);
      DWORD ip = pkg.ReadU32();
      DWORD macLength = pkg.ReadWStrBounded(mac, kReadBound);
      DWORD admin = pkg.ReadU32();
      // Tested only after all four fields are read, so that skipping leaves the package at the
      // next row.
      if (nameLength > kRemoteSeatTextMax || macLength > kRemoteSeatTextMax) {
        CloudNoise(L"CCloudSev::%s->seat text too long, row of ip=%s skipped.", caller, IpText(ip).c_str());
        continue;
      }
      seats.push_back({name, ip, mac, static_cast<BYTE>(admin == 1)});
    }
  } catch (const std::out_of_range&) {
    CloudNoise(L"CCloudSev::%s->catch(...).", caller);
  }
  return true;
}

}  // namespace merix
