// UTF-8, the game's text encoding, to and from the UTF-16 of Windows' wide
// calls. Only the platform's *_win32.cpp files include this.
#pragma once

#include <string>
#include <string_view>

// Malformed UTF-8 becomes U+FFFD, as Windows converts it.
std::wstring WideText(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf8Text(std::wstring_view wide);
