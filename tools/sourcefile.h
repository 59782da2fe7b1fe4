// What the data tools share: their error, reading a readable source line by
// line, numbers in it, writing a built file so that a failed build never
// leaves half a file behind, and their two commands.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

// A message that names the file and line ("path:12: ...").
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The lines of a text file, without their line ends (LF or CR LF).
inline std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot open");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot open");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A whole decimal (or 0x hexadecimal) number.
inline int Number(const std::string& text, const std::string& where) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(text, &used, 0);
    if (used != text.size()) throw Error("");
    return value;
  } catch (...) {
    throw Error(where + ": not a number: " + text);
  }
}

// Writes beside the target and renames: the target is either the old file
// or the whole new one.
inline void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw Error(temp + ": cannot write");
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) throw Error(path + ": cannot write");
}

// The main of a data tool: "TOOL build SOURCE OUTPUT" writes build(SOURCE)
// to OUTPUT, "TOOL source FILE [OUTPUT]" writes source(FILE) to OUTPUT or
// to standard output. Errors are reported with the tool's name: exit code
// 1, and 2 for a wrong command line (with `usage`).
inline int RunBuildOrSource(int argc, char** argv, const char* tool, const char* usage,
                            std::string (*build)(const std::string& sourcePath),
                            std::string (*source)(const std::string& filePath)) {
  const std::string command = argc >= 3 ? argv[1] : "";
  try {
    if (command == "build" && argc == 4) {
      WriteFileAtomically(argv[3], build(argv[2]));
    } else if (command == "source" && (argc == 3 || argc == 4)) {
      const std::string text = source(argv[2]);
      if (argc == 4) WriteFileAtomically(argv[3], text);
      else std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
      std::fputs(usage, stderr);
      return 2;
    }
  } catch (const Error& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
    return 1;
  }
  return 0;
}

}  // namespace tools
