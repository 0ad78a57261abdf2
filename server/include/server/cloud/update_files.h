#pragma once
#include <string>

class package;

namespace merix {

// The two sets of update files: the billing agent's and the console's, each in its own folder
// under the program folder; the core library's file in the program folder belongs to both.
enum class UpdateSet { Assist, Monitor };

// Bytes of one file per reply, and per piece of a reply.
constexpr unsigned kUpdateChunkBytes = 61440;
constexpr unsigned kUpdatePieceBytes = 4096;

class UpdateFileValues;

// The list reply: u32 n, then n times the file name and its value. Only the files the reply holds
// are listed, and only their values are taken, from those kept while the files stay as they were;
// a large file whose value is still being read is left to a later list.
void WriteUpdateList(UpdateSet set, UpdateFileValues& values, package& reply);

// Reads the name and the offset of a chunk request and writes the file's pieces from there, or
// the error reply "send file err.".
void WriteUpdateChunk(UpdateSet set, package& request, package& reply);

// A name of the update folder itself: no folder part, no "..", not absolute.
bool IsPlainUpdateName(const std::wstring& name);

}  // namespace merix
