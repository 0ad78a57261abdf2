/*
 * Sorts a voice service package by its command into one of three forms: a seat's push, a list of
 * records, or plain bytes. ReadServiceReply fills only the member of ServiceReply that belongs to
 * the command, so a receiver must look at command first. An empty result means the package is
 * dropped, while an exception from a list reader passes through to the caller.
 */
#include "replies/service_reply.h"

#include <merix/log.h>
#include <monitor/list_cut.h>
#include <net/protocol/voice_commands.h>

#include <algorithm>

std::vector<std::shared_ptr<tagTextVoiceCmd>> ReadTextVoices(package& reader) {
  const DWORD count = reader.ReadU32();
  // The limit is applied before reading, so for a count of 25 ten records are read, the other
  // fifteen stay unread in the package, and LogListCut is given 10 and 25.
  const DWORD kept = std::min<DWORD>(count, TextVoiceTable::kMaxEntries);
  std::vector<std::shared_ptr<tagTextVoiceCmd>> records;
  for (DWORD i = 0; i < kept; ++i) {
    auto record = std::make_shared<tagTextVoiceCmd>();
    record->id = reader.ReadU32();
    reader.ReadWStr1024(record->text);
    reader.ReadWStr255(record->voiceFile);
    record->type = reader.ReadU32();
    records.push_back(std::move(record));
  }
  LogListCut(CMD_QUERY_TEXTVOICE, kept, count);
  return records;
}

namespace {

void ReadList(package& reader, ServiceReply& reply) {
  if (reply.command == CMD_QUERY_OFFLINE_CLIENTS) reply.offlineSeats = ReadOfflineSeats(reader);
  if (reply.command == CMD_QUERY_TEXTVOICE) reply.textVoices = ReadTextVoices(reader);
  if (reply.command == CMD_QUERY_NOMALCAST) reply.nomalCasts = ReadNomalCasts(reader);
  if (reply.command == CMD_QUERY_TIMECAST) reply.themes = ReadTimeCasts(reader);
  if (reply.command == CMD_QUERY_SETTIMECAST) reply.timeRows = ReadTimeRows(reader);
}

}  // namespace

std::optional<ServiceReply> ReadServiceReply(package& reader) {
  if (!reader.IsStatusOk()) return std::nullopt;
  ServiceReply reply;
  reply.command = reader.Command();
  switch (reply.command) {
    case CMD_CALLADMIN:
    case CMD_SENDMSG2MONITOR:
      if (std::optional<SeatMessage> message = ReadSeatMessage(reader, reply.command)) {
        // A single push is wrapped as a group of one, so that it has the same form as several
        // pushes of a seat merged together.
        reply.seatMessages.emplace();
        reply.seatMessages->Add(std::move(*message));
        return reply;
      }
      return std::nullopt;
    case CMD_QUERY_OFFLINE_CLIENTS:
      // Without this test a package of the header alone would go on to ReadOfflineSeats; the other
      // lists have no such check and go straight to their readers.
      if (reader.Length() <= PACKAGE_HEADER_SIZE) return std::nullopt;
      [[fallthrough]];
    case CMD_QUERY_TEXTVOICE:
    case CMD_QUERY_NOMALCAST:
    case CMD_QUERY_TIMECAST:
    case CMD_QUERY_SETTIMECAST:
      ReadList(reader, reply);
      return reply;
    default:
      break;
  }
  // The smaller of the two bounds the copy below, so a stated length beyond the buffer cannot make
  // it read past the end.
  const DWORD length = std::min(reader.Length(), reader.Capacity());
  if (length > PACKAGE_BUFFER_SIZE) {
    AfxLogNoise(AfxGetProgramLog(), L"UIMainView::OnNetCallback->0x%X of %u bytes dropped: longer than a reply can be.",
                reply.command, length);
    return std::nullopt;
  }
  reply.bytes.assign(reader.Data(), reader.Data() + length);
  return reply;
}
