// The frame the installer draws into: 800 x 600 pixels of RGB565.
#pragma once

constexpr int FrameWidth = 800;
constexpr int FrameHeight = 600;
