# Run by CPack once the ZIP's files are staged, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): the ZIP's README.txt at the top of its folder.
file(COPY ${CPACK_ULMORA_ZIP_README} DESTINATION ${CPACK_TEMPORARY_DIRECTORY})
