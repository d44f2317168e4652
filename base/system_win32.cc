/*
 * Carries text, handles and error codes between the Windows API and code written in terms of
 * descriptors and errno. Paths go out through widen(); a failed call's code comes back through
 * windows_failure(), which tries errno_of() first and falls back on system_error_text(). No state
 * is shared, so callers pass in the code they took from GetLastError().
 */
#include "base/system_win32.h"

#include <cerrno>
#include <cstdint>

std::wstring widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = static_cast<int>(text.size());
  UINT page = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  int wide = MultiByteToWideChar(page, flags, text.data(), n, nullptr, 0);
  // Bytes that are not valid UTF-8 fail the strict first pass and are read in the ANSI code page
  // instead. The page and flags chosen here must also serve the converting call, or its length
  // would not match.
  if (wide <= 0) {
    page = CP_ACP;
    flags = 0;
    wide = MultiByteToWideChar(page, flags, text.data(), n, nullptr, 0);
  }
  if (wide <= 0) return std::wstring();
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(page, flags, text.data(), n, &out[0], wide);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = static_cast<int>(text.size());
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), n, &out[0], bytes, nullptr, nullptr);
  return out;
}

HANDLE handle_of(int fd) {
  switch (fd) {
    case 0: return GetStdHandle(STD_INPUT_HANDLE);
    case 1: return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2: return GetStdHandle(STD_ERROR_HANDLE);
    default: break;
  }
  if (fd < 0) return INVALID_HANDLE_VALUE;
  // A number above 2 is taken as the handle's own value, not as a C runtime descriptor.
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(static_cast<unsigned>(fd)));
}

int errno_of(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    // A file another program holds open also reads as EACCES, so a caller that means to wait for
    // it must test the raw code, as rename_over() does.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DELETE_PENDING:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return 0;
  }
}

std::string system_error_text(unsigned long code) {
  char buf[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buf, sizeof buf, nullptr);
  std::string text(buf, n);
  // System messages end in a line break, which would spoil a Status's one-line reason.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

Status windows_failure(const std::string& operation, const std::string& path,
                       unsigned long code) {
  int err = errno_of(code);
  // ERROR_PATH_NOT_FOUND gives ENOENT here, so a missing directory counts as not found, like a
  // missing file.
  if (err != 0) return Status::from_errno(operation, path, err);
  return Status::failure(operation + " " + path + ": " + system_error_text(code));
}
