/*
 * Makes a queue item whose length includes the terminating zero: "abc" gives 4, and an empty body
 * allocates no text.
 */
#include <monitor/net_cmd_item.h>

#include <cstring>

std::unique_ptr<NetCmdItem> NetCmdItem::Make(DWORD command, const std::string& body) {
  auto item = std::make_unique<NetCmdItem>();
  item->command = command;
  if (!body.empty()) {
    item->length = static_cast<int>(body.size() + 1);
    item->text = std::make_unique<char[]>(body.size() + 1);
    std::memcpy(item->text.get(), body.c_str(), body.size() + 1);
  }
  return item;
}
