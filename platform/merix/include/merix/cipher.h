// The cipher of stored passwords: XTEA over 8-byte blocks of the text's UTF-16 bytes (little
// endian), the last block filled up with zero bytes, so the output takes a multiple of 4 units.
// The key text's UTF-16 bytes are folded into XTEA's 128-bit key.
#pragma once

#include <win/types.h>

// Enciphers length characters of text. *outUnits holds the capacity of out in 16-bit units and
// becomes the units written. FALSE (nothing written) when the output would not fit.
BOOL AfxEncipher(LPCWSTR text, int length, LPCWSTR key, int keyLength, BYTE* out, int* outUnits, int rounds, int flags);
// Deciphers units 16-bit units (whole blocks only; a last partial block is dropped) into a text
// of at most capacity units, the terminator included; the text ends at the first zero unit.
BOOL AfxDecipher(const BYTE* bytes, int units, LPCWSTR key, int keyLength, LPWSTR out, int capacity, int rounds,
                 int flags);
