// Test helpers: a fresh sim device and engine state in the running test
// process, and the engine started on it.
#pragma once

#include "graphics/drawing.h"
#include "platform/engine.h"
#include "platform/host_window_proc.h"
#include "platform/presentation.h"
#include "platform/standin/sim_device.h"
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The device and the whole program as at program start: no window,
// display or frame buffer, TrackedBytes 0, every hook and fault gone.
void ResetWorld();
// ResetWorld, then the start-up steps the engine needs and StartGraphics.
void StartEngineForTest();
// A folder of its own for one test, made empty; removed by the next call
// with the same name.
std::string FreshFolder(const std::string& name);
// The bytes of a file, or "" when there is none.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// Every entry under a folder by its path below it ("sub/x.txt"), sorted;
// links as they are, not followed.
std::vector<std::string> Tree(const std::string& root);

// The sim device's call log and message boxes, one line, '\r' shown as \r:
// "log: A | B | C boxes: [caption|text] ...". For death tests, which can
// only match what the child wrote.
std::string SimDump();
// Writes SimDump to standard error when the process ends through exit().
void DumpSimAtExit();

// Checks that the call log holds entries starting with these prefixes, in
// this order (others may stand between them).
::testing::AssertionResult LogInOrder(const std::vector<std::string>& prefixes);
