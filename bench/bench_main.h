// The benchmarks' main: the program's state as at its start, as every
// program of the installer starts (ResetForRun), then Google Benchmark.
#pragma once

#include "installer/run_state.h"
#include "platform/standin/sim_device.h"

#include <benchmark/benchmark.h>

#define MAVO_BENCHMARK_MAIN()                                   \
    int main(int argc, char** argv) {                           \
        sim::Reset();                                           \
        ResetForRun();                                          \
        ::benchmark::Initialize(&argc, argv);                   \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        ::benchmark::RunSpecifiedBenchmarks();                  \
        ::benchmark::Shutdown();                                \
        return 0;                                               \
    }
