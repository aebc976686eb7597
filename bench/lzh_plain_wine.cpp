// bench_lzh_plain's comparison in the Windows build (lzh_compare.h), for
// bench/lzh_plain_wine.sh to run under Wine: our codec, with PackFile and
// UnpackFile through the Windows file layer, against the plain
// implementation over memory and through stdio, built with Setup.exe's
// flags. The text input is a file made on the Linux side (a tar of
// /usr/include cut to 8 MiB), as there is no tar to call here; the other
// inputs are made in the program as bench_lzh_plain makes them. Works in a
// folder of its own below the current one and removes it at the end.
//
// bench_lzh_plain_wine TEXTFILE [runs [input]]   (5 runs, all inputs by default)
#include "bench/lzh_compare.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_lzh_plain_wine TEXTFILE [runs [text|random|same|mixed]]\n");
        return 2;
    }
    lzh_compare::Bytes text = lzh_compare::ReadAll(argv[1]);
    if (text.size() < lzh_compare::TextSize) {
        std::fprintf(stderr, "bench_lzh_plain_wine: %s holds %lu bytes; it needs %lu\n", argv[1],
                     static_cast<unsigned long>(text.size()), static_cast<unsigned long>(lzh_compare::TextSize));
        return 2;
    }
    text.resize(lzh_compare::TextSize);
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (runs < 1) runs = 1;
    std::vector<lzh_compare::Input> inputs = lzh_compare::MakeInputs(std::move(text));
    std::filesystem::path work = std::filesystem::current_path() / "bench-lzh-plain-work";
    std::filesystem::remove_all(work);
    lzh_compare::Run(inputs, runs, argc > 3 ? argv[3] : nullptr, work);
    std::filesystem::remove_all(work);
    return 0;
}
