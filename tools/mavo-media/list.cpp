// mavo-media list: each packed file of the install list with the size it
// unpacks to, its packed size and the ratio ("stored" for a file stored as
// it is), and the totals.
#include "codec/packed_file.h"
#include "installer/file_names.h"
#include "installer/install_list.h"
#include "platform/files.h"
#include "platform/media_archive.h"
#include "tools/mavo-media/media_tool.h"
#include "platform/wide_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace mm {

namespace {

// Gives packed as a percentage of unpacked, to one decimal: 512 of 2048 bytes gives "25.0%", and a
// file that grew gives more than 100. An unpacked size of 0 gives "-", which avoids the division
// by zero.
std::string Ratio(std::int64_t packed, std::int64_t unpacked) {
    if (unpacked <= 0) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.1f%%", 100.0 * static_cast<double>(packed) / static_cast<double>(unpacked));
    return b;
}

// The columns a shown name takes on a terminal, as the font shows its
// letters: a code point each (a Vietnamese precomposed letter is one),
// the combining marks that sit on a letter none.
std::size_t Columns(const std::string& shown) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < shown.size();) {
        char32_t cp = 0;
        // A byte that is not UTF-8 (Shown leaves none) would be one column.
        if (!NextUtf8(shown, i, cp) || cp < 0x300 || cp > 0x36F) ++n;
    }
    return n;
}

// A name padded to width columns (never cut: a longer one pushes the
// rest of its line on, as printf's %-24s did).
std::string Padded(const std::string& shown, std::size_t width) {
    std::size_t n = Columns(shown);
    return n >= width ? shown : shown + std::string(width - n, ' ');
}

}  // namespace

int ListMain(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::fputs("usage: mavo-media list MEDIA|OUT.exe\n", stderr);
        return ExitUsage;
    }
    const std::string& media = args[0];
    InstallEntries list;
    struct stat info;
    const bool single = ::stat(media.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (single) {
        // The media inside one program, through the installer's own
        // readers: setup.inf as the copy page reads it, each packed file
        // a window of the program.
        std::string why;
        if (!MountMediaOf(Absolute(media), why) || !MediaMounted())
            Die(media + ": " + (why.empty() ? std::string("a program without media inside") : "its media inside do not read: " + why));
        FileHandle probe;
        if (!TryOpenForRead(probe, InstallListName)) Die(media + ": its media hold no setup.inf");
        DiscardFile(probe);
        ReadFileNamesKind();
        InstallList reader;
        OpenInstallList(reader);
        std::string entry;
        while (NextListEntry(reader, entry)) list.entries.push_back(entry);
        CloseInstallList(reader);
    } else {
        list = ReadInstallEntries(media);
        if (!list.problem.empty()) Die(media + "/" + list.problem);
        if (::chdir(media.c_str()) != 0) Die(media + ": cannot enter the folder");
    }
    bool failed = false;
    std::int64_t unpacked = 0, packed = 0;
    std::printf("%-24s %12s %12s %7s  %s\n", "packed file", "unpacked", "packed", "ratio", "installs as");
    for (const std::string& e : list.entries) {
        std::string stored;
        std::int32_t size = 0;
        bool isStored = false;
        struct stat st;
        FileHandle member;
        if (single && TryOpenForRead(member, e)) {
            st.st_size = FileLength(member);
            DiscardFile(member);
        } else if (single) {
            st.st_size = -1;
        }
        if (!IsSafeStoredName(e) || ReadPackedHeader(e, stored, size, &isStored) != PackedHeaderOk || size < 0 ||
            (single ? st.st_size < 0 : ::stat(DiskPath(e).c_str(), &st) != 0)) {
            std::printf("%s %s\n", Padded(Shown(e), 24).c_str(), "missing or not a packed file");
            failed = true;
            continue;
        }
        unpacked += size;
        packed += st.st_size;
        std::printf("%s %12ld %12lld %7s  %s\n", Padded(Shown(e), 24).c_str(), static_cast<long>(size),
                    static_cast<long long>(st.st_size), isStored ? "stored" : Ratio(st.st_size, size).c_str(),
                    Shown(stored).c_str());
    }
    std::printf("%-24s %12lld %12lld %7s\n", ("total: " + std::to_string(list.entries.size()) + " files").c_str(),
                static_cast<long long>(unpacked), static_cast<long long>(packed), Ratio(packed, unpacked).c_str());
    return failed ? ExitFailed : ExitDone;
}

}  // namespace mm
