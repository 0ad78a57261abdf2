/*
 * Stands in for the remote database link without a socket: a statement goes to the café database
 * and its reply package is split into success, reply and error text. Setting down makes calls fail
 * before they reach the café.
 */
#pragma once
#include <net/package.h>
#include <server/cloud/remote_db.h>

#include "cafe_database.h"

#include <atomic>

// The remote module reached in-process: statements go straight to the café database.
class FakeRemoteDb : public merix::IRemoteDb {
 public:
  explicit FakeRemoteDb(CafeDatabase& cafe) : m_cafe(cafe) {}

  bool ExecuteSQL(const std::wstring& sql, std::vector<BYTE>* reply, std::wstring* error) override {
    if (down) {
      if (error) *error = L"link down";
      return false;
    }
    std::vector<BYTE> answer = m_cafe.Answer(sql);
    package read(answer.data(), static_cast<DWORD>(answer.size()));
    if (!read.IsStatusOk()) {
      if (error) {
        wchar_t text[260];
        read.ReadWStr260(text);
        *error = text;
      }
      return false;
    }
    // Moved out only on success; on failure the caller's reply is left as it was.
    if (reply) *reply = std::move(answer);
    return true;
  }

  std::atomic<bool> down{false};

 private:
  CafeDatabase& m_cafe;
};
