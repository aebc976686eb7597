// Pieces the benchmarks share: text to pack and a way to keep the tools'
// lines out of the report.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

// The system's C headers, concatenated in name order and cut to size
// bytes; repeated when there are too few, fallback when there are none.
inline std::string HeaderText(std::size_t size, const std::string& fallback) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator("/usr/include", fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec) && it->path().extension() == ".h") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::string b;
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        b.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (b.size() >= size) break;
    }
    if (b.empty()) b = fallback;
    while (b.size() < size) b += b;
    b.resize(size);
    return b;
}

// Standard output goes to /dev/null while one of these lives.
struct QuietStdout {
    int saved;
    QuietStdout() {
        std::fflush(stdout);
        saved = ::dup(1);
#ifdef _WIN32
        int null = ::open("NUL", O_WRONLY);
#else
        int null = ::open("/dev/null", O_WRONLY);
#endif
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;
};

}  // namespace bench
