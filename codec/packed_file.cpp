#include "codec/packed_file.h"
#include "formats/le_bytes.h"

#include "codec/internal/lzh_inline.h"
#include "platform/block_worker.h"
#include "platform/files.h"
#include "platform/sha256.h"
#include "platform/short_string.h"
#include "platform/staged_file.h"
#include "codec/checksum_list.h"
#include "codec/stored_copy.h"
#include "codec/stored_path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

PackedStopProc PackedFileStop = nullptr;
bool PackedFileStopped = false;
PackedBoxProc PackedFileBox = PackedBoxOnStderr;
std::string PackedFailureReason;
PackedFatalProc PackedFileFatal = RunTimeIOError;
UnpackEnd LastUnpack = UnpackNotInstalled;
PackedPlacedProc PackedFilePlaced = nullptr;
PackedInUseProc PackedFileInUse = nullptr;
PackedReplacingProc PackedFileReplacing = nullptr;
bool PackedFileAtRestart = false;
std::int64_t PackedPlacedSize = 0;
std::uint32_t PackedPlacedCrc = 0;
bool PackedFileMayStore = false;

namespace {

// One unpack or pack at a time. Buffer positions are 1-based.
FileHandle InFile;
StagedFile Out;
std::unique_ptr<std::uint8_t[]> InBuffer;
std::unique_ptr<std::uint8_t[]> OutBuffer;
int InFill = 0;
int InPos = 1;
int OutPos = 1;
// While unpacking: the reader counts the bytes asked for past the end of
// the packed file. A whole stream needs at most one; more than two means
// the stream ended before its size was produced, and decoding stops there
// (the decoder itself finds every stream that needs a bit past the end).
bool Unpacking = false;
int PastEnd = 0;
bool StreamEnded = false;
// The digest of the output, taken as it is written, when it is checked:
// the CRC-32 for a list of version 1, the SHA-256 for version 2. The
// CRC-32 and the size are taken of every output: the record notes them
// without reading the placed file back.
bool OutChecked = false;
bool OutHashed = false;
std::uint32_t OutCrc = 0;
std::int64_t OutWritten = 0;
Sha256State OutSha;
std::int64_t InRead = 0;  // bytes read from the packed file after its header

void ResetBuffers() {
    InPos = 1;
    InFill = 0;
    OutPos = 1;
    PastEnd = 0;
    StreamEnded = false;
    OutChecked = false;
    OutHashed = false;
    OutCrc = 0;
    OutWritten = 0;
    Sha256Drop(OutSha);
    InRead = 0;
}

void AllocateBuffers() {
    InBuffer.reset(new std::uint8_t[PackedBufferSize]);
    OutBuffer.reset(new std::uint8_t[PackedBufferSize]);
}

void ReleaseBuffers() {
    InBuffer.reset();
    OutBuffer.reset();
}

// The slow half of reading: refill, ask whether to stop, and tell whether
// there are bytes to deliver.
[[gnu::noinline]] bool RefillInput() {
    InFill = static_cast<int>(ReadUpTo(InFile, InBuffer.get(), PackedBufferSize));
    InRead += InFill;
    bool cancel = PackedFileStop != nullptr && PackedFileStop();
    if (InFill == 0 || cancel) {
        if (cancel) {
            PackedFileStopped = true;
            if (Unpacking) LZHStop();
        } else if (Unpacking && ++PastEnd > 2) {
            StreamEnded = true;
            LZHStop();
        }
        return false;
    }
    InPos = 1;
    return true;
}

// Where the block worker runs, an unpack's output goes to it in blocks:
// its digests and writes overlap the decoding. The worker writes through
// TryWriteBlock and keeps the first failure, which the unpack then ends
// the program with, as its own write would have.
bool Piped = false;
std::uint8_t* OutBlock = nullptr;  // the block being filled, null when none is held
std::size_t OutBlockFill = 0;
bool WriteFailed = false;
int WriteErrno = 0;

void TakeBlock(const std::uint8_t* data, std::size_t size) {
    OutCrc = Crc32Update(OutCrc, data, size);
    OutWritten += static_cast<std::int64_t>(size);
    if (OutHashed) Sha256Add(OutSha, data, size);
    if (!WriteFailed && !TryWriteBlock(Out.file, data, size)) {
        WriteFailed = true;
        WriteErrno = errno;
    }
}

// Every block handed is taken: the worker is idle and leaves the output
// alone.
void DrainOutput() {
    if (OutBlock != nullptr) BlockWorkerPost(OutBlockFill);
    OutBlock = nullptr;
    OutBlockFill = 0;
    BlockWorkerFinish();
}

void StopOutputWorker() {
    DrainOutput();
    Piped = false;
    StagedCleanupFirst = nullptr;
}

// A file of a few blocks gains nothing from the hand-over, which costs
// its own waits.
constexpr std::int32_t PipedFrom = 4 * static_cast<std::int32_t>(BlockWorkerSize);

void StartOutput(std::int32_t size) {
    WriteFailed = false;
    WriteErrno = 0;
    Piped = size >= PipedFrom && BlockWorkerStart(TakeBlock);
    if (Piped) StagedCleanupFirst = StopOutputWorker;
}

// The whole output taken; a write the worker could not make ends the
// program here (and its temporary with it).
void FinishOutput() {
    if (!Piped) return;
    StopOutputWorker();
    if (WriteFailed) {
        WriteFailed = false;
        errno = WriteErrno;
        RunTimeIOError(IoWriteError, "write", Out.file.name);
    }
}

// Every byte an unpack writes, decoded or stored, goes through here.
void TakeOutput(const std::uint8_t* data, std::size_t size) {
    if (!Piped) {
        OutCrc = Crc32Update(OutCrc, data, size);
        OutWritten += static_cast<std::int64_t>(size);
        if (OutHashed) Sha256Add(OutSha, data, size);
        WriteBlock(Out.file, data, size);
        return;
    }
    while (size > 0) {
        if (OutBlock == nullptr) {
            OutBlock = BlockWorkerBuffer();
            OutBlockFill = 0;
        }
        std::size_t n = BlockWorkerSize - OutBlockFill < size ? BlockWorkerSize - OutBlockFill : size;
        std::memcpy(OutBlock + OutBlockFill, data, n);
        OutBlockFill += n;
        data += n;
        size -= n;
        if (OutBlockFill == BlockWorkerSize) {
            BlockWorkerPost(OutBlockFill);
            OutBlock = nullptr;
        }
    }
}

void FlushOutput() {
    TakeOutput(OutBuffer.get(), static_cast<std::size_t>(OutPos - 1));
    OutPos = 1;
}

void WriteOutput(const std::uint8_t* data, std::size_t size) { WriteBlock(Out.file, data, size); }

inline void GetByteInline(void* data, std::uint16_t size, std::uint16_t& got) {
    if (InPos > InFill && !RefillInput()) {
        got = 0;
        return;
    }
    int n = size;
    if (n > InFill - InPos + 1) n = InFill - InPos + 1;
    if (n < 1) {  // cannot be after a refill; said so for the compiler's bounds
        got = 0;
        return;
    }
    // The decoder reads a byte at a time: a call of the C library's
    // memcpy for each (not inlined for a size it cannot see) was a good
    // part of a large install's time.
    if (n == 1) *static_cast<std::uint8_t*>(data) = InBuffer[InPos - 1];
    else std::memcpy(data, InBuffer.get() + InPos - 1, static_cast<std::size_t>(n));
    InPos += n;
    got = static_cast<std::uint16_t>(n);
}

inline void PutByteInline(const void* data, std::uint16_t size, std::uint16_t& put) {
    if (size == 0) {
        FlushOutput();
        return;
    }
    if (OutPos > PackedBufferSize || OutPos + size > PackedBufferSize + 1) FlushOutput();
    if (size == 1) OutBuffer[OutPos - 1] = *static_cast<const std::uint8_t*>(data);
    else std::memcpy(OutBuffer.get() + OutPos - 1, data, size);
    OutPos += size;
    put = size;
}

const auto Get = [](void* data, std::uint16_t size, std::uint16_t& got) { GetByteInline(data, size, got); };
const auto Put = [](const void* data, std::uint16_t size, std::uint16_t& put) { PutByteInline(data, size, put); };

// The temporary goes in the destination folder itself, which holds few
// entries as a rule: under Wine, making a new name reads the whole folder
// it is made in, and a folder of thousands of files made each file cost
// that many names. The move into a folder below stays on the same volume
// (a link or mount point on the way is refused before). Where the
// destination folder takes no new file, beside the target as before.
bool BeginStagedNear(const std::string& folder, const std::string& stored, const std::string& outName) {
    if (stored.find('\\') != std::string::npos && BeginStagedIn(Out, folder, outName)) return true;
    return BeginStaged(Out, outName);
}

void OutBox(const std::string& outName, const std::string& reason) {
    PackedFailureReason = reason;
    PackedFileBox(100, 100, Join255({"file not found: ", outName}), "out");
    PackedFileStopped = true;
}

void Fatal(int code, const std::string& operation, const std::string& name, const std::string& reason) {
    PackedFailureReason = reason;
    PackedFileFatal(code, operation, name);
    // Only a hook gets here.
    PackedFileStopped = true;
}

// A packed file that is not what it must be. On media with a checksum
// list it is told with its box and left out, as a missing file is, and
// the run goes on; unchecked media keep the strict failure.
void Damaged(bool checked, const std::string& packedName, const std::string& reason) {
    if (!checked) return Fatal(IoReadError, "read", packedName, reason);
    PackedFailureReason = reason;
    LastUnpack = UnpackDamaged;
    PackedFileBox(100, 100, Join255({"file damaged: ", packedName}), "in");
}

const char* const ShortHeader = "not a packed file: shorter than its 260-byte header";

const char* StoredProblem(StoredCopyResult r) {
    return r == StoredShort ? "damaged: the stored data ends before the size in its header"
                            : "damaged: bytes after the end of its stored data";
}

std::int32_t LittleEndian32(const std::uint8_t* b) { return static_cast<std::int32_t>(ReadLe32(b)); }

}  // namespace

