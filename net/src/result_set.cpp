/*
 * Opens a result set with a row count of 0, whose offset is kept, and the column count; reading
 * takes them in the same order.
 */
#include <net/result_set.h>

ResultSetWriter::ResultSetWriter(package& pkg, DWORD cols) : m_pkg(pkg), m_rowsOffset(pkg.Position()) {
  m_pkg.WriteU32(0);
  m_pkg.WriteU32(cols);
}

ResultSetShape ReadResultSetShape(package& pkg) {
  const DWORD rows = pkg.ReadU32();
  const DWORD cols = pkg.ReadU32();
  return {rows, cols};
}
