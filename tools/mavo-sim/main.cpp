// mavo-sim: runs the whole installer on the sim device, from a script of
// input, and saves screenshots of the frames it presents.
#include "installer/setup_driver.h"
#include "platform/standin/sim_device.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string ShotDir = "shots";
bool Quiet = false;

const char* const Usage =
    "usage: mavo-sim [options]\n"
    "Runs the installer on a simulated Windows device, without a display.\n"
    "  --script FILE     input to deliver (see the README for the commands)\n"
    "  --cwd DIR         the folder the installer starts in (its install media)\n"
    "  --drive L=DIR     the folder that drive L: stands for (default C: is SHOTS/drive-C)\n"
    "  --shots DIR       where screenshots go (default ./shots); the last frame is final.png\n"
    "  --no-mmx          pretend the processor lacks MMX\n"
    "  --stall MS        virtual time to wait for input after the script has ended (default 120000)\n"
    "  --quiet           print nothing but errors\n";

bool WritePng(const std::string& path, const std::vector<std::uint16_t>& frame) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, 800, 600, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(800 * 3);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            std::uint16_t c = frame[static_cast<std::size_t>(y) * 800 + x];
            // Widen each channel, repeating its top bits in the new low ones.
            int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
            row[x * 3] = static_cast<png_byte>((r << 3) | (r >> 2));
            row[x * 3 + 1] = static_cast<png_byte>((g << 2) | (g >> 4));
            row[x * 3 + 2] = static_cast<png_byte>((b << 3) | (b >> 2));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

void Shot(const std::string& name) {
    std::string file = (fs::path(ShotDir) / (name + ".png")).string();
    if (!WritePng(file, sim::LastFrame())) std::fprintf(stderr, "mavo-sim: cannot write %s\n", file.c_str());
    else if (!Quiet) std::printf("mavo-sim: screenshot %s\n", file.c_str());
}

std::string OneLine(const std::string& s) {
    std::string out;
    for (char c : s) out += (c == '\r') ? std::string(" / ") : std::string(1, c);
    return out;
}

void Summary() {
    Shot("final");
    if (Quiet) return;
    for (const sim::BoxRecord& b : sim::Boxes())
        std::printf("mavo-sim: box '%s': %s\n", b.caption.c_str(), OneLine(b.text).c_str());
    std::printf("mavo-sim: %d frames presented; screenshots in %s\n", sim::PresentCount(), ShotDir.c_str());
    std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "mavo-sim: %s\n%s", message.c_str(), Usage);
    std::exit(64);
}

}  // namespace

int main(int argc, char** argv) {
    std::string scriptFile, cwd;
    std::vector<std::pair<char, std::string>> drives;
    bool noMmx = false;
    long stall = 120000;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (a == "--script") {
            scriptFile = value();
        } else if (a == "--cwd") {
            cwd = value();
        } else if (a == "--shots") {
            ShotDir = value();
        } else if (a == "--drive") {
            std::string d = value();
            if (d.size() < 3 || d[1] != '=' || !std::isalpha(static_cast<unsigned char>(d[0])))
                Fail("--drive takes L=DIR, for example C=/tmp/c");
            drives.push_back({d[0], d.substr(2)});
        } else if (a == "--no-mmx") {
            noMmx = true;
        } else if (a == "--stall") {
            stall = std::strtol(value().c_str(), nullptr, 10);
            if (stall <= 0) Fail("--stall needs a positive number of milliseconds");
        } else if (a == "--quiet") {
            Quiet = true;
        } else {
            Fail("unknown argument '" + a + "'");
        }
    }

    std::error_code ec;
    fs::create_directories(ShotDir, ec);
    if (ec) Fail("cannot make the screenshot folder " + ShotDir + ": " + ec.message());
    ShotDir = fs::absolute(ShotDir).string();

    bool haveC = false;
    for (auto& [letter, dir] : drives) {
        fs::create_directories(dir, ec);
        std::string abs = fs::absolute(dir).string();
        StandInSetDriveFolder(letter, abs.c_str());
        if (std::toupper(static_cast<unsigned char>(letter)) == 'C') haveC = true;
    }
    if (!haveC) {
        std::string c = (fs::path(ShotDir) / "drive-C").string();
        fs::create_directories(c, ec);
        StandInSetDriveFolder('C', c.c_str());
    }

    sim::Reset();
    if (noMmx) sim::SetCpu(true, false);
    sim::SetShotHandler(Shot);
    sim::SetStallHandler(static_cast<DWORD>(stall), [] {
        std::fprintf(stderr, "mavo-sim: the script has ended, but the installer still waits for input\n");
        std::exit(4);
    });
    if (!scriptFile.empty()) {
        std::ifstream in(scriptFile, std::ios::binary);
        if (!in) Fail("cannot read the script " + scriptFile);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!sim::LoadScript(text.str(), error)) Fail(scriptFile + ": " + error);
    }
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) Fail("cannot change to the folder " + cwd);

    std::atexit(Summary);
    return RunSetup();
}
