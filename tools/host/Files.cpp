/*
 * Reads and writes whole files and moves finished ones to their final name. A result is written
 * under partialPath(), in the same folder as its target, and then handed to replaceFile().
 * Failures answer false with a message.
 */
#include "Files.h"

#include <cstdio>
#include <fstream>
#include <iterator>

bool readWholeFile(const std::string& path, std::vector<char>& data, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open '" + path + "': no such file or not readable";
    return false;
  }
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read '" + path + "'";
    return false;
  }
  return true;
}

bool writeWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closed before the check, because buffered bytes may reach the disk only now and a full disk
  // shows up here.
  out.close();
  if (!out) {
    std::remove(path.c_str());
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

std::string partialPath(const std::string& path) { return path + ".partial"; }

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  // Windows does not rename onto an existing file.
  std::remove(to.c_str());
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  // The partial file goes too, so another attempt must write it anew.
  std::remove(from.c_str());
  error = "cannot write '" + to + "'";
  return false;
}
