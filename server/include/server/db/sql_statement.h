#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// A statement whose text is fixed by our code; every value that comes from
// outside travels as a bound parameter, never inside the text.
using SqlValue = std::variant<std::int64_t, std::string>;  // text as UTF-8

struct SqlStatement {
  std::string sql;
  std::vector<SqlValue> args{};
};
