// Media laid out as mavo-media lays them out (checksum list 2), changed
// one byte or cut at a time, and the two judges of a change: mavo-media
// verify's check of the payload, called in this process, and a whole
// install in this process whose outcome is read off the disk. Header only,
// for the differential test and its fuzz target.
#pragma once

#include "codec/checksum_list.h"
#include "codec/media_seal.h"
#include "installer/installer_state.h"
#include "platform/pe_resources.h"
#include "platform/sha256.h"
#include "tests/support/install_media.h"
#include "tests/support/our_program.h"
#include "tests/support/setup_run.h"
#include "tools/mavo-media/media_check.h"
#include "tools/mavo-media/verify_setup.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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
// of version 1, as it wrote them before); sealed, a Setup.exe with the
// built-in product's block and the seal of that list.
inline void MakeMedia(const fs::path& dir, int version = ChecksumListVersion, bool sealed = false) {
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
    if (!sealed) return;
    ResetProduct();
    SetupEdits edits;
    edits.product = &Product;
    edits.seal = FormatSeal(FormatChecksumList(sums));
    std::string exe, why;
    if (EditSetupBytes(tiny::TinyProgram(), edits, exe, why)) media::Write(dir / "Setup.exe", exe);
}

// One change. Positions and values are taken modulo what they fall in.
// Fifo and Folder put one in a packed file's place. The kinds after
// KindCount change Setup.exe (none where the media have no Setup.exe):
// a byte of the seal's or the product block's data or of the resource
// directory, the program cut, the seal of another list put in, the seal
// taken out.
enum Kind { InfByte, InfDrop, InfInsert, NameByte, SizeByte, StreamBit, ListByte, Cut, Fifo, Folder, KindCount,
            SealByte = KindCount, ProductByte, DirectoryByte, ExeCut, OtherSeal, NoSeal, AllKindCount };

struct Mutation {
    int kind = 0;
    unsigned file = 0;
    std::uint32_t at = 0;
    std::uint8_t value = 0;
};

inline std::string Describe(const Mutation& m) {
    static const char* const names[] = {"setup.inf byte", "setup.inf byte dropped", "setup.inf byte inserted",
                                        "name field byte", "size field byte", "stream bit", "setup.crc byte", "cut", "a FIFO for",
                                        "a folder for", "seal byte", "product block byte", "resource directory byte",
                                        "Setup.exe cut", "seal of another list", "seal removed"};
    return std::string(names[m.kind % AllKindCount]) + " file " + std::to_string(m.file % 3) + " at " +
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
    // Where a resource's data lie in the program: found by its bytes.
    auto dataAt = [](const std::string& b, const char* name, std::string* data = nullptr) -> std::size_t {
        PeImage image;
        std::string why;
        if (!ReadPeImage(b, image, why)) return std::string::npos;
        const PeResource* r = FindPeResource(image, PeTypeRcData, name);
        if (r == nullptr) return std::string::npos;
        if (data != nullptr) *data = r->data;
        return b.find(r->data);
    };
    const fs::path exe = dir / "Setup.exe";
    switch (m.kind % AllKindCount) {
    case InfByte: edit(dir / "setup.inf", [&](std::string& b) { b[m.at % b.size()] = static_cast<char>(m.value); }); break;
    case InfDrop: edit(dir / "setup.inf", [&](std::string& b) { b.erase(m.at % b.size(), 1); }); break;
    case InfInsert: edit(dir / "setup.inf", [&](std::string& b) { b.insert(m.at % b.size(), 1, static_cast<char>(m.value)); }); break;
    // An earlier cut may have left the file shorter than its header.
    case NameByte:
        edit(packed, [&](std::string& b) {
            if (m.at % 256 < b.size()) b[m.at % 256] = static_cast<char>(m.value);
        });
        break;
    case SizeByte:
        edit(packed, [&](std::string& b) {
            if (256 + m.at % 4 < b.size()) b[256 + m.at % 4] = static_cast<char>(m.value);
        });
        break;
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
    case SealByte:
    case ProductByte:
        edit(exe, [&](std::string& b) {
            std::string data;
            std::size_t at = dataAt(b, m.kind % AllKindCount == SealByte ? SealResource : ProductBlockResource, &data);
            if (at != std::string::npos && !data.empty()) b[at + m.at % data.size()] ^= static_cast<char>(m.value | 1);
        });
        break;
    case DirectoryByte:
        edit(exe, [&](std::string& b) {
            // The tree runs from the section's start up to the first data.
            PeImage image;
            std::string why;
            if (!ReadPeImage(b, image, why) || image.resourceSection < 0) return;
            std::size_t start = image.sections[static_cast<std::size_t>(image.resourceSection)].rawOffset, end = b.size();
            for (const PeResource& r : image.resources)
                if (std::size_t at = b.find(r.data, start); at != std::string::npos && at > start && at < end) end = at;
            b[start + m.at % (end - start)] ^= static_cast<char>(m.value | 1);
        });
        break;
    case ExeCut: edit(exe, [&](std::string& b) { b.resize(m.at % b.size()); }); break;
    case OtherSeal:
        edit(exe, [&](std::string& b) {
            std::string data;
            std::size_t at = dataAt(b, SealResource, &data);
            std::string other = FormatSeal("another list " + std::to_string(m.at));
            if (at != std::string::npos && other.size() == data.size()) b.replace(at, data.size(), other);
        });
        break;
    case NoSeal:
        edit(exe, [&](std::string& b) {
            std::string out, why;
            if (EditSetupBytes(b, SetupEdits(), out, why)) b = out;
        });
        break;
    }
}

