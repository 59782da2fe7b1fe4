#!/bin/sh
# Installs what the build and the tests need when it is missing (Debian
# packages). With the argument "fuzz": what the fuzz build needs, clang with
# its libFuzzer and sanitizer runtimes, as well.
set -e
if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi

need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v ninja >/dev/null 2>&1 || need="$need ninja-build"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v tmux >/dev/null 2>&1 || need="$need tmux"
[ -f /usr/include/ncursesw/ncurses.h ] || [ -f /usr/include/ncurses.h ] || need="$need libncurses-dev"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev libgmock-dev"
# clang links a fuzz target with libFuzzer and the sanitizer runtimes.
fuzzer_links() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - >/dev/null 2>&1
}
if [ "${1:-}" = fuzz ]; then
  # Debian's clang only recommends its runtimes (libFuzzer among them): a
  # system that leaves out recommended packages needs them by name.
  if ! command -v clang++ >/dev/null 2>&1; then
    need="$need clang libclang-rt-dev"
  elif ! fuzzer_links; then
    need="$need libclang-rt-dev"
  fi
fi
if [ -n "$need" ]; then
  echo "Installing:$need"
  $SUDO apt-get update -q && $SUDO apt-get install -y -q $need
fi
if [ "${1:-}" = fuzz ] && ! fuzzer_links; then
  echo "clang++ cannot link a fuzz target (-fsanitize=fuzzer,address,undefined): install clang with its libFuzzer and sanitizer runtimes" >&2
  exit 1
fi

# Installs an optional package; the checks that need it are skipped without it.
optional() {
  echo "Installing: $1"
  ($SUDO apt-get install -y -q "$1" || ($SUDO apt-get update -q && $SUDO apt-get install -y -q "$1")) ||
    echo "$1 not installed: the checks with it are skipped"
}

# Independent dBASE readers for the tests that check our files.
for pair in dbfread:python3-dbfread dbf:python3-dbf; do
  /usr/bin/python3 -c "import ${pair%%:*}" >/dev/null 2>&1 || optional "${pair#*:}"
done
# Tools of single checks: the manual page's markup, the Debian package's
# dependencies, the Perl XBase reader and writer, GNU screen; and SQLite's
# program, the peer of the benchmarks (bench/goals.sh), whose columns stay
# empty without it.
for pair in groff:groff-base dpkg-shlibdeps:dpkg-dev dbf_dump:libdbd-xbase-perl screen:screen sqlite3:sqlite3; do
  command -v "${pair%%:*}" >/dev/null 2>&1 || optional "${pair#*:}"
done
exit 0
