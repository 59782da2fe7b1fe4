#!/bin/sh
# Installs what the build and the tests need when it is missing (Debian packages).
set -e
need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v ninja >/dev/null 2>&1 || need="$need ninja-build"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v tmux >/dev/null 2>&1 || need="$need tmux"
[ -f /usr/include/ncursesw/ncurses.h ] || [ -f /usr/include/ncurses.h ] || need="$need libncurses-dev"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev libgmock-dev"
# An independent dBASE reader for the tests that check our files.
/usr/bin/python3 -c "import dbfread" >/dev/null 2>&1 || need="$need python3-dbfread"
if [ -n "$need" ]; then
  echo "Installing:$need"
  if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
  $SUDO apt-get update -q && $SUDO apt-get install -y -q $need
fi
