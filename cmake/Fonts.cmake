# Poppins (SIL Open Font License) from the npm package, unpacked into the build tree.
set (QUELD_FONT_PACKAGE "@expo-google-fonts/poppins@0.4.1")
set (QUELD_FONT_DIR "${CMAKE_BINARY_DIR}/fonts")
set (QUELD_FONT_FILES
    "${QUELD_FONT_DIR}/Poppins_400Regular.ttf"
    "${QUELD_FONT_DIR}/Poppins_500Medium.ttf"
    "${QUELD_FONT_DIR}/Poppins_700Bold.ttf")

set (_queld_fonts_present TRUE)
foreach (_f IN LISTS QUELD_FONT_FILES)
    if (NOT EXISTS "${_f}")
        set (_queld_fonts_present FALSE)
    endif ()
endforeach ()

if (NOT _queld_fonts_present)
    find_program (NPM_PROGRAM npm REQUIRED)
    set (_pack_dir "${CMAKE_BINARY_DIR}/fonts-pack")
    file (REMOVE_RECURSE "${_pack_dir}")
    file (MAKE_DIRECTORY "${_pack_dir}" "${QUELD_FONT_DIR}")
    execute_process (COMMAND "${NPM_PROGRAM}" pack "${QUELD_FONT_PACKAGE}" --silent
                     WORKING_DIRECTORY "${_pack_dir}"
                     OUTPUT_VARIABLE _tarball OUTPUT_STRIP_TRAILING_WHITESPACE
                     RESULT_VARIABLE _rc)
    if (NOT _rc EQUAL 0)
        message (FATAL_ERROR "npm pack ${QUELD_FONT_PACKAGE} failed")
    endif ()
    file (GLOB _tgz "${_pack_dir}/*.tgz")
    file (ARCHIVE_EXTRACT INPUT "${_tgz}" DESTINATION "${_pack_dir}")
    file (COPY "${_pack_dir}/package/400Regular/Poppins_400Regular.ttf"
               "${_pack_dir}/package/500Medium/Poppins_500Medium.ttf"
               "${_pack_dir}/package/700Bold/Poppins_700Bold.ttf"
               "${_pack_dir}/package/LICENSE_FONT"
          DESTINATION "${QUELD_FONT_DIR}")
endif ()

# Compiled in byte for byte under the names the code asks for; DejaVu Sans (Debian's
# fonts-dejavu-core) draws the symbols Poppins has no glyph for.
set (QUELD_SYMBOL_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
if (NOT EXISTS "${QUELD_SYMBOL_FONT}")
    message (FATAL_ERROR "${QUELD_SYMBOL_FONT} is missing: install fonts-dejavu-core")
endif ()
set (QUELD_EMBED_DIR "${CMAKE_BINARY_DIR}/fonts-embedded")
file (MAKE_DIRECTORY "${QUELD_EMBED_DIR}")
set (_queld_embed_names PoppinsRegular.ttf PoppinsMedium.ttf PoppinsBold.ttf)
set (QUELD_EMBEDDED_FONTS "")
foreach (_src _dst IN ZIP_LISTS QUELD_FONT_FILES _queld_embed_names)
    file (COPY_FILE "${_src}" "${QUELD_EMBED_DIR}/${_dst}" ONLY_IF_DIFFERENT)
    list (APPEND QUELD_EMBEDDED_FONTS "${QUELD_EMBED_DIR}/${_dst}")
endforeach ()
file (COPY_FILE "${QUELD_SYMBOL_FONT}" "${QUELD_EMBED_DIR}/DejaVuSans.ttf" ONLY_IF_DIFFERENT)
list (APPEND QUELD_EMBEDDED_FONTS "${QUELD_EMBED_DIR}/DejaVuSans.ttf")

juce_add_binary_data (QueldFonts
    NAMESPACE QueldFontData
    HEADER_NAME QueldFontData.h
    SOURCES ${QUELD_EMBEDDED_FONTS})
set_target_properties (QueldFonts PROPERTIES POSITION_INDEPENDENT_CODE ON)
