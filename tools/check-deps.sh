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

# Independent dBASE readers for the tests that check our files; the tests
# that use one are skipped when it cannot be installed.
for pair in dbfread:python3-dbfread dbf:python3-dbf; do
  module=${pair%%:*}
  package=${pair#*:}
  if ! /usr/bin/python3 -c "import $module" >/dev/null 2>&1; then
    echo "Installing: $package"
    ($SUDO apt-get install -y -q "$package" || \
     ($SUDO apt-get update -q && $SUDO apt-get install -y -q "$package")) || \
     echo "$package not installed: the checks with it are skipped"
  fi
done
exit 0
