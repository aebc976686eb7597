// The font's code page (vn.bin) as Unicode, for texts that leave the
// installer's own drawing: a shell link's description, say.
#pragma once

#include <string>

// The text's bytes as the font draws them, in UTF-8: the Vietnamese
// letters at their bytes, the built-in VGA glyphs (code page 437) at the
// bytes that keep them, ASCII as it is.
std::string VnTextUtf8(const std::string& bytes);
