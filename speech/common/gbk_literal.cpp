/*
 * Converts UTF-8 text to GBK and returns it unchanged when the conversion fails.
 */
#include "gbk_literal.h"

#include <speechsdk/gbk_text.h>

std::string Gbk(const std::string& utf8) { return gbk::FromUtf8(utf8).value_or(utf8); }
