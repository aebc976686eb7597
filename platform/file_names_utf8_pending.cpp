// Stand-in for the flag of platform/files.h until the file layer's wide
// calls are merged: names are bytes.
bool FileNamesUtf8 = false;
