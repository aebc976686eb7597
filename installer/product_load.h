// At start: the product block in Setup.exe's own resources, when there is
// one, replaces the built-in product; the window takes its title.
#pragma once

// A block that does not read is damaged media: a box, and the run ends
// with nothing installed.
void LoadProduct();

// A Setup.exe that carries its media (platform/media_archive.h) reads
// them from inside itself from here on; media inside that do not read
// (cut short, bytes added, another's media) are a damaged Setup.exe: a
// box, and the run ends with nothing installed.
void LoadOwnMedia();
