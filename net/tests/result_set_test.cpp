/*
 * Writes rows of cells into a package and checks the bytes and the values read back. The set
 * starts with the row count and the column count, followed by the cells. The number of rows is not
 * given up front, so rows are closed with EndRow and Finish is called before the package is read.
 */
#include <gtest/gtest.h>

#include <net/result_set.h>

namespace {

TEST(ResultSet, EmptySetIsTheTwoCounts) {
  BYTE buffer[PACKAGE_BUFFER_SIZE];
  package pkg;
  pkg.Init(buffer, 258, 0);
  ResultSetWriter rows(pkg, 3);
  rows.Finish();
  // Row count 0 comes first, then column count 3.
  const BYTE expected[] = {0, 0, 0, 0, 3, 0, 0, 0};
  ASSERT_EQ(pkg.Length(), 48u);
  EXPECT_EQ(0, std::memcmp(buffer + 40, expected, 8));
}

TEST(ResultSet, CellsFollowRowByRowAndTheRowCountIsPatched) {
  BYTE buffer[PACKAGE_BUFFER_SIZE];
  package pkg;
  pkg.Init(buffer, 258, 0);
  pkg.WriteU32(0xAAAA);  // a field before the set: the patch must hit the set's own count
  ResultSetWriter rows(pkg, 3);
  for (int i = 0; i < 2; ++i) {
    rows.AddInteger(i);
    rows.AddFloat(i + 0.5);
    rows.AddText(i == 0 ? L"网吧" : L"");
    rows.EndRow();
  }
  rows.Finish();

  package in(buffer, pkg.Length());
  EXPECT_EQ(in.ReadU32(), 0xAAAAu);
  const ResultSetShape shape = ReadResultSetShape(in);
  EXPECT_EQ(shape.rows, 2u);
  EXPECT_EQ(shape.cols, 3u);
  wchar_t text[260];
  for (int i = 0; i < 2; ++i) {
    // Cells carry no type mark, so they must be read in the order and with the types they were
    // written.
    EXPECT_EQ(in.ReadI32(), i);
    EXPECT_EQ(in.ReadF64(), i + 0.5);
    in.ReadWStr260(text);
    EXPECT_EQ(std::wstring(text), i == 0 ? L"网吧" : L"");
  }
  EXPECT_EQ(in.Position(), pkg.Length());
}

}  // namespace
