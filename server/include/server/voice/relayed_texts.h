#pragma once
#include <cstddef>
#include <string>

namespace merix {

// What a seat or a console reads of a relayed message, and what the service keeps of a seat's
// name: the text and its writer's name, cut with a mark, so that no peer can make the others show
// or speak an endless text, nor the service hold one.
constexpr size_t kRelayedTextChars = 400;
constexpr size_t kRelayedNameChars = 64;

std::string RelayedText(const std::string& text);
std::string RelayedName(const std::string& name);

}  // namespace merix
