# The Debian package, made by CPack (scripts/package.sh): the program, its
# desktop files and its documents under /usr. The run-time dependencies come
# from dpkg-shlibdeps over the linked libraries; what the program only finds
# at run time (the CJK font, Qt's Chinese texts, xdg-open) is recommended.
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PACKFETCH_EXECUTABLE})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${package_doc_dir})
install_gzipped(${CMAKE_CURRENT_LIST_DIR}/changelog ${package_doc_dir})
# The publisher's seeder unit and web seed server block (README, "For publishers").
install(FILES ${CMAKE_CURRENT_LIST_DIR}/publisher/packfetch-seeder.service
              ${CMAKE_CURRENT_LIST_DIR}/publisher/webseed-nginx.conf
        DESTINATION ${package_doc_dir}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PACKFETCH_EXECUTABLE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${PACKFETCH_COMPANY}")
set(CPACK_PACKAGE_CONTACT "PackFetch developers <packfetch@vellmarktech.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "downloads the Lumo game installer over BitTorrent")
set(CPACK_PACKAGE_DESCRIPTION
  "A small window that downloads one game installer, built into the program,
over BitTorrent: choose a save folder, press start and watch the progress
(percentage, sizes, speed and time left), also on the dock. The download can
be paused and continued, and closing the window keeps the progress for the
next start. When the download is complete the program offers to open the
folder, then shares the installer with other players until it is closed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n, xdg-utils")
include(CPack)
