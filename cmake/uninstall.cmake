# Removes what `make install` puts under DESTDIR + PREFIX: the program, its
# data folder, its manual page and its documentation folder (the folders are
# the program's own; bin/ and the manual's folders stay).
#
#   DESTDIR=/tmp/root cmake -DPREFIX=/usr/local -P cmake/uninstall.cmake
#
# Keep this list in step with the install rules in CMakeLists.txt; the
# install test checks that nothing is left behind.
if(NOT DEFINED PREFIX OR PREFIX STREQUAL "")
  set(PREFIX /usr/local)
endif()
set(root "$ENV{DESTDIR}${PREFIX}")

foreach(file bin/qxmodell share/man/man1/qxmodell.1.gz)
  if(EXISTS "${root}/${file}" OR IS_SYMLINK "${root}/${file}")
    message(STATUS "Removing ${root}/${file}")
    file(REMOVE "${root}/${file}")
  endif()
endforeach()
foreach(folder share/qxmodell share/doc/qxmodell)
  if(IS_DIRECTORY "${root}/${folder}")
    message(STATUS "Removing ${root}/${folder}/")
    file(REMOVE_RECURSE "${root}/${folder}")
  endif()
endforeach()
