# Turns the rule tables into a C++ source:
#   cmake -DOUT=… -DDATA=<folder with the .tsv tables> -P embed_tables.cmake
# Every table of the folder is embedded (a new release is a new file there); messages.tsv is the
# shared message table,
# levels.tsv the levels of the reference configuration. As byte arrays, which every compiler takes at any length (string literals
# have limits).
function(byte_array name file out_var)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # 32 bytes a line (CMake's expressions know no {32}).
  string(REPEAT "0x[0-9a-f][0-9a-f]," 32 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  set(${out_var} "const unsigned char ${name}[] = {\n${bytes}0x00};\n" PARENT_SCOPE)
endfunction()
file(GLOB tables RELATIVE "${DATA}" "${DATA}/*.tsv")
list(SORT tables)
set(arrays "")
set(entries "")
set(count 0)
foreach(table IN LISTS tables)
  if(table STREQUAL "messages.tsv" OR table STREQUAL "levels.tsv")
    continue()
  endif()
  byte_array("TABLE_${count}" "${DATA}/${table}" bytes)
  string(APPEND arrays "${bytes}")
  string(APPEND entries "    {\"${table}\", reinterpret_cast<const char*>(TABLE_${count})},\n")
  math(EXPR count "${count} + 1")
endforeach()
byte_array("MESSAGES" "${DATA}/messages.tsv" messages)
byte_array("LEVELS" "${DATA}/levels.tsv" levels)
file(WRITE "${OUT}.tmp"
  "// Generated at build time from src/checks/data; edit the tables there.\n"
  "#include <cstddef>\n"
  "namespace kolvaro::checks {\n"
  "struct EmbeddedTable {\n    const char* file;\n    const char* text;\n};\n"
  "extern const EmbeddedTable EMBEDDED_TABLES[];\n"
  "extern const std::size_t EMBEDDED_TABLE_COUNT;\n"
  "extern const char* const EMBEDDED_MESSAGES;\n"
  "extern const char* const EMBEDDED_LEVELS;\n"
  "namespace {\n${arrays}${messages}${levels}}  // namespace\n"
  "const EmbeddedTable EMBEDDED_TABLES[] = {\n${entries}};\n"
  "const std::size_t EMBEDDED_TABLE_COUNT = ${count};\n"
  "const char* const EMBEDDED_MESSAGES = reinterpret_cast<const char*>(MESSAGES);\n"
  "const char* const EMBEDDED_LEVELS = reinterpret_cast<const char*>(LEVELS);\n"
  "}  // namespace kolvaro::checks\n")
file(RENAME "${OUT}.tmp" "${OUT}")
