// The stored form of the database password: the cipher's output as lower-case hexadecimal,
// four digits per 16-bit unit. The cipher key is the setting "dbbase"/"pwdkey".
#pragma once

#include <string>

namespace agentconfig {

constexpr int kCipherRounds = 32;
constexpr int kCipherOutputUnits = 41;
constexpr const wchar_t* kDefaultCipherKey = L"quorplenmavt";

std::wstring CipherKey();

// Pairs of hexadecimal digits into bytes; stops at the first character that is not a digit
// (or a lone last digit) and then returns -1, keeping the bytes made so far; else the count.
int HexToBytes(const std::string& text, unsigned char* out, int capacity);

// The plain password of a stored form; the bytes before a bad digit or a zero unit count.
std::wstring ReadStoredPassword(const std::wstring& stored);
// Empty when the password's enciphered form does not fit the cipher's 41 units.
bool MakeStoredPassword(const std::wstring& plain, std::wstring* stored);

}  // namespace agentconfig
