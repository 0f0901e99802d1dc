# The installed files and the Debian package, checked as a desktop, a
# packager and a player would meet them.
option(PORUTANGA_PACKAGE_TESTS "Test the installed files and the Debian package" ON)

if(PORUTANGA_PACKAGE_TESTS)
  add_test(NAME package.installed_files
    COMMAND ${CMAKE_SOURCE_DIR}/tests/package/installed.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  # Builds the package from a copy of the sources, so it does not depend on
  # this build; every other test can run meanwhile.
  add_test(NAME package.deb COMMAND ${CMAKE_SOURCE_DIR}/tests/package/deb.sh ${CMAKE_SOURCE_DIR})
  # What the package builds with is what make play and make test install.
  add_test(NAME package.deps_sets
    COMMAND ${CMAKE_SOURCE_DIR}/tests/package/deps-sets.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(package.installed_files package.deb PROPERTIES SKIP_RETURN_CODE 77)
  # The longest test: started first, so the others run beside it.
  set_tests_properties(package.deb PROPERTIES TIMEOUT 1200 COST 10000 PROCESSORS 4)
endif()