void PackedBoxOnStderr(std::int16_t, std::int16_t, const std::string& text, const std::string& title) {
    std::string line = title + ": " + text;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
}

std::string PackedName(const std::string& sourceName, const std::string& destSub) {
    std::size_t cut = sourceName.find_last_of("\\/:");
    std::size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    std::string folder = sourceName.substr(0, nameStart);
    std::string name = sourceName.substr(nameStart);
    std::size_t dot = name.rfind('.');
    std::string ext;
    if (dot != std::string::npos) {
        ext = name.substr(dot);
        name.resize(dot);
        ext.back() = 'Z';
    }
    std::string sub = destSub;
    if (!sub.empty() && sub.back() != '\\') sub += '\\';
    return folder + sub + name + ext;
}

PackedHeaderResult ReadPackedHeader(const std::string& packedName, std::string& storedName, std::int32_t& size,
                                    bool* isStored) {
    FileHandle f;
    if (!TryOpenForRead(f, packedName)) return PackedHeaderMissing;
    std::uint8_t header[PackedHeaderSize];
    std::size_t got = ReadUpTo(f, header, sizeof header);
    DiscardFile(f);
    if (got < sizeof header) return PackedHeaderShort;
    storedName.assign(reinterpret_cast<const char*>(header + 1), header[0]);
    size = LittleEndian32(header + PackedNameField);
    if (isStored != nullptr) *isStored = IsStoredField(header);
    return PackedHeaderOk;
}

