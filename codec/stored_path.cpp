#include "codec/stored_path.h"

#include "codec/packed_file.h"
#include "platform/files.h"
#include "platform/folder_list.h"


namespace {

// The installer's and the media tools' wording of the one name rule.
std::string StoredNameText(const NameVerdict& v) {
    switch (v.fault) {
    case NameFault::None: return "";
    case NameFault::Empty: return "an empty part (a root, or two \\ in a row)";
    case NameFault::TooLong: return "longer than 255 bytes";
    case NameFault::NotUtf8: return "not UTF-8, as the media say their names are";
    case NameFault::Hidden: return "the character " + CodePointName(v.cp) + ", which does not show as a letter";
    case NameFault::DotPart: return "a part \"" + v.part + "\"";
    case NameFault::Control: return "a control byte";
    case NameFault::DriveOrStream: return "a drive or stream (\":\")";
    case NameFault::Reserved: return std::string("the character ") + v.byte + ", which Windows refuses";
    case NameFault::TrailingDotOrSpace: return "a part that ends in a dot or a space, which Windows drops";
    case NameFault::Device: return "the device name \"" + v.part + "\"";
    }
    return "";
}

}  // namespace

std::string StoredNameProblem(const std::string& name, bool utf8) {
    if (name.empty()) return "an empty name";
    return StoredNameText(WindowsPathVerdict(name, utf8));
}

bool IsSafeStoredName(const std::string& name) { return StoredNameProblem(name, FileNamesUtf8).empty(); }

bool MakeStoredFolders(const std::string& folder, const std::string& name) {
    // Only what precedes a backslash becomes a folder: "a\b\c.txt" makes "a", then "a\b". Folders
    // already made stay when a later one fails.
    for (std::size_t cut = name.find('\\'); cut != std::string::npos; cut = name.find('\\', cut + 1)) {
        std::string path = folder + name.substr(0, cut);
        if (!FolderExists(path) && !TryCreateFolder(path)) return false;
    }
    return true;
}

bool LinkInStoredFolders(const std::string& folder, const std::string& name) {
    std::string top = folder;
    while (top.size() > 3 && (top.back() == '\\' || top.back() == '/')) top.pop_back();
    if (!top.empty() && IsLinkOrReparsePoint(top)) return true;
    for (std::size_t cut = name.find('\\'); cut != std::string::npos; cut = name.find('\\', cut + 1))
        if (IsLinkOrReparsePoint(folder + name.substr(0, cut))) return true;
    return false;
}

bool IsAsciiName(const std::string& name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 128) return false;
    return true;
}
