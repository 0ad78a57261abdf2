// A package under construction or being read: a view on a byte buffer whose first 40 bytes are
// the header, a capacity and a position. It never owns the bytes.
//
// Texts are wchar_t in memory and UTF-16 on the wire: a string field is u32 n (UTF-16 units),
// the units, a zero unit. Narrow fields are u32 n (bytes), the bytes, a zero byte.
// Every failing read, and every write that would pass the capacity, throws std::out_of_range
// with the text "package out of range".
#pragma once

#include <merix/package_header.h>
#include <win/types.h>

class package {
 public:
  package() = default;
  // A view on bytes; for a received package the capacity is its length and the position 40.
  package(BYTE* data, DWORD capacity, DWORD position = PACKAGE_HEADER_SIZE)
      : m_data(data), m_capacity(capacity), m_position(position) {}

  // Binds the buffer (capacity 65536, or the one given) and writes a fresh header.
  void Init(BYTE* buffer, DWORD command, DWORD sequence) { Init(buffer, PACKAGE_BUFFER_SIZE, command, sequence); }
  void Init(BYTE* buffer, DWORD capacity, DWORD command, DWORD sequence);

  void WriteU32(DWORD value);
  void WriteI32(INT value);
  void WriteByte(BYTE value);
  void WriteF64(double value);
  void WriteBytes(const void* bytes, DWORD count);
  void WriteWStr(const wchar_t* text);
  void WriteWStrN(const wchar_t* text, DWORD n);  // exactly the first n characters
  void WriteStr(const char* text);
  void WriteStrN(const char* text, DWORD n);
  // Status 1 and the error text at the current position.
  void SetError(const wchar_t* text);
  // Overwrites a u32 already written at offset (a result set's row count).
  void PatchU32(DWORD offset, DWORD value);

  DWORD ReadU32();
  INT ReadI32();
  BYTE ReadByte();
  double ReadF64();
  void ReadBytes(void* out, DWORD count);

  // Bounded readers: out must hold Bound characters (terminator included). Return n.
  DWORD ReadWStr20(wchar_t* out) { return ReadWStrBounded(out, 20); }
  DWORD ReadWStr32(wchar_t* out) { return ReadWStrBounded(out, 32); }
  DWORD ReadWStr40(wchar_t* out) { return ReadWStrBounded(out, 40); }
  DWORD ReadWStr64(wchar_t* out) { return ReadWStrBounded(out, 64); }
  DWORD ReadWStr100(wchar_t* out) { return ReadWStrBounded(out, 100); }
  DWORD ReadWStr255(wchar_t* out) { return ReadWStrBounded(out, 256); }
  DWORD ReadWStr260(wchar_t* out) { return ReadWStrBounded(out, 260); }
  DWORD ReadWStr1023(wchar_t* out) { return ReadWStrBounded(out, 1024); }
  DWORD ReadWStr1024(wchar_t* out) { return ReadWStrBounded(out, 1025); }
  DWORD ReadStr1023(char* out) { return ReadStrBounded(out, 1024); }
  DWORD ReadStr65535(char* out) { return ReadStrBounded(out, 65536); }
  DWORD ReadWStrBounded(wchar_t* out, DWORD bound);
  DWORD ReadStrBounded(char* out, DWORD bound);

  bool IsStatusOk() const { return Status() == 0; }
  DWORD Command() const { return HeaderField(8); }
  DWORD Sequence() const { return HeaderField(12); }
  DWORD Status() const { return HeaderField(20); }
  DWORD Length() const { return HeaderField(4); }

  BYTE* Data() const { return m_data; }
  DWORD Capacity() const { return m_capacity; }
  DWORD Position() const { return m_position; }
  void SetPosition(DWORD position) { m_position = position; }

 private:
  DWORD HeaderField(DWORD offset) const;
  void SetHeaderField(DWORD offset, DWORD value);
  BYTE* Reserve(DWORD count);     // room to write count bytes at the position
  const BYTE* Take(DWORD count);  // count readable bytes at the position
  DWORD ReadLimit() const;

  BYTE* m_data = nullptr;
  DWORD m_capacity = 0;
  DWORD m_position = 0;
};