void UnpackFile(const std::string& packedName, const std::string& destFolder) {
    PackedFileStopped = false;
    PackedFileAtRestart = false;
    PackedPlacedSize = 0;
    PackedPlacedCrc = 0;
    ResetBuffers();
    LastUnpack = UnpackNotInstalled;
    const UnpackCheck check = NextUnpackCheck;
    NextUnpackCheck = UnpackCheck();
    if (!TryOpenForRead(InFile, packedName)) {
        LastUnpack = UnpackMissing;
        PackedFileBox(100, 100, "file not found ", "in");
        return;
    }
    std::uint8_t field[PackedNameField];
    if (ReadUpTo(InFile, field, sizeof field) < sizeof field) {
        DiscardFile(InFile);
        Damaged(check.active, packedName, ShortHeader);
        return;
    }
    std::string stored(reinterpret_cast<const char*>(field + 1), field[0]);
    std::string folder = destFolder;
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    std::string outName = folder + stored;
    // On checked media a name that is not the listed one is damage, told
    // as such, before it could be taken for an output that cannot be made.
    if (check.active && stored != check.stored) {
        DiscardFile(InFile);
        Damaged(true, packedName, std::string("damaged: the name stored in it is not the name in ") + ChecksumListName);
        return;
    }
    // The stored name comes from outside and decides where the file goes:
    // one that is not a name below the folder, or too long to be held
    // whole with it, is a damaged packed file.
    std::string problem = StoredNameProblem(stored, FileNamesUtf8);
    if (problem.empty() && outName.size() > MaxShortString) problem = "over 255 bytes with the destination folder";
    if (!problem.empty()) {
        DiscardFile(InFile);
        Damaged(check.active, packedName, "damaged: the name stored in it cannot be installed as named: " + problem);
        return;
    }
    // Whether something stands under the real name is asked only when the
    // finished file cannot take it (below): under Wine every look at a
    // name that is not there reads the whole folder.
    std::string reason;
    if (LinkInStoredFolders(folder, stored)) reason = "a link stands where the product's folder goes";
    else if (!MakeStoredFolders(folder, stored) || !BeginStagedNear(folder, stored, outName))
        // A folder of that name is the first thing to say, as it would be
        // where the file could be written.
        reason = FolderExists(outName) ? std::strerror(EISDIR) : FileErrorText();
    if (!reason.empty()) {
        DiscardFile(InFile);
        OutBox(outName, reason);
        return;
    }
    // A write error part way names the temporary, which is what failed.
    Out.file.name = Out.temp;
    std::uint8_t sizeField[4];
    if (ReadUpTo(InFile, sizeField, sizeof sizeField) < sizeof sizeField) {
        DropStaged(Out);
        DiscardFile(InFile);
        Damaged(check.active, packedName, ShortHeader);
        return;
    }
    std::int32_t size = LittleEndian32(sizeField);
    // The packer never writes a negative size: such a header is damaged,
    // and decoding it would write nothing and report success.
    if (size < 0) {
        DropStaged(Out);
        DiscardFile(InFile);
        Damaged(check.active, packedName, "damaged: a negative size (" + std::to_string(size) + ") in its header");
        return;
    }
    // The checksum list says what the file must unpack to; it is damaged
    // like any other packed file that does not.
    if (check.active && size != check.size) {
        DropStaged(Out);
        DiscardFile(InFile);
        Damaged(check.active, packedName,
                "damaged: the size in its header (" + std::to_string(size) + ") is not the size in " +
                    ChecksumListName + " (" + std::to_string(check.size) + ")");
        return;
    }
    OutChecked = check.active && check.version == 1;
    OutHashed = check.active && check.version != 1;
    if (OutHashed && !Sha256Begin(OutSha)) {
        DropStaged(Out);
        DiscardFile(InFile);
        Damaged(true, packedName, "cannot be checked: this system takes no SHA-256");
        return;
    }

    StartOutput(size);
    if (IsStoredField(field)) {
        StoredCopyResult copied = CopyStored(InFile, size, TakeOutput, InRead);
        FinishOutput();
        if (copied == StoredShort || copied == StoredLong) {
            DropStaged(Out);
            DiscardFile(InFile);
            Damaged(check.active, packedName, StoredProblem(copied));
            return;
        }
        if (copied == StoredStopped) {
            PackedFileStopped = true;
            DropStaged(Out);
            CloseFile(InFile);
            return;
        }
    } else {
        AllocateBuffers();
        Unpacking = true;
        LZHResult result = LZHUnpackWith(size, Get, Put);
        Unpacking = false;
        if (!StreamEnded && result != LZHDamaged && !PackedFileStopped) FlushOutput();
        FinishOutput();
        if (StreamEnded || result == LZHDamaged) {
            ReleaseBuffers();
            DropStaged(Out);
            DiscardFile(InFile);
            Damaged(check.active, packedName,
                    StreamEnded || PastEnd > 0 ? "damaged: the packed data ends before the size in its header"
                                               : "damaged: the packed data does not fit the size in its header");
            return;
        }
        if (PackedFileStopped) {
            // Decoding stopped part way: the earlier copy, if any, stays.
            ReleaseBuffers();
            DropStaged(Out);
            CloseFile(InFile);
            return;
        }
        ReleaseBuffers();
    }
    bool matches = !check.active || (check.version == 1 ? OutCrc == check.crc : Sha256End(OutSha) == check.sha256);
    if (!matches) {
        DropStaged(Out);
        DiscardFile(InFile);
        Damaged(true, packedName, std::string("damaged: what it unpacks to does not have the checksum in ") + ChecksumListName);
        return;
    }
    CloseFile(InFile);
    CloseStaged(Out);
    PackedPlacedSize = OutWritten;
    PackedPlacedCrc = OutCrc;
    // A new file takes a free name in one step; anything already there is
    // looked at first: a folder is refused, a file is its owner's to keep.
    bool taken = false;
    bool placed = TryPlaceStagedFree(Out, taken);
    if (!placed) {
        if (FolderExists(outName)) {
            DropStaged(Out);
            OutBox(outName, std::strerror(EISDIR));
            return;
        }
        if (PackedFileReplacing != nullptr && FileExists(outName) && !PackedFileReplacing(outName)) {
            std::string why = FileErrorText();
            DropStaged(Out);
            OutBox(outName, why);
            return;
        }
        placed = TryPlaceStaged(Out);
    }
    // The product may be running: its owner decides whether to wait.
    while (!placed && Out.failCode == IoFileInUse && PackedFileInUse != nullptr) {
        const std::string temp = Out.temp;
        PackedInUseAnswer answer = PackedFileInUse(outName, temp);
        if (answer == InUseRetry) {
            placed = TryPlaceStaged(Out);
            continue;
        }
        if (answer == InUseAtRestart) {
            KeepStagedTemporary(Out);
            PackedFileAtRestart = true;
            LastUnpack = UnpackInstalled;
            return;
        }
        PackedFailureReason = Out.failText;
        DropStaged(Out);
        PackedFileStopped = true;
        return;
    }
    if (!placed) {
        std::string why = Out.failText;
        DropStaged(Out);
        OutBox(outName, why);
    } else {
        LastUnpack = UnpackInstalled;
        if (PackedFilePlaced != nullptr) PackedFilePlaced(outName);
    }
}

