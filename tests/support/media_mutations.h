// Media laid out as mavo-media lays them out (checksum list 2), changed
// one byte or cut at a time, and the two judges of a change: mavo-media
// verify's check of the payload, called in this process, and a whole
// install in this process whose outcome is read off the disk. Header only,
// for the differential test and its fuzz target.
#pragma once

#include "codec/checksum_list.h"
#include "platform/sha256.h"
#include "tests/support/install_media.h"
#include "tests/support/setup_run.h"
#include "tools/mavo-media/media_check.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace mutations {

namespace fs = std::filesystem;

struct PayloadFile {
    std::string packed;
    std::string stored;
    std::string bytes;
};

inline std::vector<PayloadFile> Payload() {
    std::string noisy = media::NoisyWords(7, 9000, 5);
    return {{"data.daZ", "data.dat", noisy},
            {"main.exZ", "main.exe", media::SampleText(12000, 3)},
            {"mavo.icZ", "mavo.ico", std::string(766, '\x11')}};
}

// The media into dir: the installer's own files, the packed payload, the
// install list and checksum list 2, as mavo-media writes them (or a list
// of version 1, as it wrote them before).
inline void MakeMedia(const fs::path& dir, int version = ChecksumListVersion) {
    fs::create_directories(dir);
    media::WriteInstallerFiles(dir);
    ChecksumList sums;
    sums.version = version;
    std::string inf = "MAVO install list\r\none packed payload file a line, up to [end]\r\n";
    for (const PayloadFile& p : Payload()) {
        media::Write(dir / p.packed, media::Packed(p.stored, p.bytes));
        sums.entries.push_back({p.packed, p.stored, static_cast<std::int32_t>(p.bytes.size()),
                                version == 1 ? Crc32Update(0, p.bytes.data(), p.bytes.size()) : 0,
                                version == 1 ? std::string() : Sha256Hex(p.bytes.data(), p.bytes.size())});
        inf += p.packed + "\r\n";
    }
    media::Write(dir / "setup.inf", inf + "[end]\r\n");
    media::Write(dir / ChecksumListName, FormatChecksumList(sums));
}

// One change. Positions and values are taken modulo what they fall in.
// Fifo and Folder put one in a packed file's place.
enum Kind { InfByte, InfDrop, InfInsert, NameByte, SizeByte, StreamBit, ListByte, Cut, Fifo, Folder, KindCount };

struct Mutation {
    int kind = 0;
    unsigned file = 0;
    std::uint32_t at = 0;
    std::uint8_t value = 0;
};

inline std::string Describe(const Mutation& m) {
    static const char* const names[] = {"setup.inf byte", "setup.inf byte dropped", "setup.inf byte inserted",
                                        "name field byte", "size field byte", "stream bit", "setup.crc byte", "cut", "a FIFO for",
                                        "a folder for"};
    return std::string(names[m.kind % KindCount]) + " file " + std::to_string(m.file % 3) + " at " +
           std::to_string(m.at) + " value " + std::to_string(m.value);
}

inline void Apply(const fs::path& dir, const Mutation& m) {
    const std::vector<PayloadFile> payload = Payload();
    const fs::path packed = dir / payload[m.file % payload.size()].packed;
    auto edit = [](const fs::path& file, auto change) {
        // A FIFO or a folder an earlier change put there stays as it is.
        if (!fs::is_regular_file(fs::symlink_status(file))) return;
        std::string b = media::Read(file);
        if (!b.empty()) change(b);
        media::Write(file, b);
    };
    switch (m.kind % KindCount) {
    case InfByte: edit(dir / "setup.inf", [&](std::string& b) { b[m.at % b.size()] = static_cast<char>(m.value); }); break;
    case InfDrop: edit(dir / "setup.inf", [&](std::string& b) { b.erase(m.at % b.size(), 1); }); break;
    case InfInsert: edit(dir / "setup.inf", [&](std::string& b) { b.insert(m.at % b.size(), 1, static_cast<char>(m.value)); }); break;
    case NameByte: edit(packed, [&](std::string& b) { b[m.at % 256] = static_cast<char>(m.value); }); break;
    case SizeByte: edit(packed, [&](std::string& b) { b[256 + m.at % 4] = static_cast<char>(m.value); }); break;
    case StreamBit:
        edit(packed, [&](std::string& b) {
            if (b.size() > 260) b[260 + m.at % (b.size() - 260)] ^= static_cast<char>(1 << (m.value % 8));
        });
        break;
    case ListByte: edit(dir / ChecksumListName, [&](std::string& b) { b[m.at % b.size()] = static_cast<char>(m.value); }); break;
    case Cut: edit(packed, [&](std::string& b) { b.resize(m.at % b.size()); }); break;
    case Fifo:
        fs::remove_all(packed);
        ::mkfifo(packed.c_str(), 0666);
        break;
    case Folder:
        fs::remove_all(packed);
        fs::create_directory(packed);
        break;
    }
}

// mavo-media verify's verdict on the payload: nothing bad.
inline bool VerifyPasses(const fs::path& dir, std::string& lines) {
    mm::MediaVerdict v = mm::CheckMediaPayload(dir.string(), 0);
    for (const mm::CheckLine& l : v.lines) lines += l.kind + " " + l.name + ": " + l.text + "\n";
    return v.bad == 0;
}

// A whole install with every default and every box answered with Enter:
// whether it ended in the success box with exactly the payload installed,
// every file whole.
inline bool InstallsWhole(const fs::path& dir, const fs::path& driveC, std::string& events) {
    fs::remove_all(driveC);
    fs::create_directories(driveC / "Users" / "An");
    setuprun::Options o;
    o.media = dir;
    o.driveC = driveC;
    o.env = {{"USERPROFILE", "C:\\Users\\An"}};
    o.pageScripts = {{"GraphicsCheckPage", setuprun::Press("Enter")},
                     {"WelcomePage", setuprun::Press("Enter")},
                     {"LicencePage", setuprun::Press("Enter")},
                     {"UserDetailsPage", setuprun::Press("Esc")}};
    setuprun::Result r = setuprun::Run(o);
    for (const std::string& e : r.events) events += e + "\n";
    events += "exit " + std::to_string(r.exitCode) + "\n";
    bool success = r.exitCode == 0 && events.find("msgbox \"Installation successful\"") != std::string::npos;
    std::map<std::string, std::string> want;
    for (const PayloadFile& p : Payload()) want[p.stored] = p.bytes;
    std::map<std::string, std::string> got;
    if (fs::exists(driveC / "mavo"))
        for (const auto& e : fs::directory_iterator(driveC / "mavo"))
            if (e.path().filename() != "userinfo.inp") got[e.path().filename().string()] = media::Read(e.path());
    return success && got == want;
}

}  // namespace mutations
