# The suite ships as one application bundle with the other programs inside it:
#   Veltrane.app/Contents/{Info.plist, MacOS/Veltrane, Resources/...}
set(VELTRANE_BUNDLE "${CMAKE_BINARY_DIR}/Veltrane.app")
# Installed, the bundle keeps the same layout under <prefix>/lib/veltrane.
set(VELTRANE_INSTALL_DIR "lib/veltrane")

# The install folder of a folder inside the built bundle.
function(veltrane_install_path out build_path)
    file(RELATIVE_PATH relative "${CMAKE_BINARY_DIR}" "${build_path}")
    set(${out} "${VELTRANE_INSTALL_DIR}/${relative}" PARENT_SCOPE)
endfunction()

# veltrane_bundle(<target> <bundle folder> <identifier> <name>)
# Puts the program at <bundle folder>/Contents/MacOS/<target> and writes the bundle's Info.plist.
function(veltrane_bundle target bundle_dir identifier name)
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY "${bundle_dir}/Contents/MacOS")
    set(BUNDLE_IDENTIFIER "${identifier}")
    set(BUNDLE_EXECUTABLE "${target}")
    set(BUNDLE_NAME "${name}")
    set(BUNDLE_VERSION "${PROJECT_VERSION}")
    configure_file("${CMAKE_SOURCE_DIR}/resources/Info.plist.in" "${bundle_dir}/Contents/Info.plist" @ONLY)
    veltrane_install_path(destination "${bundle_dir}")
    install(TARGETS ${target} RUNTIME DESTINATION "${destination}/Contents/MacOS")
    install(FILES "${bundle_dir}/Contents/Info.plist" DESTINATION "${destination}/Contents")
endfunction()

# veltrane_bundle_resource(<bundle folder> <source file>)
# Copies the file into the bundle's Contents/Resources, in the build and in the install.
function(veltrane_bundle_resource bundle_dir source)
    get_filename_component(file_name "${source}" NAME)
    set(resources "${bundle_dir}/Contents/Resources")
    configure_file("${source}" "${resources}/${file_name}" COPYONLY)
    veltrane_install_path(destination "${resources}")
    install(FILES "${resources}/${file_name}" DESTINATION "${destination}")
endfunction()