std::int64_t PackedBytesRead() { return InRead; }

bool CheckPackedFile(const std::string& packedName, PackedCheck& out) {
    out = PackedCheck();
    PackedFileStopped = false;
    ResetBuffers();
    if (!TryOpenForRead(InFile, packedName)) {
        out.problem = FileErrorCode() == IoFileNotFound || FileErrorCode() == IoPathNotFound ? "no such file"
                                                                                            : "cannot read: " + FileErrorText();
        return false;
    }
    std::uint8_t header[PackedHeaderSize];
    std::int64_t length = FileLength(InFile);
    if (ReadUpTo(InFile, header, sizeof header) < sizeof header) {
        DiscardFile(InFile);
        out.problem = ShortHeader;
        return false;
    }
    out.stored.assign(reinterpret_cast<const char*>(header + 1), header[0]);
    out.size = LittleEndian32(header + PackedNameField);
    out.packedSize = length;
    if (out.size < 0) {
        DiscardFile(InFile);
        out.problem = "damaged: a negative size (" + std::to_string(out.size) + ") in its header";
        return false;
    }
    out.isStored = IsStoredField(header);
    if (out.isStored) {
        Sha256Begin(OutSha);
        StoredCopyResult copied = CopyStored(InFile, out.size, [](const std::uint8_t* data, std::size_t size) {
            OutCrc = Crc32Update(OutCrc, data, size);
            Sha256Add(OutSha, data, size);
        }, InRead);
        DiscardFile(InFile);
        out.crc = OutCrc;
        out.sha256 = Sha256End(OutSha);
        if (copied == StoredCopied) return true;
        out.problem = copied == StoredStopped ? "stopped" : StoredProblem(copied);
        return false;
    }
    AllocateBuffers();
    Unpacking = true;
    OutCrc = 0;
    Sha256Begin(OutSha);
    LZHResult result = LZHUnpackWith(out.size, Get, [](const void* data, std::uint16_t size, std::uint16_t& put) {
        OutCrc = Crc32Update(OutCrc, data, size);
        Sha256Add(OutSha, data, size);
        put = size;
    });
    Unpacking = false;
    std::int64_t unread = (InFill - InPos + 1) + (length - PackedHeaderSize - InRead);
    ReleaseBuffers();
    DiscardFile(InFile);
    out.crc = OutCrc;
    out.sha256 = Sha256End(OutSha);
    if (PackedFileStopped) {
        out.problem = "stopped";
        return false;
    }
    if (StreamEnded || result != LZHDone) {
        out.problem = StreamEnded || PastEnd > 0 ? "damaged: the packed data ends before the size in its header"
                                                 : "damaged: the packed data does not fit the size in its header";
        return false;
    }
    // The decoder's last read is the packer's last byte (an empty file
    // gets a stream of two bytes it never reads); more is not its stream.
    if (unread > (out.size == 0 ? 2 : 0)) {
        out.problem = "damaged: bytes after the end of its packed data";
        return false;
    }
    return true;
}