// mavo-media verify's verdict on the payload and, where the media have
// one, on Setup.exe itself: nothing bad.
inline bool VerifyPasses(const fs::path& dir, std::string& lines) {
    mm::MediaVerdict v = mm::CheckMediaPayload(dir.string(), 0);
    if (fs::exists(fs::symlink_status(dir / "Setup.exe")))
        for (const mm::CheckLine& l : mm::CheckSetupProgram(media::Read(dir / "Setup.exe"))) {
            v.lines.push_back(l);
            v.bad += l.kind == "BAD";
        }
    for (const mm::CheckLine& l : v.lines) lines += l.kind + " " + l.name + ": " + l.text + "\n";
    return v.bad == 0;
}

// The events of the run in a child so far, and how it ended, down the
// pipe to the parent: written once the run returns, or as the process ends
// on a fatal error's box (std::exit), which the child cannot return from.
inline int ChildPipe = -1;
inline void SendEvents(const std::string& tail) {
    std::string all;
    if (setuprun::detail::Out != nullptr)
        for (const std::string& e : setuprun::detail::Out->events) all += e + "\n";
    all += tail;
    for (std::size_t done = 0; done < all.size();) {
        ssize_t n = ::write(ChildPipe, all.data() + done, all.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

// A whole install with every default and every box answered with Enter:
// whether it ended in the success box with exactly the payload installed,
// every file whole. It runs in a child process, since a damaged Setup.exe
// ends the installer with a fatal error's box and the process with it.
inline bool InstallsWhole(const fs::path& dir, const fs::path& driveC, std::string& events) {
    fs::remove_all(driveC);
    fs::create_directories(driveC / "Users" / "An");
    int fds[2];
    if (::pipe(fds) != 0) return events = "no pipe\n", false;
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ChildPipe = fds[1];
        // Ends the child there: the handlers the parent registered before
        // the fork (a fuzzer's exit check, the removal of its work folder)
        // are the parent's, not this run's.
        std::atexit([] {
            SendEvents("ended on a fatal error\n");
            ::_exit(0);
        });
        setuprun::Options o;
        o.media = dir;
        o.driveC = driveC;
        o.env = {{"USERPROFILE", "C:\\Users\\An"}};
        o.pageScripts = {{"GraphicsCheckPage", setuprun::Press("Enter")},
                         {"WelcomePage", setuprun::Press("Enter")},
                         {"LicencePage", setuprun::Press("Enter")},
                         {"UserDetailsPage", setuprun::Press("Esc")}};
        setuprun::Result r = setuprun::Run(o);
        setuprun::detail::Out = &r;
        // The folder the run installed into: a changed product block may
        // name another one than C:\mavo.
        SendEvents("folder " + DestDir + "\nexit " + std::to_string(r.exitCode) + "\n");
        ::_exit(0);
    }
    ::close(fds[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        events.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    if (child < 0) return events += "no child\n", false;
    bool success = events.find("\nexit 0\n") != std::string::npos && events.find("msgbox \"Installation successful\"") != std::string::npos;
    std::map<std::string, std::string> want;
    for (const PayloadFile& p : Payload()) want[p.stored] = p.bytes;
    std::map<std::string, std::string> got;
    const std::size_t at = events.rfind("\nfolder ");
    std::string folder = at == std::string::npos ? "" : events.substr(at + 8, events.find('\n', at + 1) - at - 8);
    if (folder.size() > 3 && (folder[0] == 'C' || folder[0] == 'c') && folder[1] == ':' && folder[2] == '\\' &&
        folder.find("..") == std::string::npos) {
        std::string rest = folder.substr(3);
        for (char& c : rest)
            if (c == '\\') c = '/';
        if (fs::is_directory(driveC / rest))
            for (const auto& e : fs::directory_iterator(driveC / rest))
                if (e.path().filename() != "userinfo.inp") got[e.path().filename().string()] = media::Read(e.path());
    }
    return success && got == want;
}

}  // namespace mutations
