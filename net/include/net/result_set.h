// The result-set body: u32 rows, u32 cols, then the cells row after row with no type tags
// (an integer as u32, a real as f64, anything else as a UTF-16 string field).
#pragma once

#include <net/package.h>

// Writes a result set into a package: the row count goes out as 0 and is patched by Finish.
class ResultSetWriter {
 public:
  ResultSetWriter(package& pkg, DWORD cols);
  void AddInteger(INT value) { m_pkg.WriteI32(value); }
  void AddFloat(double value) { m_pkg.WriteF64(value); }
  void AddText(const wchar_t* value) { m_pkg.WriteWStr(value); }
  void EndRow() { ++m_rows; }
  // Writes the number of rows ended so far.
  void Finish() { m_pkg.PatchU32(m_rowsOffset, m_rows); }
  DWORD Rows() const { return m_rows; }

 private:
  package& m_pkg;
  DWORD m_rowsOffset;
  DWORD m_rows = 0;
};

// Reads the two counts; the caller then reads the cells with the types its statement has.
struct ResultSetShape {
  DWORD rows;
  DWORD cols;
};
ResultSetShape ReadResultSetShape(package& pkg);