void PackFile(const std::string& sourceName, const std::string& destSub) {
    // Each name on a line of its own: run together, two files' lines read
    // as one.
    std::printf("Compress: %s\n", sourceName.c_str());
    ResetBuffers();
    PackedFileStopped = false;
    OpenForRead(InFile, sourceName);
    std::string outName = PackedName(sourceName, destSub);
    std::printf("Compress: %s\n", outName.c_str());
    std::fflush(stdout);
    // A name without an extension, or one that already ends in Z, would
    // pack the file over itself.
    if (SameNameIgnoringCase(outName, sourceName)) {
        DiscardFile(InFile);
        Fatal(IoAccessDenied, "create", outName,
              "the packed name is the file itself (no extension, or one ending in Z)");
        return;
    }
    if (!BeginStaged(Out, outName)) {
        DiscardFile(InFile);
        Fatal(FileErrorCode(), "create", outName, FileErrorText());
        return;
    }
    Out.file.name = Out.temp;

    std::int64_t length = FileLength(InFile);
    if (length > INT32_MAX) {
        DropStaged(Out);
        DiscardFile(InFile);
        Fatal(IoReadError, "size", sourceName, "too large: a packed file holds at most 2 GiB - 1");
        return;
    }
    std::string stored = Cut255(sourceName);
    std::uint8_t header[PackedHeaderSize] = {};
    header[0] = static_cast<std::uint8_t>(stored.size());
    std::memcpy(header + 1, stored.data(), stored.size());
    StoreLe32(header + PackedNameField, static_cast<std::uint32_t>(static_cast<std::uint64_t>(length)));
    std::vector<std::uint8_t> whole;
    const bool store = PackedFileMayStore && stored.size() <= StoredNameMax && ShouldStore(InFile, length, whole);
    if (store) MarkStoredField(header);
    WriteBlock(Out.file, header, sizeof header);

    std::int32_t n = 0;
    if (store) {
        StoredCopyResult copied = CopyStored(InFile, length, WriteOutput, InRead);
        PackedFileStopped = copied == StoredStopped;
        // Anything else than the length is a file that changed size.
        n = copied == StoredCopied ? static_cast<std::int32_t>(length) : -1;
    } else if (!whole.empty()) {
        // The rule packed the whole file already.
        WriteOutput(whole.data(), whole.size());
        InRead = length;
        n = static_cast<std::int32_t>(length);
    } else {
        AllocateBuffers();
        LZHPackWith(n, Get, Put);
        FlushOutput();
        ReleaseBuffers();
    }
    if (PackedFileStopped) {
        DropStaged(Out);
        CloseFile(InFile);
        return;
    }
    CloseFile(InFile);
    CloseStaged(Out);
    // A source that changed size while it was read would get a wrong size
    // field.
    if (n != length) {
        DropStaged(Out);
        Fatal(IoReadError, "read", sourceName, "the file changed size while it was packed");
        return;
    }
    if (!PlaceStaged(Out)) Fatal(Out.failCode, "create", outName, Out.failText);
}

void ResetPackedFiles() {
    if (Piped) StopOutputWorker();
    WriteFailed = false;
    PackedFileStop = nullptr;
    PackedFileStopped = false;
    PackedFileBox = PackedBoxOnStderr;
    PackedFailureReason.clear();
    PackedFileFatal = RunTimeIOError;
    PackedFilePlaced = nullptr;
    PackedFileInUse = nullptr;
    PackedFileReplacing = nullptr;
    PackedFileAtRestart = false;
    PackedFileMayStore = false;
    DiscardFile(InFile);
    InFile = FileHandle{};
    DiscardFile(Out.file);
    Out = StagedFile{};
    ReleaseBuffers();
    ResetBuffers();
    Unpacking = false;
    LastUnpack = UnpackNotInstalled;
}
