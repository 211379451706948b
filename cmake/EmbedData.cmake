# velra_embed_data(<target> PREFIX <name> FILE <path> [SIZE_BITS 32|64] [LUA])
#
# Places the bytes of FILE into <target> and exports <name>Data, <name>End
# (one past the last byte; a NUL follows it) and <name>Size (uint32_t or
# uint64_t). With LUA the file is a Lua source, compiled by luac5.4 first
# (debug information kept, so errors name their lines).
find_program(VELRA_LUAC luac5.4 REQUIRED)

function(velra_embed_data target)
  cmake_parse_arguments(EMB "LUA" "PREFIX;FILE;SIZE_BITS" "" ${ARGN})
  if(NOT EMB_PREFIX OR NOT EMB_FILE)
    message(FATAL_ERROR "velra_embed_data: PREFIX and FILE are required")
  endif()
  if(NOT EMB_SIZE_BITS)
    set(EMB_SIZE_BITS 64)
  endif()
  get_filename_component(src "${EMB_FILE}" ABSOLUTE)
  set(outdir "${CMAKE_CURRENT_BINARY_DIR}/embedded")
  file(MAKE_DIRECTORY "${outdir}")

  if(EMB_LUA)
    set(payload "${outdir}/${EMB_PREFIX}.luac")
    add_custom_command(OUTPUT "${payload}"
      COMMAND ${VELRA_LUAC} -o "${payload}" "${src}"
      DEPENDS "${src}"
      COMMENT "luac ${EMB_FILE}"
      VERBATIM)
  else()
    set(payload "${src}")
  endif()

  if(EMB_SIZE_BITS EQUAL 32)
    set(VELRA_EMBED_SIZE_DIRECTIVE ".long")
    set(VELRA_EMBED_SIZE_BYTES 4)
  elseif(EMB_SIZE_BITS EQUAL 64)
    set(VELRA_EMBED_SIZE_DIRECTIVE ".quad")
    set(VELRA_EMBED_SIZE_BYTES 8)
  else()
    message(FATAL_ERROR "velra_embed_data: SIZE_BITS must be 32 or 64")
  endif()
  set(VELRA_EMBED_PREFIX "${EMB_PREFIX}")
  set(VELRA_EMBED_FILE "${payload}")
  set(VELRA_EMBED_SOURCE "${EMB_FILE}")
  set(asm "${outdir}/${EMB_PREFIX}.S")
  configure_file("${VELRA_CMAKE_DIR}/embed.S.in" "${asm}" @ONLY)
  # The assembler output must be rebuilt when the payload changes.
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${payload}")
  if(EMB_LUA)
    set_source_files_properties("${payload}" PROPERTIES HEADER_FILE_ONLY ON GENERATED ON)
    target_sources(${target} PRIVATE "${payload}")
  endif()
  target_sources(${target} PRIVATE "${asm}")
endfunction()
