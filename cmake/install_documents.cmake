# Installs the manual page and the player's documents so that they name where they were
# installed: the page's documents folder under the prefix given, and the guide beside the
# README that links it. Run by `cmake --install`, with VELLUMAR_SOURCE_DIR set before it.
set(doc_dir "${CMAKE_INSTALL_PREFIX}/share/doc/vellumar")
set(staged "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

file(READ "${VELLUMAR_SOURCE_DIR}/man/vellumar.6" page)
string(REPLACE "/usr/local/share/doc/vellumar/" "${doc_dir}/" page "${page}")
file(WRITE "${staged}/share/man/man6/vellumar.6" "${page}")

file(READ "${VELLUMAR_SOURCE_DIR}/README.md" readme)
string(REPLACE "(docs/how-to-play.md)" "(how-to-play.md)" readme "${readme}")
file(WRITE "${staged}/share/doc/vellumar/README.md" "${readme}")

file(READ "${VELLUMAR_SOURCE_DIR}/docs/how-to-play.md" guide)
file(WRITE "${staged}/share/doc/vellumar/how-to-play.md" "${guide}")
message(STATUS "Installing: ${staged}/share/man/man6/vellumar.6 and ${staged}/share/doc/vellumar")
