#include "installer/packed_file.h"

#include "platform/files.h"
#include "platform/short_string.h"
#include "installer/installer_state.h"
#include "installer/lzh_codec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

PackedPollProc PackedFilePoll = nullptr;
PackedBoxProc PackedFileBox = PackedBoxOnStderr;
std::string PackedFailureReason;
PackedFatalProc PackedFileFatal = RunTimeIOError;

namespace {

constexpr std::int16_t NoEvent = -1;

// One unpack or pack at a time. Buffer positions are 1-based.
FileHandle InFile;
FileHandle OutFile;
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

void ResetBuffers() {
    InPos = 1;
    InFill = 0;
    OutPos = 1;
    PastEnd = 0;
    StreamEnded = false;
}

void AllocateBuffers() {
    InBuffer.reset(new std::uint8_t[PackedBufferSize]);
    OutBuffer.reset(new std::uint8_t[PackedBufferSize]);
}

void ReleaseBuffers() {
    InBuffer.reset();
    OutBuffer.reset();
}

// The slow half of FileGetBytes: refill, poll, and tell whether there are
// bytes to deliver.
[[gnu::noinline]] bool RefillInput() {
    InFill = static_cast<int>(ReadUpTo(InFile, InBuffer.get(), PackedBufferSize));
    std::int16_t event = PackedFilePoll != nullptr ? PackedFilePoll() : NoEvent;
    bool cancel = static_cast<std::uint16_t>(event) == CancelButtonId;
    if (InFill == 0 || cancel) {
        if (cancel) {
            CancelRequested = true;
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

void FlushOutput() {
    WriteBlock(OutFile, OutBuffer.get(), static_cast<std::size_t>(OutPos - 1));
    OutPos = 1;
}

inline void GetByteInline(void* data, std::uint16_t size, std::uint16_t& got) {
    if (InPos > InFill && !RefillInput()) {
        got = 0;
        return;
    }
    int n = size;
    if (n > InFill - InPos + 1) n = InFill - InPos + 1;
    std::memcpy(data, InBuffer.get() + InPos - 1, static_cast<std::size_t>(n));
    InPos += n;
    got = static_cast<std::uint16_t>(n);
}

inline void PutByteInline(const void* data, std::uint16_t size, std::uint16_t& put) {
    if (size == 0) {
        FlushOutput();
        return;
    }
    if (OutPos > PackedBufferSize || OutPos + size > PackedBufferSize + 1) FlushOutput();
    std::memcpy(OutBuffer.get() + OutPos - 1, data, size);
    OutPos += size;
    put = size;
}

const auto Get = [](void* data, std::uint16_t size, std::uint16_t& got) { GetByteInline(data, size, got); };
const auto Put = [](const void* data, std::uint16_t size, std::uint16_t& put) { PutByteInline(data, size, put); };

void OutBox(const std::string& outName, const std::string& reason) {
    PackedFailureReason = reason;
    PackedFileBox(100, 100, Join255({"file not found: ", outName}), "out");
    CancelRequested = true;
}

// The temporary file being written, for a run-time error that ends the
// program half way through it: the real name was never touched, and the
// half-written file goes too.
std::string PendingTemp;

void RemovePendingTemp() {
    DiscardFile(OutFile);
    if (!PendingTemp.empty()) TryRemoveFile(PendingTemp);
    PendingTemp.clear();
}

void BeginTemp(const std::string& tempName) {
    PendingTemp = tempName;
    RunTimeErrorCleanup = RemovePendingTemp;
}

// The temporary file is gone or renamed: nothing left to clean up.
void EndTemp() {
    PendingTemp.clear();
    if (RunTimeErrorCleanup == RemovePendingTemp) RunTimeErrorCleanup = nullptr;
}

// Gives up on an output that is not complete: its temporary file goes.
void DropOutput(const std::string& tempName) {
    DiscardFile(OutFile);
    TryRemoveFile(tempName);
    EndTemp();
}

void Fatal(int code, const std::string& operation, const std::string& name, const std::string& reason) {
    PackedFailureReason = reason;
    PackedFileFatal(code, operation, name);
    // Only a hook gets here.
    CancelRequested = true;
}

const char* const ShortHeader = "not a packed file: shorter than its 260-byte header";

std::int32_t LittleEndian32(const std::uint8_t* b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 |
                                     static_cast<std::uint32_t>(b[3]) << 24);
}

bool IsDeviceName(const std::string& name) {
    std::string base = name.substr(0, name.find('.'));
    for (const char* device : {"CON", "PRN", "AUX", "NUL"})
        if (SameNameIgnoringCase(base, device)) return true;
    if (base.size() != 4 || base[3] < '1' || base[3] > '9') return false;
    return SameNameIgnoringCase(base.substr(0, 3), "COM") || SameNameIgnoringCase(base.substr(0, 3), "LPT");
}

}  // namespace

void PackedBoxOnStderr(std::int16_t, std::int16_t, const std::string& text, const std::string& title) {
    std::string line = title + ": " + text;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
}

void FileGetBytes(void* data, std::uint16_t size, std::uint16_t& got) { GetByteInline(data, size, got); }

void FilePutBytes(const void* data, std::uint16_t size, std::uint16_t& put) { PutByteInline(data, size, put); }

bool IsSafeStoredName(const std::string& name) {
    if (name.empty() || name.size() > MaxShortString) return false;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127) return false;
        if (std::strchr("\\/:*?\"<>|", ch) != nullptr) return false;
    }
    // Also rules out "." and "..".
    if (name.back() == '.' || name.back() == ' ') return false;
    return !IsDeviceName(name);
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

PackedHeaderResult ReadPackedHeader(const std::string& packedName, std::string& storedName, std::int32_t& size) {
    FileHandle f;
    if (!TryOpenForRead(f, packedName)) return PackedHeaderMissing;
    std::uint8_t header[PackedHeaderSize];
    std::size_t got = ReadUpTo(f, header, sizeof header);
    DiscardFile(f);
    if (got < sizeof header) return PackedHeaderShort;
    storedName.assign(reinterpret_cast<const char*>(header + 1), header[0]);
    size = LittleEndian32(header + PackedNameField);
    return PackedHeaderOk;
}

void UnpackFile(const std::string& packedName, const std::string& destFolder) {
    CancelRequested = false;
    ResetBuffers();
    if (!TryOpenForRead(InFile, packedName)) {
        PackedFileBox(100, 100, "file not found ", "in");
        return;
    }
    std::uint8_t field[PackedNameField];
    if (ReadUpTo(InFile, field, sizeof field) < sizeof field) {
        DiscardFile(InFile);
        Fatal(IoReadError, "read", packedName, ShortHeader);
        return;
    }
    std::string stored(reinterpret_cast<const char*>(field + 1), field[0]);
    std::string folder = destFolder;
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    std::string outName = folder + stored;
    // The stored name comes from outside and decides where the file goes:
    // anything but a plain name in the folder is an output that cannot be
    // written. So is a name too long to be held whole.
    std::string reason;
    std::string tempName;
    if (!IsSafeStoredName(stored)) reason = "not a plain file name";
    else if (outName.size() > MaxShortString) reason = "File name too long (over 255 bytes with its folder)";
    else if (FolderExists(outName)) reason = std::strerror(EISDIR);
    else if (!TryCreateTemporary(OutFile, folder, tempName)) reason = FileErrorText();
    if (!reason.empty()) {
        DiscardFile(InFile);
        OutBox(outName, reason);
        return;
    }
    BeginTemp(tempName);
    std::uint8_t sizeField[4];
    if (ReadUpTo(InFile, sizeField, sizeof sizeField) < sizeof sizeField) {
        DropOutput(tempName);
        DiscardFile(InFile);
        Fatal(IoReadError, "read", packedName, ShortHeader);
        return;
    }
    std::int32_t size = LittleEndian32(sizeField);
    // The packer never writes a negative size: such a header is damaged,
    // and decoding it would write nothing and report success.
    if (size < 0) {
        DropOutput(tempName);
        DiscardFile(InFile);
        Fatal(IoReadError, "read", packedName, "damaged: a negative size (" + std::to_string(size) + ") in its header");
        return;
    }

    AllocateBuffers();
    Unpacking = true;
    LZHResult result = LZHUnpackWith(size, Get, Put);
    Unpacking = false;
    if (StreamEnded || result == LZHDamaged) {
        ReleaseBuffers();
        DropOutput(tempName);
        DiscardFile(InFile);
        Fatal(IoReadError, "read", packedName,
              StreamEnded || PastEnd > 0 ? "damaged: the packed data ends before the size in its header"
                                         : "damaged: the packed data does not fit the size in its header");
        return;
    }
    if (CancelRequested) {
        // Decoding stopped part way: the earlier copy, if any, stays.
        ReleaseBuffers();
        DropOutput(tempName);
        CloseFile(InFile);
        return;
    }
    FlushOutput();
    ReleaseBuffers();
    CloseFile(InFile);
    CloseFile(OutFile);
    EndTemp();
    if (!TryReplaceFile(tempName, outName)) {
        std::string why = FileErrorText();
        TryRemoveFile(tempName);
        OutBox(outName, why);
    }
}

void PackFile(const std::string& sourceName, const std::string& destSub) {
    // Each name on a line of its own: run together, two files' lines read
    // as one.
    std::printf("Compress: %s\n", sourceName.c_str());
    ResetBuffers();
    CancelRequested = false;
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
    std::string tempName;
    if (!TryCreateTemporary(OutFile, FolderPart(outName), tempName)) {
        DiscardFile(InFile);
        Fatal(FileErrorCode(), "create", outName, FileErrorText());
        return;
    }
    BeginTemp(tempName);

    std::int64_t length = FileLength(InFile);
    if (length > INT32_MAX) {
        DropOutput(tempName);
        DiscardFile(InFile);
        Fatal(IoReadError, "size", sourceName, "too large: a packed file holds at most 2 GiB - 1");
        return;
    }
    std::string stored = Cut255(sourceName);
    std::uint8_t header[PackedHeaderSize] = {};
    header[0] = static_cast<std::uint8_t>(stored.size());
    std::memcpy(header + 1, stored.data(), stored.size());
    for (int i = 0; i < 4; ++i)
        header[PackedNameField + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(length) >> (8 * i));
    WriteBlock(OutFile, header, sizeof header);

    AllocateBuffers();
    std::int32_t n = 0;
    LZHPackWith(n, Get, Put);
    FlushOutput();
    ReleaseBuffers();
    if (CancelRequested) {
        DropOutput(tempName);
        CloseFile(InFile);
        return;
    }
    CloseFile(InFile);
    CloseFile(OutFile);
    EndTemp();
    // A source that changed size while it was read would get a wrong size
    // field.
    if (n != length) {
        TryRemoveFile(tempName);
        Fatal(IoReadError, "read", sourceName, "the file changed size while it was packed");
        return;
    }
    if (!TryReplaceFile(tempName, outName)) {
        int code = FileErrorCode();
        std::string why = FileErrorText();
        TryRemoveFile(tempName);
        Fatal(code, "create", outName, why);
    }
}
