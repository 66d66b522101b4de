# Tests of the installed program: the install tree as `cmake --install`
# lays it out.
tagclip_integration_test(linux_install test_linux_install)
set_property(TEST linux_install APPEND PROPERTY ENVIRONMENT
             "TAGCLIP_CMAKE=${CMAKE_COMMAND}")
