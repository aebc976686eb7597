// mavo-media: builds the install media of a product: Setup.exe, the
// install list setup.inf, the checksum list setup.crc, the packed payload
// files and the installer's own pictures, font and keyboard table, in one
// folder; checks media before they ship (verify) and lists them (list).
//
// Here: the arguments, and every check of a build before its first write.
// The build itself is in parts (build_run.h): the media folder's
// transaction, the packing run, the single file, the seal and signature.
#include "codec/checksum_list.h"
#include "codec/packed_file.h"
#include "installer/product.h"
#include "tools/mavo-media/build_run.h"
#include "tools/mavo-media/media_limits.h"
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/media_transaction.h"
#include "tools/mavo-media/pack_run.h"
#include "tools/mavo-media/product_file.h"
#include "tools/mavo-media/product_pictures.h"
#include "tools/mavo-media/seal_and_sign.h"
#include "tools/mavo-media/setup_resources.h"
#include "tools/mavo-media/signing.h"
#include "tools/mavo-media/single_file_build.h"
#include "tools/mavo-media/winget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#ifndef MAVO_DEFAULT_ASSETS
#define MAVO_DEFAULT_ASSETS ""
#endif
#ifndef MAVO_DEFAULT_SETUP
#define MAVO_DEFAULT_SETUP ""
#endif

using namespace mm;

