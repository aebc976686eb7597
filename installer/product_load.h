// At start: the product block in Setup.exe's own resources, when there is
// one, replaces the built-in product; the window takes its title.
#pragma once

// A block that does not read is damaged media: a box, and the run ends
// with nothing installed.
void LoadProduct();
