// The console's readers of the services' replies, as its workers run them: the voice service's
// replies and list replies on the way to the window's inbox, the broadcast page's results, the
// cloud service's evasion and white lists, the idle seats, and the voice end's state that the
// hello reply carries. Any reply is read or refused with a std::exception (the workers drop it);
// what is kept stays within what the console keeps or shows.
#include <cwchar>
#include <exception>

#include <monitor/link_checks.h>
#include <monitor/text_voice_table.h>
#include <net/protocol/voice_commands.h>
#include <replies/cast_records.h>
#include <replies/evasion_rows.h>
#include <replies/service_reply.h>

#include "fuzz_home.h"
#include "fuzz_input.h"

namespace {

// The voice service's commands whose replies reach the inbox's reader; the last is any other.
constexpr DWORD kVoiceReplies[] = {CMD_CALLADMIN,         CMD_SENDMSG2MONITOR, CMD_QUERY_OFFLINE_CLIENTS,
                                   CMD_QUERY_TEXTVOICE,   CMD_QUERY_NOMALCAST, CMD_QUERY_TIMECAST,
                                   CMD_QUERY_SETTIMECAST, CMD_QUERY_SYSSET,    CMD_MONITOR_HELLO};
constexpr size_t kVoiceReplyCount = sizeof(kVoiceReplies) / sizeof(kVoiceReplies[0]);

enum OtherReader : uint8_t {
  kAddedTimeRow,
  kIdIfDone,
  kCurrentEvasions,
  kEvasionHistory,
  kAddedWhiteUsers,
  kWhiteUsers,
  kHostList,
  kVoiceEndState,
  kOtherReaders
};

bool NameFits(const std::wstring& name) { return name.size() <= static_cast<size_t>(kWhiteNameMaxLength); }

void ReadVoiceReply(DWORD command, bool failed, const std::vector<BYTE>& body) {
  std::vector<BYTE> bytes = RequestPackage(command, 0, body);
  if (failed) bytes[20] = 1;  // the status field
  package reader(bytes.data(), static_cast<DWORD>(bytes.size()));
  const std::optional<ServiceReply> reply = ReadServiceReply(reader);
  if (!reply) return;
  Promise(reply->command == command, "a reply keeps its command");
  Promise(reply->textVoices.size() <= static_cast<size_t>(TextVoiceTable::kMaxEntries),
          "at most the table's text voices");
  Promise(reply->bytes.size() <= PACKAGE_BUFFER_SIZE, "no package kept whole beyond a reply's buffer");
  Promise(!reply->seatMessages || !reply->seatMessages->host.empty(), "a message names its seat");
}

void ReadOther(OtherReader which, const std::vector<BYTE>& body) {
  std::vector<BYTE> bytes = RequestPackage(0, 0, body);
  package reader(bytes.data(), static_cast<DWORD>(bytes.size()));
  switch (which) {
    case kAddedTimeRow:
      ReadAddedTimeRow(reader);
      break;
    case kIdIfDone:
      ReadIdIfDone(reader);
      break;
    case kCurrentEvasions:
      for (const EvasionRow& row : ReadCurrentEvasions(reader).rows) Promise(NameFits(row.name), "a seat name fits");
      break;
    case kEvasionHistory: {
      const EvasionHistory history = ReadEvasionHistory(reader);
      Promise(history.rows.size() <= history.count, "no more rows than the reply counts");
      for (const EvasionRow& row : history.rows) Promise(NameFits(row.name), "a seat name fits");
      break;
    }
    case kAddedWhiteUsers:
    case kWhiteUsers:
      for (const WhiteUserRecord& record : which == kWhiteUsers ? ReadWhiteUsers(reader) : ReadAddedWhiteUsers(reader))
        Promise(NameFits(record.name) && NameFits(record.mac), "a white-list entry fits");
      break;
    case kHostList:
      for (const auto& host : ReadHostList(reader))
        Promise(std::wcslen(host->name) < sizeof(host->name) / sizeof(wchar_t), "a seat name ends in its field");
      break;
    case kVoiceEndState:
      Promise(ReadVoiceEndState(bytes).has_value() == (bytes.size() >= PACKAGE_HEADER_SIZE + 5),
              "the state is read exactly when the reply holds it");
      break;
    default:
      break;
  }
}

// Reads one reply as the fuzzer's first byte chooses; a refused reply is dropped, as the worker does.
void ReadChosen(uint8_t choice, const std::vector<BYTE>& body) try {
  if (choice < 2 * kVoiceReplyCount)
    ReadVoiceReply(kVoiceReplies[choice / 2], choice % 2 != 0, body);
  else
    ReadOther(static_cast<OtherReader>((choice - 2 * kVoiceReplyCount) % kOtherReaders), body);
} catch (const std::exception&) {
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = MakeFuzzHome(L"tolvanemonitor");
  const uint8_t choice = size ? data[0] : 0;
  ReadChosen(choice, std::vector<BYTE>(data + (size ? 1 : 0), data + size));
  return 0;
}
