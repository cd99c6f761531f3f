# Turns the rule tables into a C++ source: cmake -DOUT=… -DCII=… -DUBL=… -P embed_tables.cmake
file(READ "${CII}" cii_text)
file(READ "${UBL}" ubl_text)
foreach(text IN ITEMS cii_text ubl_text)
  string(FIND "${${text}}" ")KOLVARO_TABLE\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "rule table contains the raw-string delimiter")
  endif()
endforeach()
file(WRITE "${OUT}.tmp"
  "// Generated at build time from src/checks/data; edit the tables there.\n"
  "namespace kolvaro::checks {\n"
  "extern const char* const CII_RULE_TABLE;\n"
  "extern const char* const UBL_RULE_TABLE;\n"
  "const char* const CII_RULE_TABLE = R\"KOLVARO_TABLE(${cii_text})KOLVARO_TABLE\";\n"
  "const char* const UBL_RULE_TABLE = R\"KOLVARO_TABLE(${ubl_text})KOLVARO_TABLE\";\n"
  "}  // namespace kolvaro::checks\n")
file(RENAME "${OUT}.tmp" "${OUT}")
