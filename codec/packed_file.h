// Packed payload files: a 256-byte name field (a length byte and the name
// under which the file is installed), the uncompressed size as 4 bytes,
// signed, low byte first, and then the LZH stream to the end of the file;
// or, for a stored file (codec/stored_copy.h), exactly that many bytes of
// the file as it is.
//
// UnpackFile installs one packed file into a folder; PackFile writes the
// packed file of a source file. Both ask PackedFileStop once per 4096-byte
// refill of their input, and a stored copy after each of its blocks (a few
// milliseconds of work each), so that the window stays responsive and a
// Cancel is seen. Outputs are written beside
// their target under a temporary name of their own (a new file, never an
// existing one or a link) and moved into place only when they are
// complete, so a cancel, a failure or a crash never leaves a cut-off file
// under the real name and never destroys an earlier copy or a stranger's
// file.
#pragma once

#include <cstdint>
#include <string>

constexpr int PackedNameField = 256;
constexpr int PackedHeaderSize = 260;
constexpr int PackedBufferSize = 4096;

// Hooks for what the packed files need of the program around them; the
// installer, a tool or a test fills them in.
//
// Asked at each refill of the input buffer: true stops the file there,
// as a cancel. The installer polls its input and answers whether Cancel
// was pressed. Null: never stop.
using PackedStopProc = bool (*)();
extern PackedStopProc PackedFileStop;
// The message box of a handled failure: MessageBox(x, y, text, title,
// BoxOk). The default, PackedBoxOnStderr, writes "title: text" as one
// line on standard error.
using PackedBoxProc = void (*)(std::int16_t x, std::int16_t y, const std::string& text,
                               const std::string& title);
extern PackedBoxProc PackedFileBox;
// Why the last "out" box or strict failure of the packed files came, for
// tools that say more than the box: the system's error text ("Permission
// denied") or what is wrong with the file.
extern std::string PackedFailureReason;
void PackedBoxOnStderr(std::int16_t x, std::int16_t y, const std::string& text, const std::string& title);
// A strict failure found by the packed files themselves: a header cut
// short or holding a negative size, a stream that ends before its size
// has been produced, a packed file that would overwrite its source (on
// media with a checksum list a damaged file is no strict failure, see
// LastUnpack). The default is RunTimeIOError, which ends the program. A hook that returns makes the operation give up
// on the file instead: nothing under the real name, no temporary file
// left, PackedFileStopped true.
using PackedFatalProc = void (*)(int code, const std::string& operation, const std::string& name);
extern PackedFatalProc PackedFileFatal;

// Told of each file UnpackFile has placed under its real name (its full
// name), after it is whole: the installer records it. Null: nobody.
using PackedPlacedProc = void (*)(const std::string& name);
extern PackedPlacedProc PackedFilePlaced;

// Asked when the whole file cannot take its real name because another
// program holds the file there open without sharing. The temporary beside
// it is complete. Retry: try the move again. GiveUp: nothing under the
// real name, the earlier file as it was, PackedFileStopped true, no box.
// AtRestart: the hook has asked the system to move the temporary (temp)
// over the target at its next start; the file counts as installed and
// PackedFileAtRestart is set. Null: the "out" box, as any other failure.
enum PackedInUseAnswer { InUseRetry, InUseGiveUp, InUseAtRestart };
using PackedInUseProc = PackedInUseAnswer (*)(const std::string& target, const std::string& temp);
extern PackedInUseProc PackedFileInUse;
// Asked, where a file of the target's name is there, just before the new
// file replaces it: false keeps the earlier file as it is (the new one is
// not installed: box "out"). The installer keeps a copy of a file the user
// changed. Null: always replace.
using PackedReplacingProc = bool (*)(const std::string& target);
extern PackedReplacingProc PackedFileReplacing;

// Whether the last UnpackFile left its file to be put in place at the
// next start (PackedFileInUse answered AtRestart).
extern bool PackedFileAtRestart;
// The size and CRC-32 of the file the last UnpackFile wrote whole, taken
// as it wrote it: what it placed (or left to be put in place) as it is on
// disk, for the record, without reading it back. 0 until it is whole.
extern std::int64_t PackedPlacedSize;
extern std::uint32_t PackedPlacedCrc;

// Whether the last UnpackFile or PackFile stopped the run: a stop at a
// refill, an output that could not be written, or a strict failure whose
// hook returned. The copy page takes it as its CancelRequested.
extern bool PackedFileStopped;

// How the last UnpackFile ended: the file installed, missing (it did not
// open), damaged (on media with a checksum list: the box "file damaged: "
// with its name, titled "in", PackedFileStopped false), or not installed
// for another reason (a stop, an output that could not be written).
enum UnpackEnd { UnpackInstalled, UnpackMissing, UnpackDamaged, UnpackNotInstalled };
extern UnpackEnd LastUnpack;

// Whether PackFile stores a file that the codec cannot shrink (the rule of
// codec/stored_copy.h) instead of packing it. False: every file is packed,
// as the classic LZH tools read them.
extern bool PackedFileMayStore;
// The bytes the running UnpackFile (after the header) or PackFile has
// read of its input so far, for a tool's progress.
std::int64_t PackedBytesRead();

// Installs packedName into destFolder under the name stored in it,
// making the folders of that name below destFolder that are missing.
// A packed file that does not open: box "in", PackedFileStopped false. A
// stored name that StoredNameProblem refuses, or that is over 255 bytes
// with destFolder, is a damaged file (PackedFileFatal; on checked media
// the box of a damaged file), found before anything is made. An output
// that cannot be written: box "out", PackedFileStopped true. A stop at a
// refill ends the decoding at once and keeps what was there before.
void UnpackFile(const std::string& packedName, const std::string& destFolder);
// Writes the packed file of sourceName into the folder destSub below the
// source's folder (beside it when destSub is empty), under PackedName.
// Writes the lines "Compress: " + sourceName and "Compress: " + the packed
// name on standard output. Failures are strict.
void PackFile(const std::string& sourceName, const std::string& destSub);

// The name PackFile writes: the source's folder, destSub (with a "\"
// after it), the name, and the extension with its last character made
// "Z" (main.exe -> main.exZ).
std::string PackedName(const std::string& sourceName, const std::string& destSub);
// A stored name that UnpackFile installs (codec/stored_path.h's rule,
// UTF-8 required when FileNamesUtf8): a relative path below the
// destination folder, "\" between folders.
bool IsSafeStoredName(const std::string& name);

// A packed file decoded without writing anything: its stored name and
// size, its length, the CRC-32 and SHA-256 of what it unpacks to. False, with the
// problem in words, when it is not a whole packed file: a header cut
// short, a negative size, a stream that ends before its size or goes on
// after it, a stored file shorter or longer than its size.
struct PackedCheck {
    std::string stored;
    std::int32_t size = 0;
    std::int64_t packedSize = 0;
    std::uint32_t crc = 0;
    std::string sha256;
    bool isStored = false;  // stored, not packed
    std::string problem;
};
bool CheckPackedFile(const std::string& packedName, PackedCheck& out);

enum PackedHeaderResult { PackedHeaderOk, PackedHeaderMissing, PackedHeaderShort };
// Reads the stored name and size of a packed file, for tools, and
// whether it is a stored file.
PackedHeaderResult ReadPackedHeader(const std::string& packedName, std::string& storedName, std::int32_t& size,
                                    bool* isStored = nullptr);

// The hooks at their defaults, no file open and no buffer held, as at
// program start.
void ResetPackedFiles();
