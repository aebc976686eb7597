// A file created in place under its own name, through the drive mapping
// and the fault rules of the file layer: the tests' way to write a plain
// file. The program itself writes only through staged outputs.
#pragma once

#include "platform/files.h"
#include "platform/files_host.h"

#include <cstdio>
#include <string>

inline bool TryCreateForWrite(FileHandle& f, const std::string& name) {
    f.name = name;
    f.readable = -1;
    f.fp = nullptr;
    if (filehost::InReadOnlyFolder(name)) return false;
    f.fp = filehost::OpenStream(name, "wb");
    if (f.fp == nullptr) filehost::NoteErrno();
    return f.fp != nullptr;
}

inline void CreateForWrite(FileHandle& f, const std::string& name) {
    if (!TryCreateForWrite(f, name)) RunTimeIOError(FileErrorCode(), "create", name);
}
