#include <net/result_set.h>

ResultSetWriter::ResultSetWriter(package& pkg, DWORD cols) : pkg_(pkg), rowsOffset_(pkg.Position()) {
  pkg_.WriteU32(0);
  pkg_.WriteU32(cols);
}

ResultSetShape ReadResultSetShape(package& pkg) {
  const DWORD rows = pkg.ReadU32();
  const DWORD cols = pkg.ReadU32();
  return {rows, cols};
}
