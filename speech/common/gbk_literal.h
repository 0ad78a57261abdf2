// The libraries' own Chinese texts are written in UTF-8 here and leave the
// library in GBK, the callers' code page.
#ifndef SPEECH_GBK_LITERAL_H
#define SPEECH_GBK_LITERAL_H

#include <string>

std::string Gbk(const std::string& utf8);

#endif
