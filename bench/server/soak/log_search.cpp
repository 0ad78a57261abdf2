/*
 * Remembers how far into a log it has read, so that each look starts there and passes only ended
 * lines to the match.
 */
#include "log_search.h"

#include <filesystem>
#include <fstream>

LogSearch::LogSearch(std::string path, Match match) : m_path(std::move(path)), m_match(std::move(match)) {
  std::error_code error;
  m_offset = std::filesystem::file_size(m_path, error);
  if (error) m_offset = 0;
}

bool LogSearch::Found() {
  if (m_found) return true;
  std::ifstream in(m_path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(m_offset));
  std::string line;
  while (!m_found && std::getline(in, line)) {
    if (in.eof()) {  // no line end yet: the rest comes at a later look
      m_partial += line;
      m_offset += line.size();
      break;
    }
    m_offset += line.size() + 1;
    // With "ab" kept from one look and "c" ended at the next, the match sees "abc" once.
    m_found = m_match(m_partial + line);
    m_partial.clear();
  }
  return m_found;
}
