# What `cmake --install` puts where (GNUInstallDirs), and so what the Debian
# package holds: both programs, the service unit and the system user it runs
# as, the window's desktop entry and icon, the manual and the man pages.
include(GNUInstallDirs)

# Installing (and so packaging) takes the programs as built instead of
# building every target, the tests included, first; `make package` builds
# them before.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Unit and sysusers folders below the prefix, as systemd looks for them in
# /usr; a prefix of /usr/local needs them linked or copied to /etc.
set(TARVEX_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Folder of the service unit, relative to the install prefix")
set(TARVEX_SYSUSERS_DIR "lib/sysusers.d" CACHE STRING
    "Folder of the sysusers.d entry, relative to the install prefix")

if(TARGET tarvexd)
    install(TARGETS tarvexd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/docs/man/tarvexd.8
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
    # The unit names /usr/bin/tarvexd; another prefix gets its own path, put
    # in at install time, when the prefix (also the package's) is known.
    install(CODE "
        file(READ \"${PROJECT_SOURCE_DIR}/dist/tarvexd.service\" unit)
        string(REPLACE \"/usr/bin/tarvexd\"
            \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tarvexd\" unit \"\${unit}\")
        file(WRITE \"${CMAKE_BINARY_DIR}/dist/tarvexd.service\" \"\${unit}\")
        file(INSTALL \"${CMAKE_BINARY_DIR}/dist/tarvexd.service\"
            DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${TARVEX_SYSTEMD_UNIT_DIR}\")
    ")
    install(FILES ${PROJECT_SOURCE_DIR}/dist/tarvex.sysusers
        DESTINATION ${TARVEX_SYSUSERS_DIR} RENAME tarvex.conf)
endif()

if(TARGET tarvex)
    install(TARGETS tarvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/docs/man/tarvex.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/dist/tarvex.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/src/resources/tarvex.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
# F1 in the window looks for the manual in ../share/doc/tarvex beside the
# program; the service section serves tarvexd's operators too.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/manual
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvex)
