# Read by cpack when it makes the package: the maintainer is the packager that Debian's own
# tools (dch, debchange) name, from DEBEMAIL ("Name <address>", or an address with the name in
# DEBFULLNAME), else the project's address. A localhost address reaches no one, so it is
# never taken, nor a value that would run onto a second line of the control file.
set(email "$ENV{DEBEMAIL}")
set(name "$ENV{DEBFULLNAME}")
set(maintainer "")
if(email MATCHES "^([^<>]+) <([^ <>]+@[^ <>]+)>$")
  if(name STREQUAL "")
    set(name "${CMAKE_MATCH_1}")
  endif()
  set(email "${CMAKE_MATCH_2}")
endif()
if(NOT name STREQUAL "" AND email MATCHES "^[^ <>]+@[^ <>]+$")
  set(maintainer "${name} <${email}>")
endif()
if(maintainer MATCHES "[\n\r]" OR email MATCHES "@localhost(\\.localdomain)?$")
  set(maintainer "")
endif()
if(maintainer STREQUAL "")
  set(maintainer "${CPACK_PACKAGE_CONTACT}")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer}")
