/*
 * Cuts relayed texts and names to their own character limits, marking the cut.
 */
#include <server/voice/relayed_texts.h>

#include <net/text_cut.h>

namespace merix {

std::string RelayedText(const std::string& text) { return CutAnsiWithMark(text, kRelayedTextChars); }

std::string RelayedName(const std::string& name) { return CutAnsiWithMark(name, kRelayedNameChars); }

}  // namespace merix
