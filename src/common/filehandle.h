// SPDX-License-Identifier: MIT
// Owns one open file handle and closes it on scope exit: the database's, the press log's
// and the tool's copies alike.
#pragma once
#include <windows.h>

namespace kvb {

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }
    void Reset(HANDLE h)
    {
        Close();
        h_ = h;
    }
private:
    HANDLE h_;
};

} // namespace kvb
