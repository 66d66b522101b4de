# Tests of the installed program: the install tree as `cmake --install`
# lays it out.
tagclip_integration_test(linux_install test_linux_install)
set_property(TEST linux_install APPEND PROPERTY ENVIRONMENT
             "TAGCLIP_CMAKE=${CMAKE_COMMAND}")
# The Debian package, installed on a fresh Debian 12 made with debootstrap
# (kept in the build tree): it needs root and the Debian mirror.
tagclip_integration_test(linux_package test_linux_package)
# scripts/run without a display, and what scripts/deps asks for running.
tagclip_integration_test(linux_run test_linux_run)
# The trace a user asks for with TAGCLIP_TRACE=1.
tagclip_integration_test(linux_trace test_linux_trace)
# The README's picture, remade from a run.
tagclip_integration_test(linux_picture test_linux_picture)
# scripts/package twice from the same commit, in two checkouts: the same
# bytes (it builds the Linux package and both Windows programs twice).
tagclip_integration_test(release_reproducible test_release_reproducible)
set_tests_properties(release_reproducible PROPERTIES PROCESSORS 8)
