# Turns the rule tables into a C++ source: cmake -DOUT=… -DCII=… -DUBL=… -P embed_tables.cmake
# As byte arrays, which every compiler takes at any length (string literals have limits).
function(byte_array name file out_var)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # 32 bytes a line (CMake's expressions know no {32}).
  string(REPEAT "0x[0-9a-f][0-9a-f]," 32 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  set(${out_var} "const unsigned char ${name}_BYTES[] = {\n${bytes}0x00};\nconst char* const ${name} = reinterpret_cast<const char*>(${name}_BYTES);\n" PARENT_SCOPE)
endfunction()
byte_array(CII_RULE_TABLE "${CII}" cii)
byte_array(UBL_RULE_TABLE "${UBL}" ubl)
file(WRITE "${OUT}.tmp"
  "// Generated at build time from src/checks/data; edit the tables there.\n"
  "namespace kolvaro::checks {\n"
  "extern const char* const CII_RULE_TABLE;\n"
  "extern const char* const UBL_RULE_TABLE;\n"
  "${cii}${ubl}"
  "}  // namespace kolvaro::checks\n")
file(RENAME "${OUT}.tmp" "${OUT}")
