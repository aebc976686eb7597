// The encoder's search trees: one binary tree of window positions for each
// first byte, ordered by their F-byte strings. InsertNode finds the longest
// match for a position (state.match_length, state.match_position) as it
// inserts it; DeleteNode takes out the position that leaves the window.
#pragma once

#include "codec/internal/lzh_state.h"

namespace lzh {

void InitTree();
void InsertNode(int r);
void DeleteNode(int p);

}  // namespace lzh