namespace {

const char* const Usage =
    "usage: mavo-media --payload DIR --out MEDIA [--product FILE] [--setup FILE] [--assets DIR]\n"
    "                  [--jobs N] [--no-store] [--sign CERT.pfx [--sign-password-file FILE]\n"
    "                  [--timestamp URL [--timestamp-timeout S]]] [--single-file OUT.exe]\n"
    "       mavo-media preview --product FILE [--assets DIR] [--setup FILE] --out DIR\n"
    "       mavo-media verify MEDIA|OUT.exe [--ca FILE] [--require-signature] [--jobs N]\n"
    "       mavo-media sign MEDIA --sign CERT.pfx [--sign-password-file FILE]\n"
    "                  [--timestamp URL [--timestamp-timeout S]] [--ca FILE]\n"
    "       mavo-media list MEDIA|OUT.exe\n"
    "       mavo-media winget SETUP.EXE --url URL --id PUBLISHER.PRODUCT --out DIR\n"
    "Builds install media in MEDIA: Setup.exe, setup.inf, setup.crc (the size\n"
    "and SHA-256 of every packed file, which Setup checks as it installs), the\n"
    "packed payload files and the installer's own files (pictures, vn.bin,\n"
    "keytab.inp).\n"
    "\n"
    "  --payload DIR  the product's files: a tree of folders and plain files;\n"
    "                 each is packed under its own name in the same folder of\n"
    "                 the media (docs/a.txt -> docs\\a.txZ) and installed under\n"
    "                 that name in the same folder below the destination;\n"
    "                 names beyond ASCII are UTF-8\n"
    "  --out MEDIA    the media folder, made if missing; it may hold only an\n"
    "                 earlier media of mavo-media, which the new one replaces\n"
    "  --product FILE the product file (TOML, docs/product.md): the product's\n"
    "                 name, texts, defaults, pictures, shortcut and icon, written\n"
    "                 into Setup.exe; without it Setup.exe is shipped as built\n"
    "  --setup FILE   the Setup.exe to ship (default: " MAVO_DEFAULT_SETUP ")\n"
    "  --assets DIR   the installer's own files (default: " MAVO_DEFAULT_ASSETS ");\n"
    "                 a path of the product file not found beside it is\n"
    "                 looked for here\n"
    "  --jobs N       pack N files at once (default: one a core)\n"
    "  --no-store     pack every file; without it a file that packing would\n"
    "                 shrink by less than 5 % (judged from up to 1 MiB of\n"
    "                 samples) is stored as it is, which the classic LZH tools\n"
    "                 do not read\n"
    "  --sign CERT.pfx  sign Setup.exe (Authenticode, SHA-256) with osslsigncode\n"
    "  --sign-password-file FILE  the certificate's password, read from FILE\n"
    "  --timestamp URL  an RFC 3161 timestamp from the time-stamping server at\n"
    "                 URL in the signature, which then verifies after the\n"
    "                 certificate has expired; the server has S seconds to\n"
    "                 answer (--timestamp-timeout, default 60)\n"
    "  --single-file OUT.exe  also (or, without --out, only) one program: Setup.exe\n"
    "                 with the whole media inside it, sealed and then signed as\n"
    "                 a whole; up to 2 GiB, refused past that before anything\n"
    "                 is written\n"
    "\n"
    "  verify MEDIA   checks the media as Setup will read them, one line a\n"
    "                 file and a summary; --ca FILE trusts the certificates in\n"
    "                 FILE (PEM) for Setup.exe's signature and its timestamp;\n"
    "                 --require-signature makes an unsigned Setup.exe a failure\n"
    "  sign MEDIA     signs the Setup.exe of media already built (or a program\n"
    "                 file), replacing a signature it has; the seal and the\n"
    "                 rest stay as they are; the signed copy replaces it only\n"
    "                 when it verifies, trusting the signing certificate and\n"
    "                 --ca FILE (PEM)\n"
    "  list MEDIA     each packed file's name, sizes and ratio, and the totals\n"
    "  preview        a PNG of every page and box of the product's installer in\n"
    "                 DIR, from throwaway media run in mavo-sim\n"
    "  winget         winget's three manifests of SETUP.EXE, downloaded from the\n"
    "                 https address URL, into DIR (docs/deployment.md)\n"
    "\n"
    "Refuses, before it writes anything, a payload the installer could not\n"
    "install: no files at all, a link or special file, a file or folder name\n"
    "that Windows would not keep as written or that is not UTF-8, a file name\n"
    "without an extension or a path longer than 255 bytes, a name the\n"
    "installer itself reads or writes (setup.inf, userinfo.inp, ...), two\n"
    "names whose packed names are the same also without regard to case, a\n"
    "file of 2 GiB or more; and a MEDIA that holds anything else than an\n"
    "earlier media, or that another run is writing.\n"
    "Exit codes: 0 done (verify: all is well); 1 refused, failed or (verify)\n"
    "a problem found; 2 bad arguments; a stop by a signal ends it by that\n"
    "signal, with MEDIA as it was.\n";

// Everything the installer could not install, all of it, before anything
// is written.
std::vector<Payload> CheckPayload(const BuildRun& run, const std::string& dir) {
    std::vector<Payload> files;
    PayloadTree tree = WalkPayload(dir);
    std::vector<std::string> problems = tree.problems;
    std::vector<std::string> reserved;
    // Windows does not tell case apart: packed names and folders share the
    // media, installed names and folders the destination.
    std::map<std::string, std::string> byPacked, byInstalled;  // lower case -> what has it
    for (const std::string& folder : tree.folders) {
        byPacked.emplace(NameKey(folder), folder + "\\");
        byInstalled.emplace(NameKey(folder), folder + "\\");
        // The media's own files and a run's folders lie beside the top ones.
        if (folder.find('\\') == std::string::npos && (IsInstallerName(folder) || folder.rfind(StagePrefix, 0) == 0))
            reserved.push_back("\"" + Shown(folder) + "\" (a folder)");
    }
    for (const PayloadFile& f : tree.files) {
        const std::string& name = f.name;
        const std::string shown = "\"" + Shown(name) + "\"";
        const std::string leaf = name.substr(name.rfind('\\') + 1);
        if (name.size() > 255) {
            problems.push_back(shown + ": the name is longer than the 255 bytes of a packed file's name field");
            continue;
        }
        if (leaf == name && IsInstallerName(name)) {
            reserved.push_back(shown);
            continue;
        }
        std::size_t dot = leaf.rfind('.');
        if (dot == std::string::npos || dot + 1 == leaf.size()) {
            problems.push_back(shown + ": no extension (its packed name would be its own name)");
            continue;
        }
        if (f.st.st_size > INT32_MAX) {
            problems.push_back(shown + ": 2 GiB or more, more than a packed file's size field holds");
            continue;
        }
        Payload p{name, PackedName(name, ""), f.st.st_size, f.st.st_mtim, 0, 0, f.path};
        if (Lower(p.packed) == Lower(name)) {
            problems.push_back(shown + ": its extension ends in Z, so its packed name would be its own name");
            continue;
        }
        auto [it, fresh] = byPacked.emplace(NameKey(p.packed), name);
        if (!fresh) {
            problems.push_back(shown + " and \"" + Shown(it->second) + "\" would both be packed as \"" +
                               Shown(p.packed) + "\" (Windows does not tell case apart)");
            continue;
        }
        auto [at, unique] = byInstalled.emplace(NameKey(name), name);
        if (!unique) {
            problems.push_back(shown + " and \"" + Shown(at->second) + "\" would both install as \"" + Shown(name) +
                               "\" (Windows does not tell case apart)");
            continue;
        }
        files.push_back(p);
    }
    if (!reserved.empty()) {
        std::string names;
        for (const std::string& r : reserved) names += (names.empty() ? "" : ", ") + r;
        problems.push_back(names + ": the installer itself reads or writes a file of " +
                           (reserved.size() == 1 ? "this name" : "these names") + " (in any case)");
    }
    if (problems.empty() && files.empty()) problems.push_back("folder holds no files: there would be nothing to install");
    // What the installer's readers take of the media these files make,
    // with the folder verify judges them in.
    if (problems.empty()) {
        std::string into = run.shipped.defaultFolder;
        while (into.size() > 3 && into.back() == '\\') into.pop_back();
        std::vector<PlannedFile> planned;
        for (const Payload& p : files) planned.push_back({p.name, p.packed, p.size});
        for (const std::string& m : MediaLimitProblems(planned, into)) problems.push_back(m);
    }
    if (!problems.empty()) {
        for (const std::string& m : problems) Say(stderr, "mavo-media: payload " + m);
        Die("refused: nothing was written");
    }
    bool exe = false, icon = false;
    for (const Payload& p : files) {
        exe = exe || Lower(p.name) == Lower(run.shipped.shortcutProgram);
        icon = icon || Lower(p.name) == Lower(run.shipped.shortcutIcon);
    }
    if (!exe) Warn("the payload has no " + Shown(run.shipped.shortcutProgram) + ", the program the desktop shortcut starts");
    if (!icon) Warn("the payload has no " + Shown(run.shipped.shortcutIcon) + ", the desktop shortcut's icon");
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "verify") return VerifyMain({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "list") return ListMain({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "preview") return PreviewMain({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "sign") return SignMain({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "winget") return WingetMain({args.begin() + 1, args.end()});
    BuildRun run;
    std::string productFile, payload, setup = MAVO_DEFAULT_SETUP, assets = MAVO_DEFAULT_ASSETS;
    Signing signing;
    bool setupGiven = false;
    int jobs = CoreCount();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Say(stderr, "mavo-media: " + a + " needs a value");
                std::fputs(Usage, stderr);
                std::exit(ExitUsage);
            }
            return argv[++i];
        };
        if (a == "--payload") payload = value();
        else if (a == "--out") run.media = value();
        else if (a == "--setup") setup = value(), setupGiven = true;
        else if (a == "--product") productFile = value();
        else if (a == "--assets") assets = value();
        else if (a == "--sign") signing.cert = value();
        else if (a == "--no-store") run.noStore = true;
        else if (a == "--sign-password-file") signing.passwordFile = value();
        else if (a == "--timestamp") signing.timestamp = value();
        else if (a == "--timestamp-timeout") {
            if (!ParseTimeout(value(), signing.timeout)) {
                std::fprintf(stderr, "mavo-media: --timestamp-timeout takes seconds from 1 to 600\n");
                return ExitUsage;
            }
        }
        else if (a == "--single-file") run.singleOut = value();
        else if (a == "--jobs") {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (end == v.c_str() || *end != '\0' || n < 1 || n > 1024) {
                std::fprintf(stderr, "mavo-media: --jobs takes a number from 1 to 1024\n");
                return ExitUsage;
            }
            jobs = static_cast<int>(n);
        } else if (a == "-h" || a == "--help") {
            std::fputs(Usage, stdout);
            return ExitDone;
        } else {
            Say(stderr, "mavo-media: unknown argument " + a);
            std::fputs(Usage, stderr);
            return ExitUsage;
        }
    }
    if (payload.empty() || (run.media.empty() && run.singleOut.empty())) {
        std::fputs(Usage, stderr);
        return ExitUsage;
    }
    CatchInterrupts();
    run.progressOnTerminal = ::isatty(2) == 1;

    // Everything is checked before the first byte is written.
    ResetProduct();
    run.shipped = Product;
    ProductFile product;
    if (!productFile.empty()) {
        std::vector<std::string> problems;
        if (!LoadProductFile(productFile, assets, product, problems)) {
            for (const std::string& m : problems) Say(stderr, "mavo-media: " + m);
            Die("refused: nothing was written");
        }
        run.shipped = product.product;
        // Another vendor's product of the same name would take this one's
        // entry and record: a key of one's own keeps them apart.
        if (product.idFromName)
            Warn("product.id is not given: the product's key is its name \"" + Shown(run.shipped.id) +
                 "\"; give product.id (e.g. \"Publisher.Product\") so that no product of the same name shares its entry");
    }
    std::vector<Payload> files = CheckPayload(run, payload);
    run.shippedPictures = product.pictures;
    const std::vector<std::string> builtIn = BuiltInPictures();
    auto isBuiltInPicture = [&](const std::string& name) {
        return std::find(builtIn.begin(), builtIn.end(), name) != builtIn.end();
    };
    for (const char* name : RequiredAssets) {
        // A product file's pictures are checked where it names them.
        if (!productFile.empty() && isBuiltInPicture(name)) continue;
        if (!IsFile(assets + "/" + name)) Die("the installer's own file " + assets + "/" + name + " is missing");
    }
    run.ownFiles.clear();
    if (productFile.empty()) {
        for (const std::string& name : ListFolder(assets))
            if (IsFile(assets + "/" + name) && name[0] != '.') run.ownFiles.push_back({"", name, assets + "/" + name});
    } else {
        // The installer's fixed files, then the product's own pictures:
        // a picture the product does not show is not shipped.
        for (const char* name : RequiredAssets)
            if (!isBuiltInPicture(name)) run.ownFiles.push_back({"", name, assets + "/" + name});
        for (const PictureSource& s : run.shippedPictures) run.ownFiles.push_back(s);
    }
    bool haveSetup = !setup.empty() && IsFile(setup);
    if (setupGiven && !haveSetup) Die(setup + ": no such file");
    // The product goes into Setup.exe's resources: made here, in memory,
    // so that a program that cannot take it is refused before any write.
    std::string setupBytes;
    if (haveSetup && !productFile.empty()) {
        std::string built, why;
        if (!ReadAll(setup, built)) Die("cannot read " + setup + ": " + std::strerror(errno));
        if (!EditSetupBytes(built, SetupEdits{&product.product, product.icon, ""}, setupBytes, why))
            Die(setup + ": cannot take the product: " + why + "; refused: nothing was written");
    } else if (!productFile.empty()) {
        Die("--product needs a Setup.exe (" + (setup.empty() ? std::string("none given") : setup + " is missing: build the win32 preset") +
            "): the product goes into its resources");
    }
    CheckSigningAtBuild(signing, haveSetup);
    if (haveSetup) CheckSealable(setup);
    if (!run.singleOut.empty()) CheckSingleFile(run, files, haveSetup, setupBytes.empty() ? setup : std::string(), setupBytes.size());
    struct stat st;
    if (::stat(payload.c_str(), &st) == 0) {
        struct stat out;
        if (::stat(run.media.c_str(), &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino)
            Die("the media folder must not be the payload folder");
    }
    if (run.media.empty()) {
        // The single file alone: the folder media are made beside it and
        // go once it is made.
        run.keepFolder = false;
        const std::string leaf = run.singleOut.substr(run.singleOut.rfind('/') + 1);
        const std::string folder = run.singleOut.find('/') == std::string::npos ? "." : run.singleOut.substr(0, run.singleOut.rfind('/'));
        run.media = folder + "/." + leaf + ".mavo-media";
        run.mediaArg = run.singleOut;
    } else {
        run.mediaArg = run.media;
    }
    run.media = Absolute(run.media);
    while (run.media.size() > 1 && run.media.back() == '/') run.media.pop_back();
    run.parent = run.media.substr(0, run.media.rfind('/'));
    run.base = run.media.substr(run.media.rfind('/') + 1);
    if (run.parent.empty()) run.parent = "/";
    if (run.base.empty() || run.base == "." || run.base == "..") Die(run.media + ": not a folder the media can be made in");
    if (IsInside(run.media, payload)) Die("the media folder must not lie inside the payload folder");
    if (!run.singleOut.empty()) {
        // The single file goes beside neither the payload's files nor the
        // folder media's, which would take it for one of theirs.
        const std::string folder = run.singleOut.find('/') == std::string::npos ? "." : run.singleOut.substr(0, run.singleOut.rfind('/') + 1);
        if (IsInside(run.singleOut, payload)) Die("--single-file must not lie inside the payload folder");
        if (run.keepFolder && IsInside(run.singleOut, run.media)) Die("--single-file must not lie inside the media folder");
        struct stat where;
        if (::stat(folder.c_str(), &where) != 0 || !S_ISDIR(where.st_mode))
            Die("--single-file " + run.singleOut + ": its folder does not exist; nothing was written");
    }
    if (IsInside(payload, run.media)) Die("the payload folder must not lie inside the media folder");
    LockMedia(run);
    EarlierMedia(run, assets);
    CheckExchange(run);
    RemoveStaleStages(run);
    CheckStop(run);

    run.stage = run.parent + "/." + run.base + StagePrefix + std::to_string(::getpid());
    if (!run.singleOut.empty()) {
        run.singleOut = Absolute(run.singleOut);
        run.singleTemp = run.singleOut.substr(0, run.singleOut.rfind('/') + 1) + "." + run.singleOut.substr(run.singleOut.rfind('/') + 1) +
                     StagePrefix + std::to_string(::getpid());
    }
    if (::mkdir(run.stage.c_str(), 0777) != 0) Refuse(run, run.stage + ": " + std::strerror(errno));
    StartGuard(run);
    CheckStop(run);
    for (const PictureSource& f : run.ownFiles) CopyInto(run, f.path, f.name);
    if (haveSetup) {
        if (setupBytes.empty()) CopyInto(run, setup, "Setup.exe");
        else WriteNew(run, "Setup.exe", setupBytes);
    } else {
        Warn("no Setup.exe (" + (setup.empty() ? std::string("none given") : setup + " is missing: build the win32 preset") +
             "); the media serve the simulator only");
    }
    CheckStop(run);
    PackAll(run, files, payload, std::max(1, std::min<int>(jobs, static_cast<int>(files.size()))));
    ChecksumList sums;
    std::int64_t unpacked = 0, packed = 0;
    for (const Payload& p : files) {
        sums.entries.push_back({p.packed, p.name, static_cast<std::int32_t>(p.size), p.crc, p.sha256});
        unpacked += p.size;
        packed += p.packedSize;
    }
    const std::string listText = FormatChecksumList(sums);
    WriteNew(run, ChecksumListName, listText);
    WriteNew(run, ListName, InstallListText(files));
    CheckPayloadUnchanged(run, files, payload);
    // The list is final: Setup.exe is sealed with it, then signed, so that
    // the signature covers the seal.
    if (haveSetup) {
        SealSetup(run, listText);
        if (!run.singleOut.empty()) MakeSingleFile(run, files, listText, signing);
        if (run.keepFolder) SignSetup(run, signing);
    }
    CheckStop(run);
    if (!run.singleOut.empty()) PlaceSingleFile(run);
    if (!run.keepFolder) {
        BlockInterrupts();
        RemoveStage(run);
        EndGuard(run);
        UnblockInterrupts();
        Say(stdout, "mavo-media: " + run.mediaArg + " is ready: " + std::to_string(files.size()) + " payload files inside (" +
                        std::to_string(unpacked) + " bytes packed to " + std::to_string(packed) + ")");
        return ExitDone;
    }
    Commit(run);
    Say(stdout, "mavo-media: " + run.mediaArg + " is ready: " + std::to_string(files.size()) + " payload files in setup.inf (" +
                    std::to_string(unpacked) + " bytes packed to " + std::to_string(packed) + ")");
    return ExitDone;
}
