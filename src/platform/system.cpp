/*
 * Answers the program's questions about its surroundings from the environment, /proc/self/exe and
 * one shared state object, and ends the process in a fixed order. Host text is turned into code
 * page 437 on the way in and back into UTF-8 for the farewell. SetProgramPath belongs before any
 * change of the current directory, since realpath resolves a relative path against it.
 */
#include "platform/system.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/backend_impl.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/printer.h"

namespace plat {
namespace {

constexpr int64_t kDefaultMemory = 512LL * 1024 * 1024;

struct SystemState {
  int64_t memoryBudget = kDefaultMemory;
  std::string programDir;  // host path (UTF-8)
  HangupHook hangup = nullptr;
  std::string farewell;
};

SystemState& S() {
  static SystemState state;
  return state;
}

// "/prog" gives an empty string, which still joins correctly to "/data".
std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string ProgramDir() {
  if (!S().programDir.empty()) return S().programDir;
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return DirectoryOf(std::string(buf, static_cast<std::size_t>(n)));
  return ".";
}

bool Exists(std::string_view name) {
  uint8_t attributes = 0;
  return GetAttributes(name, attributes) == 0 && (attributes & kAttrDirectory) == 0;
}

}  // namespace

std::string GetEnv(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  return v == nullptr ? std::string() : Utf8ToCp437(v);
}

uint16_t DosCountry() {
  const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string locale;
  // The first variable that is not empty decides alone: LC_ALL=C with LANG=de_DE gives 1, not 49.
  for (const char* var : vars) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') {
      locale = v;
      break;
    }
  }
  auto starts = [&](const char* prefix) { return locale.rfind(prefix, 0) == 0; };
  if (starts("de_") || locale == "de") return 49;
  if (starts("fr_") || locale == "fr") return 33;
  if (starts("es_") || locale == "es") return 34;
  if (starts("it_") || locale == "it") return 39;
  if (starts("en_GB")) return 44;
  return 1;
}

uint32_t MaxAvail() {
  const int64_t b = S().memoryBudget;
  // Clamped because the cast would wrap: a budget of 5368709120 bytes would otherwise read as
  // 1073741824.
  return b <= 0 ? 0 : static_cast<uint32_t>(b > 0xFFFFFFF0LL ? 0xFFFFFFF0LL : b);
}
uint32_t MemAvail() { return MaxAvail(); }
void SetMemoryBudget(int64_t bytes) { S().memoryBudget = bytes < 0 ? kDefaultMemory : bytes; }

void SetProgramPath(std::string_view argv0) {
  // An empty programDir makes ProgramDir use /proc/self/exe, also when realpath fails.
  S().programDir.clear();
  const std::string path(argv0);
  if (path.find('/') == std::string::npos) return;  // found on PATH: /proc/self/exe tells
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) != nullptr) S().programDir = DirectoryOf(buf);
}

std::string FindDataFile(std::string_view name) {
  if (Exists(name)) return std::string(name);
  std::vector<std::string> folders = {ProgramDir() + "/data", ProgramDir() + "/../share/qxmodell"};
  if (const char* env = std::getenv("QXMODELL_DATA"); env != nullptr && *env != '\0')
    folders.emplace_back(env);
  for (const std::string& folder : folders) {
    // Only the folder is host text; name is already in code page 437 and must not be converted
    // twice.
    const std::string candidate = Utf8ToCp437(folder) + "/" + std::string(name);
    if (Exists(candidate)) return candidate;
  }
  return std::string(name);
}

void SetHangupHook(HangupHook hook) { S().hangup = hook; }

namespace detail {
void RunHangupHook() {
  if (S().hangup != nullptr) S().hangup();
}
}  // namespace detail

void SetFarewell(std::string_view text) { S().farewell = text; }

void Terminate(int exitCode) {
  const bool terminal = !IsHeadless();
  // The console stops first, so that the farewell lands on the restored screen and not on the one
  // being left. Ending the printer jobs may wait for their commands.
  StopConsole();
  PrinterEndAll();
  if (terminal && !S().farewell.empty()) std::fputs(Cp437ToUtf8(S().farewell).c_str(), stderr);
  std::fflush(nullptr);
  std::exit(exitCode & 0xFF);
}

}  // namespace plat
