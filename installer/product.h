// The product this installer installs: the built-in settings of the build
// (settings.h), or the product block in Setup.exe's resources, which
// replaces them at start. Every page, the shortcut and the uninstall entry
// take their product texts from here.
#pragma once

#include "codec/product_block.h"

extern ProductInfo Product;

// The built-in settings, as at program start.
void ResetProduct();
