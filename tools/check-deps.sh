#!/bin/sh
# Installs what the build and the tests need when it is missing (Debian packages).
set -e
if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi

need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v ninja >/dev/null 2>&1 || need="$need ninja-build"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v tmux >/dev/null 2>&1 || need="$need tmux"
[ -f /usr/include/ncursesw/ncurses.h ] || [ -f /usr/include/ncurses.h ] || need="$need libncurses-dev"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev libgmock-dev"
if [ -n "$need" ]; then
  echo "Installing:$need"
  $SUDO apt-get update -q && $SUDO apt-get install -y -q $need
fi

# An independent dBASE reader for the tests that check our files; the tests
# that use it are skipped when it cannot be installed.
if ! /usr/bin/python3 -c "import dbfread" >/dev/null 2>&1; then
  echo "Installing: python3-dbfread"
  ($SUDO apt-get install -y -q python3-dbfread || \
   ($SUDO apt-get update -q && $SUDO apt-get install -y -q python3-dbfread)) || \
   echo "python3-dbfread not installed: the checks with an independent dBASE reader are skipped"
fi
exit 0
